// The CFDI 3.3 columns appended to the invoicing, user, branch, work and payment tables.
#pragma once

#include "platform/Db.h"

namespace schema {

// Works through its 22 column groups: a group whose probed column is missing appends its
// columns (each statement on its own, so one missing table does not keep the others from
// theirs); five groups report a failure in a box.
void ActualizaTablasCFDI33(platform::db::Connection& db);

}  // namespace schema
