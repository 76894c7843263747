// The per-user settings store backed by QSettings.
#include "platform/Settings.h"

#include <QSettings>

namespace platform {

namespace {
std::unique_ptr<QSettings>& instance() {
    static std::unique_ptr<QSettings> s;
    return s;
}
QString keyOf(const QString& section, const QString& key) { return section + "/" + key; }
}  // namespace

QSettings& Settings::store() {
    auto& s = instance();
    if (!s) s = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "TOLVEX", "VELSARIO");
    return *s;
}

void Settings::useFile(const QString& iniPath) {
    instance() = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

QString Settings::value(const QString& section, const QString& key, const QString& fallback) {
    return store().value(keyOf(section, key), fallback).toString();
}

QStringList Settings::list(const QString& section, const QString& key) {
    const QVariant v = store().value(keyOf(section, key));
    if (!v.isValid() || v.isNull()) return {};
    if (v.typeId() == QMetaType::QStringList) return v.toStringList();
    const QString text = v.toString();
    return text.isEmpty() ? QStringList() : QStringList{text};
}

void Settings::setList(const QString& section, const QString& key, const QStringList& values) {
    store().setValue(keyOf(section, key), values);
}

void Settings::setValue(const QString& section, const QString& key, const QString& value) {
    store().setValue(keyOf(section, key), value);
}

bool Settings::contains(const QString& section, const QString& key) {
    return store().contains(keyOf(section, key));
}

void Settings::remove(const QString& section, const QString& key) { store().remove(keyOf(section, key)); }

bool Settings::sync() {
    store().sync();
    return store().status() == QSettings::NoError;
}

}  // namespace platform
