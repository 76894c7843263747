// The server engine: signing in to PostgreSQL, the program's databases as schemas of one
// server database, the search path as USE and ATTACH.
#include "platform/DbServer.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include "platform/Db.h"
#include "platform/DbDialect.h"
#include "platform/Secrets.h"

namespace platform::db {

namespace {

// Qt's PostgreSQL driver, the one a server handle must use for dropHandleUnless to keep it.
const QString kDriver = QStringLiteral("QPSQL");

// A database's schema: the server folds unquoted names to lower case, so the program's
// statements (CFDIKESTA.EMPRESAS) reach the schema made from the same name.
QString schemaOf(const QString& name) { return name.toLower(); }

// The server's own text is preferred; Qt's general text is used only when the server gave none.
QString serverError(const QSqlError& e) {
    QString t = e.databaseText().trimmed();
    if (t.isEmpty()) t = e.text().trimmed();
    return t;
}

// libpq's words for a failed connection, sorted by what the operator must change.
ServerFailure classify(const QString& message) {
    // The message is lower-cased once, then tested for login, missing-database and unreachable
    // phrases in that order, and the first match wins. Example: "FATAL: password authentication
    // failed for user x" is Login; 'role "x" does not exist' is also Login, because it is tested
    // before the database check.
    const QString m = message.toLower();
    for (const char* w : {"password authentication failed", "no pg_hba.conf entry", "role \"",
                          "authentication failed", "no password supplied", "password is required"})
        if (m.contains(QLatin1String(w))) return ServerFailure::Login;
    // Both phrases are needed, as in 'database "x" does not exist'.
    if (m.contains(QLatin1String("database \"")) && m.contains(QLatin1String("does not exist")))
        return ServerFailure::NoDatabase;
    for (const char* w :
         {"could not connect", "connection refused", "could not translate host name",
          "timeout expired", "no such file or directory", "network is unreachable",
          "no route to host", "name or service not known", "server closed the connection"})
        if (m.contains(QLatin1String(w))) return ServerFailure::Unreachable;
    return ServerFailure::Other;
}

// libpq's quoting of a keyword value.
QString quoteValue(const QString& v) {
    // A value with no whitespace, quote or backslash goes out bare; an empty value is quoted,
    // giving ''. Example: it's me becomes 'it\'s me'.
    if (!v.isEmpty() && !v.contains(QRegularExpression(QStringLiteral(R"([\s'\\])")))) return v;
    QString q = v;
    // Backslashes are escaped first, so the backslashes added for quotes are not doubled.
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Numbers builds within this process; fetched atomically, so two builds at once in different
// threads get different names.
QAtomicInt buildCounter;

// A table named as the program names it (TABLE, DATABASE.TABLE, DATABASE..TABLE, main.TABLE),
// as the server's schema and relation names.
struct Relation {
    QString schema;
    QString name;
    // Each part goes through serverIdentifier, so schema and name are quoted apart.
    QString ref() const {
        return serverIdentifier(schema) + QLatin1Char('.') + serverIdentifier(name);
    }
};

// An empty or "main" schema means the database in use. Quotes are stripped only when they are at
// both ends, and both parts are lower-cased to meet the server's folded names. Example:
// "main.EMPRESAS" with current "ABC" gives abc and empresas; "X..T" gives x and t.
Relation relation(const QString& qualified, const QString& current) {
    Relation r;
    const qsizetype dot = qualified.indexOf(QLatin1Char('.'));
    QString schema;
    if (dot > 0) {
        schema = qualified.left(dot);
        r.name = qualified.mid(dot + 1);
        if (r.name.startsWith(QLatin1Char('.'))) r.name.remove(0, 1);
    } else {
        r.name = qualified;
    }
    if (schema.isEmpty() || schema.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0)
        schema = current;
    const auto unquote = [](QString s) {
        s = s.trimmed();
        if (s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
            s = s.mid(1, s.size() - 2);
        return s.toLower();
    };
    r.schema = unquote(schema);
    r.name = unquote(r.name);
    return r;
}

// Runs a catalogue query bound to a table's schema and name.
bool catalogueQuery(QSqlQuery& q, const QString& sql, const Relation& r) {
    // Binds schema then name in that order, so the statement's first placeholder must be the
    // schema.
    q.prepare(sql);
    q.addBindValue(r.schema);
    q.addBindValue(r.name);
    return q.exec();
}

}  // namespace

// The password is not required. The port must be 1 to 65535 and sslMode exactly one of libpq's six
// modes, in lower case.
bool ServerAddress::isComplete() const {
    static const QStringList modes = {"disable", "allow",     "prefer",
                                      "require", "verify-ca", "verify-full"};
    return !host.trimmed().isEmpty() && !login.trimmed().isEmpty() &&
           !database.trimmed().isEmpty() && port > 0 && port < 65536 && modes.contains(sslMode);
}

// Reads libpq keyword=value text. Whitespace may surround "="; a quoted value takes backslash
// escapes, and a bare value ends at whitespace, with a backslash keeping the next character. A
// later keyword overwrites an earlier one. Example: "host=db user=ana" gives host db, login ana
// and database ana, with port and SSL mode left at their defaults.
std::optional<ServerAddress> ServerAddress::fromConnectionString(const QString& text,
                                                                 QString* error) {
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
                // A backslash that is the last character is kept as itself, and the quote is then
                // reported unclosed.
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
            if (!closed)
                return bad(QStringLiteral("Falta cerrar la comilla del valor de \"%1\"").arg(key));
        } else {
            while (i < n && !text[i].isSpace()) {
                if (text[i] == QLatin1Char('\\') && i + 1 < n) ++i;
                value += text[i++];
            }
        }
        // hostaddr fills the same field as host.
        if (key == QLatin1String("host") || key == QLatin1String("hostaddr"))
            a.host = value;
        else if (key == QLatin1String("port")) {
            bool ok = false;
            a.port = value.toInt(&ok);
            // Example: "port=abc" fails toInt and "port=0" is out of range; both are refused.
            if (!ok || a.port <= 0 || a.port > 65535)
                return bad(QStringLiteral("Puerto no válido: %1").arg(value));
        } else if (key == QLatin1String("user"))
            a.login = value;
        else if (key == QLatin1String("password"))
            a.password = value;
        else if (key == QLatin1String("dbname"))
            a.database = value;
        else if (key == QLatin1String("sslmode"))
            a.sslMode = value;
        else if (key != QLatin1String("connect_timeout") &&
                 key != QLatin1String("application_name"))
            return bad(QStringLiteral("Parámetro de conexión no reconocido: %1").arg(key));
    }
    if (a.database.isEmpty()) a.database = a.login;  // libpq's own default
    return a;
}

// Always writes the same five keywords in a fixed order, quoted with the escapes
// fromConnectionString reads back; the password is added only when asked for and not empty.
QString ServerAddress::toConnectionString(bool withPassword) const {
    QStringList parts;
    parts << QStringLiteral("host=") + quoteValue(host) << QStringLiteral("port=%1").arg(port)
          << QStringLiteral("user=") + quoteValue(login)
          << QStringLiteral("dbname=") + quoteValue(database)
          << QStringLiteral("sslmode=") + quoteValue(sslMode);
    if (withPassword && !password.isEmpty())
        parts << QStringLiteral("password=") + quoteValue(password);
    return parts.join(QLatin1Char(' '));
}

// login@host:port/database, never with the password.
QString ServerAddress::describe() const {
    return QStringLiteral("%1@%2:%3/%4").arg(login, host).arg(port).arg(database);
}

Connection::FolderServer& Connection::folderServer() {
    // One route for the process, made on first use and shared by every Connection; setFolderServer
    // replaces it.
    static Connection::FolderServer route;
    return route;
}

void Connection::setFolderServer(FolderServer server) { folderServer() = std::move(server); }

// Keeps the Qt connection when it already uses the driver; otherwise closes and removes it. An
// empty driver name never matches, so QString() always removes it.
void Connection::dropHandleUnless(const QString& driver) {
    if (!QSqlDatabase::contains(connectionName_)) return;
    // Cached statements are cleared in both cases, before the handle is looked at.
    clearStatements();
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.driverName() == driver) return;
        db.close();
    }
    // Runs after the block, once no QSqlDatabase copy is left alive.
    QSqlDatabase::removeDatabase(connectionName_);
}

bool Connection::connectServer(const ServerAddress& server) {
    close();
    // Starts as Other, so an early return for an incomplete address or a missing driver is
    // reported as Other.
    serverFailure_ = ServerFailure::Other;
    if (!server.isComplete())
        return fail(QStringLiteral("Faltan datos del servidor: servidor, usuario y base de datos"));
    if (!QSqlDatabase::isDriverAvailable(kDriver))
        return fail(QStringLiteral("No está instalado el controlador de PostgreSQL (QPSQL)"));
    dropHandleUnless(kDriver);
    {
        // Let go before a failure below removes the connection, which must hold no handle.
        QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                              ? handle()
                              : QSqlDatabase::addDatabase(kDriver, connectionName_);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.login);
        db.setPassword(server.password);
        db.setDatabaseName(server.database);
        db.setConnectOptions(
            QStringLiteral("sslmode=%1;connect_timeout=10;application_name=velsario")
                .arg(server.sslMode));
    }
    // The address is recorded before the session opens; a failure below forgets it again.
    server_ = server;
    // The password stays with the driver's handle only, for a reconnection after close().
    server_->password.clear();
    // Values read as the embedded engine gives them: numerics as their exact digits.
    handle().setNumericalPrecisionPolicy(QSql::HighPrecision);
    // On failure the message decides the failure class, and the handle is removed so that the next
    // connection starts afresh.
    if (!serverSession()) {
        serverFailure_ = classify(lastError_);
        server_.reset();
        dropHandleUnless(QString());
        return false;
    }
    serverFailure_ = ServerFailure::None;
    // A new session has no database in use and none attached; open() sets them.
    current_.clear();
    attached_.clear();
    lastError_.clear();
    return true;
}

namespace {

// The key of the secrets kept in this server database (secrets::encryptStored): made by the
// first workstation that signs in, read by every other, so that what one stores the others
// open. Two made at once keep the first row; without a key the per-user one is used.
void adoptSharedSecretKey(QSqlQuery& q) {
    // Asked of the catalogue first: a missing table is no error for the server's log.
    const auto read = [&q]() -> QByteArray {
        // Each step that fails or returns no row yields an empty key.
        if (!q.exec(QStringLiteral("SELECT to_regclass('public.velsario_clave') IS NOT NULL")) ||
            !q.next() || !q.value(0).toBool())
            return {};
        if (!q.exec(QStringLiteral("SELECT clave FROM public.velsario_clave WHERE id = 1")) ||
            !q.next())
            return {};
        return q.value(0).toByteArray();
    };
    QByteArray key = read();
    // With no row, the table is made and a fresh key inserted; ON CONFLICT DO NOTHING keeps a row
    // that another workstation inserted first, and the re-read returns whichever row stands.
    // Errors of these statements are not checked; the read decides.
    if (key.isEmpty()) {
        q.exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS public.velsario_clave "
                           "(id integer PRIMARY KEY CHECK (id = 1), clave bytea NOT NULL)"));
        q.prepare(
            QStringLiteral("INSERT INTO public.velsario_clave (id, clave) VALUES (1, ?) ON "
                           "CONFLICT (id) DO NOTHING"));
        q.addBindValue(secrets::newSharedKey());
        q.exec();
        key = read();
    }
    secrets::adoptSharedKey(key);
}

}  // namespace

// An open handle returns at once, so the settings below are applied only to a freshly opened
// session.
bool Connection::serverSession() {
    QSqlDatabase db = handle();
    if (db.isOpen()) return true;
    if (!db.open()) return fail(serverError(db.lastError()));
    QSqlQuery q(db);
    // Notices (an object that already exists) are not the operator's business.
    for (const char* s : {"SET client_min_messages = warning", "SET datestyle = 'ISO, YMD'",
                          "SET search_path = public, pg_catalog"}) {
        // A failed setting closes the handle again, so a half-set session is never left open.
        if (!q.exec(QString::fromLatin1(s))) {
            const QString why = serverError(q.lastError());
            db.close();
            return fail(why);
        }
    }
    // Text keys and lookups compare case-blind, as SQL Server's did (COLLATE NOCASE on the
    // embedded engine). Made once per server database; a login that may not create it finds
    // it made by the owner.
    if (!q.exec(
            QStringLiteral("SELECT 1 FROM pg_catalog.pg_collation WHERE collname = 'nocase'")) ||
        !q.next())
        q.exec(
            QStringLiteral("CREATE COLLATION IF NOT EXISTS public.nocase "
                           "(provider = icu, locale = 'und-u-ks-level2', deterministic = false)"));
    // CAST(x AS INTEGER) as the embedded engine reads it: the leading whole number, else 0.
    // The pattern is read under the binary collation: a case-blind column's text would refuse it.
    if (!q.exec(
            QStringLiteral("SELECT 1 FROM pg_catalog.pg_proc WHERE proname = 'velsario_integer' "
                           "AND prosrc LIKE '%COLLATE%'")) ||
        !q.next())
        q.exec(
            QStringLiteral("CREATE OR REPLACE FUNCTION public.velsario_integer(t text) RETURNS "
                           "bigint LANGUAGE sql IMMUTABLE "
                           "AS $$ SELECT CASE WHEN t IS NULL THEN NULL ELSE COALESCE(substring(t "
                           "COLLATE \"C\" FROM "
                           "'^\\s*([+-]?[0-9]{1,18})')::bigint, 0) END $$"));
    // Runs on every fresh session, after the collation and the function, on the same query object.
    adoptSharedSecretKey(q);
    return true;
}

bool Connection::openServer(const ServerAddress& server, const QString& name) {
    // Signing in and choosing the database: open() runs only after a successful sign-in.
    return connectServer(server) && open(name);
}

// The database in use comes first, then the attached ones in attach order without repeats, then
// public and pg_catalog. Example: current ABC with attached {XYZ, abc} gives "abc, xyz, public,
// pg_catalog".
bool Connection::applySearchPath() {
    QStringList path;
    if (!current_.isEmpty()) path << schemaOf(current_);
    for (const QString& a : attached_)
        if (!path.contains(schemaOf(a))) path << schemaOf(a);
    // public holds the case-blind collation the table definitions name.
    path << QStringLiteral("public") << QStringLiteral("pg_catalog");
    return execControl(QStringLiteral("SET search_path = %1").arg(path.join(QStringLiteral(", "))));
}

// relkind r and p are plain and partitioned tables; v and m are views and materialised views.
// Success clears lastError_, so a caller can tell a failure from an absent relation.
bool Connection::serverRelationExists(const QString& name, bool view) {
    if (!resume() || !isOpen()) return false;
    const Relation r = relation(name, current_);
    QSqlQuery q(handle());
    q.prepare(QStringLiteral("SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                             "ON n.oid = c.relnamespace "
                             "WHERE n.nspname = ? AND c.relname = ? AND c.relkind IN %1")
                  .arg(view ? QStringLiteral("('v', 'm')") : QStringLiteral("('r', 'p')")));
    q.addBindValue(r.schema);
    q.addBindValue(r.name);
    if (!q.exec()) return fail(serverError(q.lastError()));
    lastError_.clear();
    return q.next();
}

// Only the database in use. Names are upper-cased and sorted again, so the order follows the
// upper-case text rather than the server's collation.
QStringList Connection::serverTables() {
    QStringList names;
    if (!resume() || !isOpen()) return names;
    QSqlQuery q(handle());
    q.prepare(QStringLiteral(
        "SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON "
        "n.oid = c.relnamespace WHERE n.nspname = ? AND c.relkind IN ('r', 'p') ORDER BY 1"));
    q.addBindValue(schemaOf(current_));
    if (!q.exec()) {
        fail(serverError(q.lastError()));
        return names;
    }
    lastError_.clear();
    while (q.next()) names << q.value(0).toString().toUpper();
    names.sort();
    return names;
}

// A column's comment may carry its program name and declared type (readColumnNote); it is used
// only when its name matches the column case-blind, otherwise the name is upper-cased and the type
// derived from the server's. Positions count 1, 2, … in attnum order, skipping dropped columns;
// views are included.
std::vector<ColumnInfo> Connection::serverColumns(const QString& table) {
    std::vector<ColumnInfo> result;
    if (!resume() || !isOpen()) return result;
    const Relation r = relation(table, current_);
    QSqlQuery q(handle());
    static const QString sql = QStringLiteral(
        "SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), a.attnotnull, "
        "pg_catalog.col_description(a.attrelid, a.attnum) FROM pg_catalog.pg_attribute a "
        "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid JOIN pg_catalog.pg_namespace n ON n.oid "
        "= c.relnamespace "
        "WHERE n.nspname = ? AND c.relname = ? AND c.relkind IN ('r', 'p', 'v', 'm') AND a.attnum "
        "> 0 "
        "AND NOT a.attisdropped ORDER BY a.attnum");
    if (!catalogueQuery(q, sql, r)) {
        fail(serverError(q.lastError()));
        return result;
    }
    lastError_.clear();
    int position = 0;
    while (q.next()) {
        QString name, declared;
        if (!readColumnNote(q.value(3).toString(), &name, &declared) ||
            name.compare(q.value(0).toString(), Qt::CaseInsensitive) != 0) {
            name = q.value(0).toString().toUpper();
            declared = declaredFromServerType(q.value(1).toString());
        }
        ColumnInfo info = describeDeclaredType(declared);
        info.name = name;
        info.position = ++position;
        info.nullable = !q.value(2).toBool();
        result.push_back(info);
    }
    return result;
}

// The names are lower-cased, joined with commas and split again by string_to_array, so each must
// equal a server column name exactly. Only tables of the database in use are searched; no position
// is set, unlike serverColumns.
std::vector<std::pair<QString, ColumnInfo>> Connection::serverColumnsNamed(
    const QStringList& names) {
    std::vector<std::pair<QString, ColumnInfo>> result;
    if (!resume() || !isOpen()) return result;
    QStringList lower;
    for (const QString& n : names) lower << n.toLower();
    QSqlQuery q(handle());
    q.prepare(QStringLiteral(
        "SELECT c.relname, a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), "
        "a.attnotnull, "
        "pg_catalog.col_description(a.attrelid, a.attnum), a.attnum FROM pg_catalog.pg_attribute a "
        "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid JOIN pg_catalog.pg_namespace n ON n.oid "
        "= c.relnamespace "
        "WHERE n.nspname = ? AND c.relkind IN ('r', 'p') AND a.attnum > 0 AND NOT a.attisdropped "
        "AND a.attname = ANY (pg_catalog.string_to_array(?, ',')) ORDER BY c.relname, a.attnum"));
    q.addBindValue(schemaOf(current_));
    q.addBindValue(lower.join(QLatin1Char(',')));
    if (!q.exec()) {
        fail(serverError(q.lastError()));
        return result;
    }
    lastError_.clear();
    while (q.next()) {
        QString name, declared;
        if (!readColumnNote(q.value(4).toString(), &name, &declared) ||
            name.compare(q.value(1).toString(), Qt::CaseInsensitive) != 0) {
            name = q.value(1).toString().toUpper();
            declared = declaredFromServerType(q.value(2).toString());
        }
        ColumnInfo info = describeDeclaredType(declared);
        info.name = name;
        info.nullable = !q.value(3).toBool();
        result.emplace_back(q.value(0).toString().toUpper(), info);
    }
    return result;
}

// One row comes back per key column; rows of one index arrive together (primary first, then by
// name, then by key order), and a new entry starts each time the index name changes.
std::vector<IndexInfo> Connection::serverIndexes(const QString& table) {
    std::vector<IndexInfo> result;
    if (!resume() || !isOpen()) return result;
    const Relation r = relation(table, current_);
    QSqlQuery q(handle());
    // A key on an expression has no column: an empty name, as the embedded engine gives it.
    static const QString sql = QStringLiteral(
        "SELECT i.relname, x.indisunique, x.indisprimary, a.attname FROM pg_catalog.pg_index x "
        "JOIN pg_catalog.pg_class i ON i.oid = x.indexrelid JOIN pg_catalog.pg_class t ON t.oid = "
        "x.indrelid "
        "JOIN pg_catalog.pg_namespace n ON n.oid = t.relnamespace "
        "CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(attnum, ord) "
        "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
        "WHERE n.nspname = ? AND t.relname = ? ORDER BY x.indisprimary DESC, i.relname, k.ord");
    if (!catalogueQuery(q, sql, r)) {
        fail(serverError(q.lastError()));
        return result;
    }
    lastError_.clear();
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (result.empty() || result.back().name != name) {
            IndexInfo info;
            info.name = name;
            info.unique = q.value(1).toBool();
            info.primary = q.value(2).toBool();
            result.push_back(info);
        }
        // An expression key's missing column gives NULL, read as an empty string.
        result.back().columns << q.value(3).toString().toUpper();
    }
    return result;
}

// The type change keeps the column's case-blind collation when the new type is text. Other types
// pass through trimmed text, so " 12 " becomes 12 and an empty string becomes NULL.
bool Connection::serverAlterColumn(const QString& table, const ColumnInfo& current,
                                   const QString& declaredType, std::optional<bool> nullable) {
    const Relation r = relation(table, current_);
    const QString column = serverIdentifier(current.name);
    const QString type = serverType(declaredType);
    const bool text = type.startsWith(QLatin1String("varchar")) || type == QLatin1String("text");
    QSqlQuery q(handle());
    q.prepare(QStringLiteral(
        "SELECT co.collname FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_collation co "
        "ON co.oid = a.attcollation WHERE a.attrelid = pg_catalog.to_regclass(?) AND a.attname = "
        "?"));
    // The quoted reference is parsed by to_regclass; a failed or empty lookup counts as not
    // case-blind.
    q.addBindValue(r.ref());
    q.addBindValue(current.name.toLower());
    const bool nocase = q.exec() && q.next() && q.value(0).toString() == QLatin1String("nocase");
    // Text that held no number becomes NULL rather than stop the change.
    const QString conversion =
        text ? QStringLiteral("%1::text").arg(column)
        : type == QLatin1String("bytea")
            ? QStringLiteral("%1::text::bytea").arg(column)
            : QStringLiteral("NULLIF(btrim(%1::text), '')::%2").arg(column, type);
    Transaction tx(*this);
    if (!tx.ok()) return false;
    if (!execRaw(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3%4 USING %5")
                     .arg(r.ref(), column, type,
                          nocase && text ? QStringLiteral(" COLLATE public.nocase") : QString(),
                          conversion)))
        return false;
    // Nullability is changed after the type, and only when it is given: DROP NOT NULL for
    // nullable, SET NOT NULL otherwise.
    if (nullable && !execRaw(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 %3 NOT NULL")
                                 .arg(r.ref(), column,
                                      *nullable ? QStringLiteral("DROP") : QStringLiteral("SET"))))
        return false;
    // The note records the new declared type for serverColumns to read back; single quotes are
    // doubled for the literal.
    if (!exec(QStringLiteral("COMMENT ON COLUMN %1.%2 IS '%3'")
                  .arg(r.ref(), column,
                       columnNote(current.name, declaredType)
                           .replace(QLatin1Char('\''), QStringLiteral("''")))))
        return false;
    return tx.commit();
}

bool Connection::serverDropColumn(const QString& table, const QString& column) {
    // The column is named as given and quoted by serverIdentifier.
    const Relation r = relation(table, current_);
    return execRaw(
        QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(r.ref(), serverIdentifier(column)));
}

// The rename and the rewritten note share a transaction: a note still carrying the old name would
// no longer match the column and be ignored by serverColumns.
bool Connection::serverRenameColumn(const QString& table, const QString& from, const QString& to) {
    const auto current = columnInfo(table, from);
    if (!current) return fail(QStringLiteral("No existe la columna %1.%2").arg(table, from));
    const Relation r = relation(table, current_);
    Transaction tx(*this);
    return tx.ok() &&
           execRaw(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                       .arg(r.ref(), serverIdentifier(from), serverIdentifier(to))) &&
           execRaw(QStringLiteral("COMMENT ON COLUMN %1.%2 IS '%3'")
                       .arg(r.ref(), serverIdentifier(to),
                            columnNote(to, current->declaredType)
                                .replace(QLatin1Char('\''), QStringLiteral("''")))) &&
           tx.commit();
}

bool Connection::serverDatabaseExists(const QString& name) const {
    if (!isValidDatabaseName(name)) return false;
    // A closed connection still knows its server: a session is opened to ask, and closed again.
    const bool wasOpen = isOpen();
    // serverSession changes the connection, hence the cast; the handle is closed afterwards only
    // when it was not open before.
    if (!const_cast<Connection*>(this)->serverSession()) return false;
    bool found = false;
    {
        QSqlQuery q(handle());
        q.prepare(QStringLiteral("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = ?"));
        q.addBindValue(schemaOf(name));
        found = q.exec() && q.next();
    }
    if (!wasOpen) handle().close();
    return found;
}

// Every schema except pg_-prefixed ones (the underscore escaped for LIKE), information_schema and
// public, upper-cased; only names isValidDatabaseName accepts are listed.
QStringList Connection::serverDatabases() const {
    QStringList names;
    const bool wasOpen = isOpen();
    if (!const_cast<Connection*>(this)->serverSession()) return names;
    {
        QSqlQuery q(handle());
        if (q.exec(QStringLiteral(
                "SELECT nspname FROM pg_catalog.pg_namespace WHERE nspname NOT LIKE 'pg\\_%' "
                "AND nspname NOT IN ('information_schema', 'public') ORDER BY nspname")))
            while (q.next()) {
                const QString n = q.value(0).toString().toUpper();
                if (isValidDatabaseName(n)) names << n;
            }
    }
    if (!wasOpen) handle().close();
    return names;
}

bool Connection::serverCreateDatabase(const QString& name) {
    if (!isValidDatabaseName(name))
        return fail(QStringLiteral("Nombre de base de datos no válido: %1").arg(name));
    if (serverDatabaseExists(name))
        return fail(QStringLiteral("La base de datos %1 ya existe").arg(name));
    // The name is a checked identifier.
    if (!serverSession()) return false;
    // The schema takes the lower-cased name, as schemaOf gives it everywhere else.
    return execRaw(QStringLiteral("CREATE SCHEMA %1").arg(schemaOf(name)));
}

// CASCADE drops every object in the schema; IF EXISTS makes an absent name no error.
bool Connection::serverDropDatabase(const QString& name) {
    if (!isValidDatabaseName(name))
        return fail(QStringLiteral("Nombre de base de datos no válido: %1").arg(name));
    if (!serverSession()) return false;
    // The name is a checked identifier.
    return execRaw(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schemaOf(name)));
}

// Creates a database by filling a temporary schema on a session of its own and renaming it in the
// same transaction. On return, holder tells who holds the name: this creation, another, or unknown
// when the commit's answer was lost.
bool Connection::serverBuildDatabase(const QString& name,
                                     const std::function<bool(Connection&, QString*)>& fill,
                                     NameHolder* holder) {
    if (!isValidDatabaseName(name))
        return fail(QStringLiteral("Nombre de base de datos no válido: %1").arg(name));
    if (serverDatabaseExists(name)) {
        *holder = NameHolder::Another;
        return fail(QStringLiteral("La base de datos %1 ya existe; no se reemplaza").arg(name));
    }
    // The schema is made under a name of its own and renamed before the one commit: no other
    // session ever sees it half made, and a cut leaves nothing behind. Processes of two
    // workstations may have the same id: the name has a random part too.
    const QString building =
        QStringLiteral("velsario_building_%1_%2_%3")
            .arg(QCoreApplication::applicationPid())
            .arg(buildCounter.fetchAndAddRelaxed(1))
            .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    QString error;
    bool ok = false;
    bool nameRefused = false;  // built whole, and the rename to its name refused
    bool unknown = false;      // the commit's answer lost
    {
        // A separate connection with its own name, so the build's transaction does not touch this
        // connection's session; the password comes from the handle because server_ keeps none.
        Connection builder(connectionName_ + QStringLiteral("-build"));
        ServerAddress address = *server_;
        address.password = handle().password();
        if (!builder.connectServer(address)) {
            error = builder.lastError();
        } else {
            Transaction tx(builder);
            ok = tx.ok() && builder.execRaw(QStringLiteral("CREATE SCHEMA %1").arg(building));
            if (ok) {
                // Setting current_ before applySearchPath makes the fill's unqualified statements
                // land in the new schema.
                builder.current_ = building;
                ok = builder.applySearchPath() && fill(builder, &error);
            }
            // Another session renaming to the same name meanwhile makes this one wait for its
            // commit, and then refuses it.
            if (ok) {
                ok = builder.execRaw(
                    QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(building, schemaOf(name)));
                // Set only when the rename is the step that failed, not when the fill failed
                // before it.
                nameRefused = !ok;
            }
            // The first error wins: a message the fill wrote is kept over the builder's later one.
            if (!ok && error.isEmpty()) error = builder.lastError();
            ok = ok && tx.commit();
            if (!ok && error.isEmpty()) error = builder.lastError();
            // The commit's answer was lost: the schema may have been created after all.
            unknown = !ok && builder.commitUnknown();
        }
        // The builder closes before the name is checked again through this connection.
        builder.close();
    }
    if (!ok) {
        // Nothing of this creation was committed, unless the commit's answer was lost.
        const bool takenNow = serverDatabaseExists(name);
        // With the answer lost, the schema now present may be this very creation.
        if (takenNow) *holder = unknown ? NameHolder::Unknown : NameHolder::Another;
        // Only the schema's own name taken in the meantime; a table of the fill is the fill's
        // fault.
        if (nameRefused &&
            (takenNow ||
             error.contains(QStringLiteral("schema \"%1\" already exists").arg(schemaOf(name)))))
            error = QStringLiteral("La base de datos %1 ya existe; no se reemplaza").arg(name);
        return fail(error);
    }
    *holder = NameHolder::ThisCreation;
    return true;
}

}  // namespace platform::db
