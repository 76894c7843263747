// The server engine: signing in to PostgreSQL, the program's databases as schemas of one
// server database, the search path as USE and ATTACH.
#include "platform/DbServer.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include "platform/Db.h"

namespace platform::db {

namespace {

const QString kDriver = QStringLiteral("QPSQL");

// A database's schema: the server folds unquoted names to lower case, so the program's
// statements (CFDIKESTA.EMPRESAS) reach the schema made from the same name.
QString schemaOf(const QString& name) { return name.toLower(); }

QString serverError(const QSqlError& e) {
    QString t = e.databaseText().trimmed();
    if (t.isEmpty()) t = e.text().trimmed();
    return t;
}

// libpq's words for a failed connection, sorted by what the operator must change.
ServerFailure classify(const QString& message) {
    const QString m = message.toLower();
    for (const char* w : {"password authentication failed", "no pg_hba.conf entry", "role \"",
                          "authentication failed", "no password supplied", "password is required"})
        if (m.contains(QLatin1String(w))) return ServerFailure::Login;
    if (m.contains(QLatin1String("database \"")) && m.contains(QLatin1String("does not exist")))
        return ServerFailure::NoDatabase;
    for (const char* w : {"could not connect", "connection refused", "could not translate host name",
                          "timeout expired", "no such file or directory", "network is unreachable",
                          "no route to host", "name or service not known", "server closed the connection"})
        if (m.contains(QLatin1String(w))) return ServerFailure::Unreachable;
    return ServerFailure::Other;
}

// libpq's quoting of a keyword value.
QString quoteValue(const QString& v) {
    if (!v.isEmpty() && !v.contains(QRegularExpression(QStringLiteral(R"([\s'\\])")))) return v;
    QString q = v;
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QAtomicInt buildCounter;

}  // namespace

bool ServerAddress::isComplete() const {
    static const QStringList modes = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};
    return !host.trimmed().isEmpty() && !login.trimmed().isEmpty() && !database.trimmed().isEmpty() &&
           port > 0 && port < 65536 && modes.contains(sslMode);
}

std::optional<ServerAddress> ServerAddress::fromConnectionString(const QString& text, QString* error) {
    ServerAddress a;
    auto bad = [&](const QString& why) -> std::optional<ServerAddress> {
        if (error) *error = why;
        return std::nullopt;
    };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (true) {
        while (i < n && text[i].isSpace()) ++i;
        if (i >= n) break;
        const qsizetype keyStart = i;
        while (i < n && !text[i].isSpace() && text[i] != QLatin1Char('=')) ++i;
        const QString key = text.mid(keyStart, i - keyStart);
        while (i < n && text[i].isSpace()) ++i;
        if (i >= n || text[i] != QLatin1Char('='))
            return bad(QStringLiteral("Falta '=' después de \"%1\"").arg(key));
        ++i;
        while (i < n && text[i].isSpace()) ++i;
        QString value;
        if (i < n && text[i] == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == QLatin1Char('\\') && i + 1 < n) {
                    value += text[i + 1];
                    i += 2;
                } else if (text[i] == QLatin1Char('\'')) {
                    ++i;
                    closed = true;
                    break;
                } else {
                    value += text[i++];
                }
            }
            if (!closed) return bad(QStringLiteral("Falta cerrar la comilla del valor de \"%1\"").arg(key));
        } else {
            while (i < n && !text[i].isSpace()) {
                if (text[i] == QLatin1Char('\\') && i + 1 < n) ++i;
                value += text[i++];
            }
        }
        if (key == QLatin1String("host") || key == QLatin1String("hostaddr")) a.host = value;
        else if (key == QLatin1String("port")) {
            bool ok = false;
            a.port = value.toInt(&ok);
            if (!ok || a.port <= 0 || a.port > 65535) return bad(QStringLiteral("Puerto no válido: %1").arg(value));
        } else if (key == QLatin1String("user")) a.login = value;
        else if (key == QLatin1String("password")) a.password = value;
        else if (key == QLatin1String("dbname")) a.database = value;
        else if (key == QLatin1String("sslmode")) a.sslMode = value;
        else if (key != QLatin1String("connect_timeout") && key != QLatin1String("application_name"))
            return bad(QStringLiteral("Parámetro de conexión no reconocido: %1").arg(key));
    }
    if (a.database.isEmpty()) a.database = a.login;  // libpq's own default
    return a;
}

QString ServerAddress::toConnectionString(bool withPassword) const {
    QStringList parts;
    parts << QStringLiteral("host=") + quoteValue(host) << QStringLiteral("port=%1").arg(port)
          << QStringLiteral("user=") + quoteValue(login) << QStringLiteral("dbname=") + quoteValue(database)
          << QStringLiteral("sslmode=") + quoteValue(sslMode);
    if (withPassword && !password.isEmpty()) parts << QStringLiteral("password=") + quoteValue(password);
    return parts.join(QLatin1Char(' '));
}

QString ServerAddress::describe() const {
    return QStringLiteral("%1@%2:%3/%4").arg(login, host).arg(port).arg(database);
}

void Connection::dropHandleUnless(const QString& driver) {
    if (!QSqlDatabase::contains(connectionName_)) return;
    clearStatements();
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.driverName() == driver) return;
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

bool Connection::connectServer(const ServerAddress& server) {
    close();
    serverFailure_ = ServerFailure::Other;
    if (!server.isComplete())
        return fail(QStringLiteral("Faltan datos del servidor: servidor, usuario y base de datos"));
    if (!QSqlDatabase::isDriverAvailable(kDriver))
        return fail(QStringLiteral("No está instalado el controlador de PostgreSQL (QPSQL)"));
    dropHandleUnless(kDriver);
    QSqlDatabase db = QSqlDatabase::contains(connectionName_) ? handle()
                                                              : QSqlDatabase::addDatabase(kDriver, connectionName_);
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(server.login);
    db.setPassword(server.password);
    db.setDatabaseName(server.database);
    db.setConnectOptions(QStringLiteral("sslmode=%1;connect_timeout=10;application_name=velsario").arg(server.sslMode));
    server_ = server;
    // The password stays with the driver's handle only, for a reconnection after close().
    server_->password.clear();
    if (!serverSession()) {
        serverFailure_ = classify(lastError_);
        server_.reset();
        dropHandleUnless(QString());
        return false;
    }
    serverFailure_ = ServerFailure::None;
    current_.clear();
    attached_.clear();
    lastError_.clear();
    return true;
}

bool Connection::serverSession() {
    QSqlDatabase db = handle();
    if (db.isOpen()) return true;
    if (!db.open()) return fail(serverError(db.lastError()));
    QSqlQuery q(db);
    // Notices (an object that already exists) are not the operator's business.
    for (const char* s : {"SET client_min_messages = warning", "SET datestyle = 'ISO, YMD'",
                          "SET search_path = pg_catalog"}) {
        if (!q.exec(QString::fromLatin1(s))) {
            const QString why = serverError(q.lastError());
            db.close();
            return fail(why);
        }
    }
    return true;
}

bool Connection::openServer(const ServerAddress& server, const QString& name) {
    return connectServer(server) && open(name);
}

bool Connection::applySearchPath() {
    QStringList path;
    if (!current_.isEmpty()) path << schemaOf(current_);
    for (const QString& a : attached_)
        if (!path.contains(schemaOf(a))) path << schemaOf(a);
    path << QStringLiteral("pg_catalog");
    return execControl(QStringLiteral("SET search_path = %1").arg(path.join(QStringLiteral(", "))));
}

bool Connection::serverDatabaseExists(const QString& name) const {
    if (!isValidDatabaseName(name) || !isOpen()) return false;
    QSqlQuery q(handle());
    q.prepare(QStringLiteral("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = ?"));
    q.addBindValue(schemaOf(name));
    return q.exec() && q.next();
}

QStringList Connection::serverDatabases() const {
    QStringList names;
    if (!isOpen()) return names;
    QSqlQuery q(handle());
    if (!q.exec(QStringLiteral("SELECT nspname FROM pg_catalog.pg_namespace WHERE nspname NOT LIKE 'pg\\_%' "
                               "AND nspname NOT IN ('information_schema', 'public') ORDER BY nspname")))
        return names;
    while (q.next()) {
        const QString n = q.value(0).toString().toUpper();
        if (isValidDatabaseName(n)) names << n;
    }
    return names;
}

bool Connection::serverCreateDatabase(const QString& name) {
    if (!isValidDatabaseName(name)) return fail(QStringLiteral("Nombre de base de datos no válido: %1").arg(name));
    if (serverDatabaseExists(name)) return fail(QStringLiteral("La base de datos %1 ya existe").arg(name));
    // The name is a checked identifier.
    return execRaw(QStringLiteral("CREATE SCHEMA %1").arg(schemaOf(name)));
}

bool Connection::serverBuildDatabase(const QString& name, const std::function<bool(Connection&, QString*)>& fill) {
    if (!isValidDatabaseName(name))
        return fail(QStringLiteral("Nombre de base de datos no válido: %1").arg(name));
    if (serverDatabaseExists(name))
        return fail(QStringLiteral("La base de datos %1 ya existe; no se reemplaza").arg(name));
    // The schema is made under a name of its own and renamed before the one commit: no other
    // session ever sees it half made, and a cut leaves nothing behind.
    const QString building = QStringLiteral("velsario_building_%1_%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(buildCounter.fetchAndAddRelaxed(1));
    QString error;
    bool ok = false;
    {
        Connection builder(connectionName_ + QStringLiteral("-build"));
        ServerAddress address = *server_;
        address.password = handle().password();
        if (!builder.connectServer(address)) {
            error = builder.lastError();
        } else {
            Transaction tx(builder);
            ok = tx.ok() && builder.execRaw(QStringLiteral("CREATE SCHEMA %1").arg(building));
            if (ok) {
                builder.current_ = building;
                ok = builder.applySearchPath() && fill(builder, &error);
            }
            ok = ok && builder.execRaw(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(building, schemaOf(name)));
            if (!ok && error.isEmpty()) error = builder.lastError();
            ok = ok && tx.commit();
            if (!ok && error.isEmpty()) error = builder.lastError();
        }
        builder.close();
    }
    if (!ok) {
        if (error.contains(QLatin1String("already exists")))
            error = QStringLiteral("La base de datos %1 ya existe; no se reemplaza").arg(name);
        return fail(error);
    }
    return true;
}

}  // namespace platform::db
