// The database layer: the one connection, bound statements, forward-only
// cursors, catalogue probes, attach/switch, backup and restore. Each database is
// one SQLite file named after it in the data folder.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DbServer.h"
#include "platform/Decimal.h"

namespace platform::db {

// One bound value. Decimals travel as canonical text, dates as ISO text.
class Param {
public:
    Param(std::nullptr_t) {}
    Param(const QString& v) : value_(v) {}
    Param(const char* v) : value_(QString::fromUtf8(v)) {}
    Param(int v) : value_(v) {}
    Param(long long v) : value_(v) {}
    Param(long v) : value_(static_cast<long long>(v)) {}
    Param(bool v) : value_(v ? 1 : 0) {}
    Param(const Decimal& v) : value_(v.toString()) {}
    Param(const QDate& v);
    Param(const QDateTime& v);
    Param(const QByteArray& v) : value_(v) {}
    Param(const QVariant& v) : value_(v) {}
    const QVariant& value() const { return value_; }

private:
    QVariant value_;  // invalid QVariant binds NULL
};
using Params = std::vector<Param>;

// Rows for the bulk insert, value after value: each NULL, a whole number, a real or UTF-8 text,
// the texts side by side in one buffer, so a load of a hundred thousand rows costs no value
// object per cell.
class BulkRows {
public:
    explicit BulkRows(size_t columns) : columns_(columns == 0 ? 1 : columns) {}
    size_t columns() const { return columns_; }
    size_t rows() const { return values_.size() / columns_; }
    size_t size() const { return values_.size(); }
    void reserve(size_t rows, size_t textBytes) {
        values_.reserve(rows * columns_);
        text_.reserve(textBytes);
    }

    void addNull() { values_.push_back({0, 0, Kind::Null}); }
    void addInteger(long long v) { values_.push_back({v, 0, Kind::Integer}); }
    void addReal(double v);
    void addText(std::string_view utf8) {
        values_.push_back(
            {static_cast<long long>(text_.size()), static_cast<uint32_t>(utf8.size()), Kind::Text});
        text_.append(utf8);
    }
    // `v` as UTF-8 (lone surrogates as U+FFFD, as Qt converts); a null text is NULL.
    void addText(const QString& v);
    // A value as exec() binds it: NULL, whole numbers as integers, reals, the rest as text.
    void add(const Param& v);
    // Keeps only the rows whose flag is set (one flag per row, in order); their texts stay
    // where they are.
    void keepRows(const std::vector<char>& keep);

    enum class Kind : uint8_t { Null, Integer, Real, Text };
    struct Value {
        long long number;  // Integer: the value; Real: its bits; Text: where it starts
        uint32_t length;   // Text: its bytes
        Kind kind;
    };
    const Value& at(size_t i) const { return values_[i]; }
    std::string_view text(const Value& v) const {
        return std::string_view(text_).substr(static_cast<size_t>(v.number), v.length);
    }
    double real(const Value& v) const;

private:
    size_t columns_;
    std::vector<Value> values_;
    std::string text_;
};

// A column as SQL Server's catalogue would describe it, read from the declared type.
struct ColumnInfo {
    QString name;
    QString dataType;  // "varchar", "decimal", "money", "int", "image", ...
    int length = 0;    // SQL Server's max_length: varchar(30) 30, decimal(12,4) 9, xml -1
    int precision = 0;
    int scale = 0;
    int charLength = 0;  // characters for text types (varchar(30) 30, nvarchar(30) 30), else 0
    bool nullable = true;
    int position = 0;      // 1-based
    QString declaredType;  // as written: "varchar(30)"; "decimal text(24,6)" reads as decimal(24,6)
};
// Maps a declared SQL Server type ("varchar(30)", "decimal(12,4)", "INTEGER") to ColumnInfo fields.
ColumnInfo describeDeclaredType(const QString& declared);
// Rewrites what SQLite cannot parse of SQL Server DDL: varchar(max) is kept as varchar(-1).
QString translateStatement(const QString& sql);
// The statement as `engine` takes it: the program writes SQLite's dialect with SQL Server's
// type names; the server's differences (types, identity columns, LIMIT, upsert, functions,
// case-blind comparison) are rewritten here, and only here.
QString translateStatement(const QString& sql, Engine engine);

// An index of a table, or its primary key, as the catalogue describes it.
struct IndexInfo {
    QString name;  // the engine's own for a key's index
    bool unique = false;
    bool primary = false;
    QStringList columns;  // in key order, upper-cased; a key on an expression as ""
};

// Column positions of a statement's result by name, upper-cased, found once per statement.
struct ColumnIndex {
    bool built = false;
    QHash<QString, int> positions;
    // Names given as C strings, by address, with the name the address held when it was found.
    QHash<const char*, std::pair<QByteArray, int>> literals;
    // Per column, whether its text values are the server's exact numbers; found at the first
    // text value read.
    bool kindsBuilt = false;
    std::vector<char> exactNumber;
};

// Forward-only result of a query. Values are read by column name (case-blind) or index; a name
// is looked up once per statement, so a loop may read by name or take indexOf() once and read
// by position.
class Cursor {
public:
    Cursor() = default;
    explicit Cursor(QSqlQuery q, QString error);
    Cursor(std::shared_ptr<QSqlQuery> q, std::shared_ptr<ColumnIndex> columns);
    ~Cursor();
    Cursor(Cursor&&) = default;
    Cursor& operator=(Cursor&& other) noexcept;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    bool next();
    int columnCount() const;
    QString columnName(int index) const;
    int indexOf(const QString& column) const;  // -1 when missing
    // A name given as a C string (a literal): found once per statement, then by its address.
    int indexOf(const char* column) const;

    QVariant value(const QString& column) const;
    QVariant value(int index) const;
    bool isNull(const QString& column) const;
    // Text of a value, trailing blanks kept; NULL gives "".
    QString text(const QString& column) const;
    QString text(int index) const;
    Decimal decimal(const QString& column) const;  // NULL or non-numeric gives 0
    long long integer(const QString& column) const;
    long long integer(int index) const;
    bool boolean(const QString& column) const;
    QDate date(const QString& column) const;
    QDateTime dateTime(const QString& column) const;
    QByteArray blob(const QString& column) const;
    QString text(const char* column) const { return text(indexOf(column)); }
    Decimal decimal(const char* column) const;
    long long integer(const char* column) const { return integer(indexOf(column)); }
    QDateTime dateTime(const char* column) const;
    // The value typed as the embedded engine stores it, for a list to show (storedNumber).
    QVariant stored(int index) const;

private:
    void release();
    // Reused statements stay prepared; a cursor that ends releases its statement's read.
    std::shared_ptr<QSqlQuery> query_;
    std::shared_ptr<ColumnIndex> columns_;
    QString error_;
};

// A number as the embedded engine stores it in a numeric column: the server's exact number
// (text in a column typed double) as a whole number or a double, so a list's model shows alike
// on both engines. Any other value as it is.
QVariant storedNumber(const QVariant& value, const QSqlField& field);

// A statement prepared once and run many times with new bound values.
class Statement {
public:
    Statement() = default;
    explicit Statement(QSqlQuery q, QString error);
    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    bool exec(const std::vector<Param>& params);

private:
    std::unique_ptr<QSqlQuery> query_;
    QString error_;
};

// Who has a database's name once a creation of it has ended.
enum class NameHolder {
    None,          // nobody: the creation failed before it took the name, and none took it since
    ThisCreation,  // the database this creation made
    Another,       // a database, or a creation in progress, that is not this creation's
    Unknown,       // the server's answer to the creation's commit was lost: maybe this one's
};

class Connection {
public:
    explicit Connection(const QString& connectionName = QStringLiteral("velsario"));
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The data folder plays the server: it holds one file per database.
    static QString defaultDataFolder();
    // Back to the embedded engine, its databases the files of `folder`.
    void setDataFolder(const QString& folder);
    // Puts the databases of every data folder a connection of this process is given (the
    // default one included) on a server instead: `server` names the server database for a
    // folder, or nullopt to keep its files. For running the whole program, as the test suite
    // does, on a server. Empty `server` ends it.
    using FolderServer = std::function<std::optional<ServerAddress>(const QString& folder)>;
    static void setFolderServer(FolderServer server);
    // The server engine instead: this connection's databases become schemas of `server`'s
    // database. Connects and signs in with no database open yet; false with lastError() and
    // serverFailure() saying why, the connection then closed.
    bool connectServer(const ServerAddress& server);
    // connectServer(), then open(name).
    bool openServer(const ServerAddress& server, const QString& name);
    Engine engine() const { return server_ ? Engine::Server : Engine::Embedded; }
    bool isServer() const { return server_.has_value(); }
    const std::optional<ServerAddress>& server() const { return server_; }
    ServerFailure serverFailure() const { return serverFailure_; }
    QString dataFolder() const { return dataFolder_; }
    // Names become file names: letters, digits and '_', starting with a letter or '_', at most 64.
    static bool isValidDatabaseName(const QString& name);
    QString fileFor(const QString& name) const;
    // An empty file at the name beside a creation's own is no database yet (see buildDatabase).
    bool databaseExists(const QString& name) const;
    QStringList databases() const;  // names of the database files in the data folder

    // Creates the data folder when it is missing, open to its owner only.
    bool ensureDataFolder();
    // Creates an empty database file (owner-only); fails when it exists or the name is invalid.
    bool createDatabase(const QString& name);
    // Builds database `name` whole or not at all: `fill` runs on a connection of its own to a
    // temporary file of the data folder, inside one transaction, and only after it commits is
    // the file moved under the database's name, never over an existing one. A kill at any
    // moment leaves either no database or the complete one, and at most a temporary file that
    // removeUnfinishedCreations() deletes. Where the file system has neither a hard link nor a
    // rename that does not replace, an empty file of the creation's own holds the name until the
    // complete one is renamed over it: never a database (databaseExists() says no), and removed
    // with the creation's file when it was cut short. This connection is not touched. `holder`,
    // when given, says who has the name afterwards: a failed creation's clean-up removes a
    // database only when it is ThisCreation's, never one another process made under that name.
    bool buildDatabase(const QString& name,
                       const std::function<bool(Connection& db, QString* error)>& fill,
                       NameHolder* holder = nullptr);
    // Deletes the temporary files of creations that were cut short (none that a running
    // creation holds, nor one a creation has just made and not yet locked); the files removed.
    // While another creation is taking its file for longer than a moment, nothing is removed:
    // a later sweep does it.
    QStringList removeUnfinishedCreations();
    // Removes database `name` whole, for undoing a creation: its file with the embedded
    // engine's journal companions, or its schema on the server. True when nothing of it is
    // left (also when there was none). This connection must not be on it.
    bool dropDatabase(const QString& name);
    // True when a database or a creation in progress holds the name.
    bool nameTaken(const QString& name) const;
    // Opens an existing database (as SQL Server would, a missing one is an error).
    bool open(const QString& name);
    // The original's "USE": reopens the connection on another database; attachments are kept.
    bool use(const QString& name);
    // Makes `name`'s tables reachable as name.TABLE; the current database can be attached too.
    bool attach(const QString& name);
    bool detach(const QString& name);
    void close();
    bool isOpen() const;
    QString databaseName() const { return current_; }
    QSqlDatabase handle() const;
    // Where this connection is: its engine, data folder or server (with the password), database
    // and attachments (the server's search path). Taken on the connection's own thread, as a
    // connection is used on one thread only, for another thread's connection to openLike().
    struct Place {
        QString dataFolder;
        std::optional<ServerAddress> server;
        QString database;
        QStringList attached;
    };
    Place place() const;
    // Opens the database `where` names on its engine and attaches what it had attached. False
    // with lastError() at the first step that fails.
    bool openLike(const Place& where);

    bool exec(const QString& sql, const Params& params = {});
    Cursor query(const QString& sql, const Params& params = {});
    // Prepares `sql` for repeated runs; check ok() before use.
    Statement prepare(const QString& sql);
    // Inserts many rows into `table`'s `columns`: `values` holds them row after row, one value
    // per column, bound as exec() binds them. The engine's bulk path, far cheaper per row than a
    // statement run per row; meant inside a transaction. False with lastError() at the first
    // row refused (the rows before it stay, for the transaction to roll back).
    bool insertRows(const QString& table, const QStringList& columns,
                    const std::vector<Param>& values);
    // The same for rows already in the bulk form; several rows go in each statement run, so a
    // refused row leaves out the rows of its run too (the transaction rolls back anyway).
    bool insertRows(const QString& table, const QStringList& columns, const BulkRows& rows);
    // First column of the first row; nullopt when there is none or the query failed.
    std::optional<QVariant> scalar(const QString& sql, const Params& params = {});
    // Told of each statement exec() and query() run, before it runs: for diagnostics, such as
    // asking the engine how it plans a program's lookups.
    using StatementObserver = std::function<void(const QString& sql, const Params& params)>;
    void setStatementObserver(StatementObserver observer) { observer_ = std::move(observer); }

    long long lastInsertId() const { return lastInsertId_; }
    int rowsAffected() const { return rowsAffected_; }
    const QString& lastError() const { return lastError_; }
    // The server's SQLSTATE of the last statement that failed ("40P01"); empty on the embedded
    // engine.
    const QString& lastErrorState() const { return lastState_; }
    // Whether the last failure was the server undoing the transaction for a deadlock or a
    // serialization failure: nothing of it stays, and it may be run again.
    bool lastErrorIsConflict() const;

    // A durable transaction reaches the disk at its commit, with every commit before it,
    // whatever the connection's synchronous mode: for what must survive a power cut (a stored
    // stamp). Nested in an ordinary one, the outermost commit is made durable instead.
    bool begin(bool durable = false);
    bool commit();
    // Commits and makes the outermost transaction durable, begun so or not.
    bool commitDurable();
    // After a commit() that failed: true when the server's session was lost with the COMMIT
    // sent, so that the changes may or may not be stored; the caller looks for them. Cleared at
    // the next begin().
    bool commitUnknown() const { return commitUnknown_; }
    bool rollback();
    bool inTransaction() const { return depth_ > 0; }
    // The statements whose read is still open on this connection (a cursor neither read to its
    // end nor let go), as written: on the embedded engine each keeps the connection on its
    // snapshot, so that a write begun meanwhile is refused at once once another session has
    // committed. None on the server, whose reads end with their statement.
    QStringList openReads() const;
    // Whether the open transaction will reach the disk at its outermost commit.
    bool inDurableTransaction() const {
        return depth_ > 0 && (synchronousFull_ || durableRequested_);
    }

    // Catalogue probes of the current database (or `schema.` prefixed name of an attached one).
    bool tableExists(const QString& table);
    // The same, telling a catalogue that could not be read (nullopt, lastError()) from a table
    // that is not there.
    std::optional<bool> hasTable(const QString& table);
    // "ok" when the current database's storage is sound, else the engine's words for what is
    // wrong (the server checks its own pages: always "ok" there once connected).
    QString integrityCheck();
    bool viewExists(const QString& view);
    bool columnExists(const QString& table, const QString& column);
    std::optional<ColumnInfo> columnInfo(const QString& table, const QString& column);
    std::vector<ColumnInfo> columns(const QString& table);
    QStringList tables();
    // The table's indexes, its primary key first (also when the key is the identity column).
    std::vector<IndexInfo> indexes(const QString& table);
    // The current database's columns called one of `names` (case-blind), each with its table,
    // in one read of the catalogue. Positions are left out on the server.
    std::vector<std::pair<QString, ColumnInfo>> columnsNamed(const QStringList& names);

    // ALTER COLUMN as a rebuild that keeps column order, data, indexes and the identity counter.
    bool alterColumnType(const QString& table, const QString& column, const QString& declaredType,
                         std::optional<bool> nullable = std::nullopt);
    bool dropColumn(const QString& table, const QString& column);
    bool renameColumn(const QString& table, const QString& from, const QString& to);

    // Copies the current database into `file` (consistent snapshot).
    bool backup(const QString& file);
    // Replaces database `name` with the copy in `file`; the connection is reopened on it when
    // current.
    bool restore(const QString& name, const QString& file);

private:
    struct Prepared {
        std::shared_ptr<QSqlQuery> query;
        std::shared_ptr<ColumnIndex> columns;
    };
    // A prepared statement for `sql`: the cached one when no cursor still reads it.
    bool prepareStatement(const QString& sql, Prepared& out, QString* error);
    void clearStatements();
    bool openFile(const QString& name);
    // The server's open(): the database's schema first in the search path.
    bool openSchema(const QString& name);
    // Opens `file` as database `name`; rollback journal instead of WAL for a file being built.
    bool openPath(const QString& name, const QString& file, bool wal);
    bool fail(const QString& message);
    bool execRaw(const QString& sql);
    bool execOnce(const QString& sql, const Params& params);
    Cursor queryOnce(const QString& sql, const Params& params);
    // On the server, a session lost under the program (the server restarted, an administrator
    // ended it): told after a failed statement, marking it lost with the program's sentence
    // first in lastError(); the server's words are its second line.
    bool sessionGone();
    // Outside a transaction, a lost session is opened again as at sign-in (settings, search
    // path), trying for a few seconds; false with the program's sentence when it cannot be.
    bool resume();
    QString serverPlace() const;
    static constexpr int kReconnectAttempts = 4;
    static constexpr int kReconnectPauseMs = 1000;
    // Transaction control: keeps the prepared statements.
    bool execControl(const QString& sql);
    void endOutermost();
    // Rewrites a table's column definitions through `edit` and copies its rows over.
    bool rebuildTable(const QString& table, const std::function<bool(QStringList& items)>& edit);

    // The server engine's side of the calls above.
    bool serverDatabaseExists(const QString& name) const;
    QStringList serverDatabases() const;
    bool serverCreateDatabase(const QString& name);
    bool serverDropDatabase(const QString& name);
    bool serverBuildDatabase(const QString& name,
                             const std::function<bool(Connection&, QString*)>& fill,
                             NameHolder* holder);
    bool serverRelationExists(const QString& name, bool view);
    QStringList serverTables();
    std::vector<ColumnInfo> serverColumns(const QString& table);
    bool serverAlterColumn(const QString& table, const ColumnInfo& current,
                           const QString& declaredType, std::optional<bool> nullable);
    std::vector<IndexInfo> serverIndexes(const QString& table);
    std::vector<std::pair<QString, ColumnInfo>> serverColumnsNamed(const QStringList& names);
    bool serverDropColumn(const QString& table, const QString& column);
    bool serverRenameColumn(const QString& table, const QString& from, const QString& to);
    static FolderServer& folderServer();
    // Points the search path at the current database, then the attached ones.
    bool applySearchPath();
    // An INSERT into a table with an identity column, made to return it (lastInsertId()).
    QString withReturnedIdentity(const QString& sql);
    // Around each statement inside a server transaction: opens (`open`) or ends its savepoint,
    // rolling back to it when the statement failed (`ok` false). lastError() is kept.
    bool statementSavepoint(bool open, bool ok);
    // Opens the server's session when closed, with the program's session settings.
    bool serverSession();
    // Drops the handle when it belongs to the other engine's driver.
    void dropHandleUnless(const QString& driver);

    QString connectionName_;
    QString dataFolder_;
    std::optional<ServerAddress> server_;
    ServerFailure serverFailure_ = ServerFailure::None;
    QString current_;
    QStringList attached_;
    QString lastError_;
    QString lastState_;
    long long lastInsertId_ = 0;
    int rowsAffected_ = 0;
    int depth_ = 0;               // nested begin() calls become savepoints
    bool lost_ = false;           // the server's session was lost; reopened outside a transaction
    bool commitUnknown_ = false;  // the last COMMIT's answer was lost with the session
    bool durableRequested_ = false;  // the outermost commit must reach the disk
    bool synchronousFull_ = false;   // the outermost transaction was begun durable
    bool wal_ = true;                // NORMAL outside durable transactions; else FULL always
    // Data statements prepared once and reused; cleared by any other statement (schema
    // changes) and when the connection changes database.
    QHash<QString, Prepared> statements_;
    QHash<QString, QString> identities_;  // a server table's identity column, "" for none
    // Transaction control statements (BEGIN, COMMIT, savepoints, the synchronous mode), kept
    // prepared; cleared with the others.
    QHash<QString, std::shared_ptr<QSqlQuery>> controls_;
    StatementObserver observer_;
};

// Commits on commit(); rolls back when it goes out of scope uncommitted.
class Transaction {
public:
    explicit Transaction(Connection& c, bool durable = false) : c_(c), active_(c.begin(durable)) {}
    ~Transaction() {
        if (active_) c_.rollback();
    }
    bool ok() const { return active_; }
    bool commit() {
        bool r = active_ && c_.commit();
        active_ = false;
        return r;
    }
    bool commitDurable() {
        bool r = active_ && c_.commitDurable();
        active_ = false;
        return r;
    }

private:
    Connection& c_;
    bool active_;
};

}  // namespace platform::db
