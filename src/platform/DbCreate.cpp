// Databases made whole or not at all, owner-only files, and what cut-short creations leave.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/Db.h"
#include "platform/DbFileMode.h"
#include "platform/DbFiles.h"
#include "platform/NoReplace.h"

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

// Whether `fd` is the file now at `path` (not one removed or replaced since it was opened).
bool isAt(int fd, const QString& path) {
    struct stat opened {};
    struct stat there {};
    return ::fstat(fd, &opened) == 0 && ::stat(native(path).constData(), &there) == 0 &&
           opened.st_dev == there.st_dev && opened.st_ino == there.st_ino;
}

// Kills this process (SIGKILL) where VELSARIO_CORTE_CREACION names `moment`, for the tests of a
// creation cut short while its database takes its name: "antes-del-marcador", "marcador-creado",
// "marcador-bloqueado", "nombre-tomado".
void cutPoint(const char* moment) {
    static const QByteArray chosen = qgetenv("VELSARIO_CORTE_CREACION");
    if (!chosen.isEmpty() && chosen == moment) std::raise(SIGKILL);
}

// Where the file system has neither a hard link nor a rename that does not replace, the final
// name is first taken by an empty file of this creation's own (O_EXCL, which never takes a name
// that is there) and the complete file is then renamed over it: a rename only ever replaces that
// placeholder. The placeholder is made only while the file being built is there, and removed
// before it, so an empty file at a database's name beside a creation's is never a database.
Published publishOverPlaceholder(const QString& building, const QString& target) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        cutPoint("antes-del-marcador");
        const int fd = ::open(native(target).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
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
    const int fd = ::open(native(target).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool leftover = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 &&
                          S_ISREG(st.st_mode) && st.st_size == 0 && isAt(fd, target) &&
                          ::unlink(native(target).constData()) == 0;
    ::close(fd);
    return leftover;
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
    return QFileInfo::exists(fileFor(name)) || QFileInfo::exists(fileFor(name) + kBuilding);
}

bool Connection::buildDatabase(const QString& name,
                               const std::function<bool(Connection&, QString*)>& fill) {
    if (server_) return serverBuildDatabase(name, fill);
    if (!isValidDatabaseName(name))
        return fail(QStringLiteral("Nombre de base de datos no válido: %1").arg(name));
    if (databaseExists(name))
        return fail(QStringLiteral("La base de datos %1 ya existe; no se reemplaza").arg(name));
    if (!ensureDataFolder()) return false;
    const QString target = fileFor(name);
    const QString building = target + kBuilding;

    // A leftover of a creation that was cut short goes; one a live process holds does not.
    removeUnfinishedCreations();
    // The lock tells a later start that this file is alive; the kernel drops it with the process.
    const int lock = ::open(native(building).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                            S_IRUSR | S_IWUSR);
    QString error;
    if (lock < 0 || ::fchmod(lock, S_IRUSR | S_IWUSR) != 0 ||
        ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EEXIST ? QStringLiteral("otro proceso la está creando") : systemError();
        if (lock >= 0) {
            ::close(lock);
            discard(building);
        }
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
    if (!ok) return fail(error);
    return true;
}

QStringList Connection::removeUnfinishedCreations() {
    QStringList removed;
    // On the server a creation is one transaction: a cut one leaves nothing.
    if (server_) return removed;
    const QDir folder(dataFolder_);
    if (dataFolder_.isEmpty() || !folder.exists()) return removed;
    const auto files = folder.entryInfoList({QStringLiteral("*.sqlite3") + kBuilding}, QDir::Files);
    for (const QFileInfo& f : files) {
        const QString file = f.absoluteFilePath();
        const int fd = ::open(native(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        // One removed and made again since it was opened is another creation's.
        const bool alive = ::flock(fd, LOCK_EX | LOCK_NB) != 0 || !isAt(fd, file);
        if (!alive) {
            // The name it took goes first: a placeholder is never left without it.
            const QString target = file.chopped(kBuilding.size());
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
