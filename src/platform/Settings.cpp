// The per-user settings store backed by QSettings.
#include "platform/Settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <mutex>

namespace platform {

namespace {
// One store for the process; worker threads read it while the interface thread may write.
std::recursive_mutex& lock() {
    static std::recursive_mutex m;
    return m;
}
using Guard = std::lock_guard<std::recursive_mutex>;

std::unique_ptr<QSettings>& instance() {
    static std::unique_ptr<QSettings> s;
    return s;
}
QString keyOf(const QString& section, const QString& key) { return section + "/" + key; }

// The store holds PAC and mail accounts: only its owner may read it. The file is made owner-only
// before the store first writes it; its rewrites keep the permissions of the file they replace.
void ownerOnly(const QString& path) {
    if (path.isEmpty()) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::unique_ptr<QSettings> openStore(std::unique_ptr<QSettings> s) {
    ownerOnly(s->fileName());
    return s;
}
}  // namespace

QSettings& Settings::store() {
    Guard g(lock());
    auto& s = instance();
    if (!s)
        s = openStore(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                  "TOLVEX", "VELSARIO"));
    return *s;
}

void Settings::useFile(const QString& iniPath) {
    Guard g(lock());
    instance() = openStore(std::make_unique<QSettings>(iniPath, QSettings::IniFormat));
}

QString Settings::value(const QString& section, const QString& key, const QString& fallback) {
    Guard g(lock());
    const QVariant v = store().value(keyOf(section, key), fallback);
    // A value written by hand with commas and no quotes comes back split at them: it is the
    // text as written, less the blanks the store trims around each comma.
    if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

QStringList Settings::list(const QString& section, const QString& key) {
    Guard g(lock());
    const QVariant v = store().value(keyOf(section, key));
    if (!v.isValid() || v.isNull()) return {};
    if (v.typeId() == QMetaType::QStringList) return v.toStringList();
    const QString text = v.toString();
    return text.isEmpty() ? QStringList() : QStringList{text};
}

void Settings::setList(const QString& section, const QString& key, const QStringList& values) {
    Guard g(lock());
    store().setValue(keyOf(section, key), values);
}

void Settings::setValue(const QString& section, const QString& key, const QString& value) {
    Guard g(lock());
    store().setValue(keyOf(section, key), value);
}

bool Settings::contains(const QString& section, const QString& key) {
    Guard g(lock());
    return store().contains(keyOf(section, key));
}

void Settings::remove(const QString& section, const QString& key) {
    Guard g(lock());
    store().remove(keyOf(section, key));
}

bool Settings::sync() {
    Guard g(lock());
    store().sync();
    ownerOnly(store().fileName());
    return store().status() == QSettings::NoError;
}

void Settings::reread() {
    Guard g(lock());
    // A file removed meanwhile is made owner-only again before the store may write it.
    if (const QString path = store().fileName(); !QFileInfo::exists(path)) ownerOnly(path);
    store().sync();
}

QString Settings::fileName() {
    Guard g(lock());
    return store().fileName();
}

}  // namespace platform
