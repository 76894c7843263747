// The XML of a stored CFDI 3.3 payroll receipt written again, with its stored stamp.
#pragma once

#include <QString>

#include "platform/Db.h"
#include "seal/Resultado.h"

namespace cfdi33 {

// Rebuilds the document from its rows and writes it, as one file, only when it is what was
// sealed (DocumentoSellado33.h names the file and the checks). A stamped document (a UUID
// stored) carries its payroll complement and, after it, the stored tfd:TimbreFiscalDigital,
// which must be this document's; one never stamped ends after its concepts. Any failure stops
// with its reason and leaves an existing file untouched.
seal::Resultado GeneraXMLTimbrado33(platform::db::Connection& db, const QString& carpetaPrograma,
                                    const QString& serie, long long folio,
                                    const QString& archivo = {});

}  // namespace cfdi33
