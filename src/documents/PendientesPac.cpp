/*
 * Reads the documents marked pending at a PAC into a map keyed by trimmed series and folio, and
 * words the list's notice for one of them from the PAC's name.
 */
#include "documents/PendientesPac.h"

namespace documents {

std::optional<std::map<ClaveDocumento, QString>> LeePendientesPac(platform::db::Connection& db,
                                                                  QString* error) {
    std::map<ClaveDocumento, QString> pendientes;
    // Without the TIMBRADOPENDIENTE column nothing can be marked, so an empty map is returned, not
    // an error.
    if (!db.columnExists(QStringLiteral("DATOS_RESPONSE"), QStringLiteral("TIMBRADOPENDIENTE")))
        return pendientes;
    auto c =
        db.query(QStringLiteral("SELECT SERIE, FOLIO, PROVEEDORTIMBRADO FROM DATOS_RESPONSE "
                                "WHERE TIMBRADOPENDIENTE = 1"));
    while (c.next())
        pendientes[{c.text(0).trimmed(), c.value(1).toLongLong()}] = c.text(2).trimmed();
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    return pendientes;
}

QString AvisoPendientePac(const QString& pac) {
    return QStringLiteral(
               "Sin Timbrar: pendiente en PAC %1, que puede tener ya su timbre. No lo "
               "capture de nuevo; \"Visualizar PDF\" le pregunta de nuevo por él.")
        .arg(pac.isEmpty() ? QStringLiteral("(sin nombre)") : pac);
}

}  // namespace documents
