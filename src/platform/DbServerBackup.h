// Backup and restore of one database of the server engine through PostgreSQL's own programs
// (pg_dump, pg_restore, psql), and what a backup file holds, for either engine.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/DbServer.h"

namespace platform::db {

class Connection;

// The tables of the one database a backup file holds, upper-cased: an embedded database file,
// or for a server connection a custom-format dump of one schema. nullopt, with the reason,
// when the file is neither; `database` receives the name of the database it was taken from
// (the server's schema; empty for a file, which carries no name).
std::optional<QStringList> backupTables(const Connection& cn, const QString& file, QString* database,
                                        QString* error);

namespace serverbackup {

// pg_dump of `schema` in custom format into `file`. The password travels in the program's
// environment, never on its command line.
bool dump(const ServerAddress& server, const QString& schema, const QString& file, QString* error);

// The schemas of a custom-format dump with their tables, as pg_restore lists them.
struct DumpContents {
    QStringList schemas;
    QStringList tables;  // of every schema, as stored (lower case)
};
std::optional<DumpContents> contents(const QString& file, QString* error);

// Replaces `schema` by the copy in `file` in one transaction of the server: the old schema is
// set aside, the copy loaded and the old one dropped, or nothing changes. Waits at most a
// little while for other sessions' locks on the schema's tables, then gives up.
bool restore(const ServerAddress& server, const QString& schema, const QString& file, QString* error);

}  // namespace serverbackup

}  // namespace platform::db
