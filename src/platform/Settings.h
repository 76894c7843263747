// The per-user settings store (organisation TOLVEX, application VELSARIO).
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QSettings;

namespace platform {

class Settings {
public:
    // Values live under a section, as the original's store did ("VELSARIO"). A value the store
    // reads as a list (commas written without quotes) is its items joined with ",".
    static QString value(const QString& section, const QString& key, const QString& fallback = {});
    static void setValue(const QString& section, const QString& key, const QString& value);
    // A list of texts (empty when absent); a single text reads as a list of one.
    static QStringList list(const QString& section, const QString& key);
    static void setList(const QString& section, const QString& key, const QStringList& values);
    static bool contains(const QString& section, const QString& key);
    static void remove(const QString& section, const QString& key);
    // Tests point the store at a file of their own.
    static void useFile(const QString& iniPath);
    // Writes pending changes out; false when the store could not be written.
    static bool sync();
    // Reads the file again when it was changed outside this process (a value typed there by
    // hand), through the store's own sync: what this session set and has not yet written is
    // kept, and written with it.
    static void reread();
    // The file the store reads and writes, with its folder.
    static QString fileName();

private:
    static QSettings& store();
};

}  // namespace platform
