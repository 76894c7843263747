// The suite's engine: the server's databases for the data folders, one per folder and test run.
#include "support/MotorPrueba.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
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
    QString run;          // the run's token, part of every database name
    bool owner = false;   // this process made the token
    QMutex mutex;
    QHash<QString, QString> databases;  // folder -> server database
    QStringList embedded;               // folders that keep their files
};

QString clave(const QString& folder) { return QDir::cleanPath(QDir(folder).absolutePath()); }

Servidor* servidor = nullptr;

const QString kAdmin = QStringLiteral("velsario-test-admin");

bool adminExec(const QString& sql, QString* error) {
    QSqlDatabase db = QSqlDatabase::database(kAdmin);
    QSqlQuery q(db);
    if (q.exec(sql)) return true;
    if (error) *error = q.lastError().text();
    return false;
}

std::optional<ServerAddress> databaseFor(const QString& folder) {
    QMutexLocker lock(&servidor->mutex);
    const QString key = clave(folder);
    if (servidor->embedded.contains(key)) return std::nullopt;
    auto it = servidor->databases.constFind(key);
    if (it == servidor->databases.cend()) {
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
        const QString name = QStringLiteral("velsario_t%1_%2").arg(servidor->run, hash);
        QString error;
        QSqlQuery q(QSqlDatabase::database(kAdmin));
        q.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
        q.addBindValue(name);
        const bool exists = q.exec() && q.next();
        // A process of the same run may make it at the same moment.
        if (!exists && !adminExec(QStringLiteral("CREATE DATABASE %1").arg(name), &error) &&
            !error.contains(QLatin1String("already exists")))
            qFatal("No se pudo crear la base de datos de prueba %s: %s", qPrintable(name), qPrintable(error));
        it = servidor->databases.insert(key, name);
    }
    ServerAddress a = servidor->address;
    a.database = *it;
    return a;
}

}  // namespace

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
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kAdmin);
    db.setHostName(address->host);
    db.setPort(address->port);
    db.setUserName(address->login);
    db.setPassword(address->password);
    db.setDatabaseName(address->database);
    db.setConnectOptions(QStringLiteral("sslmode=%1;connect_timeout=10").arg(address->sslMode));
    if (!db.open()) {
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
