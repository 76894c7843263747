// The payroll receipt tables and payroll catalogues that the schema upgrade creates.
#pragma once

#include <vector>

#include "schema/BaseSchema.h"

namespace schema {

// The receipt header columns as NOMINAS was first created; its TEMP staging copy starts with them.
std::vector<ColumnDef> payrollHeaderColumns();
// The receipt header NOMINAS, its concept row and its perception, deduction, incapacity and
// overtime rows, in creation order, as they were before any later column.
const std::vector<TableDef>& payrollDocumentTables();
// The contract-regime, bank, job-risk, perception, deduction and incapacity catalogues, in
// creation order: an identity ID first, then the columns the seed rows fill.
const std::vector<TableDef>& payrollCatalogTables();

}  // namespace schema
