// The stored totals of a saved payroll receipt, set from its written lines as the XML writer
// adds them up, so that the browser, the reports and the mail show the stamped figures.
#pragma once

#include <QString>

#include "platform/Db.h"

namespace payroll {

// Loads the receipt as the XML writer does and writes its totals into NOMINAS (TOTAL, SUBTOTAL,
// DESCUENTO, the perception, deduction and other-payment totals, the withheld tax and the
// amount in words) and its concept line's price and amount. Runs inside the caller's
// transaction, after the receipt's rows are written. The reason when it failed, empty otherwise.
QString AsientaTotalesDelXml(platform::db::Connection& cn, const QString& serie, long long folio);

}  // namespace payroll
