// The one session of the run.
#include "shell/Session.h"

namespace shell {

Session& session() {
    static Session s;
    return s;
}

}  // namespace shell
