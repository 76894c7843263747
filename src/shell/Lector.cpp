// A connection of its own on one database of the session's data folder.
#include "shell/Lector.h"

#include "shell/Session.h"

namespace shell {

namespace {
QString nombreUnico() {
    static int siguiente = 0;
    return QStringLiteral("lector-%1").arg(++siguiente);
}
}  // namespace

Lector::Lector(const QString& base) : cn_(nombreUnico()) {
    cn_.setDataFolder(session().cnBaseDatos.dataFolder());
    ok_ = cn_.open(base);
}

}  // namespace shell
