/*
 * Adopts the data folder's secrets key for a session and seals the stored company secrets again
 * under it. AdoptaClaveSecretos passes a reference file to adoptFolderKey and turns a returned
 * reason into one warning box. ResellaSecretosEmpresa gives each column of kColumnasSecretas its
 * own Upgrade step, which collects the values that resealStored returns a new form for and writes
 * them back.
 */
#include "schema/SecretosEmpresa.h"

#include <QFileInfo>
#include <QStringList>
#include <vector>

#include "platform/Prompt.h"
#include "platform/Secrets.h"
#include "schema/BaseSchema.h"
#include "schema/Upgrade.h"

namespace schema {

bool AdoptaClaveSecretos(platform::db::Connection& db) {
    // A server connection answers true without looking at any file.
    if (db.isServer()) return true;
    QString referencia = db.fileFor(kMasterDatabase);
    // The master database's file is the reference; when it does not exist, the open database's own
    // file is used instead.
    if (!QFileInfo::exists(referencia)) referencia = db.fileFor(db.databaseName());
    const QString motivo = platform::secrets::adoptFolderKey(db.dataFolder(), referencia);
    // An empty reason means the key was adopted; any other text is shown after the fixed message.
    if (motivo.isEmpty()) return true;
    platform::prompt().message(
        QStringLiteral("Las contraseñas de la empresa (las de las llaves de las series, del "
                       "correo y de los PAC) no se podrán leer ni guardar desde esta sesión.\n") +
            motivo,
        QStringLiteral("VELSARIO"), platform::Icon::Warning, platform::Buttons::Ok);
    return false;
}

void ResellaSecretosEmpresa(platform::db::Connection& db) {
    Upgrade up(db);
    for (const ColumnaSecreta& c : kColumnasSecretas) {
        const QString tabla = QLatin1String(c.tabla);
        const QString columna = QLatin1String(c.columna);
        // There is one step per column, so a failed read or update rolls back only that column's
        // changes, and the remaining columns are still tried.
        up.step([&] {
            const auto hay = up.column(tabla, columna);
            // nullopt is a failed probe, already pending; an empty inner optional is a missing
            // column, which has nothing to reseal.
            if (!hay || !*hay) return;
            std::vector<std::pair<QString, QString>> cambios;
            {
                // Filtered here: the server's case-blind collation takes no LIKE.
                platform::db::Cursor v = db.query(QStringLiteral("SELECT DISTINCT %1 FROM %2 "
                                                                 "WHERE %1 IS NOT NULL")
                                                      .arg(columna, tabla));
                while (v.next())
                    if (const auto nuevo = platform::secrets::resealStored(v.text(0)))
                        cambios.emplace_back(v.text(0), *nuevo);
                // A read error fails the step before any UPDATE runs, so none of this column's
                // changes is committed.
                if (!v.ok()) {
                    up.fail(v.error());
                    return;
                }
            }
            // Only where the value is still the one read: a value stored meanwhile stays.
            for (const auto& [antes, despues] : cambios)
                up.run(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(tabla, columna),
                       {despues, antes});
        });
    }
    // Each fail replaces the pending text, so when several columns fail, the box names the last
    // one's reason.
    up.checkDescribed(
        QStringLiteral("Ha ocurrido un error al cifrar las contraseñas de la empresa para todos "
                       "sus usuarios"),
        QStringLiteral("VELSARIO"));
}

}  // namespace schema
