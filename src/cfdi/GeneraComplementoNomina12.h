// The payroll complement 1.2 of a saved receipt as an XML fragment.
#pragma once

#include <QString>

#include "cfdi/CfdiNomina12.h"
#include "platform/Db.h"

namespace cfdi {

// The nomina12:Nomina element of the receipt, for the kind "NOMINA" only (any other kind gives
// the empty text without reading anything). Built from the same loaded complement as the
// original string, so both carry the same values. Empty, with the reason in `error`, when the
// receipt cannot be read.
QString GeneraComplementoNomina12(platform::db::Connection& db, const QString& serie,
                                  long long folio, const QString& tipoDocumento,
                                  QString* error = nullptr);

// The nomina12:Nomina element alone, as text indented with tabs and lines ended by CR LF,
// without declaration or namespace declaration (the document's root declares the prefix).
QString FragmentoNomina12(const nomina12::Nomina& nomina);

}  // namespace cfdi
