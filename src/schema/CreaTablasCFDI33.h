// The tables that came with CFDI 3.3: SAT catalogues, related documents, stamping responses,
// payment receipts and the PAC directory.
#pragma once

#include <QStringList>

#include "platform/Db.h"

namespace schema {

// The 34 tables in the order the step handles them.
const QStringList& cfdi33TableOrder();

// Creates each of the 34 tables that is missing, in order, with one report per table; an
// existing table is never touched, and a failure never stops the step.
void CreaTablasCFDI33(platform::db::Connection& db);

}  // namespace schema
