// The payroll complement 1.2 of a saved receipt, read on its own.
#pragma once

#include <QString>
#include <optional>

#include "cfdi/CfdiNomina12.h"
#include "platform/Db.h"

namespace cfdi {

// The receipt's NOMINAS row and detail rows through CargaNomina12, with the company's RFC.
// nullopt, with the reason in `error`, when the receipt is missing or a table cannot be read.
std::optional<nomina12::Nomina> LeeNomina12(platform::db::Connection& db, const QString& serie,
                                            long long folio, QString* error);

}  // namespace cfdi
