// The one connection: databases as files of the data folder, statements, transactions.
#include "platform/Db.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QStandardPaths>
#include <QThread>

#include "platform/DbFiles.h"
#include "platform/DbMessage.h"

namespace platform::db {

namespace {
constexpr const char* kSuffix = ".sqlite3";

constexpr int kBusyTimeoutMs = 10000;

// The SQLSTATE of the last error read on this thread (a connection is used on one thread).
thread_local QString lastState;

QString errorText(const QSqlError& e) {
    lastState = e.nativeErrorCode();
    QString t = e.databaseText();
    if (t.isEmpty()) t = e.text();
    t = t.trimmed();
    // SQLITE_BUSY and SQLITE_LOCKED, extended codes included, in words the operator can act on.
    // A wait is named only when one ran out: the engine refuses some at once.
    bool numeric = false;
    const int code = e.nativeErrorCode().toInt(&numeric);
    if (!numeric || ((code & 0xff) != 5 && (code & 0xff) != 6)) return t;
    // SQLITE_BUSY_SNAPSHOT: this connection still read an older state of the file, which another
    // session changed since; nothing waited, and a new read sees the change.
    if (code == 517) {
        takeExhaustedWaitMs();
        return QStringLiteral(
                   "Otro usuario o proceso cambió la base de datos mientras esta sesión "
                   "leía un estado anterior, y no se pudo escribir sobre él; intente de nuevo "
                   "(%1)")
            .arg(t);
    }
    if (const int ms = takeExhaustedWaitMs(); ms > 0 && (code & 0xff) == 5)
        return QStringLiteral(
                   "La base de datos está ocupada por otro usuario o proceso y no se "
                   "liberó en %1 segundos; intente de nuevo (%2)")
            .arg((ms + 500) / 1000)
            .arg(t);
    return QStringLiteral(
               "La base de datos está ocupada por otro usuario o proceso; intente de nuevo (%1)")
        .arg(t);
}

bool configure(QSqlDatabase& db, QString* error, bool wal = true) {
    QSqlQuery q(db);
    // In WAL mode NORMAL loses no commit when the program is killed and leaves the file sound
    // after a power cut; what must survive that too is committed durably (begin(true)).
    const char* journal = wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE";
    // A database written outside WAL (one being built whole) keeps the engine's full syncs.
    const char* synchronous = wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL";
    for (const char* pragma : {journal, synchronous, "PRAGMA foreign_keys=ON"}) {
        if (!q.exec(QString::fromLatin1(pragma))) {
            *error = errorText(q.lastError());
            return false;
        }
    }
    return true;
}
}  // namespace

Connection::Connection(const QString& connectionName)
    : connectionName_(connectionName), dataFolder_(defaultDataFolder()) {
    if (folderServer()) setDataFolder(dataFolder_);
}

Connection::~Connection() {
    clearStatements();
    if (QSqlDatabase::contains(connectionName_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connectionName_);
    }
}

QString Connection::defaultDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void Connection::setDataFolder(const QString& folder) {
    if (server_) {
        close();
        server_.reset();
        serverFailure_ = ServerFailure::None;
    }
    dataFolder_ = folder;
    if (const FolderServer& route = folderServer()) {
        if (const auto address = route(folder)) connectServer(*address);
    }
}

bool Connection::isValidDatabaseName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return re.match(name).hasMatch();
}

QString Connection::fileFor(const QString& name) const {
    return QDir(dataFolder_).filePath(name + QLatin1String(kSuffix));
}

bool Connection::databaseExists(const QString& name) const {
    if (server_) return serverDatabaseExists(name);
    return isValidDatabaseName(name) && QFileInfo::exists(fileFor(name)) &&
           !isPlaceholder(fileFor(name));
}

QStringList Connection::databases() const {
    if (server_) return serverDatabases();
    QStringList names;
    const auto files =
        QDir(dataFolder_).entryInfoList({QStringLiteral("*.sqlite3")}, QDir::Files, QDir::Name);
    for (const QFileInfo& f : files) {
        const QString base = f.fileName().chopped(int(strlen(kSuffix)));
        if (isValidDatabaseName(base) && !isPlaceholder(f.absoluteFilePath())) names << base;
    }
    return names;
}

bool Connection::fail(const QString& message) {
    lastError_ = message;
    return false;
}

bool Connection::dropDatabase(const QString& name) {
    if (server_) return serverDropDatabase(name);
    if (!isValidDatabaseName(name))
        return fail(QStringLiteral("Nombre de base de datos no válido: %1").arg(name));
    const QString file = fileFor(name);
    bool ok = true;
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        if (QFile::exists(file + suffix) && !QFile::remove(file + suffix)) ok = false;
    return ok || fail(QStringLiteral("No se pudo borrar la base de datos %1").arg(name));
}

bool Connection::createDatabase(const QString& name) {
    if (server_) return serverCreateDatabase(name);
    if (!isValidDatabaseName(name))
        return fail(QStringLiteral("Nombre de base de datos no válido: %1").arg(name));
    if (databaseExists(name))
        return fail(
            openRefusal(fileFor(name), QStringLiteral("La base de datos %1 ya existe").arg(name)));
    if (!ensureDataFolder()) return false;
    if (!createPrivateFile(fileFor(name), &lastError_))
        return fail(openRefusal(fileFor(name), lastError_));
    const QString tempName = connectionName_ + QStringLiteral("-create");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), tempName);
        db.setDatabaseName(fileFor(name));
        if (!db.open()) {
            lastError_ = errorText(db.lastError());
        } else {
            ok = configure(db, &lastError_);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(tempName);
    if (!ok) QFile::remove(fileFor(name));
    return ok;
}

QSqlDatabase Connection::handle() const { return QSqlDatabase::database(connectionName_, false); }

bool Connection::isOpen() const {
    return QSqlDatabase::contains(connectionName_) && handle().isOpen();
}

bool Connection::openSchema(const QString& name) {
    if (!isValidDatabaseName(name))
        return fail(QStringLiteral("Nombre de base de datos no válido: %1").arg(name));
    clearStatements();
    if (!serverSession()) return false;
    if (depth_ > 0) execControl(QStringLiteral("ROLLBACK"));
    depth_ = 0;
    durableRequested_ = false;
    synchronousFull_ = false;
    if (!databaseExists(name))
        return fail(QStringLiteral("No existe la base de datos %1").arg(name));
    const QString before = current_;
    current_ = name;
    if (!applySearchPath()) {
        current_ = before;
        return false;
    }
    return true;
}

bool Connection::openFile(const QString& name) {
    if (server_) return openSchema(name);
    if (!isValidDatabaseName(name))
        return fail(QStringLiteral("Nombre de base de datos no válido: %1").arg(name));
    if (!databaseExists(name))
        return fail(
            openRefusal(fileFor(name), QStringLiteral("No existe la base de datos %1").arg(name)));
    return openPath(name, fileFor(name), true);
}

bool Connection::openPath(const QString& name, const QString& file, bool wal) {
    clearStatements();
    dropHandleUnless(QStringLiteral("QSQLITE"));
    QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                          ? handle()
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.close();
    depth_ = 0;
    durableRequested_ = false;
    synchronousFull_ = false;
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!db.open()) return fail(engineOpenRefusal(file, errorText(db.lastError())));
    waitWhenBusy(db, kBusyTimeoutMs);
    wal_ = wal;
    // The first statement of a fresh open may find the file locked where the engine does not
    // wait (another session setting up its -wal and -shm): tried again as a busy database is.
    QElapsedTimer clock;
    clock.start();
    while (!configure(db, &lastError_, wal)) {
        const int code = lastState.toInt();
        if (((code & 0xff) != 5 && (code & 0xff) != 6) || clock.elapsed() >= kBusyTimeoutMs) {
            db.close();
            return fail(engineOpenRefusal(file, lastError_));
        }
        QThread::msleep(20);
    }
    current_ = name;
    return true;
}

bool Connection::open(const QString& name) {
    attached_.clear();
    return openFile(name);
}

bool Connection::use(const QString& name) {
    const QStringList keep = attached_;
    attached_.clear();
    if (!openFile(name)) return false;
    for (const QString& a : keep) attach(a);
    return true;
}

bool Connection::attach(const QString& name) {
    if (!isOpen()) return fail(QStringLiteral("No hay conexión abierta"));
    if (!databaseExists(name)) {
        const QString missing = QStringLiteral("No existe la base de datos %1").arg(name);
        return fail(server_ ? missing : openRefusal(fileFor(name), missing));
    }
    if (attached_.contains(name, Qt::CaseInsensitive)) return true;
    clearStatements();
    if (server_) {
        attached_ << name;
        if (applySearchPath()) return true;
        attached_.removeLast();
        return false;
    }
    // The alias is a checked identifier; only the file name is bound.
    if (!exec(QStringLiteral("ATTACH DATABASE ? AS %1").arg(name), {fileFor(name)}))
        return fail(engineOpenRefusal(fileFor(name), lastError_));
    attached_ << name;
    return true;
}

bool Connection::detach(const QString& name) {
    if (!attached_.contains(name, Qt::CaseInsensitive)) return true;
    clearStatements();
    if (server_) {
        attached_.removeAll(name);
        return applySearchPath();
    }
    if (!execRaw(QStringLiteral("DETACH DATABASE %1").arg(name))) return false;
    attached_.removeAll(name);
    return true;
}

void Connection::close() {
    clearStatements();
    if (QSqlDatabase::contains(connectionName_)) handle().close();
    current_.clear();
    attached_.clear();
    depth_ = 0;
    lost_ = false;
    durableRequested_ = false;
    synchronousFull_ = false;
}

namespace {
// Data statements are worth keeping prepared; anything else may change the schema.
bool reusable(const QString& sql) {
    qsizetype i = 0;
    while (i < sql.size() && sql[i].isSpace()) ++i;
    for (const char* word : {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH"}) {
        const QLatin1String w(word);
        if (sql.mid(i, w.size()).compare(w, Qt::CaseInsensitive) == 0 &&
            (i + w.size() >= sql.size() || !sql[i + w.size()].isLetterOrNumber()))
            return true;
    }
    return false;
}

constexpr int kMaxStatements = 256;

bool bindAndRun(QSqlQuery& q, const Params& params, QString* error) {
    for (int i = 0; i < static_cast<int>(params.size()); ++i) q.bindValue(i, params[i].value());
    if (!q.exec()) {
        *error = errorText(q.lastError());
        return false;
    }
    return true;
}
}  // namespace

void Connection::clearStatements() {
    statements_.clear();
    identities_.clear();
    controls_.clear();
}

QString Connection::withReturnedIdentity(const QString& sql) {
    static const QRegularExpression insert(
        QStringLiteral(
            R"(^\s*INSERT\s+INTO\s+((?:"[^"]+"|[A-Za-z_][A-Za-z0-9_]*)(?:\.(?:"[^"]+"|[A-Za-z_][A-Za-z0-9_]*))?))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression returning(QStringLiteral(R"(\bRETURNING\b)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const auto m = insert.match(sql);
    if (!m.hasMatch() || returning.match(sql).hasMatch()) return sql;
    const QString table = m.captured(1).toLower();
    auto it = identities_.constFind(table);
    if (it == identities_.cend()) {
        QSqlQuery q(handle());
        q.prepare(QStringLiteral(
            "SELECT a.attname FROM pg_catalog.pg_attribute a WHERE a.attrelid = "
            "pg_catalog.to_regclass(?) AND a.attidentity <> '' AND NOT a.attisdropped"));
        q.addBindValue(table);
        const QString column = q.exec() && q.next() ? q.value(0).toString() : QString();
        it = identities_.insert(table, column);
    }
    if (it->isEmpty()) return sql;
    QString out = sql.trimmed();
    if (out.endsWith(QLatin1Char(';'))) out.chop(1);
    return out + QStringLiteral(" RETURNING ") + *it;
}

bool Connection::statementSavepoint(bool open, bool ok) {
    // The server undoes a whole transaction after a failed statement; the embedded engine only
    // the statement, and the program may go on after one, so each statement is its own
    // savepoint inside a transaction.
    if (!server_ || depth_ == 0) return true;
    if (open) return execControl(QStringLiteral("SAVEPOINT velsario_statement"));
    const QString error = lastError_;
    const QString state = lastState_;
    if (!ok) execControl(QStringLiteral("ROLLBACK TO SAVEPOINT velsario_statement"));
    const bool released = execControl(QStringLiteral("RELEASE SAVEPOINT velsario_statement"));
    lastError_ = error;
    lastState_ = state;
    return released;
}

bool Connection::prepareStatement(const QString& sql, Prepared& out, QString* error) {
    const bool keep = reusable(sql);
    if (keep) {
        const auto it = statements_.constFind(sql);
        // In use by a live cursor: that one keeps it, this run gets its own.
        if (it != statements_.cend() && it->query.use_count() == 1) {
            out = *it;
            return true;
        }
    } else {
        clearStatements();
    }
    auto q = std::make_shared<QSqlQuery>(handle());
    q->setForwardOnly(!server_);  // the server's single-row mode would block other statements
    if (!q->prepare(translateStatement(sql, engine()))) {
        *error = errorText(q->lastError());
        return false;
    }
    out = Prepared{std::move(q), std::make_shared<ColumnIndex>()};
    if (keep && !statements_.contains(sql)) {
        if (statements_.size() >= kMaxStatements) clearStatements();
        statements_.insert(sql, out);
    }
    return true;
}

bool Connection::execOnce(const QString& sql, const Params& params) {
    if (!isOpen()) return fail(QStringLiteral("No hay conexión abierta"));
    if (observer_) observer_(sql, params);
    if (server_ && params.empty() && !reusable(sql)) {
        // The server prepares data statements only: schema work runs as it stands.
        clearStatements();
        if (!statementSavepoint(true, true)) return false;
        QSqlQuery q(handle());
        const bool ok = q.exec(translateStatement(sql, engine()));
        lastState_.clear();
        if (!ok) {
            lastError_ = errorText(q.lastError());
            lastState_ = lastState;
        }
        statementSavepoint(false, ok);
        if (!ok) return false;
        lastError_.clear();
        rowsAffected_ = q.numRowsAffected();
        lastInsertId_ = 0;
        return true;
    }
    const QString text = server_ ? withReturnedIdentity(sql) : sql;
    Prepared p;
    if (!statementSavepoint(true, true)) return false;
    lastState.clear();
    if (!prepareStatement(text, p, &lastError_)) {
        lastState_ = lastState;
        statementSavepoint(false, false);
        return false;
    }
    lastState_.clear();
    if (!bindAndRun(*p.query, params, &lastError_)) {
        lastState_ = lastState;
        p.query->finish();
        statementSavepoint(false, false);
        return false;
    }
    lastError_.clear();
    rowsAffected_ = p.query->numRowsAffected();
    if (server_)
        lastInsertId_ =
            text.size() != sql.size() && p.query->next() ? p.query->value(0).toLongLong() : 0;
    else
        lastInsertId_ = p.query->lastInsertId().toLongLong();
    p.query->finish();
    return statementSavepoint(false, true);
}

namespace {
// A statement that only reads: run again on a new session, it does nothing twice.
bool onlyReads(const QString& sql) {
    const QString t = sql.trimmed();
    return t.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) ||
           t.startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive) ||
           t.startsWith(QLatin1String("SHOW"), Qt::CaseInsensitive);
}

// The first line of the server's or libpq's words, for the second line of a message.
QString firstLine(const QString& text) {
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty()) return line.trimmed();
    return {};
}
}  // namespace

bool isConnectionMessage(const QString& message) {
    return message.startsWith(
               QLatin1String("No se pudo conectar con el servidor de base de datos ")) ||
           message.startsWith(
               QStringLiteral("Se perdió la conexión con el servidor de base de datos "));
}

QString Connection::serverPlace() const {
    return server_ ? QStringLiteral("%1:%2").arg(server_->host).arg(server_->port) : QString();
}

bool Connection::sessionGone() {
    if (!server_ || current_.isEmpty()) return false;
    if (lost_) return true;
    // A refused statement carries its SQLSTATE; a dropped session none, or a connection or
    // shutdown class.
    const bool suspect = !isOpen() || lastState_.isEmpty() ||
                         lastState_.startsWith(QLatin1String("08")) ||
                         lastState_.startsWith(QLatin1String("57P"));
    if (!suspect) return false;
    if (isOpen()) {
        QSqlQuery q(handle());
        if (q.exec(QStringLiteral("SELECT 1"))) return false;
        const QString state = q.lastError().nativeErrorCode();
        // In a transaction a failure left aborted the session still answers.
        if (!state.isEmpty() && !state.startsWith(QLatin1String("08")) &&
            !state.startsWith(QLatin1String("57P")))
            return false;
    }
    lost_ = true;
    lastError_ = QStringLiteral("Se perdió la conexión con el servidor de base de datos %1.")
                     .arg(serverPlace()) +
                 QLatin1Char('\n') + firstLine(lastError_);
    return true;
}

bool Connection::resume() {
    // Never inside a transaction: what followed would run outside it.
    if (!lost_ || depth_ > 0) return true;
    const QString lostWith = lastError_;
    clearStatements();
    handle().close();
    durableRequested_ = false;
    synchronousFull_ = false;
    // A server that is starting again refuses for a moment: a few tries within seconds.
    for (int attempt = 0; attempt < kReconnectAttempts; ++attempt) {
        if (attempt > 0) QThread::msleep(kReconnectPauseMs);
        if (serverSession() && applySearchPath()) {
            lost_ = false;
            lastError_.clear();
            return true;
        }
        handle().close();
    }
    return fail(QStringLiteral("No se pudo conectar con el servidor de base de datos %1.")
                    .arg(serverPlace()) +
                QLatin1Char('\n') + firstLine(lastError_.isEmpty() ? lostWith : lastError_));
}

bool Connection::exec(const QString& sql, const Params& params) {
    if (!resume()) return false;
    if (execOnce(sql, params)) return true;
    if (!sessionGone()) return false;
    // A read outside a transaction is asked again of a new session; a write may have been done.
    if (depth_ > 0 || !onlyReads(sql)) return false;
    return resume() && (execOnce(sql, params) || (sessionGone(), false));
}

Cursor Connection::query(const QString& sql, const Params& params) {
    if (!resume()) return Cursor(QSqlQuery(), lastError_);
    Cursor c = queryOnce(sql, params);
    if (c.ok() || !sessionGone()) return c;
    if (depth_ > 0 || !onlyReads(sql)) return Cursor(QSqlQuery(), lastError_);
    if (!resume()) return Cursor(QSqlQuery(), lastError_);
    c = queryOnce(sql, params);
    if (!c.ok() && sessionGone()) return Cursor(QSqlQuery(), lastError_);
    return c;
}

bool Connection::execRaw(const QString& sql) {
    clearStatements();  // schema work: no statement prepared before it is kept
    if (!isOpen()) return fail(QStringLiteral("No hay conexión abierta"));
    QSqlQuery q(handle());
    if (!q.exec(translateStatement(sql, engine()))) return fail(errorText(q.lastError()));
    return true;
}

bool Connection::execControl(const QString& sql) {
    if (!isOpen()) return fail(QStringLiteral("No hay conexión abierta"));
    if (server_) {
        // The server cannot prepare transaction control.
        QSqlQuery q(handle());
        if (!q.exec(translateStatement(sql, engine()))) {
            const QString error = errorText(q.lastError());
            lastState_ = lastState;
            return fail(error);
        }
        return true;
    }
    // A durable commit takes four of these; parsing them each time cost as much as its updates.
    auto it = controls_.find(sql);
    if (it == controls_.end()) {
        auto q = std::make_shared<QSqlQuery>(handle());
        if (!q->prepare(translateStatement(sql, engine()))) return fail(errorText(q->lastError()));
        it = controls_.insert(sql, std::move(q));
    }
    QSqlQuery& q = **it;
    const bool ok = q.exec();
    const QString error = ok ? QString() : errorText(q.lastError());
    lastState_ = ok ? QString() : lastState;
    q.finish();
    return ok || fail(error);
}

Cursor Connection::queryOnce(const QString& sql, const Params& params) {
    if (!isOpen()) {
        fail(QStringLiteral("No hay conexión abierta"));
        return Cursor(QSqlQuery(), lastError_);
    }
    if (observer_) observer_(sql, params);
    if (!statementSavepoint(true, true)) return Cursor(QSqlQuery(), lastError_);
    if (server_ && params.empty() && !reusable(sql)) {
        clearStatements();
        auto q = std::make_shared<QSqlQuery>(handle());
        if (!q->exec(translateStatement(sql, engine()))) {
            lastError_ = errorText(q->lastError());
            statementSavepoint(false, false);
            return Cursor(QSqlQuery(), lastError_);
        }
        lastError_.clear();
        statementSavepoint(false, true);
        return Cursor(std::move(q), std::make_shared<ColumnIndex>());
    }
    Prepared p;
    QString error;
    lastState.clear();
    if (!prepareStatement(sql, p, &error) || !bindAndRun(*p.query, params, &error)) {
        lastError_ = error;
        lastState_ = lastState;
        if (p.query) p.query->finish();
        statementSavepoint(false, false);
        return Cursor(QSqlQuery(), error);
    }
    lastError_.clear();
    statementSavepoint(false, true);
    return Cursor(std::move(p.query), std::move(p.columns));
}

Statement::Statement(QSqlQuery q, QString error)
    : query_(std::make_unique<QSqlQuery>(std::move(q))), error_(std::move(error)) {}

bool Statement::exec(const std::vector<Param>& params) {
    if (!query_ || !error_.isEmpty()) return false;
    for (size_t i = 0; i < params.size(); ++i)
        query_->bindValue(static_cast<int>(i), params[i].value());
    if (!query_->exec()) {
        error_ = errorText(query_->lastError());
        return false;
    }
    return true;
}

Statement Connection::prepare(const QString& sql) {
    if (!isOpen()) {
        fail(QStringLiteral("No hay conexión abierta"));
        return Statement(QSqlQuery(), lastError_);
    }
    QSqlQuery q(handle());
    if (!q.prepare(translateStatement(sql, engine()))) {
        lastError_ = errorText(q.lastError());
        return Statement(std::move(q), lastError_);
    }
    return Statement(std::move(q), QString());
}

std::optional<QVariant> Connection::scalar(const QString& sql, const Params& params) {
    Cursor c = query(sql, params);
    if (!c.next()) return std::nullopt;
    return c.value(0);
}

bool Connection::lastErrorIsConflict() const {
    // A deadlock or a serialization failure: the server undid the transaction, which may run again.
    return server_ &&
           (lastState_ == QLatin1String("40P01") || lastState_ == QLatin1String("40001"));
}

bool Connection::begin(bool durable) {
    if (depth_ == 0 && server_) {
        // The server's own synchronous_commit holds for ordinary commits; a durable one waits
        // for its commit record to reach the disk whatever the server's setting. A BEGIN that
        // met a lost session is asked again of a new one: nothing was done yet.
        commitUnknown_ = false;
        if (!resume()) return false;
        if (!execControl(QStringLiteral("BEGIN")) &&
            (!sessionGone() || !resume() || !execControl(QStringLiteral("BEGIN"))))
            return false;
        if (durable && !execControl(QStringLiteral("SET LOCAL synchronous_commit TO on"))) {
            const QString error = lastError_;
            execControl(QStringLiteral("ROLLBACK"));
            return fail(error);
        }
        synchronousFull_ = durable;
        durableRequested_ = false;
    } else if (depth_ == 0) {
        // The mode cannot change inside a transaction: FULL syncs the log at this commit.
        if (durable && !execControl(QStringLiteral("PRAGMA synchronous=FULL"))) return false;
        // IMMEDIATE takes the write lock now, waiting for it within the busy time-out; a deferred
        // BEGIN that reads first cannot wait when it later upgrades to write.
        if (!execControl(QStringLiteral("BEGIN IMMEDIATE"))) {
            if (durable && wal_) execControl(QStringLiteral("PRAGMA synchronous=NORMAL"));
            return false;
        }
        synchronousFull_ = durable;
        durableRequested_ = false;
    } else {
        if (!execControl(QStringLiteral("SAVEPOINT sp%1").arg(depth_))) return false;
        if (durable) durableRequested_ = true;
    }
    ++depth_;
    return true;
}

void Connection::endOutermost() {
    if (synchronousFull_ && wal_ && !server_)
        execControl(QStringLiteral("PRAGMA synchronous=NORMAL"));
    synchronousFull_ = false;
    durableRequested_ = false;
}

bool Connection::commit() {
    if (depth_ == 0) return fail(QStringLiteral("No hay transacción abierta"));
    if (depth_ > 1) {
        if (execControl(QStringLiteral("RELEASE sp%1").arg(depth_ - 1))) {
            --depth_;
            return true;
        }
        // The savepoint's work is undone so the depth stays true to the engine's.
        const QString error = lastError_;
        rollback();
        return fail(error);
    }
    // Asked to be durable later (or set inside a savepoint rolled back since): asked again.
    if (server_ && (synchronousFull_ || durableRequested_) &&
        !execControl(QStringLiteral("SET LOCAL synchronous_commit TO on"))) {
        const QString error = lastError_;
        rollback();
        return fail(error);
    }
    if (!execControl(QStringLiteral("COMMIT"))) {
        // A failed COMMIT leaves the transaction open: undo it, or every later begin would be a
        // savepoint inside it and nothing after would ever be committed.
        const QString error = lastError_;
        const QString state = lastState_;
        // The session lost with the COMMIT sent: the server may have made it before.
        const bool gone = server_ && sessionGone();
        if (gone) {
            const QString lostWith = lastError_;
            --depth_;
            endOutermost();
            commitUnknown_ = true;
            return fail(QStringLiteral(
                            "Se perdió la conexión con el servidor de base de datos %1 al guardar; "
                            "no se sabe si los cambios quedaron guardados.")
                            .arg(serverPlace()) +
                        QLatin1Char('\n') + lostWith.section(QLatin1Char('\n'), 1));
        }
        rollback();
        lastState_ = state;
        return fail(error);
    }
    --depth_;
    if (server_) {
        endOutermost();
        return true;
    }
    // Begun ordinary but asked to be durable: a checkpoint syncs the log before it copies.
    const bool ok = synchronousFull_ || !durableRequested_ ||
                    execControl(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    endOutermost();
    return ok;
}

bool Connection::commitDurable() {
    if (depth_ == 0) return fail(QStringLiteral("No hay transacción abierta"));
    durableRequested_ = true;
    return commit();
}

bool Connection::rollback() {
    if (depth_ == 0) return fail(QStringLiteral("No hay transacción abierta"));
    clearStatements();  // what they were prepared against may be undone
    --depth_;
    if (depth_ == 0) {
        const bool ok = execControl(QStringLiteral("ROLLBACK"));
        endOutermost();
        return ok;
    }
    return execControl(QStringLiteral("ROLLBACK TO sp%1").arg(depth_)) &&
           execControl(QStringLiteral("RELEASE sp%1").arg(depth_));
}

}  // namespace platform::db
