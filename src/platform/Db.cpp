// The one connection: databases as files of the data folder, statements, transactions.
#include "platform/Db.h"
#include "platform/DbFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QStandardPaths>

namespace platform::db {

namespace {
constexpr const char* kSuffix = ".sqlite3";

QString errorText(const QSqlError& e) {
    QString t = e.databaseText();
    if (t.isEmpty()) t = e.text();
    return t.trimmed();
}

bool configure(QSqlDatabase& db, QString* error, bool wal = true) {
    QSqlQuery q(db);
    const char* journal = wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE";
    for (const char* pragma : {journal, "PRAGMA foreign_keys=ON"}) {
        if (!q.exec(QString::fromLatin1(pragma))) {
            *error = errorText(q.lastError());
            return false;
        }
    }
    return true;
}
}  // namespace

Connection::Connection(const QString& connectionName)
    : connectionName_(connectionName), dataFolder_(defaultDataFolder()) {}

Connection::~Connection() {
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

void Connection::setDataFolder(const QString& folder) { dataFolder_ = folder; }

bool Connection::isValidDatabaseName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return re.match(name).hasMatch();
}

QString Connection::fileFor(const QString& name) const {
    return QDir(dataFolder_).filePath(name + QLatin1String(kSuffix));
}

bool Connection::databaseExists(const QString& name) const {
    return isValidDatabaseName(name) && QFileInfo::exists(fileFor(name));
}

QStringList Connection::databases() const {
    QStringList names;
    const auto files = QDir(dataFolder_).entryInfoList({QStringLiteral("*.sqlite3")}, QDir::Files, QDir::Name);
    for (const QFileInfo& f : files) {
        const QString base = f.fileName().chopped(int(strlen(kSuffix)));
        if (isValidDatabaseName(base)) names << base;
    }
    return names;
}

bool Connection::fail(const QString& message) {
    lastError_ = message;
    return false;
}

bool Connection::createDatabase(const QString& name) {
    if (!isValidDatabaseName(name)) return fail(QStringLiteral("Nombre de base de datos no válido: %1").arg(name));
    if (databaseExists(name)) return fail(QStringLiteral("La base de datos %1 ya existe").arg(name));
    if (!ensureDataFolder()) return false;
    if (!createPrivateFile(fileFor(name), &lastError_)) return false;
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

bool Connection::isOpen() const { return QSqlDatabase::contains(connectionName_) && handle().isOpen(); }

bool Connection::openFile(const QString& name) {
    if (!isValidDatabaseName(name)) return fail(QStringLiteral("Nombre de base de datos no válido: %1").arg(name));
    if (!databaseExists(name)) return fail(QStringLiteral("No existe la base de datos %1").arg(name));
    return openPath(name, fileFor(name), true);
}

bool Connection::openPath(const QString& name, const QString& file, bool wal) {
    QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                          ? handle()
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.close();
    depth_ = 0;
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) return fail(errorText(db.lastError()));
    if (!configure(db, &lastError_, wal)) {
        db.close();
        return false;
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
    if (!databaseExists(name)) return fail(QStringLiteral("No existe la base de datos %1").arg(name));
    if (attached_.contains(name, Qt::CaseInsensitive)) return true;
    // The alias is a checked identifier; only the file name is bound.
    if (!exec(QStringLiteral("ATTACH DATABASE ? AS %1").arg(name), {fileFor(name)})) return false;
    attached_ << name;
    return true;
}

bool Connection::detach(const QString& name) {
    if (!attached_.contains(name, Qt::CaseInsensitive)) return true;
    if (!execRaw(QStringLiteral("DETACH DATABASE %1").arg(name))) return false;
    attached_.removeAll(name);
    return true;
}

void Connection::close() {
    if (QSqlDatabase::contains(connectionName_)) handle().close();
    current_.clear();
    attached_.clear();
    depth_ = 0;
}

namespace {
bool run(QSqlQuery& q, const QString& sql, const Params& params, QString* error) {
    if (!q.prepare(translateStatement(sql))) {
        *error = errorText(q.lastError());
        return false;
    }
    for (const Param& p : params) q.addBindValue(p.value());
    if (!q.exec()) {
        *error = errorText(q.lastError());
        return false;
    }
    return true;
}
}  // namespace

bool Connection::exec(const QString& sql, const Params& params) {
    if (!isOpen()) return fail(QStringLiteral("No hay conexión abierta"));
    QSqlQuery q(handle());
    if (!run(q, sql, params, &lastError_)) return false;
    lastError_.clear();
    rowsAffected_ = q.numRowsAffected();
    lastInsertId_ = q.lastInsertId().toLongLong();
    return true;
}

bool Connection::execRaw(const QString& sql) {
    if (!isOpen()) return fail(QStringLiteral("No hay conexión abierta"));
    QSqlQuery q(handle());
    if (!q.exec(translateStatement(sql))) return fail(errorText(q.lastError()));
    return true;
}

Cursor Connection::query(const QString& sql, const Params& params) {
    if (!isOpen()) {
        fail(QStringLiteral("No hay conexión abierta"));
        return Cursor(QSqlQuery(), lastError_);
    }
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    QString error;
    if (!run(q, sql, params, &error)) {
        lastError_ = error;
        return Cursor(std::move(q), error);
    }
    lastError_.clear();
    return Cursor(std::move(q), QString());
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
    if (!q.prepare(translateStatement(sql))) {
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

bool Connection::begin() {
    const bool ok = depth_ == 0 ? execRaw(QStringLiteral("BEGIN"))
                                : execRaw(QStringLiteral("SAVEPOINT sp%1").arg(depth_));
    if (ok) ++depth_;
    return ok;
}

bool Connection::commit() {
    if (depth_ == 0) return fail(QStringLiteral("No hay transacción abierta"));
    const bool ok = depth_ == 1 ? execRaw(QStringLiteral("COMMIT"))
                                : execRaw(QStringLiteral("RELEASE sp%1").arg(depth_ - 1));
    if (ok) --depth_;
    return ok;
}

bool Connection::rollback() {
    if (depth_ == 0) return fail(QStringLiteral("No hay transacción abierta"));
    --depth_;
    if (depth_ == 0) return execRaw(QStringLiteral("ROLLBACK"));
    return execRaw(QStringLiteral("ROLLBACK TO sp%1").arg(depth_)) &&
           execRaw(QStringLiteral("RELEASE sp%1").arg(depth_));
}

}  // namespace platform::db
