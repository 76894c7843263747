// Owner-only files and folders of the data folder (used by the database layer only).
#pragma once

#include <QString>

namespace platform::db {

// Creates `file` empty, readable and writable by its owner only; fails when it exists.
bool createPrivateFile(const QString& file, QString* error);
// Makes `file` readable and writable by its owner only.
bool makePrivate(const QString& file, QString* error);
// The system's own words for the last failed call.
QString systemError();

}  // namespace platform::db
