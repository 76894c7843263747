// The PAC fail-over list, the daily stamp counter, the update-notice state and the stamping
// columns of DATOS_RESPONSE.
#pragma once

#include <vector>

#include "platform/Db.h"
#include "schema/BaseSchema.h"

namespace schema {

// TOLVEX_DATOS_REGISTROCLIENTE, TOLVEX_CONSUMOTIMBRADO and TOLVEX_MULTIPAC, in creation order.
std::vector<TableDef> multiPacTables();

// Creates the three tables when missing, gives TOLVEX_DATOS_REGISTROCLIENTE its one row (no
// update noted) when it has none, and adds ERRORTIMBRADO and PROVEEDORTIMBRADO to
// DATOS_RESPONSE when missing; one box per failed table or column.
void CreaTablasMultiPac(platform::db::Connection& db);

}  // namespace schema
