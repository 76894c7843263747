// The SAT catalogue tables that the payroll receipt draws on.
#pragma once

#include "platform/Db.h"

namespace schema {

// Creates each of the nine payroll catalogue tables that is missing; a table that an earlier
// step made keeps that step's layout. One box per failed table, titled "VELSARIO".
void CreaTablasCatalogosNomina(platform::db::Connection& db);

}  // namespace schema
