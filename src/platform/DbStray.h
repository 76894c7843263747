// What stands at a database's names of the data folder that no database nor creation is.
#pragma once

#include <QString>

namespace platform::db {

class Connection;

// Words for what stands at database `name`'s file or at its creation's that is no database nor
// creation (a link, a pipe, anything but a regular file), naming it, its owner and who removes
// it; empty when nothing such is there (always on the server).
QString strayAtName(const Connection& db, const QString& name);
// The file a creation of database `name` takes in the data folder while it makes it.
QString creationFileOf(const Connection& db, const QString& name);

}  // namespace platform::db
