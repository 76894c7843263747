// Widens the columns that record who saved a row and at which computer.
#pragma once

#include "platform/Db.h"
#include "schema/UsuariosTable.h"

namespace schema {

// The width every QUIEN column is given: a login of the longest the sign-in takes.
inline constexpr int kLargoQuien = kLargoLoginUsuario;
// The width every DONDE column is given: a computer's host name (one label of at most 63).
inline constexpr int kLargoDonde = 63;

// Each QUIEN and DONDE text column of the company database narrower than those becomes that
// wide, rows kept; columns already wide enough are only read. The server refused a login or a
// host name longer than the column where the embedded engine stored it. A failure shows the
// database's reason.
void AnchaQuienDonde(platform::db::Connection& db);

}  // namespace schema
