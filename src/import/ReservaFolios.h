// The bulk run's folios, kept from the receipts captured meanwhile.
#pragma once

#include "platform/Db.h"

namespace importacion {

// Inside the transaction that records the run, under the same lock of each series as a captured
// receipt's folio (payroll::traefolio): the staged receipts of a series whose folios another
// workstation took since the workbook was loaded move up past the series' highest stored folio,
// all by the same amount. From then on the run's record holds its folios, and a capture skips
// them. False, with the connection's error, when a read or an update fails.
bool ReservaFoliosCorrida(platform::db::Connection& cn);

}  // namespace importacion
