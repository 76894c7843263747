// The table of cancellation requests.
#pragma once

#include "platform/Db.h"

namespace schema {

// Creates CANCELACION when missing; an existing one is never altered.
void CreaTablaCancelacion(platform::db::Connection& db);

}  // namespace schema
