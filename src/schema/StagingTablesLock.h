// The lock that a payroll import run holds on the staging tables of one database.
#pragma once

#include "platform/Db.h"
#include "platform/DbLock.h"

namespace schema {

// A lock file beside the database file (on the server, an advisory lock): the import holds it from
// loading the workbook to the end of the bulk generation, and the staging step does not drop the
// staging tables while any run (of this or another process, on this or another computer) holds it.
// A lock left by a run that died is taken over at once.
class StagingTablesLock {
public:
    explicit StagingTablesLock(const platform::db::Connection& db);
    // False when another run holds the lock, or when it cannot be taken (the lock file cannot
    // be opened for writing, the server's lock cannot be asked for): never free then.
    bool tryLock();
    void unlock();
    bool isLocked() const { return lock_.isLocked(); }
    // Still held, asked through the lock's own session; a lost lock is not taken again
    // (DatabaseLock::keep).
    bool keep() { return lock_.keep(); }
    // Not lost with its file removed or replaced, nor with its server session
    // (DatabaseLock::held), asked through `asking`, a connection of the calling thread. Asked
    // inside each write of the run's.
    bool held(platform::db::Connection& asking) const { return lock_.held(asking); }
    // After a failed tryLock: true when a live holder has the lock (also one seen through a
    // lock file this session may only read).
    bool heldElsewhere() const { return lock_.heldElsewhere(); }
    // After a failed tryLock with no holder seen: the lock file (on the server, the lock) and
    // the system's reason.
    const QString& error() const { return lock_.error(); }

    // A bulk generation run that began and did not end (the program stopped in it) keeps its
    // record in this table, one row per document, until it is finished or abandoned; while it
    // has rows the staging tables hold that run's data and are not dropped, even once the dead
    // run's lock is taken over.
    static const QString kRunTable;
    // Creates the run's record table when it is missing.
    static bool ensureRunTable(platform::db::Connection& db);
    // Whether the database holds such an unfinished run.
    static bool hasUnfinishedRun(platform::db::Connection& db);

private:
    platform::db::DatabaseLock lock_;
};

}  // namespace schema
