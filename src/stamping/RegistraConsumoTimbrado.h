// The day's stamp count in TOLVEX_CONSUMOTIMBRADO: one row per day.
#pragma once

#include "platform/Db.h"

namespace stamping {

// Adds one stamp to today's row (rewriting DONDE), or creates it with 1, RFC and DONDE from the
// session; other days are left alone. All or nothing; a failure is not the caller's concern.
void RegistraConsumoTimbrado(platform::db::Connection& db);

}  // namespace stamping
