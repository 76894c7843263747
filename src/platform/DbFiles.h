// Owner-only files and folders of the data folder (used by the database layer only).
#pragma once

#include <QString>

class QSqlDatabase;
struct sqlite3;

namespace platform::db {

// Creates `file` empty, readable and writable by its owner only; fails when it exists.
bool createPrivateFile(const QString& file, QString* error);
// Creates `file` empty with the read and write bits and the group of the database file
// `databaseFile` (owner-only, as createPrivateFile, without one); fails when it exists.
bool createFileLike(const QString& file, const QString& databaseFile, QString* error);
// Makes `file` readable and writable by its owner only.
bool makePrivate(const QString& file, QString* error);
// The system's own words for the last failed call.
QString systemError();
// Whether the database file `file` is the empty file a creation in progress, or one cut short,
// holds its name with (see Connection::buildDatabase): not a database.
bool isPlaceholder(const QString& file);

// Makes the engine open every database file by the name it is given, a link at it refused by
// the open itself (SQLITE_CANTOPEN), in this process's every connection; once, before any open.
bool openDatabasesByTheirOwnNames();
// Words for a database file that could not be opened: the link at its name, when that is why;
// else `otherwise`.
QString openRefusal(const QString& file, const QString& otherwise);
// Words for a database the engine failed to open: as openRefusal, else what is no regular file at
// its -wal, -shm or -journal, else such a companion this account may not write beside a database
// it may (another account left it without the group's bits), else `otherwise`.
QString engineOpenRefusal(const QString& file, const QString& otherwise);

// The engine's handle when the connection is SQLite's, else null.
sqlite3* sqliteHandle(const QSqlDatabase& db);
// While another connection holds the write lock, waits for it in short steps up to `timeoutMs`
// (the engine's own wait sleeps whole milliseconds, growing to a hundred).
void waitWhenBusy(const QSqlDatabase& db, int timeoutMs);
// How long this thread's last wait for the write lock waited before it ran out, in
// milliseconds, when it ran out just now; else 0. Forgotten once asked.
int takeExhaustedWaitMs();

}  // namespace platform::db
