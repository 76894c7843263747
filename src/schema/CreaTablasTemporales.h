// The payroll work tables and the import staging tables, emptied at every load.
#pragma once

#include "platform/Db.h"

namespace schema {

// Creates each missing TEMP work table, drops IMPTEXTO, makes each of the
// three import staging tables afresh and empty (unless an import run holds them), and adds
// USOCFDI and COMP_RELACIONADOS to TEMPNOMINAS. Reports failed CREATEs in its own boxes.
void CreaTablasTemporales(platform::db::Connection& db);

}  // namespace schema
