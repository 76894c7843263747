// The schema upgrade: its groups of steps in their order.
#include "schema/ActualizaEstructuraBD.h"

#include "schema/UpgradeSteps.h"

namespace schema {

void ActualizaEstructuraBD(platform::db::Connection& db) {
    // The database catalogue is the only record of which steps have run.
    Upgrade up(db);
    steps::invoiceColumns(up);
    steps::payrollTables(up);
    steps::payrollCatalogs(up);
    steps::payroll12Tables(up);
    steps::payroll12Keys(up);
    steps::otherPayments(up);
    steps::lastRows(up);
}

}  // namespace schema
