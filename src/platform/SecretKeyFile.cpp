// Reading and creating the key files of encrypted secrets: the owner-only per-user one and a
// data folder's.
#include "platform/SecretKeyFile.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <mutex>
#include <stdexcept>

#include "platform/DbFileMode.h"
#include "platform/FilesEntries.h"
#include "platform/NoReplace.h"
#include "platform/Secrets.h"
#include "platform/SharedFolderFile.h"

namespace platform::secrets {

namespace {

constexpr int keySize = 32;

std::mutex keyMutex;
QString chosenPath;
QString cachedPath;
QByteArray cachedKey;

void forgetKey() {
    if (!cachedKey.isEmpty())
        OPENSSL_cleanse(cachedKey.data(), static_cast<size_t>(cachedKey.size()));
    cachedKey.clear();
    cachedPath.clear();
}

QString currentPath() {
    if (!chosenPath.isEmpty()) return chosenPath;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/secret.key");
}

enum class ReadResult { Ok, Missing, NotAKey, Link };

// A key that others could read protects nothing: its owner makes it owner-only again. Only the
// file itself, with no other name (a hard link) that could make it one of elsewhere.
void tighten(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
        st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::fchmod(fd, S_IRUSR | S_IWUSR);
}

// The key lives in the first user's data folder, which an office may share with its group: a
// link at its name is never followed.
ReadResult readKey(const QString& path, QByteArray& key) {
    const int fd = platform::files::openNoFollow(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT  ? ReadResult::Missing
               : errno == ELOOP ? ReadResult::Link
                                : ReadResult::NotAKey;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::NotAKey;
    }
    tighten(fd);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return ReadResult::NotAKey;
    }
    key = file.read(keySize + 1);
    if (key.size() != keySize) {
        key.clear();
        return ReadResult::NotAKey;
    }
    return ReadResult::Ok;
}

// O_EXCL so two programs starting together never both write a key; the loser reads the winner's.
bool createKey(const QString& path, QByteArray& key) {
    // The folder beside the databases is created owner-only, as the database layer does.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        platform::files::makeFolderPath(QFileInfo(folder).absolutePath(), 0777);
        platform::files::makeFolderEntry(folder, S_IRWXU);
    }
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) return errno == EEXIST && readKey(path, key) == ReadResult::Ok;
    QByteArray fresh(keySize, '\0');
    bool ok = RAND_bytes(reinterpret_cast<unsigned char*>(fresh.data()), keySize) == 1;
    // The umask may have taken bits away; the key must end up exactly owner read/write.
    ok = ok && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ok = ok && ::write(fd, fresh.constData(), keySize) == keySize && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        platform::files::removeEntry(path);
        OPENSSL_cleanse(fresh.data(), keySize);
        return false;
    }
    key = fresh;
    return true;
}

}  // namespace

void setKeyFile(const QString& path) {
    std::lock_guard lock(keyMutex);
    chosenPath = path;
    forgetKey();
}

QString keyFile() {
    std::lock_guard lock(keyMutex);
    return currentPath();
}

QByteArray loadKey(KeyUse use) {
    std::lock_guard lock(keyMutex);
    const QString path = currentPath();
    if (!cachedKey.isEmpty() && cachedPath == path) return cachedKey;
    if (path.isEmpty()) {
        if (use == KeyUse::ExistingOnly) return {};
        throw std::runtime_error("no data folder for the secret key file");
    }
    QByteArray key;
    const ReadResult read = readKey(path, key);
    if (read == ReadResult::Link) {
        if (use == KeyUse::ExistingOnly) return {};
        throw std::runtime_error(platform::files::linkRefusal(path).toStdString());
    }
    if (read == ReadResult::NotAKey ||
        (read == ReadResult::Missing && use == KeyUse::ExistingOnly)) {
        if (use == KeyUse::ExistingOnly) return {};
        throw std::runtime_error("the secret key file does not hold a key: " + path.toStdString());
    }
    if (read == ReadResult::Missing && !createKey(path, key))
        throw std::runtime_error("cannot create the secret key file: " + path.toStdString());
    forgetKey();
    cachedKey = key;
    cachedPath = path;
    return cachedKey;
}

namespace {

// In the same Spanish words as the copies beside it.
using platform::files::systemReason;

const QString whatItKeeps = QStringLiteral(
    "la clave con que se guardan las contraseñas de las empresas de esta carpeta "
    "de datos");

QString cannotMake(const QString& file, int why) {
    return QStringLiteral("No se pudo crear el archivo %1, %2: %3.")
        .arg(file, whatItKeeps, systemReason(why));
}

// Writes a fresh key to `fd`, already with the databases' bits and group; 0 or errno.
int writeFreshKey(int fd, const QString& databaseFile, QByteArray& fresh) {
    fresh = QByteArray(keySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.data()), keySize) != 1) return EIO;
    platform::db::matchDatabaseModeAndGroup(fd, databaseFile);
    errno = 0;
    if (::write(fd, fresh.constData(), keySize) != keySize || ::fsync(fd) != 0)
        return errno != 0 ? errno : EIO;
    return 0;
}

// Whether the file `file` (as fstat gave it) is the folder's entry `name` itself.
bool isEntry(const struct stat& file, const QByteArray& name) {
    struct stat entry {};
    return ::lstat(name.constData(), &entry) == 0 && file.st_dev == entry.st_dev &&
           file.st_ino == entry.st_ino;
}

// Where the file system has neither hard links nor a rename that does not replace: the name is
// taken with O_EXCL, so a key there is still never replaced, and the key is written into it. A
// reader that comes in between finds it short and waits for the rest (see loadFolderKey).
bool makeFolderKeyInPlace(const QString& path, const QString& databaseFile, QByteArray& key,
                          QString* error) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (errno == EEXIST) return true;  // another sign-in made it (or a link): read theirs
        *error = cannotMake(path, errno);
        return false;
    }
    QByteArray fresh;
    int why = writeFreshKey(fd, databaseFile, fresh);
    struct stat made {};
    const bool own = ::fstat(fd, &made) == 0 && isEntry(made, native);
    if (::close(fd) != 0 && why == 0) why = errno;
    if (why != 0) {
        // Nobody sealed anything with a key not yet whole, and nobody else takes a name that is
        // there: removing it, while it is still the file made here, loses nothing.
        if (own) platform::files::removeEntry(path);
        OPENSSL_cleanse(fresh.data(), static_cast<size_t>(fresh.size()));
        *error = cannotMake(path, why);
        return false;
    }
    key = fresh;
    return true;
}

// One making of a key at a time in this process: the temporary of this process's id is then
// either being written by this call or left by a process that ended.
std::mutex makingMutex;

// A new key, written whole under another name and then given its own without replacing (see
// publishWithoutReplacing), so that a sign-in reading the file at the same moment finds either no
// file or the whole key. False with `error` set when it cannot be made; true with `key` empty
// when another process made it first.
bool makeFolderKey(const QString& path, const QString& databaseFile, QByteArray& key,
                   QString* error) {
    std::lock_guard making(makingMutex);
    const QString building =
        path + QStringLiteral(".%1.nueva").arg(static_cast<long long>(::getpid()));
    const QByteArray native = QFile::encodeName(building);
    const auto create = [&native] {
        return ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      S_IRUSR | S_IWUSR);
    };
    int fd = create();
    // Left by a process with this id that ended before it was done: nobody is writing it. Only
    // a file of this user's is removed; a link, or another's file, is not this process's.
    if (fd < 0 && errno == EEXIST) {
        struct stat left {};
        if (::lstat(native.constData(), &left) == 0 && S_ISLNK(left.st_mode)) {
            *error = platform::files::linkRefusal(building);
            return false;
        }
        if (S_ISREG(left.st_mode) && left.st_uid == ::geteuid() &&
            platform::files::removeEntry(building))
            fd = create();
        else
            errno = EEXIST;
    }
    if (fd < 0) {
        *error = cannotMake(building, errno);
        return false;
    }
    QByteArray fresh;
    int why = writeFreshKey(fd, databaseFile, fresh);
    struct stat made {};
    const bool known = ::fstat(fd, &made) == 0;
    if (::close(fd) != 0 && why == 0) why = errno;
    QString failed = building;
    Published published = Published::Failed;
    if (why == 0) {
        published = publishWithoutReplacing(building, path);
        why = published == Published::Done ? 0 : errno;
        failed = path;
    }
    // The temporary goes while it is still the file made here.
    if (known && isEntry(made, native)) platform::files::removeEntry(building);
    if (why == 0) {
        key = fresh;
        return true;
    }
    OPENSSL_cleanse(fresh.data(), static_cast<size_t>(fresh.size()));
    if (published == Published::Exists) return true;  // another sign-in made it: read theirs
    if (published == Published::Unsupported)
        return makeFolderKeyInPlace(path, databaseFile, key, error);
    *error = cannotMake(failed, why);
    return false;
}

// The key in the open file `fd` when it holds exactly one, else empty; `got` is what the read
// answered (-1 with errno kept in `why`).
QByteArray readWholeKey(int fd, ssize_t& got, int& why) {
    QByteArray key(keySize + 1, '\0');
    got = ::read(fd, key.data(), keySize + 1);
    why = errno;
    if (got == keySize) {
        key.truncate(keySize);
        return key;
    }
    OPENSSL_cleanse(key.data(), static_cast<size_t>(key.size()));
    return {};
}

}  // namespace

QByteArray loadFolderKey(const QString& path, const QString& databaseFile, QString* error,
                         FolderKeyFault* fault) {
    error->clear();
    if (fault) *fault = FolderKeyFault::Access;
    const QByteArray native = QFile::encodeName(path);
    int makings = 0;
    int waits = 0;
    while (makings < 3) {
        // The data folder may be another account's to write: a link at the key's name is not
        // followed, nor taken for a key still to make.
        const int fd = platform::files::openNoFollow(path, O_RDONLY | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ELOOP) {
                *error = platform::files::linkRefusal(path);
                if (fault) *fault = FolderKeyFault::Link;
                return {};
            }
            if (errno != ENOENT) {
                *error = QStringLiteral("No se pudo leer el archivo %1, %2: %3.")
                             .arg(path, whatItKeeps, systemReason(errno));
                return {};
            }
            ++makings;
            QByteArray key;
            if (!makeFolderKey(path, databaseFile, key, error)) return {};
            if (!key.isEmpty()) return key;
            continue;
        }
        // Not the per-user key's owner-only rule: the file goes with the databases. One that an
        // older build or an administrator left narrower, or in its maker's group, is put right by
        // its owner.
        struct stat st {};
        const bool seen = ::fstat(fd, &st) == 0;
        if (seen && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            // A pipe or such put at the name: refused at once, as a link, never read or waited on.
            // (A folder there fails the read below, a fault of access as it always was.)
            ::close(fd);
            *error = platform::files::notAFileRefusal(path, st.st_mode);
            if (fault) *fault = FolderKeyFault::Link;
            return {};
        }
        if (seen && st.st_uid == ::geteuid())
            platform::db::matchDatabaseModeAndGroup(fd, databaseFile);
        ssize_t got = 0;
        int why = 0;
        const QByteArray key = readWholeKey(fd, got, why);
        ::close(fd);
        if (!key.isEmpty()) return key;
        // Short: on a file system where the key is written in place, its maker may still be
        // writing it. Two seconds at most.
        if (got >= 0 && got < keySize && ++waits <= 40) {
            ::usleep(50000);
            continue;
        }
        *error = got < 0 ? QStringLiteral("No se pudo leer el archivo %1, %2: %3.")
                               .arg(path, whatItKeeps, systemReason(why))
                         : QStringLiteral("El archivo %1 no contiene %2.").arg(path, whatItKeeps);
        if (fault && got >= 0) *fault = FolderKeyFault::NotAKey;
        return {};
    }
    *error = QStringLiteral("No se pudo leer el archivo %1, %2.").arg(path, whatItKeeps);
    return {};
}

QByteArray readFolderKey(const QString& path) {
    const int fd = platform::files::openNoFollow(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    ssize_t got = 0;
    int why = 0;
    const QByteArray key = readWholeKey(fd, got, why);
    ::close(fd);
    return key;
}

}  // namespace platform::secrets
