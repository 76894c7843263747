// Counting the day's stamps.
#include "stamping/RegistraConsumoTimbrado.h"

#include "platform/Clock.h"

namespace stamping {

// Adds one stamp to today's row of TOLVEX_CONSUMOTIMBRADO, inside one transaction, with the
// station's computer as DONDE.
void RegistraConsumoTimbrado(platform::db::Connection& db, const Estacion& estacion) {
    const QDate hoy = platform::Clock::today();
    const QDateTime desde(hoy, QTime(0, 0));
    // The day is half-open: for day D, FECHA from D 00:00 up to, not including, D+1 00:00 matches.
    const QDateTime hasta(hoy.addDays(1), QTime(0, 0));
    platform::db::Transaction t(db);
    if (!t.ok()) return;
    // Today's row counted up, or made when there is none yet.
    if (!db.exec(QStringLiteral("UPDATE TOLVEX_CONSUMOTIMBRADO SET FOLIOSCONSUMIDOS = "
                                "FOLIOSCONSUMIDOS + 1, DONDE = ? WHERE FECHA >= ? AND FECHA < ?"),
                 {estacion.equipo, desde, hasta}))
        return;
    // No row updated means today has none yet, so the first stamp inserts it with 1.
    const bool hecho =
        db.rowsAffected() > 0 ||
        db.exec(QStringLiteral("INSERT INTO TOLVEX_CONSUMOTIMBRADO (RFC, FOLIOSCONSUMIDOS, FECHA, "
                               "DONDE) VALUES (?, 1, ?, ?)"),
                {estacion.rfc, desde, estacion.equipo});
    // Committed only when the update or insert succeeded.
    if (hecho) t.commit();
}

}  // namespace stamping
