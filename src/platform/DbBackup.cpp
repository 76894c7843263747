// Backup of a database to a file and restore from one.
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

#include "platform/Db.h"
#include "platform/DbFiles.h"
#include "platform/DbServerBackup.h"

namespace platform::db {

namespace {

// The server's schema of a database: unquoted names fold to lower case.
QString schemaName(const QString& name) { return name.toLower(); }

// A server connection's address with the password its handle keeps.
ServerAddress signedInAddress(const Connection& cn) {
    ServerAddress a = *cn.server();
    a.password = cn.handle().password();
    return a;
}

// The server's restore: only a dump of this very database is taken, and it replaces the
// database whole or not at all.
bool restoreOnServer(Connection& cn, const QString& name, const QString& file, QString* error) {
    const auto dumped = serverbackup::contents(file, error);
    if (!dumped) return false;
    const QString schema = schemaName(name);
    if (dumped->schemas != QStringList{schema}) {
        *error = dumped->schemas.size() == 1
                     ? QStringLiteral("El archivo %1 es el respaldo de la base de datos %2, no de %3")
                           .arg(file, dumped->schemas.first().toUpper(), name)
                     : QStringLiteral("El archivo no es un respaldo válido: %1").arg(file);
        return false;
    }
    if (!serverbackup::restore(signedInAddress(cn), schema, file, error)) return false;
    // Statements prepared on the old tables go; the search path names the new ones.
    const QString current = cn.databaseName();
    if (!current.isEmpty() && !cn.use(current)) {
        *error = cn.lastError();
        return false;
    }
    return true;
}

// True when `file` is a readable SQLite database.
bool isDatabaseFile(const QString& file, QString* error) {
    const QString name = QStringLiteral("velsario-restore-check");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("PRAGMA quick_check")) && q.next() && q.value(0).toString() == "ok";
            if (!ok) *error = QStringLiteral("El archivo no es un respaldo válido: %1").arg(file);
            q.finish();
            db.close();
        } else {
            *error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
}  // namespace

bool Connection::backup(const QString& file) {
    if (!isOpen()) return fail(QStringLiteral("No hay conexión abierta"));
    // Written beside the target first, so a failed backup never destroys an older one.
    const QString partial = file + QStringLiteral(".partial");
    QFile::remove(partial);
    // A copy of the company's data is as private as the database itself; VACUUM INTO fills
    // an empty file it is given.
    if (!createPrivateFile(partial, &lastError_)) return false;
    if (isServer()) {
        if (!serverbackup::dump(signedInAddress(*this), schemaName(current_), partial, &lastError_)) {
            QFile::remove(partial);
            return false;
        }
    } else if (!exec(QStringLiteral("VACUUM INTO ?"), {partial})) {
        QFile::remove(partial);
        return false;
    }
    if (QFileInfo::exists(file) && !QFile::remove(file)) {
        QFile::remove(partial);
        return fail(QStringLiteral("No se pudo reemplazar el archivo %1").arg(file));
    }
    if (!QFile::rename(partial, file)) return fail(QStringLiteral("No se pudo escribir el archivo %1").arg(file));
    return true;
}

bool Connection::restore(const QString& name, const QString& file) {
    if (!isValidDatabaseName(name)) return fail(QStringLiteral("Nombre de base de datos no válido: %1").arg(name));
    if (!QFileInfo::exists(file)) return fail(QStringLiteral("No existe el archivo %1").arg(file));
    if (isServer()) {
        QString error;
        if (!restoreOnServer(*this, name, file, &error)) return fail(error);
        return true;
    }
    if (!isDatabaseFile(file, &lastError_)) return false;

    const QString target = fileFor(name);
    const QString staged = target + QStringLiteral(".restoring");
    QFile::remove(staged);
    if (!QFile::copy(file, staged)) return fail(QStringLiteral("No se pudo copiar el archivo %1").arg(file));
    if (!makePrivate(staged, &lastError_)) {
        QFile::remove(staged);
        return false;
    }

    const QString reopen = current_;
    const QStringList keep = attached_;
    const bool touchesConnection =
        current_.compare(name, Qt::CaseInsensitive) == 0 || attached_.contains(name, Qt::CaseInsensitive);
    if (touchesConnection) close();

    bool ok = true;
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(target + suffix);
    if (QFileInfo::exists(target) && !QFile::remove(target)) ok = fail(QStringLiteral("No se pudo reemplazar %1").arg(target));
    if (ok && !QFile::rename(staged, target)) ok = fail(QStringLiteral("No se pudo escribir %1").arg(target));
    QFile::remove(staged);

    if (touchesConnection && !reopen.isEmpty()) {
        attached_ = keep;
        const QString error = lastError_;
        if (!use(reopen)) return false;
        if (!ok) lastError_ = error;
    }
    return ok;
}

}  // namespace platform::db
