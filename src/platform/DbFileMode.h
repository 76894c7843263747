// Files the program keeps beside the databases open to whoever may open the databases, and to
// nobody else.
#pragma once

#include <QString>

namespace platform::db {

// Gives the file open at `fd`, when this process owns it, the read and write bits of
// `databaseFile` whatever the umask, and the database file's group where this process may set it
// (a group it belongs to; any, as root). Owner-only when `databaseFile` cannot be read. A file
// that another user owns is left as it is: only its owner may change it.
void matchDatabaseModeAndGroup(int fd, const QString& databaseFile);

}  // namespace platform::db
