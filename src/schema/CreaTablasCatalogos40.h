// The SAT catalogue tables that CFDI 4.0 added: export keys, periodicities, months and
// tax-object keys.
#pragma once

#include "platform/Db.h"

namespace schema {

// Creates each of CAT_EXPORTACION, CAT_PERIODICIDAD, CAT_MESES and CAT_OBJETOIMP that is
// missing; one box per failure, titled "VELSARIO".
void CreaTablasCatalogos40(platform::db::Connection& db);

}  // namespace schema
