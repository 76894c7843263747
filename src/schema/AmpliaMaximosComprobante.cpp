/*
 * Widens two maximum-value columns of CAT_TIPODECOMPROBANTE inside one step, altering only the
 * columns the probe finds present. Afterwards it shows any failure of that step together with the
 * database's own description.
 */
#include "schema/AmpliaMaximosComprobante.h"

#include "schema/Upgrade.h"

namespace schema {

void AmpliaMaximosComprobante(platform::db::Connection& db) {
    Upgrade up(db);
    const QString table = QStringLiteral("CAT_TIPODECOMPROBANTE");
    // Both ALTERs share one step, so a failure in the second leaves the first unapplied as well.
    up.step([&] {
        for (const char* column : {"VALORMAXIMO", "VALORMAXIMONDS"}) {
            const auto probe = up.column(table, QLatin1String(column));
            if (!probe || !*probe) continue;  // no table yet, or a probe failure reported below
            up.alterColumn(table, QLatin1String(column), QStringLiteral("decimal text(24,6)"));
        }
    });
    up.checkDescribed(QStringLiteral("Ha ocurrido un error al ampliar los valores máximos del "
                                     "catálogo de tipos de comprobante"),
                      QStringLiteral("VELSARIO"));
}

}  // namespace schema
