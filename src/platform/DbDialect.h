// The server's dialect: what the program's SQLite statements become on PostgreSQL (used by
// the database layer only).
#pragma once

#include <QString>

namespace platform::db {

// The statement as PostgreSQL takes it.
QString translateForServer(const QString& sql);

}  // namespace platform::db
