// A lock of one database that every process and workstation using it sees: a lock file beside
// the database's file on the embedded engine, an advisory lock of the server on the server.
#pragma once

#include <QString>

#include "platform/Db.h"

namespace platform::db {

class DatabaseLock {
public:
    // The lock called `purpose` of `db`'s current database. On the embedded engine a byte of the
    // lock file beside the database's file, locked through this open file: the system lets it go
    // when its holder dies, and letting it go never removes the file. The server drops a dead
    // holder's lock with its session.
    DatabaseLock(const Connection& db, const QString& purpose);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // False when another holder has it, or the lock could not be taken. A lock file this session
    // cannot open for writing is asked through a read-only open whether another holds it.
    bool tryLock();
    void unlock();
    bool isLocked() const { return locked_; }
    // Whether the lock is still this holder's, asked through the lock's own session (from the
    // thread that took it). A lock lost is not taken again: another holder may have it now.
    bool keep();
    // Still this holder's. On the embedded engine through the file that the lock file's path
    // names now (a file removed or replaced under it holds nobody off), two system calls;
    // `asking` is not used. On the server the lock goes with its session: asked through `asking`
    // (a connection of the calling thread; inside its transaction, just before its write)
    // whether the lock's own session, as it was when it took the lock, still holds it, a round
    // trip; false when that cannot be asked. From any thread.
    bool held(Connection& asking) const;
    // After a failed tryLock: true when a live holder has the lock.
    bool heldElsewhere() const { return heldElsewhere_; }
    // After a failed tryLock with no holder seen: the lock file (on the server, the lock) and
    // the system's reason. Such a lock is not free: it could not be asked for.
    const QString& error() const { return error_; }

private:
    bool fileHeld() const;

    QString file_;  // the embedded engine's lock file
    int fd_ = -1;
    // The server's: a session of its own holds the lock for as long as it lives.
    QString sessionName_;
    QString key_;
    long long sessionPid_ = 0;  // the server's process of that session, when it took the lock
    bool locked_ = false;
    bool heldElsewhere_ = false;
    QString error_;
};

// A lock of one item of `db`'s current database (a document) for this connection, that every
// process and workstation sees and that goes with its holder; nobody waits for it. On the
// embedded engine a byte of a lock file beside the database's file, locked through this open
// file (the system lets it go when the process dies); on the server an advisory lock of the
// connection's own session (gone with the session). For short spans that many items take one
// after another: a system call, or a round trip, each way.
class ItemLock {
public:
    ItemLock(Connection& db, const QString& purpose, const QString& item);
    ~ItemLock();
    ItemLock(const ItemLock&) = delete;
    ItemLock& operator=(const ItemLock&) = delete;

    // False when another holder has it (heldElsewhere()) or it could not be asked for (error()).
    bool tryLock();
    void unlock();
    bool isLocked() const { return locked_; }
    bool heldElsewhere() const { return heldElsewhere_; }
    const QString& error() const { return error_; }
    // Held now by this connection: on the server by the session it is in now (inside a
    // transaction, the transaction's, which keeps it to the end), on the embedded engine
    // through the file that the lock file's path names now (a file removed or replaced under
    // it holds nobody off). Asking costs a round trip on the server, two system calls here.
    bool held() const;
    // Held without a break since it was taken: not once the session that took it was lost (the
    // connection goes on in another session, which holds nothing), nor once its file was
    // removed or replaced.
    bool unbroken() const;
    // Still held, or taken again (in the connection's new session, or on the file now at the
    // path); false when another holder has it now or it cannot be asked for. It stays broken
    // all the same.
    bool keep();

private:
    Connection& db_;
    QString file_;  // the embedded engine's lock file
    long long offset_ = 0;
    int fd_ = -1;
    QString key_;            // the server's
    long long session_ = 0;  // the server's process of the session that took it
    bool locked_ = false;
    mutable bool broken_ = false;
    bool heldElsewhere_ = false;
    QString error_;
};

// Inside a transaction, holds the rows of `table` that `where` selects until it ends, so that a
// value read from them (the next folio of a series) is read by one transaction at a time.
// `table` and `where` come from code; values are bound. The embedded engine's write
// transaction already holds the whole file, so only the server takes row locks.
bool lockRows(Connection& db, const QString& table, const QString& where, const Params& params);

// For tests, which may run as a user whom no permission bit stops: the embedded engine's
// read-write open of the lock file at `path` fails with `error` (0: opens again), as it does for
// a file this OS user may not write. The read-only open that then asks for a holder still works.
void refuseLockFileWrites(const QString& path, int error);

}  // namespace platform::db
