// Filling a new database with the base schema and its default user, all or nothing.
#include "schema/BaseSchemaCreation.h"

#include <QFile>

#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "schema/BaseSchema.h"

namespace schema {

namespace {

// The default user: all rights through PTODOS, active, every other flag 0.
SchemaStep defaultUserStep() {
    // The 19 permission and state columns that follow LOGIN, PASSWORD and NOMBRE, so the insert
    // names 22 columns; the loop below gives 1 only to PTODOS and ACTIVADO (for example PTODOS
    // gets 1 and PREIMP gets 0).
    static const char* const kFlags[] = {
        "PCONTRIBUYENTE", "PSUCURSAL",  "PFOLIACION", "PIMPORTAR", "PDOCUMENTOS",
        "PDOCUMENTO",     "PREPORTES",  "PUSUARIOS",  "PTODOS",    "PREIMP",
        "PXML",           "PPOLIZA",    "PCANCELAR",  "PMAIL",     "PFAGREGAR",
        "PFMODIFICAR",    "PFELIMINAR", "PRESPALDO",  "ACTIVADO"};
    QStringList columns = {"LOGIN", "PASSWORD", "NOMBRE"};
    // The password is hashed each time the step is built, so the value comes from the settings as
    // they stand when the steps are assembled; the three values line up with the three names in
    // `columns`.
    platform::db::Params params = {"ADMIN", platform::secrets::hashPassword(defaultAdminPassword()),
                                   "Administrador"};
    for (const char* flag : kFlags) {
        const QString name = QLatin1String(flag);
        // Columns and values grow together in one loop, so the nth name always matches the nth
        // bound value.
        columns << name;
        params.emplace_back(name == "PTODOS" || name == "ACTIVADO" ? 1 : 0);
    }
    QStringList marks;
    // One placeholder per column, 22 in all, keeps the VALUES list the same length as the column
    // list.
    for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    return {QStringLiteral("INSERT INTO USUARIOS (%1) VALUES (%2)")
                .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            params};
}

// Stores the message only when the caller asked for it and always returns false, so callers can
// write `return fail(...)`.
bool fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

// An empty `returnTo` means the connection is closed and counts as success; otherwise the result
// is whether switching to that database worked.
bool leave(platform::db::Connection& db, const QString& returnTo) {
    if (returnTo.isEmpty()) {
        db.close();
        return true;
    }
    return db.use(returnTo);
}

}  // namespace

// Reads the configured initial password and falls back to the built-in default passed as the third
// argument.
QString defaultAdminPassword() {
    return platform::Settings::value(kSettingsSection, kDefaultAdminPasswordKey,
                                     kDefaultAdminPasswordFallback);
}

// Walks the table definitions in order, emitting one CREATE per table, with no bound values;
// MasterOnly tables are skipped for non-master databases, and the default user's insert goes right
// after the table named kDefaultUserAfter, so it runs only once that table exists.
std::vector<SchemaStep> baseSchemaSteps(bool masterDatabase) {
    std::vector<SchemaStep> steps;
    for (const TableDef& table : baseSchemaTables()) {
        if (table.scope == Scope::MasterOnly && !masterDatabase) continue;
        steps.push_back({createStatement(table), {}});
        if (table.name == kDefaultUserAfter) steps.push_back(defaultUserStep());
    }
    return steps;
}

bool removeDatabaseFiles(platform::db::Connection& db, const QString& name) {
    // Dropping is left entirely to the connection; the result is its success flag.
    return db.dropDatabase(name);
}

bool createDatabaseWith(platform::db::Connection& db, const QString& name,
                        const std::vector<SchemaStep>& steps, const QString& returnTo,
                        QString* error, platform::db::NameHolder* holder) {
    using platform::db::NameHolder;
    NameHolder unasked = NameHolder::None;
    // Binding to a local when no holder was passed lets the rest of the function write `has`
    // unconditionally.
    NameHolder& has = holder ? *holder : unasked;
    // Reset first, so a caller never sees a holder value left over from an earlier call.
    has = NameHolder::None;
    // Leaving for `returnTo` afterwards would end the caller's transaction behind its back.
    if (db.inTransaction())
        return fail(error, QStringLiteral("No se puede crear la base de datos %1 dentro de una "
                                          "transacción")
                               .arg(name));
    if (db.nameTaken(name)) {
        // An existing name is reported as held by another and refused before anything is built.
        has = NameHolder::Another;
        return fail(error,
                    QStringLiteral("La base de datos %1 ya existe; no se reemplaza").arg(name));
    }
    // Built apart and moved into place complete: a kill never leaves a half-made database.
    const auto fill = [&](platform::db::Connection& target, QString* why) {
        for (const SchemaStep& step : steps) {
            // Steps run in the order given; the first failing statement stops the fill and copies
            // its error into `why`, which is assumed non-null.
            if (!target.exec(step.sql, step.params)) {
                *why = target.lastError();
                return false;
            }
        }
        return true;
    };
    // `&has` lets the build report who ends up holding the name, even when it fails.
    const bool built = db.buildDatabase(name, fill, &has);
    if (!built) {
        // Captured before leaving or closing, which could replace the connection's last error.
        const QString failure = db.lastError();
        // When `returnTo` is the database that just failed (compared case-insensitively, as with
        // "Base" and "BASE"), no switch is attempted and the connection is closed; it is also
        // closed when switching elsewhere fails.
        if (returnTo.compare(name, Qt::CaseInsensitive) == 0 || !leave(db, returnTo)) db.close();
        return fail(error,
                    QStringLiteral("No se pudo crear la base de datos %1: %2").arg(name, failure));
    }
    // The database exists at this point, so this failure leaves `has` as the build set it.
    if (!leave(db, returnTo))
        return fail(error, QStringLiteral("Se creó la base de datos %1, pero no se pudo volver a "
                                          "%2: %3")
                               .arg(name, returnTo, db.lastError()));
    return true;
}

}  // namespace schema
