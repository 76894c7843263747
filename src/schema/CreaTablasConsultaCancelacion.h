// The cancellation-query tables PPENDIENTES, ARECHAZO and CRELACIONADO.
#pragma once

#include "platform/Db.h"

namespace schema {

// Creates each of the three that is missing; one box per failed table.
void CreaTablasConsultaCancelacion(platform::db::Connection& db);

}  // namespace schema
