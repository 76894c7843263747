// The employee table TRABAJADORES, first of the schema steps of a company database.
#pragma once

#include "platform/Db.h"
#include "schema/BaseSchema.h"

namespace schema {

// TRABAJADORES as the step creates it: the employee import inserts by position, so the
// order of its 40 columns is binding.
const TableDef& trabajadoresTable();

// Creates TRABAJADORES when the database has no table of that name; an existing table is
// left as it is, whatever its layout. Reports its failures in its own boxes.
void CreaTablaTrabajadores(platform::db::Connection& db);

}  // namespace schema
