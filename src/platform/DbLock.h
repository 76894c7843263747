// A lock of one database that every process and workstation using it sees: a lock file beside
// the database's file on the embedded engine, an advisory lock of the server on the server.
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

#include "platform/Db.h"

namespace platform::db {

class DatabaseLock {
public:
    // The lock called `purpose` of `db`'s current database. A file lock left by a holder that
    // died is taken over: on this computer at once, from another after `staleMs`; the server
    // drops a dead holder's lock with its session.
    DatabaseLock(const Connection& db, const QString& purpose, int staleMs);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // False when another holder has it, or the lock could not be asked for at all.
    bool tryLock();
    void unlock();
    bool isLocked() const { return locked_; }
    // Whether the lock is still this holder's. The server's lock goes with its session: a
    // session lost under it (the server restarted) is opened again and the lock asked for
    // again; false when another holder took it meanwhile or it cannot be asked for.
    bool keep();
    // After a failed tryLock: true when a live holder has the lock.
    bool heldElsewhere() const { return heldElsewhere_; }

private:
    std::unique_ptr<QLockFile> file_;
    // The server's: a session of its own holds the lock for as long as it lives.
    QString sessionName_;
    QString key_;
    bool locked_ = false;
    bool heldElsewhere_ = false;
};

// Inside a transaction, holds the rows of `table` that `where` selects until it ends, so that a
// value read from them (the next folio of a series) is read by one transaction at a time.
// `table` and `where` come from code; values are bound. The embedded engine's write
// transaction already holds the whole file, so only the server takes row locks.
bool lockRows(Connection& db, const QString& table, const QString& where, const Params& params);

}  // namespace platform::db
