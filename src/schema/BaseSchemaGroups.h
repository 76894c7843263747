// The groups of base-schema tables, each defined in a file of its own and ordered by
// BaseSchema.cpp.
#pragma once

#include <vector>

#include "schema/BaseSchema.h"

namespace schema::groups {

// Settings, branches, series, users, the company registry and the invoice line texts.
std::vector<TableDef> companyTables();
// Electronic document data and the invoicing schema's headers and lines.
std::vector<TableDef> invoicingTables();
// The invoice line layout, which the staged lines share.
std::vector<ColumnDef> invoiceLineColumns();
// Returns, customs data, addenda, delivery options, articles and customers.
std::vector<TableDef> invoicingExtraTables();
// Payroll 1.2 detail tables and the other-payment, tariff and period catalogues.
std::vector<TableDef> payrollTables();
// The TEMP staging copies of a receipt's header and detail rows.
std::vector<TableDef> stagingTables();
// The three tables the payroll workbook import loads.
std::vector<TableDef> importTables();

}  // namespace schema::groups
