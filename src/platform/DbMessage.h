// The connection's own sentences, for the windows that show a failure.
#pragma once

#include <QString>

namespace platform::db {

// Whether `message` is the connection's own sentence for a server out of reach or a session
// lost under it (the program's words first, the server's below): shown as it is, with nothing
// put before it.
bool isConnectionMessage(const QString& message);

}  // namespace platform::db
