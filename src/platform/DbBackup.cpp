// Backup of a database to a file and restore from one.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QTemporaryDir>
#include <optional>

#include "platform/Db.h"
#include "platform/DbFileMode.h"
#include "platform/DbFiles.h"
#include "platform/DbServerBackup.h"
#include "platform/SharedFolderFile.h"

namespace platform::db {

namespace files = platform::files;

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
bool restoreOnServer(Connection& cn, const QString& name, const QString& chosen, QString* error,
                     const QStringList& first = {}) {
    // Read once, without following a link nor waiting on a pipe, into an owner-only folder of
    // this process's own: what the tools check is what they restore.
    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("respaldo"));
    if (!dir.isValid()) {
        *error = QStringLiteral("No se pudo leer el archivo %1").arg(chosen);
        return false;
    }
    if (!files::copyToNew(chosen, file, error)) return false;
    const auto named = [&] { error->replace(file, chosen); };
    const auto dumped = serverbackup::contents(file, error);
    if (!dumped) {
        named();
        return false;
    }
    const QString schema = schemaName(name);
    if (dumped->schemas != QStringList{schema}) {
        *error =
            dumped->schemas.size() == 1
                ? QStringLiteral("El archivo %1 es el respaldo de la base de datos %2, no de %3")
                      .arg(chosen, dumped->schemas.first().toUpper(), name)
                : QStringLiteral("El archivo no es un respaldo válido: %1").arg(chosen);
        return false;
    }
    if (!serverbackup::restore(signedInAddress(cn), schema, file, error, first)) {
        named();
        return false;
    }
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
            ok = q.exec(QStringLiteral("PRAGMA quick_check")) && q.next() &&
                 q.value(0).toString() == "ok";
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
// How long a restore waits for another connection's write to end, as any statement would.
constexpr int kRestoreWaitMs = 10000;

// A raw handle of the engine, closed with its scope.
struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
    bool open(const QString& file, QString* error) {
        // Never creates: a missing file is an error, not a new empty database.
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) == SQLITE_OK)
            return true;
        *error = engineOpenRefusal(file, QStringLiteral("No se pudo abrir %1: %2")
                                             .arg(file, QString::fromUtf8(sqlite3_errmsg(db))));
        return false;
    }
    bool exec(const char* sql, QString* error) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    int pageSize() {
        sqlite3_stmt* st = nullptr;
        int size = 0;
        if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            size = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return size;
    }
};

// Copies the staged database into the live file page by page in one write transaction of the
// live database, through the engine's online backup: every connection that has it open, in this
// program or another, sees the restored content at its next read, and a failure at any point
// rolls the live file back to what it held. The live file is never removed.
bool copyInto(const QString& staged, const QString& live, int waitMs, const RestoreCheck& check,
              QString* error) {
    Handle from, to;
    if (!from.open(staged, error) || !to.open(live, error)) return false;
    // A database in WAL mode takes only pages of its own size: the staged copy is rebuilt to it.
    if (!from.exec("PRAGMA journal_mode=DELETE", error)) return false;
    const int size = to.pageSize();
    if (size > 0 && from.pageSize() != size) {
        const QByteArray resize =
            QByteArrayLiteral("PRAGMA page_size=") + QByteArray::number(size) + "; VACUUM";
        if (!from.exec(resize.constData(), error)) return false;
    }
    sqlite3_busy_timeout(to.db, waitMs);
    sqlite3_backup* b = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!b) {
        *error = QString::fromUtf8(sqlite3_errmsg(to.db));
        return false;
    }
    // The first page takes the live database's write lock, held until the last: what the check
    // reads then is what the copy replaces.
    int step = sqlite3_backup_step(b, check ? 1 : -1);
    if (check && step == SQLITE_OK) {
        QString why;
        if (!check(&why)) {
            sqlite3_backup_finish(b);
            *error = why;
            return false;
        }
        step = sqlite3_backup_step(b, -1);
    }
    const int finish = sqlite3_backup_finish(b);
    if (step == SQLITE_DONE && finish == SQLITE_OK) return true;
    if (step == SQLITE_BUSY || step == SQLITE_LOCKED)
        *error = QStringLiteral(
            "Otra conexión está escribiendo en la base de datos; no se restauró nada, "
            "intente de nuevo");
    else
        *error = QString::fromUtf8(sqlite3_errstr(step != SQLITE_DONE ? step : finish));
    return false;
}

}  // namespace

namespace {

// A folder of this process's own inside a folder others may write, made with a name nobody can
// take first and closed to every other account: a file named inside it is reached only through
// it, so that a writer that takes a path (the engine's VACUUM INTO, pg_dump) writes no file a
// link elsewhere leads to. Removed with what this process made in it.
class PrivateStage {
public:
    // In the folder `folderFd`, named after `base`.
    PrivateStage(int folderFd, const QString& base) : folderFd_(folderFd) {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            name_ = QFile::encodeName(QStringLiteral(".%1.%2").arg(base, randomPart()));
            if (::mkdirat(folderFd_, name_.constData(), S_IRWXU) != 0) {
                if (errno == EEXIST) continue;
                break;
            }
            fd_ = ::openat(folderFd_, name_.constData(),
                           O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd_ < 0) break;
        }
        if (fd_ < 0) {
            error_ = errno;
            name_.clear();
        }
    }
    ~PrivateStage() {
        if (fd_ < 0) return;
        if (!file_.isEmpty()) ::unlinkat(fd_, file_.constData(), 0);
        struct stat own {
        }, entry{};
        // Only the folder made here, still at its name.
        if (::fstat(fd_, &own) == 0 &&
            ::fstatat(folderFd_, name_.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            own.st_dev == entry.st_dev && own.st_ino == entry.st_ino)
            ::unlinkat(folderFd_, name_.constData(), AT_REMOVEDIR);
        ::close(fd_);
    }
    PrivateStage(const PrivateStage&) = delete;
    PrivateStage& operator=(const PrivateStage&) = delete;

    bool ok() const { return fd_ >= 0; }
    int error() const { return error_; }
    // Makes the file inside, empty and exclusively, and answers it open (-1 with errno).
    int create(const QString& folderPath) {
        file_ = QFile::encodeName(randomPart());
        // Named through this process's descriptor of the folder, not by the folder's name, which
        // another account could move aside and put a link in its place; the path holds for a
        // program this process starts (pg_dump) too.
        const QString porDescriptor = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd_);
        path_ = QDir(QFileInfo::exists(porDescriptor)
                         ? porDescriptor
                         : QDir(folderPath).filePath(QFile::decodeName(name_)))
                    .filePath(QFile::decodeName(file_));
        const int fd =
            ::openat(fd_, file_.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     S_IRUSR | S_IWUSR);
        if (fd < 0) file_.clear();
        return fd;
    }
    // The file's path for a writer that takes one.
    const QString& path() const { return path_; }
    // Whether the file named inside is still the one open at `fd`.
    bool holds(int fd) const {
        struct stat own {
        }, entry{};
        return ::fstat(fd, &own) == 0 &&
               ::fstatat(fd_, file_.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(entry.st_mode) && own.st_dev == entry.st_dev && own.st_ino == entry.st_ino;
    }
    // Puts the file at `name` of the outer folder: a rename, which replaces a link there rather
    // than writing through it. 0 or errno.
    int placeAs(const QByteArray& name) {
        if (::renameat(fd_, file_.constData(), folderFd_, name.constData()) != 0) return errno;
        file_.clear();
        return 0;
    }
    // The same where nothing may be replaced: a hard link, else a rename that does not replace,
    // else (a file system with neither) a rename while the name is free. 0, EEXIST or errno.
    int placeAsNew(const QByteArray& name) {
        if (::linkat(fd_, file_.constData(), folderFd_, name.constData(), 0) == 0) return 0;
        if (errno == EEXIST) return EEXIST;
        if (::renameat2(fd_, file_.constData(), folderFd_, name.constData(), RENAME_NOREPLACE) ==
            0) {
            file_.clear();
            return 0;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
        struct stat there {};
        if (::fstatat(folderFd_, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
        return placeAs(name);
    }

private:
    static QString randomPart() {
        return QString::number(QRandomGenerator::system()->generate64(), 36);
    }

    int folderFd_;
    int fd_ = -1;
    int error_ = 0;
    QByteArray name_, file_;
    QString path_;
};

}  // namespace

bool Connection::backup(const QString& file) {
    if (!isOpen()) return fail(QStringLiteral("No hay conexión abierta"));
    // Written whole in a folder of this process's own beside the target, then renamed over it:
    // a failed backup never destroys an older one, and a link at any name of the folder, which
    // others may write, is never written through.
    const QFileInfo target(file);
    int why = 0;
    const int folderFd = files::openFolder(target.absolutePath(), &why);
    if (folderFd < 0)
        return fail(why == ELOOP ? files::linkRefusal(target.absolutePath())
                                 : QStringLiteral("No se pudo escribir el archivo %1: %2")
                                       .arg(file, files::systemReason(why)));
    const auto closeFolder = qScopeGuard([folderFd] { ::close(folderFd); });
    PrivateStage stage(folderFd, target.fileName());
    if (!stage.ok())
        return fail(QStringLiteral("No se pudo escribir el archivo %1: %2")
                        .arg(file, files::systemReason(stage.error())));
    const int fd = stage.create(target.absolutePath());
    if (fd < 0)
        return fail(QStringLiteral("No se pudo crear el archivo %1: %2")
                        .arg(file, files::systemReason(errno)));
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    // A copy of the company's data is as private as the database itself: open to whoever may
    // open the database's file, owner-only on a server. VACUUM INTO fills an empty file it is
    // given.
    if (!isServer()) matchDatabaseModeAndGroup(fd, fileFor(current_), BitsOf::Database);
    if (isServer()) {
        if (!serverbackup::dump(signedInAddress(*this), schemaName(current_), stage.path(),
                                &lastError_))
            return false;
    } else if (!exec(QStringLiteral("VACUUM INTO ?"), {stage.path()})) {
        return false;
    }
    if (!stage.holds(fd) || ::fsync(fd) != 0)
        return fail(QStringLiteral("No se pudo escribir el archivo %1").arg(file));
    if (const int error = stage.placeAs(QFile::encodeName(target.fileName())); error != 0)
        return fail(QStringLiteral("No se pudo escribir el archivo %1: %2")
                        .arg(file, files::systemReason(error)));
    return true;
}

namespace {

// The embedded engine's restore of `name` from `file`, checked by `check` under the live
// database's write lock.
bool restoreFile(Connection& cn, const QString& name, const QString& file,
                 const RestoreCheck& check, QString* error) {
    if (!Connection::isValidDatabaseName(name)) {
        *error = QStringLiteral("Nombre de base de datos no válido: %1").arg(name);
        return false;
    }
    if (!QFileInfo(file).isSymLink() && !QFileInfo::exists(file)) {
        *error = QStringLiteral("No existe el archivo %1").arg(file);
        return false;
    }

    const QString target = cn.fileFor(name);
    // The copy is staged in a folder of this process's own in the data folder, which others may
    // write: nothing is written, nor opened by the engine, through a link there.
    const QFileInfo where(target);
    int why = 0;
    const int folderFd = files::openFolder(where.absolutePath(), &why);
    if (folderFd < 0) {
        *error = why == ELOOP ? files::linkRefusal(where.absolutePath())
                              : QStringLiteral("No se pudo escribir %1: %2")
                                    .arg(target, files::systemReason(why));
        return false;
    }
    const auto closeFolder = qScopeGuard([folderFd] { ::close(folderFd); });
    PrivateStage stage(folderFd, where.fileName() + QStringLiteral(".restoring"));
    const int fd = stage.ok() ? stage.create(where.absolutePath()) : -1;
    if (fd < 0) {
        *error = QStringLiteral("No se pudo copiar el archivo %1: %2")
                     .arg(file, files::systemReason(stage.ok() ? errno : stage.error()));
        return false;
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    {
        // Read once, a link or a pipe at the name refused before anything is read; the check
        // below reads this copy.
        QFile source;
        QString refused;
        if (!files::openToRead(source, file, &refused)) {
            *error = refused;
            return false;
        }
        QFile copy;
        bool copied = copy.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
        while (copied && !source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            copied = source.error() == QFileDevice::NoError && copy.write(chunk) == chunk.size();
        }
        copied = copied && copy.flush() && ::fsync(fd) == 0;
        if (!copied) {
            *error = QStringLiteral("No se pudo copiar el archivo %1").arg(file);
            return false;
        }
    }
    if (!isDatabaseFile(stage.path(), error)) {
        error->replace(stage.path(), file);
        return false;
    }
    // A database of a new name is the staged copy itself; it never replaces a file.
    struct stat there {};
    if (::fstatat(folderFd, QFile::encodeName(where.fileName()).constData(), &there,
                  AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENOENT) {
        if (stage.holds(fd) && stage.placeAsNew(QFile::encodeName(where.fileName())) == 0)
            return true;
        *error = QStringLiteral("No se pudo escribir %1").arg(target);
        return false;
    }
    if (!stage.holds(fd)) {
        *error = QStringLiteral("No se pudo copiar el archivo %1").arg(file);
        return false;
    }
    const bool ok = copyInto(stage.path(), target, kRestoreWaitMs, check, error);
    if (!ok) return false;
    // Statements this connection prepared read the old tables: it starts afresh on the new ones.
    const QString current = cn.databaseName();
    const bool touchesConnection = current.compare(name, Qt::CaseInsensitive) == 0 ||
                                   cn.place().attached.contains(name, Qt::CaseInsensitive);
    if (touchesConnection && !current.isEmpty() && !cn.use(current)) {
        *error = cn.lastError();
        return false;
    }
    return true;
}

}  // namespace

bool Connection::restore(const QString& name, const QString& file) {
    if (isServer()) {
        if (!isValidDatabaseName(name))
            return fail(QStringLiteral("Nombre de base de datos no válido: %1").arg(name));
        if (!QFileInfo(file).isSymLink() && !QFileInfo::exists(file))
            return fail(QStringLiteral("No existe el archivo %1").arg(file));
        QString error;
        if (!restoreOnServer(*this, name, file, &error)) return fail(error);
        return true;
    }
    QString error;
    if (!restoreFile(*this, name, file, {}, &error)) return fail(error);
    return true;
}

namespace {

// The refusal of a restore that found the guarded tables changed since its check.
const QString kWrittenMeanwhile = QStringLiteral(
    "Se escribio en la base de datos mientras se revisaba el respaldo; intente restaurar de nuevo");

// The settings that shape a row's text (the program's session shows bytea escaped, psql's in
// hex; dates, intervals and floats follow theirs), fixed alike in both sessions for the
// transaction that takes the digest.
const QStringList& digestSettings() {
    static const QStringList statements{
        QStringLiteral("SELECT set_config('bytea_output', 'hex', true)"),
        QStringLiteral("SELECT set_config('DateStyle', 'ISO, YMD', true)"),
        QStringLiteral("SELECT set_config('IntervalStyle', 'postgres', true)"),
        QStringLiteral("SELECT set_config('TimeZone', 'UTC', true)"),
        QStringLiteral("SELECT set_config('extra_float_digits', '1', true)"),
    };
    return statements;
}

// One digest of every row of the `tables` of `schema` that exist, the same text on this
// connection and in the restore's own session.
std::optional<QString> guardDigest(Connection& cn, const QString& schema, const QStringList& tables,
                                   QString* expression, QStringList* locked, QString* error) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QStringList parts;
    for (const QString& t : tables) {
        if (!identifier.match(t).hasMatch() || !cn.tableExists(t)) continue;
        const QString qualified = schema + QLatin1Char('.') + t.toLower();
        *locked << qualified;
        parts << QStringLiteral(
                     "(SELECT md5(COALESCE(string_agg(t::text, '|' ORDER BY t::text), '')) FROM %1 "
                     "t)")
                     .arg(qualified);
    }
    if (parts.isEmpty()) return QString();
    *expression = QStringLiteral("md5(concat_ws(',', %1))").arg(parts.join(QStringLiteral(", ")));
    // The settings last as long as this transaction; its rollback gives the session its own back.
    if (!cn.begin()) {
        *error = cn.lastError();
        return std::nullopt;
    }
    std::optional<QVariant> value;
    bool set = true;
    for (const QString& statement : digestSettings()) set = set && cn.scalar(statement).has_value();
    if (set) value = cn.scalar(QStringLiteral("SELECT ") + *expression);
    if (!value) *error = cn.lastError();
    cn.rollback();
    if (!value) return std::nullopt;
    return value->toString();
}

}  // namespace

bool restoreChecked(Connection& cn, const QString& name, const QString& file,
                    const RestoreCheck& check, QString* error, const QStringList& guarded) {
    if (cn.isServer() && check && !guarded.isEmpty()) {
        if (!Connection::isValidDatabaseName(name)) {
            *error = QStringLiteral("Nombre de base de datos no válido: %1").arg(name);
            return false;
        }
        // Taken before the check: whatever is written after it shows in the digest, and the
        // restore's transaction, holding the tables against writers, gives up on a difference.
        QString expression;
        QStringList locked;
        const auto digest = guardDigest(cn, schemaName(name), guarded, &expression, &locked, error);
        if (!digest) return false;
        if (!check(error)) return false;
        QStringList first;
        if (!locked.isEmpty()) {
            first << QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE")
                         .arg(locked.join(QStringLiteral(", ")))
                  << digestSettings()
                  << QStringLiteral(
                         "DO $$ BEGIN IF %1 IS DISTINCT FROM '%2' THEN RAISE EXCEPTION '%3'; "
                         "END IF; END $$")
                         .arg(expression, *digest, kWrittenMeanwhile);
        }
        if (!QFileInfo(file).isSymLink() && !QFileInfo::exists(file)) {
            *error = QStringLiteral("No existe el archivo %1").arg(file);
            return false;
        }
        if (restoreOnServer(cn, name, file, error, first)) return true;
        // The refusal in the program's words, not wrapped in psql's report of the failed block.
        if (!locked.isEmpty() && error->contains(kWrittenMeanwhile)) *error = kWrittenMeanwhile;
        return false;
    }
    if (cn.isServer() || !check) {
        if (cn.restore(name, file)) return true;
        *error = cn.lastError();
        return false;
    }
    return restoreFile(cn, name, file, check, error);
}

}  // namespace platform::db
