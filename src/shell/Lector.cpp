// A connection of its own on one database of the session's data folder or server.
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
    const platform::db::Connection& cn = session().cnBaseDatos;
    if (cn.isServer()) {
        // The same server and login as the session's connection.
        platform::db::ServerAddress servidor = *cn.server();
        servidor.password = cn.handle().password();
        cn_.setDataFolder(cn.dataFolder());
        ok_ = cn_.openServer(servidor, base);
        return;
    }
    cn_.setDataFolder(cn.dataFolder());
    ok_ = cn_.open(base);
}

}  // namespace shell
