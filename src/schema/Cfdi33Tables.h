// The 34 tables that came with CFDI 3.3, by group; the CFDI 3.3 step gives their order.
#pragma once

#include <QString>
#include <vector>

#include "schema/BaseSchema.h"

namespace schema {

// The SAT catalogue tables (CAT_ADUANA ... CAT_USOCFDI, CAT_TIPOCADENAPAGO).
std::vector<TableDef> cfdi33CatalogueTables();
// Related documents, taxes, customs work rows, stamping responses, and the PAC directory and
// accounts.
std::vector<TableDef> cfdi33DocumentTables();
// The payment-receipt tables.
std::vector<TableDef> cfdi33PaymentTables();

}  // namespace schema
