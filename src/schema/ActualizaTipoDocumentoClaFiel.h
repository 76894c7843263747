// Document type and branch of series registered before CFDI 4.0.
#pragma once

#include "platform/Db.h"

namespace schema {

// A series of CLAFIEL without document type gets "Nominas" and the branch whose SERIEFACTURA
// is that series (the last such branch; exact comparison with the series trimmed). A series
// that no branch carries, or that is NULL, is left as it is. Shows nothing.
void ActualizaTipoDocumentoClaFiel(platform::db::Connection& db);

}  // namespace schema
