/*
 * Widens VARSIS's two stored-password columns within one step, then shows the database's reason if
 * that step failed. Only a column probed as varchar with a known length is touched.
 */
#include "schema/AnchaPasswordsEmpresa.h"

#include "schema/Upgrade.h"

namespace schema {

void AnchaPasswordsEmpresa(platform::db::Connection& db) {
    Upgrade up(db);
    const QString table = QStringLiteral("VARSIS");
    up.step([&] {
        for (const char* column : {"PASSWORDCORREO", "PASSWORDPAC"}) {
            const auto probe = up.column(table, QLatin1String(column));
            if (!probe || !*probe) continue;  // no column, or a probe failure reported below
            // A column such as varchar(50) becomes varchar(200). A varchar(200) or wider column, a
            // non-varchar column, or one whose length reads negative is left as it is.
            if ((*probe)->is(QStringLiteral("varchar")) && (*probe)->Length >= 0 &&
                (*probe)->Length < 200)
                up.alterColumn(table, QLatin1String(column), QStringLiteral("varchar(200)"));
        }
    });
    up.checkDescribed(
        QStringLiteral("Ha ocurrido un error al ampliar las contraseñas de la empresa"),
        QStringLiteral("VELSARIO"));
}

}  // namespace schema
