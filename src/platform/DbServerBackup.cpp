// Backup and restore of one database of the server engine through PostgreSQL's own programs.
#include "platform/DbServerBackup.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/Db.h"

namespace platform::db {

namespace serverbackup {

namespace {

// A program of the PostgreSQL client, found on the path.
QString program(const QString& name, QString* error) {
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty() && error)
        *error = QStringLiteral("No se encontró el programa %1 (paquete postgresql-client)").arg(name);
    return path;
}

// Who the programs sign in as: the connection's own address, the password in the environment
// of the child alone (never on a command line, which every user of the computer may read).
QProcessEnvironment environment(const ServerAddress& server) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
        if (key.startsWith(QLatin1String("PG"))) env.remove(key);
    env.insert(QStringLiteral("PGHOST"), server.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(server.port));
    env.insert(QStringLiteral("PGUSER"), server.login);
    env.insert(QStringLiteral("PGDATABASE"), server.database);
    env.insert(QStringLiteral("PGSSLMODE"), server.sslMode);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("velsario"));
    if (!server.password.isEmpty()) env.insert(QStringLiteral("PGPASSWORD"), server.password);
    return env;
}

QString words(QProcess& p) { return QString::fromLocal8Bit(p.readAllStandardError()).trimmed(); }

// Runs to its end; false with the program's own words when it failed.
bool finished(QProcess& p, const QString& name, QString* error) {
    if (!p.waitForStarted(-1)) {
        if (error) *error = QStringLiteral("No se pudo iniciar %1: %2").arg(name, p.errorString());
        return false;
    }
    p.waitForFinished(-1);
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
    if (error) {
        const QString said = words(p);
        *error = QStringLiteral("%1 terminó con error %2%3")
                     .arg(name)
                     .arg(p.exitCode())
                     .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said);
    }
    return false;
}

}  // namespace

bool dump(const ServerAddress& server, const QString& schema, const QString& file, QString* error) {
    const QString pgDump = program(QStringLiteral("pg_dump"), error);
    if (pgDump.isEmpty()) return false;
    QProcess p;
    p.setProcessEnvironment(environment(server));
    p.setStandardOutputFile(QProcess::nullDevice());
    // The schema name is a checked identifier; a pattern of its exact name.
    p.start(pgDump, {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                     QStringLiteral("--schema=") + schema, QStringLiteral("--file=") + file});
    return finished(p, QStringLiteral("pg_dump"), error);
}

std::optional<DumpContents> contents(const QString& file, QString* error) {
    const QString pgRestore = program(QStringLiteral("pg_restore"), error);
    if (pgRestore.isEmpty()) return std::nullopt;
    QProcess p;
    p.start(pgRestore, {QStringLiteral("--list"), file});
    if (!finished(p, QStringLiteral("pg_restore"), error)) return std::nullopt;
    DumpContents c;
    // "216; 1259 16390 TABLE cfdikesta varsis operador", "5; 2615 16385 SCHEMA - cfdikesta operador"
    static const QRegularExpression entry(
        QStringLiteral(R"(^\d+;\s+\d+\s+\d+\s+(SCHEMA|TABLE)\s+(\S+)\s+(\S+))"));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const auto m = entry.match(line);
        if (!m.hasMatch()) continue;
        if (m.captured(1) == QLatin1String("SCHEMA"))
            c.schemas << m.captured(3);
        else
            c.tables << m.captured(3);
    }
    return c;
}

bool restore(const ServerAddress& server, const QString& schema, const QString& file, QString* error) {
    const QString pgRestore = program(QStringLiteral("pg_restore"), error);
    const QString psql = pgRestore.isEmpty() ? QString() : program(QStringLiteral("psql"), error);
    if (psql.isEmpty()) return false;
    const QString aside = QStringLiteral("velsario_restoring_%1").arg(QCoreApplication::applicationPid());
    // pg_restore turns the whole file into statements first: a file that cannot be read whole
    // must change nothing. The statements hold the company's data: an owner-only folder.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        if (error) *error = QStringLiteral("No se pudo crear una carpeta temporal");
        return false;
    }
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString statements = dir.filePath(QStringLiteral("restaura.sql"));
    QProcess script;
    // The whole file: its one schema was checked by the caller, and a schema filter here
    // would leave out the schema's own creation.
    script.start(pgRestore, {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                             QStringLiteral("--file=") + statements, file});
    if (!finished(script, QStringLiteral("pg_restore"), error)) return false;
    // psql runs them in one transaction between the setting aside and the dropping of the old
    // schema. The names are checked identifiers.
    QProcess load;
    load.setProcessEnvironment(environment(server));
    load.setStandardOutputFile(QProcess::nullDevice());
    load.start(psql, {QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"), QStringLiteral("--no-password"),
                      QStringLiteral("--set=ON_ERROR_STOP=1"), QStringLiteral("--single-transaction"),
                      QStringLiteral("--command=SET LOCAL lock_timeout = '30s'"),
                      QStringLiteral("--command=ALTER SCHEMA %1 RENAME TO %2").arg(schema, aside),
                      QStringLiteral("--file=") + statements,
                      QStringLiteral("--command=DROP SCHEMA %1 CASCADE").arg(aside)});
    return finished(load, QStringLiteral("psql"), error);
}

}  // namespace serverbackup

std::optional<QStringList> backupTables(const Connection& cn, const QString& file, QString* database,
                                        QString* error) {
    if (database) database->clear();
    if (cn.isServer()) {
        const auto c = serverbackup::contents(file, error);
        if (!c) return std::nullopt;
        if (c->schemas.size() != 1) {
            if (error) *error = QStringLiteral("El archivo %1 no es el respaldo de una base de datos").arg(file);
            return std::nullopt;
        }
        if (database) *database = c->schemas.first().toUpper();
        QStringList tables;
        for (const QString& t : c->tables) tables << t.toUpper();
        return tables;
    }
    // Looked at as a database of a folder of its own, never in place.
    QTemporaryDir dir;
    if (!dir.isValid() || !QFile::copy(file, dir.filePath(QStringLiteral("REVISION.sqlite3")))) {
        if (error) *error = QStringLiteral("No se pudo leer el archivo %1").arg(file);
        return std::nullopt;
    }
    QFile::setPermissions(dir.filePath(QStringLiteral("REVISION.sqlite3")), QFile::ReadOwner | QFile::WriteOwner);
    std::optional<QStringList> tables;
    {
        Connection look(QStringLiteral("velsario-backup-tables"));
        look.setDataFolder(dir.path());
        if (look.open(QStringLiteral("REVISION"))) {
            QStringList names;
            for (const QString& t : look.tables()) names << t.toUpper();
            tables = names;
        } else if (error) {
            *error = look.lastError();
        }
        look.close();
    }
    return tables;
}

}  // namespace platform::db
