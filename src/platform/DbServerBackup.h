// Backup and restore of one database of the server engine through PostgreSQL's own programs
// (pg_dump, pg_restore, psql), and what a backup file holds, for either engine.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/DbServer.h"

namespace platform::db {

class Connection;

// The tables of the one database a backup file holds, upper-cased: an embedded database file,
// or for a server connection a custom-format dump of one schema. nullopt, with the reason,
// when the file is neither; `database` receives the name of the database it was taken from
// (the server's schema; empty for a file, which carries no name).
std::optional<QStringList> backupTables(const Connection& cn, const QString& file,
                                        QString* database, QString* error);

// Connection::restore with a check: on the embedded engine `check` runs once the live database
// is locked against every other writer and before anything of it is replaced; false, with the
// reason, leaves it as it was. On the server the check runs before the restore's transaction,
// which locks the `guarded` tables against writers and gives up, changing nothing, when any of
// them differs from what they held before the check.
using RestoreCheck = std::function<bool(QString* why)>;
bool restoreChecked(Connection& cn, const QString& name, const QString& file,
                    const RestoreCheck& check, QString* error, const QStringList& guarded = {});

// What a backup file holds, read without restoring anything: for the checks a restore makes
// before it replaces a database.
class BackupContents {
public:
    virtual ~BackupContents() = default;
    // The file as `cn`'s engine takes it: an embedded database file, looked at in a copy of its
    // own; or a custom-format dump of one schema. Null, with the reason, when it is neither.
    static std::unique_ptr<BackupContents> read(const Connection& cn, const QString& file,
                                                QString* error);
    // Its tables, upper-cased.
    const QStringList& tables() const { return tables_; }
    // The database it was taken from, upper-cased, where the file records it (a dump); else empty.
    const QString& database() const { return database_; }
    // The named columns of every row of `table`, as text; NULL, and a column the table lacks,
    // as a null text. nullopt with the reason when the rows cannot be read.
    virtual std::optional<std::vector<QStringList>> rows(const QString& table,
                                                         const QStringList& columns,
                                                         QString* error) = 0;

protected:
    QStringList tables_;
    QString database_;
};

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

// The rows of one table of a custom-format dump, as pg_restore writes its data: the named
// columns as text, NULL as a null text.
std::optional<std::vector<QStringList>> tableRows(const QString& file, const QString& schema,
                                                  const QString& table, const QStringList& columns,
                                                  QString* error);
// The text of one field of COPY's text format, its escapes undone.
QString copyField(const QString& field);

// Replaces `schema` by the copy in `file` in one transaction of the server: the old schema is
// set aside, the copy loaded and the old one dropped, or nothing changes. Waits at most a
// little while for other sessions' locks on the schema's tables, then gives up.
// `first` are statements run at the start of that transaction, before the schema is set aside.
bool restore(const ServerAddress& server, const QString& schema, const QString& file,
             QString* error, const QStringList& first = {});

}  // namespace serverbackup

}  // namespace platform::db
