// Another connection to the same place: for a worker thread, which needs a connection of its own.
#include "platform/Db.h"

namespace platform::db {

Connection::Place Connection::place() const {
    Place p{dataFolder_, server_, current_, attached_};
    // The password stays with the driver's handle (connectServer).
    if (p.server) p.server->password = handle().password();
    return p;
}

bool Connection::openLike(const Place& where) {
    if (where.server) {
        if (!connectServer(*where.server)) return false;
    } else if (server_) {
        // The folder's files, whatever a server the folder would be routed to.
        close();
        server_.reset();
        serverFailure_ = ServerFailure::None;
    }
    dataFolder_ = where.dataFolder;
    if (!open(where.database)) return false;
    for (const QString& a : where.attached)
        if (!attach(a)) return false;
    return true;
}

}  // namespace platform::db
