// The accounting entries of the invoicing schema's documents, as the voucher reports read them.
#pragma once

#include <QString>

#include "platform/Db.h"

namespace schema {

// The entry of one invoice of FACTURAS: columns tipo, campo, cargo, abono, ordered by tipo.
platform::db::Cursor poliza(platform::db::Connection& db, const QString& serie, int folio);

// The entry of one note: tipo 1 credit (NOTASCRED), 2 debit (NOTASCARGO), 3 discount
// (NOTASDESC); any other tipo gives no rows. Same columns as poliza.
platform::db::Cursor polizaNC(platform::db::Connection& db, const QString& serie, int folio,
                              int tipo);

// The entries of every invoice and note dated in month `mes` ("3" or "03") of `anio`:
// columns serie (series followed by folio), tipo, campo, cargo, abono, fecha, ordered by the
// text of serie, then tipo. A month that is not a number is an error, as it was on the server.
platform::db::Cursor polizaGENERAL(platform::db::Connection& db, const QString& mes, int anio);

}  // namespace schema
