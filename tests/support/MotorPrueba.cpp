// The suite's engine: the server's databases for the data folders, one per folder and test run.
#include "support/MotorPrueba.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <functional>
#include <optional>

#include "platform/Db.h"

namespace test {

namespace {

using platform::db::ServerAddress;

// The process that made the run's token drops the run's databases; processes it starts share
// them through the environment.
constexpr const char* kRunVariable = "VELSARIO_TEST_PG_RUN";

struct Servidor {
    ServerAddress address;
    QString run;         // the run's token, part of every database name
    bool owner = false;  // this process made the token
    QMutex mutex;
    QHash<QString, QString> databases;  // folder -> server database
    QStringList embedded;               // folders that keep their files
};

QString clave(const QString& folder) { return QDir::cleanPath(QDir(folder).absolutePath()); }

Servidor* servidor = nullptr;

const QString kAdmin = QStringLiteral("velsario-test-admin");
// Where the admin connection was made: a connection serves only its own thread, and a child
// process forked by a test must not talk over its parent's socket.
QThread* hiloAdmin = nullptr;
qint64 procesoAdmin = 0;

}  // namespace

QSqlDatabase abrePostgres(const QString& conexion, const ServerAddress& a) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conexion);
    db.setHostName(a.host);
    db.setPort(a.port);
    db.setUserName(a.login);
    db.setPassword(a.password);
    db.setDatabaseName(a.database);
    db.setConnectOptions(QStringLiteral("sslmode=%1;connect_timeout=10").arg(a.sslMode));
    db.open();
    return db;
}

namespace {

// Runs `trabajo` on the admin connection, or elsewhere on one of its own for the call.
bool conAdmin(const std::function<bool(QSqlDatabase)>& trabajo) {
    if (QThread::currentThread() == hiloAdmin && QCoreApplication::applicationPid() == procesoAdmin)
        return trabajo(QSqlDatabase::database(kAdmin));
    const QString conexion = QStringLiteral("%1-%2-%3")
                                 .arg(kAdmin)
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(quintptr(QThread::currentThreadId()));
    bool ok = false;
    {
        QSqlDatabase db = abrePostgres(conexion, servidor->address);
        ok = trabajo(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(conexion);
    return ok;
}

bool adminExec(const QString& sql, QString* error) {
    return conAdmin([&](QSqlDatabase db) {
        QSqlQuery q(db);
        if (q.exec(sql)) return true;
        if (error) *error = q.lastError().text();
        return false;
    });
}

QString nombreDe(const QString& key) {
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
    return QStringLiteral("velsario_t%1_%2").arg(servidor->run, hash);
}

bool existeBase(const QString& name) {
    return conAdmin([&](QSqlDatabase db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
        q.addBindValue(name);
        return q.exec() && q.next();
    });
}

std::optional<ServerAddress> databaseFor(const QString& folder) {
    QMutexLocker lock(&servidor->mutex);
    const QString key = clave(folder);
    if (servidor->embedded.contains(key)) return std::nullopt;
    auto it = servidor->databases.constFind(key);
    if (it == servidor->databases.cend()) {
        const QString name = nombreDe(key);
        QString error;
        const bool exists = existeBase(name);
        // A process of the same run may make it at the same moment. Copying the files of the
        // small empty template takes a fifth of the time of logging each of its pages.
        if (!exists &&
            !adminExec(QStringLiteral("CREATE DATABASE %1 STRATEGY FILE_COPY").arg(name), &error) &&
            !error.contains(QLatin1String("already exists")))
            qFatal("No se pudo crear la base de datos de prueba %s: %s", qPrintable(name),
                   qPrintable(error));
        it = servidor->databases.insert(key, name);
    }
    ServerAddress a = servidor->address;
    a.database = *it;
    return a;
}

// A connection of this process's own to database `name` of the server, for the schema moves.
QSqlDatabase conexionA(const QString& name) {
    const QString conexion = QStringLiteral("velsario-test-") + name;
    if (QSqlDatabase::contains(conexion)) return QSqlDatabase::database(conexion);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conexion);
    const ServerAddress& a = servidor->address;
    db.setHostName(a.host);
    db.setPort(a.port);
    db.setUserName(a.login);
    db.setPassword(a.password);
    db.setDatabaseName(name);
    db.setConnectOptions(QStringLiteral("sslmode=%1;connect_timeout=10").arg(a.sslMode));
    db.open();
    return db;
}

bool ejecutaEn(QSqlDatabase db, const QString& sql, QString* error) {
    QSqlQuery q(db);
    if (q.exec(sql)) return true;
    if (error) *error = sql + QStringLiteral(": ") + q.lastError().text();
    return false;
}

bool existeEsquema(QSqlDatabase db, const QString& schema) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = ?"));
    q.addBindValue(schema);
    return q.exec() && q.next();
}

// pg_dump of one schema of `origen` straight into pg_restore on `destino`.
bool vuelcaEsquema(const QString& schema, const QString& origen, const QString& destino,
                   QString* error) {
    const ServerAddress& a = servidor->address;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), a.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(a.port));
    env.insert(QStringLiteral("PGUSER"), a.login);
    env.insert(QStringLiteral("PGSSLMODE"), a.sslMode);
    if (!a.password.isEmpty()) env.insert(QStringLiteral("PGPASSWORD"), a.password);
    QProcess dump, restore;
    dump.setProcessEnvironment(env);
    restore.setProcessEnvironment(env);
    dump.setStandardOutputProcess(&restore);
    dump.start(QStringLiteral("pg_dump"),
               {QStringLiteral("--format=custom"), QStringLiteral("--schema=") + schema,
                QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), origen});
    restore.start(QStringLiteral("pg_restore"),
                  {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                   QStringLiteral("--exit-on-error"), QStringLiteral("--dbname=") + destino});
    const bool dumped = dump.waitForFinished(120000) && dump.exitStatus() == QProcess::NormalExit &&
                        dump.exitCode() == 0;
    const bool restored = restore.waitForFinished(120000) &&
                          restore.exitStatus() == QProcess::NormalExit && restore.exitCode() == 0;
    if (dumped && restored) return true;
    if (error)
        *error = QStringLiteral("pg_dump | pg_restore de %1: %2 %3")
                     .arg(schema, QString::fromLocal8Bit(dump.readAllStandardError()),
                          QString::fromLocal8Bit(restore.readAllStandardError()));
    return false;
}

}  // namespace

bool copiaBase(const QString& origen, const QString& base, const QString& destino,
               const QString& nombre, QString* error) {
    const auto desde = servidor ? databaseFor(origen) : std::nullopt;
    // A destination not used yet becomes a copy of the whole source database, which the server
    // makes far sooner than a dump and restore (it needs nobody on the source).
    if (desde && !servidor->embedded.contains(clave(destino))) {
        QMutexLocker lock(&servidor->mutex);
        const QString key = clave(destino);
        const QString name = nombreDe(key);
        if (!servidor->databases.contains(key) && !existeBase(name) &&
            adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY")
                          .arg(name, desde->database),
                      nullptr)) {
            servidor->databases.insert(key, name);
            lock.unlock();
            QSqlDatabase db = conexionA(name);
            return base.compare(nombre, Qt::CaseInsensitive) == 0 ||
                   ejecutaEn(db,
                             QStringLiteral("ALTER SCHEMA %1 RENAME TO %2")
                                 .arg(base.toLower(), nombre.toLower()),
                             error);
        }
    }
    const auto hacia = servidor ? databaseFor(destino) : std::nullopt;
    if (!desde || !hacia) {
        const QString de = QDir(origen).filePath(base + QStringLiteral(".sqlite3"));
        const QString a = QDir(destino).filePath(nombre + QStringLiteral(".sqlite3"));
        for (const char* extra : {"", "-wal", "-shm", "-journal"})
            QFile::remove(a + QLatin1String(extra));
        if (QFile::copy(de, a)) return true;
        if (error) *error = QStringLiteral("No se pudo copiar %1 a %2").arg(de, a);
        return false;
    }
    // A connection of the program's own makes what the copied tables name (collation, function).
    {
        platform::db::Connection c(QStringLiteral("velsario-test-copia"));
        c.setDataFolder(destino);
        if (!c.isServer()) {
            if (error) *error = c.lastError();
            return false;
        }
    }
    const QString esquema = base.toLower();
    const QString final = nombre.toLower();
    const QString aparte = QStringLiteral("velsario_copia_aparte");
    QSqlDatabase db = conexionA(hacia->database);
    if (!db.isOpen()) {
        if (error) *error = db.lastError().text();
        return false;
    }
    if (!ejecutaEn(db, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(final), error))
        return false;
    // The source's schema name may be taken in the destination by another of its databases.
    const bool apartado = esquema != final && existeEsquema(db, esquema);
    if (apartado &&
        !ejecutaEn(db, QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(esquema, aparte), error))
        return false;
    bool ok = vuelcaEsquema(esquema, desde->database, hacia->database, error);
    if (ok && esquema != final)
        ok = ejecutaEn(db, QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(esquema, final),
                       error);
    if (apartado)
        ok = ejecutaEn(db, QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(aparte, esquema),
                       error) &&
             ok;
    return ok;
}

bool enServidor() { return servidor != nullptr; }

void mantieneArchivos(const QString& carpeta) {
    if (!servidor) return;
    QMutexLocker lock(&servidor->mutex);
    servidor->embedded << clave(carpeta);
}

bool preparaMotorPrueba(QString* error) {
    const QByteArray conexion = qgetenv("VELSARIO_TEST_PG");
    if (conexion.isEmpty()) return true;
    auto address = ServerAddress::fromConnectionString(QString::fromUtf8(conexion), error);
    if (!address) return false;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        *error = QStringLiteral("No está instalado el controlador QPSQL (libqt6sql6-psql)");
        return false;
    }
    QSqlDatabase db = abrePostgres(kAdmin, *address);
    hiloAdmin = QThread::currentThread();
    procesoAdmin = QCoreApplication::applicationPid();
    if (!db.isOpen()) {
        *error = QStringLiteral("VELSARIO_TEST_PG: no se pudo conectar con %1: %2")
                     .arg(address->describe(), db.lastError().text());
        return false;
    }
    servidor = new Servidor;
    servidor->address = *address;
    servidor->run = QString::fromLatin1(qgetenv(kRunVariable));
    if (servidor->run.isEmpty()) {
        servidor->run = QString::number(QCoreApplication::applicationPid());
        servidor->owner = true;
        qputenv(kRunVariable, servidor->run.toLatin1());
    }
    platform::db::Connection::setFolderServer(databaseFor);
    return true;
}

void terminaMotorPrueba() {
    if (!servidor) return;
    platform::db::Connection::setFolderServer({});
    if (servidor->owner) {
        QSqlQuery q(QSqlDatabase::database(kAdmin));
        q.prepare(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ?"));
        q.addBindValue(QStringLiteral("velsario\\_t%1\\_%").arg(servidor->run));
        QStringList names;
        if (q.exec())
            while (q.next()) names << q.value(0).toString();
        // Connections the test left open are ended with their database.
        for (const QString& name : names)
            adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name), nullptr);
    }
}

}  // namespace test
