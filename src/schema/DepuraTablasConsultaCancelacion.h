// Replacement of cancellation-query tables that still have their older layout.
#pragma once

#include "platform/Db.h"

namespace schema {

// ARECHAZO and CRELACIONADO with RSOCIALREC, or PPENDIENTES with RSOCIAL, are in the older
// layout: each such table is dropped with its rows and created afresh in the current layout,
// both in one transaction, so that a failure leaves the old table rather than none.
void DepuraTablasConsultaCancelacion(platform::db::Connection& db);

}  // namespace schema
