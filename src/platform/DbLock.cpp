// Database locks: a lock file, or the server's advisory lock held by a session of its own.
#include "platform/DbLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAtomicInt>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/DbFileMode.h"
#include "platform/SharedFolderFile.h"

namespace platform::db {

namespace {
QAtomicInt sessions;

// The same in every process: FNV-1a over the item's UTF-8, kept below the largest offset.
long long offsetOf(const QString& item) {
    quint64 h = 14695981039346656037ULL;
    for (const char c : item.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return static_cast<long long>(h & 0x3fffffffffffffffULL);
}

const QString kTryItem = QStringLiteral(
    "SELECT pg_catalog.pg_try_advisory_lock(pg_catalog.hashtextextended(?, 0)), "
    "pg_catalog.pg_backend_pid()");
// Only in the session that took it: another one (the connection's session lost meanwhile)
// holds nothing to let go.
const QString kUnlockItem = QStringLiteral(
    "SELECT CASE WHEN pg_catalog.pg_backend_pid() = ? THEN "
    "pg_catalog.pg_advisory_unlock(pg_catalog.hashtextextended(?, 0)) END");
// Whether the server process `pid` holds the advisory lock of key `?` (the key's 64 bits as the
// server shows them: high half, low half, 1 for a single key), asked from any session.
const QString kHeldBy = QStringLiteral(
    "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_locks l, "
    "(SELECT pg_catalog.hashtextextended(?, 0) AS k) h "
    "WHERE l.locktype = 'advisory' AND l.pid = ? AND l.granted AND l.objsubid = 1 "
    "AND l.classid::bigint = (h.k >> 32) & 4294967295 "
    "AND l.objid::bigint = h.k & 4294967295)");

// Whether the open file `fd` is the file that `path` names now: not one removed or replaced
// under it. ENOENT when the path names none.
bool sameFile(int fd, const QString& path, int* error) {
    struct stat open;
    struct stat named;
    *error = 0;
    if (::fstat(fd, &open) != 0) {
        *error = errno;
        return false;
    }
    // The entry itself: a link put at the name holds nobody off, as others refuse to follow it.
    if (::lstat(QFile::encodeName(path).constData(), &named) != 0) {
        *error = errno;
        return false;
    }
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

std::mutex refusalsGuard;
std::map<QString, int> refusals;

// The read-write open of a lock file, unless a test made it fail. The data folder may be
// another account's to write: a link at the name is never followed (ELOOP), whether it leads to
// a file or nowhere.
int openForWriting(const QString& path) {
    {
        const std::lock_guard<std::mutex> hold(refusalsGuard);
        const auto it = refusals.find(path);
        if (it != refusals.end()) {
            errno = it->second;
            return -1;
        }
    }
    // Not waiting on what another account put at the name: a pipe or such there is no lock file
    // (EINVAL), and never free, as a link.
    const int fd = platform::files::openNoFollow(path, O_RDWR | O_CREAT | O_NONBLOCK, 0600);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Whether the open file `fd` is the regular file that the folder's entry `path` is now, itself
// and not a link's target.
bool isTheEntry(int fd, const QString& path) {
    struct stat open {
    }, entry{};
    return ::fstat(fd, &open) == 0 && S_ISREG(open.st_mode) &&
           ::lstat(QFile::encodeName(path).constData(), &entry) == 0 &&
           open.st_dev == entry.st_dev && open.st_ino == entry.st_ino;
}

// The database file that the lock file at `path` guards: its name without ".purpose.lock".
QString guardedFile(const QString& path) {
    QString file = path.chopped(5);
    return file.left(file.lastIndexOf(QLatin1Char('.')));
}

// Whether another open file holds the byte of the file at `path` that this session may not open
// for writing: asked through a read-only open, which can test for a lock but not take one. False
// when that cannot be asked either (a link at the name among them: it is not followed).
bool heldThroughReadOnlyOpen(const QString& path, long long offset) {
    const int fd = platform::files::openNoFollow(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    struct flock f {};
    f.l_type = F_WRLCK;
    f.l_whence = SEEK_SET;
    f.l_start = offset;
    f.l_len = 1;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &f) == 0 && f.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// A byte of the file at `path`, locked through an open file of its own (a lock of the open file,
// not of the process: another connection of this process is another holder too, and closing the
// file lets it go). The byte holds others off only through the file at the path: one removed or
// replaced between the open and the lock leaves the lock on a file nobody else opens, and the
// new one's byte is taken instead. -1 when another holder has it (`heldElsewhere`), or it could
// not be asked for (`error`: errno, or 0 when the file was replaced at every attempt). A file this
// session cannot open for writing is asked whether another holds its byte: such a lock is never
// free to this session, held or not.
int lockByte(const QString& path, long long offset, bool* heldElsewhere, int* error) {
    *heldElsewhere = false;
    *error = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = openForWriting(path);
        if (fd < 0) {
            const int why = errno;
            *heldElsewhere = heldThroughReadOnlyOpen(path, offset);
            if (!*heldElsewhere) *error = why;
            return -1;
        }
        // Whoever may write the database may take its locks, and nobody else: others could
        // hold every run off. One an older build left narrower, in its maker's group, or open
        // to others, is set so here by its owner. Only the folder's own entry is given them.
        if (isTheEntry(fd, path)) matchDatabaseModeAndGroup(fd, guardedFile(path));
        struct flock f {};
        f.l_type = F_WRLCK;
        f.l_whence = SEEK_SET;
        f.l_start = offset;
        f.l_len = 1;
        if (::fcntl(fd, F_OFD_SETLK, &f) != 0) {
            const int why = errno;
            ::close(fd);
            *heldElsewhere = why == EAGAIN || why == EACCES;
            if (!*heldElsewhere) *error = why;
            return -1;
        }
        int why = 0;
        if (sameFile(fd, path, &why)) return fd;
        ::close(fd);
        if (why != 0 && why != ENOENT) {
            *error = why;
            return -1;
        }
    }
    return -1;
}

// The lock file and the system's reason why its byte could not be asked for. A link at its name
// is refused in words of its own: such a lock is never free, as one held unseen.
QString lockFileError(const QString& file, int why) {
    if (why == ELOOP) return platform::files::linkRefusal(file);
    struct stat st {};
    if (why == EINVAL && ::lstat(QFile::encodeName(file).constData(), &st) == 0 &&
        !S_ISREG(st.st_mode))
        return platform::files::notAFileRefusal(file, st.st_mode);
    return why != 0 ? QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(std::strerror(why)))
                    : QStringLiteral("%1: el archivo se reemplaza una y otra vez").arg(file);
}
}  // namespace

void refuseLockFileWrites(const QString& path, int error) {
    const std::lock_guard<std::mutex> hold(refusalsGuard);
    if (error == 0)
        refusals.erase(path);
    else
        refusals[path] = error;
}

DatabaseLock::DatabaseLock(const Connection& db, const QString& purpose) {
    if (!db.isServer()) {
        file_ =
            db.fileFor(db.databaseName()) + QLatin1Char('.') + purpose + QStringLiteral(".lock");
        return;
    }
    key_ = QStringLiteral("velsario:%1:%2").arg(db.databaseName().toLower(), purpose);
    sessionName_ = QStringLiteral("velsario-lock-%1").arg(sessions.fetchAndAddRelaxed(1));
    const QSqlDatabase from = db.handle();
    QSqlDatabase session = QSqlDatabase::cloneDatabase(from, sessionName_);
    session.setPassword(from.password());
}

DatabaseLock::~DatabaseLock() {
    unlock();
    if (!sessionName_.isEmpty()) {
        QSqlDatabase::database(sessionName_, false).close();
        QSqlDatabase::removeDatabase(sessionName_);
    }
}

bool DatabaseLock::tryLock() {
    if (locked_) return true;
    heldElsewhere_ = false;
    error_.clear();
    if (!file_.isEmpty()) {
        int why = 0;
        fd_ = lockByte(file_, 0, &heldElsewhere_, &why);
        if (fd_ < 0 && !heldElsewhere_) error_ = lockFileError(file_, why);
        return locked_ = fd_ >= 0;
    }
    const QString where = QStringLiteral("bloqueo %1 del servidor").arg(key_);
    QSqlDatabase session = QSqlDatabase::database(sessionName_, false);
    if (!session.isOpen() && !session.open()) {
        error_ = QStringLiteral("%1: %2").arg(where, session.lastError().text());
        return false;
    }
    QSqlQuery q(session);
    q.prepare(
        QStringLiteral("SELECT pg_catalog.pg_try_advisory_lock(pg_catalog.hashtextextended(?, 0)), "
                       "pg_catalog.pg_backend_pid()"));
    q.addBindValue(key_);
    if (!q.exec() || !q.next()) {
        error_ = QStringLiteral("%1: %2").arg(where, q.lastError().isValid()
                                                         ? q.lastError().text()
                                                         : QStringLiteral("sin respuesta"));
        return false;
    }
    locked_ = q.value(0).toBool();
    heldElsewhere_ = !locked_;
    sessionPid_ = q.value(1).toLongLong();
    return locked_;
}

bool DatabaseLock::keep() {
    if (!locked_) return false;
    if (!file_.isEmpty()) return fileHeld();
    // A session that ended is not opened again here: the lock went with it.
    QSqlDatabase session = QSqlDatabase::database(sessionName_, false);
    if (!session.isOpen()) return false;
    QSqlQuery q(session);
    q.prepare(kHeldBy);
    q.addBindValue(key_);
    q.addBindValue(sessionPid_);
    return q.exec() && q.next() && q.value(0).toBool();
}

bool lockRows(Connection& db, const QString& table, const QString& where, const Params& params) {
    if (!db.isServer()) return true;
    Cursor c =
        db.query(QStringLiteral("SELECT 1 FROM %1 WHERE %2 FOR UPDATE").arg(table, where), params);
    while (c.next()) {
    }
    return c.ok();
}

bool DatabaseLock::held(Connection& asking) const {
    if (!locked_) return false;
    if (!file_.isEmpty()) return fileHeld();
    // The lock's session belongs to the thread that took it: another thread asks about it
    // through its own connection, by the process noted when it was taken.
    const auto held = asking.scalar(kHeldBy, {key_, sessionPid_});
    return held && held->toBool();
}

bool DatabaseLock::fileHeld() const {
    int why = 0;
    return fd_ >= 0 && sameFile(fd_, file_, &why);
}

void DatabaseLock::unlock() {
    if (!locked_) return;
    locked_ = false;
    if (!file_.isEmpty()) {
        // Only this file's byte goes: the file stays, whoever made the one at the path now.
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Closing the session lets the lock go with it.
    QSqlDatabase::database(sessionName_, false).close();
}

ItemLock::ItemLock(Connection& db, const QString& purpose, const QString& item) : db_(db) {
    if (db.isServer())
        key_ = QStringLiteral("velsario:%1:%2:%3").arg(db.databaseName().toLower(), purpose, item);
    else {
        file_ =
            db.fileFor(db.databaseName()) + QLatin1Char('.') + purpose + QStringLiteral(".lock");
        offset_ = offsetOf(item);
    }
}

ItemLock::~ItemLock() { unlock(); }

bool ItemLock::tryLock() {
    if (locked_) return true;
    heldElsewhere_ = false;
    error_.clear();
    if (!db_.isServer()) {
        int why = 0;
        fd_ = lockByte(file_, offset_, &heldElsewhere_, &why);
        if (fd_ >= 0) return locked_ = true;
        if (!heldElsewhere_) error_ = lockFileError(file_, why);
        return false;
    }
    Cursor c = db_.query(kTryItem, {key_});
    if (!c.next()) {
        error_ = c.ok() ? QStringLiteral("sin respuesta") : c.error();
        return false;
    }
    locked_ = c.value(0).toBool();
    heldElsewhere_ = !locked_;
    session_ = c.value(1).toLongLong();
    return locked_;
}

bool ItemLock::held() const {
    if (!locked_) return false;
    if (!db_.isServer()) {
        int why = 0;
        return fd_ >= 0 && sameFile(fd_, file_, &why);
    }
    // A session lost and opened again answers with another process.
    const auto pid = db_.scalar(QStringLiteral("SELECT pg_catalog.pg_backend_pid()"));
    return pid && pid->toLongLong() == session_;
}

bool ItemLock::unbroken() const {
    if (!locked_ || broken_) return false;
    if (!held()) broken_ = true;
    return !broken_;
}

bool ItemLock::keep() {
    if (held()) return true;
    if (!locked_) return false;
    // The session that held it is gone, and the lock with it; or its file is no longer the one
    // at the path, and the byte held on it keeps nobody out.
    broken_ = true;
    locked_ = false;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    return tryLock();
}

void ItemLock::unlock() {
    if (!locked_) return;
    locked_ = false;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    Cursor c = db_.query(kUnlockItem, {session_, key_});
    while (c.next()) {
    }
}

}  // namespace platform::db
