// The RFC of the certification provider that stamped a stored document, read from its stamp.
#pragma once

#include <QString>
#include <optional>

#include "platform/Db.h"

namespace cfdi {

// RfcProvCertif of the stored TimbreFiscalDigital (DATOSELECTRONICA.TIMBRADO). Empty when the
// document has no row, is not stamped or its stamp does not parse; nullopt when the stamp parses
// but is not a TimbreFiscalDigital with that attribute, or the row cannot be read.
std::optional<QString> ObtenRfcProvCertif(platform::db::Connection& db, const QString& serie,
                                          long long folio);

}  // namespace cfdi
