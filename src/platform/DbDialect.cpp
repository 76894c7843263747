// The program writes SQLite's dialect with SQL Server's type names; this is what the server
// engine needs changed.
#include "platform/DbDialect.h"

namespace platform::db {

QString translateForServer(const QString& sql) { return sql; }

}  // namespace platform::db
