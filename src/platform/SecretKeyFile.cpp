// Reading and creating the owner-only key file of encrypted secrets.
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

#include "platform/Secrets.h"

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

enum class ReadResult { Ok, Missing, NotAKey };

// A key that others could read protects nothing: it is made owner-only again.
void tighten(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::chmod(native.constData(), S_IRUSR | S_IWUSR);
}

ReadResult readKey(const QString& path, QByteArray& key) {
    QFile file(path);
    if (!file.exists()) return ReadResult::Missing;
    tighten(path);
    if (!file.open(QIODevice::ReadOnly)) return ReadResult::NotAKey;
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
        QDir().mkpath(QFileInfo(folder).absolutePath());
        ::mkdir(QFile::encodeName(folder).constData(), S_IRWXU);
    }
    const QByteArray native = QFile::encodeName(path);
    const int fd =
        ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return errno == EEXIST && readKey(path, key) == ReadResult::Ok;
    QByteArray fresh(keySize, '\0');
    bool ok = RAND_bytes(reinterpret_cast<unsigned char*>(fresh.data()), keySize) == 1;
    // The umask may have taken bits away; the key must end up exactly owner read/write.
    ok = ok && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ok = ok && ::write(fd, fresh.constData(), keySize) == keySize && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(native.constData());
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

}  // namespace platform::secrets
