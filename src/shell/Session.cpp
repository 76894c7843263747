// The one session of the run.
#include "shell/Session.h"

namespace shell {

Session& session() {
    // Never destroyed: Qt's connection registry may be gone before static
    // destructors run; the application closes the connection on quit instead.
    static Session* s = new Session;
    return *s;
}

}  // namespace shell
