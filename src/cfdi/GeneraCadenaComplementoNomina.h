// The payroll complement's part of a saved receipt's original string.
#pragma once

#include <QString>

#include "cfdi/CfdiNomina12.h"
#include "platform/Db.h"

namespace cfdi {

// "|1.2|..." with no closing bar, for the kind "NOMINA" only (any other kind gives the empty
// text without reading anything). The same text in the CFDI 4.0 and 3.3 strings. Empty, with
// the reason in `error`, when the receipt cannot be read.
QString GeneraCadenaComplementoNomina(platform::db::Connection& db, const QString& serie,
                                      long long folio, const QString& tipoDocumento,
                                      QString* error = nullptr);

// The same part from a loaded complement.
QString CadenaComplementoNomina(const nomina12::Nomina& nomina);

}  // namespace cfdi
