// The CFDI 4.0 payroll XML of a sealed receipt, written into the series' output folder and, once
// the document is stamped, written again with its stamp.
#pragma once

#include <QString>
#include <functional>

#include "cfdi/CfdiComprobante40.h"
#include "platform/Db.h"
#include "seal/ContextoSello.h"
#include "seal/Resultado.h"
#include "stamping/ResultadoTimbrado.h"

namespace payroll {

using stamping::ResultadoTimbrado;

// The stamping dispatcher: given the written XML's path, this document's outcome (a hook that
// answers true or false says stamped or refused).
using Timbrador = std::function<ResultadoTimbrado(const QString& rutaXml)>;

// Writes `carpeta` (the series' output folder CLAFIEL.RUTA when blank) + NombreBaseDocumento +
// ".xml", the document exactly as it was sealed (see ArmaComprobanteSellado), all at once;
// then, when `TimbraMultiPac` is given and its stamp is stored, rewrites it with the stamp
// (GeneraXMLTimbrado40), also when the QR image could not be made. `timbrado` receives the
// stamping's outcome. A step that fails stops with its reason and leaves no new file.
seal::Resultado GeneraArchivoXML40(platform::db::Connection& db, const QString& carpetaPrograma,
                                   const QString& serie, long long folio,
                                   const QString& carpeta = {},
                                   const Timbrador& TimbraMultiPac = {},
                                   ResultadoTimbrado* timbrado = nullptr);
// The same with the series made ready once for a run of its documents.
seal::Resultado GeneraArchivoXML40(seal::ContextoSello& contexto, long long folio,
                                   const QString& carpeta = {},
                                   const Timbrador& TimbraMultiPac = {},
                                   ResultadoTimbrado* timbrado = nullptr);

// The original string of a new document with the series' certificate number, after its checks
// (the series' length, its certificate number and that the certificate is the series').
seal::Resultado CadenaDocumentoNuevo(const seal::ContextoSello& contexto,
                                     cfdi::Comprobante& comprobante, QString& cadena);

// A saved receipt's whole road to its sealed XML from one load of its rows: the original string
// (seal::GeneraCadenaOriginal40), the seal (seal::GeneraSello) and the XML (GeneraArchivoXML40)
// as those make them, with the string and the seal stored together in one transaction. A
// document that already has its string keeps it, as with the separate steps. One receipt is a
// context of one; a run over a series keeps one context for all its documents. The sealer's
// messages are left in the context's boxes, the stamping's in `timbrado`'s.
seal::Resultado GeneraReciboSellado(seal::ContextoSello& contexto, long long folio,
                                    const QString& carpeta = {},
                                    const Timbrador& TimbraMultiPac = {},
                                    ResultadoTimbrado* timbrado = nullptr);

}  // namespace payroll
