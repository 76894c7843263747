// Widens the voucher-type maxima so the SAT's own catalogue fits.
#pragma once

#include "platform/Db.h"

namespace schema {

// CAT_TIPODECOMPROBANTE's VALORMAXIMO and VALORMAXIMONDS become decimal(24,6): the SAT's
// maximum 999999999999999999.999999 has 18 whole digits, beyond decimal(19,6), and 24 digits,
// beyond what SQLite's numeric storage keeps exactly, so they are declared "decimal text(24,6)".
// The rows stay; a database already widened is left alone. A failure shows the database's reason.
void AmpliaMaximosComprobante(platform::db::Connection& db);

}  // namespace schema
