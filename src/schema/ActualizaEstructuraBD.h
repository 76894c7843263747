// The schema upgrade that brings a company database to the layout the payroll functions use.
#pragma once

#include "platform/Db.h"

namespace schema {

// Runs every step in its fixed order on the database the connection is using. Each step
// decides from the catalogue or a table's rows whether it is needed, and is all or nothing.
// Failures are shown in the steps' message boxes; the run always reaches its end.
void ActualizaEstructuraBD(platform::db::Connection& db);

}  // namespace schema
