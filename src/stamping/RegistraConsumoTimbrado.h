// The day's stamp count in TOLVEX_CONSUMOTIMBRADO: one row per day.
#pragma once

#include <QString>

#include "platform/Db.h"
#include "stamping/EsperaPeticion.h"

namespace stamping {

// Who counts a stamp: the company's RFC (the RFC of a new day's row) and the computer (DONDE),
// and how its PAC requests wait; given by whoever starts the stamping: the code that stamps runs
// on worker threads too and reads no session.
struct Estacion {
    QString rfc, equipo;
    // The program's status window; empty runs the requests in place.
    Espera espera{};
};

// Adds one stamp to today's row (rewriting DONDE), or creates it with 1, RFC and DONDE from
// `estacion`; other days are left alone. All or nothing; a failure is not the caller's concern.
void RegistraConsumoTimbrado(platform::db::Connection& db, const Estacion& estacion);

}  // namespace stamping
