// The foreign-trade complement tables and catalogues, and the addenda, complement, CURP and
// reference columns.
#pragma once

#include <vector>

#include "platform/Db.h"
#include "schema/BaseSchema.h"

namespace schema {

// COMERCIOEXTERIOR, COMERCIOEXTERIORMERCANCIA and DESCRIPCIONESESPECIFICAS.
std::vector<TableDef> foreignTradeTables();
// The ten foreign-trade catalogues, CAT_CLAVEPEDIMENTO to CAT_UNIDADADUANA.
std::vector<TableDef> foreignTradeCatalogueTables();

// Creates what is missing and appends the missing columns. Returns the failure indication the
// main window's load reads: true when any statement or probe of this run failed, also one the
// step already reported in its own box.
bool CreaTablasComercioExterior(platform::db::Connection& db);

}  // namespace schema
