/*
 * Reads every QUIEN and DONDE column from the catalogue, alters each that is too narrow in its own
 * step, and stops at the first step that fails. Any failure, from the catalogue read or an ALTER,
 * ends in one described box.
 */
#include "schema/AnchaQuienDonde.h"

#include "schema/Upgrade.h"

namespace schema {

void AnchaQuienDonde(platform::db::Connection& db) {
    Upgrade up(db);
    const auto columnas = db.columnsNamed({QStringLiteral("QUIEN"), QStringLiteral("DONDE")});
    // A failed catalogue read is recorded and no column is altered.
    if (!db.lastError().isEmpty()) {
        up.fail(db.lastError());
    } else {
        // Only what is due, in the catalogue's order; each table's change is its own step.
        for (const auto& [tabla, info] : columnas) {
            const int largo = info.name.compare(QLatin1String("QUIEN"), Qt::CaseInsensitive) == 0
                                  ? kLargoQuien
                                  : kLargoDonde;
            // A DONDE varchar(20) becomes varchar(63). A length of zero or less, or one already at
            // least as wide, is skipped.
            if (info.charLength <= 0 || info.charLength >= largo) continue;
            up.step([&, tabla = tabla, info = info] {
                up.alterColumn(tabla, info.name,
                               QStringLiteral("%1(%2)").arg(info.dataType.toLower()).arg(largo));
            });
            // Stops after a step left a failure, so the box reports that table and later ones stay
            // untouched.
            if (up.pending()) break;
        }
    }
    up.checkDescribed(
        QStringLiteral("Ha ocurrido un error al ampliar las columnas de usuario y equipo: "),
        QStringLiteral("VELSARIO"));
}

}  // namespace schema
