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

}  // namespace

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
        const Published published = publishWithoutReplacing(building, target);
        if (published != Published::Done) {
            ok = false;
            error = published == Published::Exists
                        ? QStringLiteral("La base de datos %1 ya existe; no se reemplaza").arg(name)
                        : systemError();
        }
    }
    if (ok) syncFolder(dataFolder_);
    discard(building);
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
        const bool alive = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (!alive) {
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
