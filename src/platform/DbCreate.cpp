// Databases made whole or not at all, with the group's bits where it shares the folder; owner-only
// files, and what cut-short creations leave.
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/Db.h"
#include "platform/DbFileMode.h"
#include "platform/DbFiles.h"
#include "platform/DbStray.h"
#include "platform/NoReplace.h"
#include "platform/SharedFolderFile.h"

namespace platform::db {

namespace {

// A database being built lives under its name plus this suffix until it is complete.
const QString kBuilding = QStringLiteral(".creating");
// SQLite's rollback journal beside a file being built.
const QString kJournal = QStringLiteral("-journal");

QByteArray native(const QString& file) { return QFile::encodeName(file); }

// The folder's entry must reach the disk too, or a power cut could lose the new name.
void syncFolder(const QString& folder) {
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Removes a file being built with its journal.
void discard(const QString& file) {
    ::unlink(native(file + kJournal).constData());
    ::unlink(native(file).constData());
}

// Whether `fd` is the file now at `path`, the folder's own entry (not one removed or replaced
// since it was opened, nor a link to it).
bool isAt(int fd, const QString& path) {
    struct stat opened {};
    struct stat there {};
    return ::fstat(fd, &opened) == 0 && ::lstat(native(path).constData(), &there) == 0 &&
           opened.st_dev == there.st_dev && opened.st_ino == there.st_ino;
}

// For the tests of a creation cut short, or held, at `moment`: where VELSARIO_CORTE_CREACION
// names it this process is killed (SIGKILL), where VELSARIO_PAUSA_CREACION names it, stopped
// (SIGSTOP) the first time until it is continued. The moments: "archivo-creado" (the file being
// built has its name and is not locked yet), "antes-del-marcador", "marcador-creado",
// "marcador-bloqueado", "nombre-tomado".
void cutPoint(const char* moment) {
    static const QByteArray cut = qgetenv("VELSARIO_CORTE_CREACION");
    static const QByteArray pause = qgetenv("VELSARIO_PAUSA_CREACION");
    if (!cut.isEmpty() && cut == moment) std::raise(SIGKILL);
    static std::atomic<bool> paused{false};
    if (!pause.isEmpty() && pause == moment && !paused.exchange(true)) std::raise(SIGSTOP);
}

// How long a sweep waits for the creations that are taking their files, and a creation for a
// sweep, before going on without the lock: each holds it for a moment only, unless stopped.
constexpr int kLockWaitMs = 2000;

// flock(fd, `how`), waiting in short steps for another holder up to kLockWaitMs: 0, or the
// errno of the refusal (EWOULDBLOCK when it was held all along).
int lockSoon(int fd, int how) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (::flock(fd, how | LOCK_NB) == 0) return 0;
        const int why = errno;
        if (why == EINTR) continue;
        if (why != EWOULDBLOCK || clock.elapsed() >= kLockWaitMs) return why;
        ::usleep(5000);
    }
}

// The data folder locked for the moment between a creation's taking its file's name and its
// locking the file: creations hold it shared, a sweep alone, so that a sweep never finds a live
// creation's file unlocked. Where the folder cannot be locked (network file systems that lock
// only files open for writing) nothing is held, and a creation sees once it holds its file
// whether a sweep removed it meanwhile.
class FolderLock {
public:
    FolderLock(const QString& folder, bool alone) {
        fd_ = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        const int refused = lockSoon(fd_, alone ? LOCK_EX : LOCK_SH);
        if (refused == 0) return;
        busy_ = refused == EWOULDBLOCK;
        ::close(fd_);
        fd_ = -1;
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // Another held the folder all along: a creation stopped while it takes its file, or a sweep.
    bool busy() const { return busy_; }
    // Whether this holds the folder's lock.
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    bool busy_ = false;
};

// Gives a database just made in `folder` at `fd` its bits: the group's read and write too, with the
// folder's group, where the group may write the folder (an office's data folder: the others open
// it, and its -wal, -shm and the files beside it take its bits); owner-only elsewhere, whatever
// the umask. 0, or the errno of the refusal. Where the file system refuses them (exFAT gives every
// file the mount's bits and group) the file is taken as it is if that opens it to no account but
// its owner and the folder's group.
int giveDatabaseBits(int fd, const QString& folder) {
    struct stat above {};
    const bool known = ::stat(native(folder).constData(), &above) == 0;
    struct stat own {};
    mode_t bits = S_IRUSR | S_IWUSR;
    if (known && (above.st_mode & S_IWGRP) != 0 && ::fstat(fd, &own) == 0 &&
        (own.st_gid == above.st_gid || ::fchown(fd, static_cast<uid_t>(-1), above.st_gid) == 0))
        bits |= S_IRGRP | S_IWGRP;
    if (::fchmod(fd, bits) == 0) return 0;
    const int why = errno;
    if (why == EPERM && ::fstat(fd, &own) == 0 && (own.st_mode & S_IRWXO) == 0 &&
        ((own.st_mode & S_IRWXG) == 0 || (known && own.st_gid == above.st_gid)))
        return 0;
    return why;
}

// Takes `building`, the file a creation builds in, and locks it for as long as the creation
// lives, so that a sweep knows it is alive; its descriptor, or -1 with the reason. Never a name
// that is there, a link included. Where the folder could not be locked a sweep may remove the
// file before it is locked: the name is then taken again.
int takeBuildingFile(const QString& folder, const QString& building, QString* error) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = -1;
        {
            const FolderLock taking(folder, false);
            fd = ::open(native(building).constData(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        S_IRUSR | S_IWUSR);
            if (fd < 0) {
                *error = errno == EEXIST ? QStringLiteral("otro proceso la está creando")
                                         : systemError();
                return -1;
            }
            cutPoint("archivo-creado");
            // Nobody else holds a file just made but a sweep, and that only for a moment.
            int refused = giveDatabaseBits(fd, folder);
            if (refused == 0) refused = lockSoon(fd, LOCK_EX);
            if (refused != 0) {
                errno = refused;
                *error = systemError();
                if (isAt(fd, building)) discard(building);
                ::close(fd);
                return -1;
            }
        }
        if (isAt(fd, building)) return fd;
        ::close(fd);
    }
    *error = QStringLiteral("otro proceso quitó el archivo %1 mientras se creaba").arg(building);
    return -1;
}

// Where the file system has neither a hard link nor a rename that does not replace, the final
// name is first taken by an empty file of this creation's own (O_EXCL, which never takes a name
// that is there) and the complete file is then renamed over it: a rename only ever replaces that
// placeholder. The placeholder is made only while the file being built is there, and removed
// before it, so an empty file at a database's name beside a creation's is never a database.
Published publishOverPlaceholder(const QString& building, const QString& target) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        cutPoint("antes-del-marcador");
        const int fd = ::open(native(target).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
        if (fd < 0) return errno == EEXIST ? Published::Exists : Published::Failed;
        cutPoint("marcador-creado");
        // Held until the rename, so that no sweep takes it for a leftover; one a sweep removed
        // before it was held is made again.
        if (::flock(fd, LOCK_EX) != 0) {
            const int why = errno;
            if (isAt(fd, target)) ::unlink(native(target).constData());
            ::close(fd);
            errno = why;
            return Published::Failed;
        }
        if (!isAt(fd, target)) {
            ::close(fd);
            continue;
        }
        cutPoint("marcador-bloqueado");
        if (::rename(native(building).constData(), native(target).constData()) != 0) {
            const int why = errno;
            ::unlink(native(target).constData());
            ::close(fd);
            errno = why;
            return Published::Failed;
        }
        cutPoint("nombre-tomado");
        ::close(fd);
        return Published::Done;
    }
    errno = EBUSY;
    return Published::Failed;
}

// Removes the placeholder at `target` of a creation that was cut short: an empty file nobody
// holds. A database is never empty.
bool removePlaceholder(const QString& target) {
    // Never waiting on a pipe planted at the name.
    const int fd =
        ::open(native(target).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool leftover = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
                          ::flock(fd, LOCK_EX | LOCK_NB) == 0 && isAt(fd, target) &&
                          ::unlink(native(target).constData()) == 0;
    ::close(fd);
    return leftover;
}

// Whether the folder's files take the group's bits (giveDatabaseBits): its group may write it.
bool folderGivesGroupBits(const QString& folder) {
    struct stat st {};
    return ::stat(native(folder).constData(), &st) == 0 && (st.st_mode & S_IWGRP) != 0;
}

// Whether the creation's file `file`, which this user may not open, is one whose maker died
// before it gave the file its bits: a regular file with none of the group's, in a folder whose
// files take them. Asked only while the folder's lock is held alone, when no live creation is
// between making its file and giving it its bits.
bool diedBeforeItsBits(const QString& file, const QString& folder) {
    struct stat st {};
    return ::lstat(native(file).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           (st.st_mode & S_IRWXG) == 0 && st.st_uid != ::geteuid() && folderGivesGroupBits(folder);
}

// The account that owns `st`, by name where the system knows it.
QString ownerOf(const struct stat& st) {
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(st.st_uid, &pw, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("número %1").arg(st.st_uid);
}

}  // namespace

bool isPlaceholder(const QString& file) {
    struct stat st {};
    return ::stat(native(file).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
           QFileInfo::exists(file + kBuilding);
}

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool createPrivateFile(const QString& file, QString* error) {
    const int fd = ::open(native(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *error = QStringLiteral("No se pudo crear el archivo %1: %2").arg(file, systemError());
        return false;
    }
    // The umask can only take bits away, but say exactly what is meant.
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    if (!ok)
        *error = QStringLiteral("No se pudo proteger el archivo %1: %2").arg(file, systemError());
    ::close(fd);
    if (!ok) ::unlink(native(file).constData());
    return ok;
}

bool createFileLike(const QString& file, const QString& databaseFile, QString* error) {
    const int fd = ::open(native(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *error = QStringLiteral("No se pudo crear el archivo %1: %2").arg(file, systemError());
        return false;
    }
    matchDatabaseModeAndGroup(fd, databaseFile, BitsOf::Database);
    ::close(fd);
    return true;
}

bool makePrivate(const QString& file, QString* error) {
    if (::chmod(native(file).constData(), S_IRUSR | S_IWUSR) == 0) return true;
    *error = QStringLiteral("No se pudo proteger el archivo %1: %2").arg(file, systemError());
    return false;
}

bool Connection::ensureDataFolder() {
    if (dataFolder_.trimmed().isEmpty()) return fail(QStringLiteral("No hay carpeta de datos"));
    if (QFileInfo(dataFolder_).isDir()) return true;
    const QString parent = QFileInfo(dataFolder_).absolutePath();
    if (!QDir().mkpath(parent))
        return fail(QStringLiteral("No se pudo crear la carpeta %1").arg(parent));
    if (::mkdir(native(dataFolder_).constData(), S_IRWXU) != 0 && errno != EEXIST)
        return fail(
            QStringLiteral("No se pudo crear la carpeta %1: %2").arg(dataFolder_, systemError()));
    return true;
}

bool Connection::nameTaken(const QString& name) const {
    if (server_) return serverDatabaseExists(name);
    // Any entry at either name takes it, a link that leads nowhere too: a creation can take
    // neither name while it is there.
    const auto there = [](const QString& file) {
        struct stat st {};
        return ::lstat(native(file).constData(), &st) == 0;
    };
    return there(fileFor(name)) || there(fileFor(name) + kBuilding);
}

QString creationFileOf(const Connection& db, const QString& name) {
    return db.fileFor(name) + kBuilding;
}

QString strayAtName(const Connection& db, const QString& name) {
    if (db.isServer()) return {};
    for (const QString& file : {db.fileFor(name), creationFileOf(db, name)}) {
        struct stat st {};
        if (::lstat(native(file).constData(), &st) != 0 || S_ISREG(st.st_mode)) continue;
        return QStringLiteral(
                   "En %1, donde va la base de datos %2 (o el archivo con que se crea), hay %3 "
                   "de la cuenta %4: no es una base de datos ni una creación en curso, y el "
                   "programa no lo sigue ni lo espera. Quien administra la carpeta, o la cuenta "
                   "%4, debe quitarlo; luego vuelva a abrir el programa.")
            .arg(QDir::toNativeSeparators(file), name, platform::files::kindWords(st.st_mode),
                 ownerOf(st));
    }
    return {};
}

bool Connection::buildDatabase(const QString& name,
                               const std::function<bool(Connection&, QString*)>& fill,
                               NameHolder* holder) {
    NameHolder unasked = NameHolder::None;
    NameHolder& has = holder ? *holder : unasked;
    has = NameHolder::None;
    if (server_) return serverBuildDatabase(name, fill, &has);
    if (!isValidDatabaseName(name))
        return fail(QStringLiteral("Nombre de base de datos no válido: %1").arg(name));
    if (databaseExists(name)) {
        has = NameHolder::Another;
        return fail(QStringLiteral("La base de datos %1 ya existe; no se reemplaza").arg(name));
    }
    if (!ensureDataFolder()) return false;
    const QString target = fileFor(name);
    const QString building = target + kBuilding;

    // A leftover of a creation that was cut short goes; one a live process holds does not.
    removeUnfinishedCreations();
    // The lock tells a later start that this file is alive; the kernel drops it with the process.
    QString error;
    const int lock = takeBuildingFile(dataFolder_, building, &error);
    if (lock < 0) {
        if (nameTaken(name)) has = NameHolder::Another;
        return fail(QStringLiteral("No se pudo crear la base de datos %1 en %2: %3")
                        .arg(name, dataFolder_, error));
    }

    bool ok = false;
    {
        Connection builder(connectionName_ + QStringLiteral("-build"));
        builder.setDataFolder(dataFolder_);
        if (!builder.openPath(name, building, false)) {
            error = builder.lastError();
        } else {
            Transaction tx(builder);
            ok = tx.ok() && fill(builder, &error) && tx.commit();
            if (!ok && error.isEmpty()) error = builder.lastError();
        }
        builder.close();
    }
    // Only the file this creation holds is given the name.
    if (ok && !isAt(lock, building)) {
        ok = false;
        error =
            QStringLiteral("el archivo %1 se quitó o reemplazó mientras se creaba").arg(building);
    }
    // The name is taken only by the complete file, and never from one already there.
    if (ok) {
        Published published = publishWithoutReplacing(building, target);
        if (published == Published::Unsupported)
            published = publishOverPlaceholder(building, target);
        if (published != Published::Done) {
            ok = false;
            error = published == Published::Exists
                        ? QStringLiteral("La base de datos %1 ya existe; no se reemplaza").arg(name)
                        : systemError();
        }
    }
    if (ok) syncFolder(dataFolder_);
    // Renamed, the name may already be another creation's.
    if (isAt(lock, building)) discard(building);
    ::close(lock);
    if (!ok) {
        // This creation's files are gone: whatever has the name now is another's.
        if (nameTaken(name)) has = NameHolder::Another;
        return fail(error);
    }
    has = NameHolder::ThisCreation;
    return true;
}

QStringList Connection::removeUnfinishedCreations() {
    QStringList removed;
    // On the server a creation is one transaction: a cut one leaves nothing.
    if (server_) return removed;
    const QDir folder(dataFolder_);
    if (dataFolder_.isEmpty() || !folder.exists()) return removed;
    // Alone in the folder: no creation is between taking its file and locking it. One held
    // there for long (stopped) leaves the sweep to a later start.
    const FolderLock sweeping(dataFolder_, true);
    if (sweeping.busy()) return removed;
    const auto files = folder.entryInfoList({QStringLiteral("*.sqlite3") + kBuilding}, QDir::Files);
    for (const QFileInfo& f : files) {
        const QString file = f.absoluteFilePath();
        const QString target = file.chopped(kBuilding.size());
        // Never waiting on a pipe swapped in since the listing.
        const int fd =
            ::open(native(file).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // Unlocked files of a creation that died are unlocked whether this user may open
            // them or not; removing one needs only the folder's write bit.
            if (errno == EACCES && sweeping.held() && diedBeforeItsBits(file, dataFolder_) &&
                ::unlink(native(file).constData()) == 0) {
                ::unlink(native(file + kJournal).constData());
                removed << file;
            }
            continue;
        }
        // A pipe or anything else that is no regular file is no creation's.
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            continue;
        }
        // One removed and made again since it was opened is another creation's.
        const bool alive = ::flock(fd, LOCK_EX | LOCK_NB) != 0 || !isAt(fd, file);
        if (!alive) {
            // The name it took goes first: a placeholder is never left without it.
            if (removePlaceholder(target)) removed << target;
            discard(file);
            removed << file;
        }
        ::close(fd);
    }
    // A journal whose file is gone belongs to nothing.
    for (const QFileInfo& j :
         folder.entryInfoList({QStringLiteral("*.sqlite3") + kBuilding + kJournal}, QDir::Files)) {
        const QString file = j.absoluteFilePath().chopped(kJournal.size());
        if (!QFileInfo::exists(file) && QFile::remove(j.absoluteFilePath()))
            removed << j.absoluteFilePath();
    }
    return removed;
}

}  // namespace platform::db
