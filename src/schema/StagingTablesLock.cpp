// The staging tables' lock file.
#include "schema/StagingTablesLock.h"

namespace schema {

StagingTablesLock::StagingTablesLock(const platform::db::Connection& db)
    : file_(db.fileFor(db.databaseName()) + QStringLiteral(".importacion.lock")) {
    file_.setStaleLockTime(24 * 60 * 60 * 1000);
}

bool StagingTablesLock::tryLock() {
    if (file_.isLocked()) return true;
    const bool locked = file_.tryLock(0);
    heldElsewhere_ = !locked && file_.error() == QLockFile::LockFailedError;
    return locked;
}

void StagingTablesLock::unlock() { file_.unlock(); }

}  // namespace schema
