/*
 * Shifts the staged folios of each series that has clean pending receipts, so that they start
 * right after the highest folio already saved in NOMINAS. Each series' CLAFIEL rows are locked
 * first. Any failed query, lock or update returns false.
 */
#include "import/ReservaFolios.h"

#include "platform/DbLock.h"

namespace importacion {

bool ReservaFoliosCorrida(platform::db::Connection& cn) {
    QStringList series;
    {
        auto c = cn.query(QStringLiteral(
            "SELECT DISTINCT SERIE FROM IMPNOMI WHERE REGISTRAR = 0 AND BANDERA = 1"));
        if (!c.ok()) return false;
        while (c.next()) series << c.text(0);
    }
    for (const QString& serie : series) {
        if (!platform::db::lockRows(cn, QStringLiteral("CLAFIEL"), QStringLiteral("SERIE = ?"),
                                    {serie}))
            return false;
        const auto guardado = cn.scalar(
            QStringLiteral("SELECT COALESCE(MAX(FOLIO), 0) FROM NOMINAS WHERE SERIE = ?"), {serie});
        const auto primero =
            cn.scalar(QStringLiteral("SELECT MIN(FOLIO) FROM IMPNOMI WHERE SERIE = ?"), {serie});
        if (!guardado || !primero) return false;
        // Last saved 120 with first staged 100 gives 21, so folio 100 becomes 121. A first staged
        // folio already past 120 gives 0 or less, and the series is left as it is.
        const long long desplaza = guardado->toLongLong() + 1 - primero->toLongLong();
        if (desplaza <= 0) continue;
        if (!cn.exec(QStringLiteral("UPDATE IMPNOMI SET FOLIO = FOLIO + ? WHERE SERIE = ?"),
                     {desplaza, serie}))
            return false;
    }
    return true;
}

}  // namespace importacion
