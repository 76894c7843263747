// Counting the day's stamps.
#include "stamping/RegistraConsumoTimbrado.h"

#include "platform/Clock.h"
#include "shell/Session.h"

namespace stamping {

void RegistraConsumoTimbrado(platform::db::Connection& db) {
    const QDate hoy = platform::Clock::today();
    const QDateTime desde(hoy, QTime(0, 0));
    const QDateTime hasta(hoy.addDays(1), QTime(0, 0));
    const auto& s = shell::session();
    platform::db::Transaction t(db);
    if (!t.ok()) return;
    // Today's row counted up, or made when there is none yet.
    if (!db.exec(QStringLiteral("UPDATE TOLVEX_CONSUMOTIMBRADO SET FOLIOSCONSUMIDOS = "
                                "FOLIOSCONSUMIDOS + 1, DONDE = ? WHERE FECHA >= ? AND FECHA < ?"),
                 {s.sNombrePc, desde, hasta}))
        return;
    const bool hecho =
        db.rowsAffected() > 0 ||
        db.exec(QStringLiteral("INSERT INTO TOLVEX_CONSUMOTIMBRADO (RFC, FOLIOSCONSUMIDOS, FECHA, "
                               "DONDE) VALUES (?, 1, ?, ?)"),
                {s.sRFCRegistrado, desde, s.sNombrePc});
    if (hecho) t.commit();
}

}  // namespace stamping
