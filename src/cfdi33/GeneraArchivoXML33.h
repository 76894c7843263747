// The CFDI 3.3 payroll XML of a sealed receipt, written, stamped and written again with its
// stamp.
#pragma once

#include <QString>
#include <functional>

#include "platform/Db.h"
#include "seal/Resultado.h"
#include "stamping/ResultadoTimbrado.h"

namespace cfdi33 {

using stamping::ResultadoTimbrado;

// The stamping dispatcher: given the written XML's path, this document's outcome.
using Timbrador = std::function<ResultadoTimbrado(const QString& rutaXml)>;

// Writes the sealed document with its payroll complement (checked and named as
// GeneraXMLTimbrado33 does it), as one file; then, when `TimbraMultiPac` is given, has that file
// stamped and, once the stamp is stored, writes the stamped document into the series' folder
// through GeneraXMLTimbrado33. The outcome goes to `timbrado`. A document that cannot be had as
// it was sealed writes nothing and is not sent; one already stamped is not sent again but
// written with its stamp (into `archivo` as named above).
seal::Resultado GeneraArchivoXML33(platform::db::Connection& db, const QString& carpetaPrograma,
                                   const QString& serie, long long folio,
                                   const QString& archivo = {},
                                   const Timbrador& TimbraMultiPac = {},
                                   ResultadoTimbrado* timbrado = nullptr);

}  // namespace cfdi33
