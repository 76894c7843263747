// Branch tax regimes rewritten as keys of the SAT regime catalogue.
#pragma once

#include "platform/Db.h"

namespace schema {

// A branch whose REGIMEN equals a key of CAT_REGIMENFISCAL (case-blind) or a description
// (case- and accent-blind) gets that row's key. NULL or unmatched regimes stay as they are, and
// one failed branch does not stop the others. Shows nothing.
void ActualizaRegimenSucursales(platform::db::Connection& db);

}  // namespace schema
