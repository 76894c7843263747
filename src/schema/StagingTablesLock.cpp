// The staging tables' lock file.
#include "schema/StagingTablesLock.h"

namespace schema {

StagingTablesLock::StagingTablesLock(const platform::db::Connection& db)
    : lock_(db, QStringLiteral("importacion")) {}

bool StagingTablesLock::tryLock() { return lock_.tryLock(); }

void StagingTablesLock::unlock() { lock_.unlock(); }

const QString StagingTablesLock::kRunTable = QStringLiteral("IMPCORRIDA");

bool StagingTablesLock::ensureRunTable(platform::db::Connection& db) {
    if (db.tableExists(kRunTable)) return true;
    // ESTADO: N listed, S saved, E not saved (its line says why), G generated, X discarded,
    // P pending at a PAC, C stamped and kept with an error.
    return db.exec(
        QStringLiteral("CREATE TABLE IMPCORRIDA (ORDEN int NOT NULL, SERIE varchar(10) "
                       "NOT NULL, FOLIO int NOT NULL, ESTADO varchar(1) NOT NULL, "
                       "LINEA varchar(4000), PRIMARY KEY (SERIE, FOLIO))"));
}

bool StagingTablesLock::hasUnfinishedRun(platform::db::Connection& db) {
    if (!db.tableExists(kRunTable)) return false;
    const auto rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM IMPCORRIDA"));
    // A record that cannot be read is kept as if it held a run: nothing is dropped on a doubt.
    return !rows || rows->toLongLong() > 0;
}

}  // namespace schema
