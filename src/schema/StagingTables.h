// The payroll work tables and the import staging tables, as the staging step creates them.
#pragma once

#include <QStringList>
#include <vector>

#include "schema/BaseSchema.h"

namespace schema {

// The thirteen TEMP work tables in creation order; TEMPNOMINAS ends with COMP_RELACIONADOS.
const std::vector<TableDef>& payrollWorkTables();

// IMPNOMI, IMPNOMIEXPORTA and IMPNOMIEXPORTA2, in the order the step makes them. IMPNOMI is
// filled by a positional INSERT ... SELECT of the two sheets joined on RFC, so its column
// order is the sheets' order: receipt columns, amounts, detail columns.
const std::vector<TableDef>& importStagingTables();

}  // namespace schema
