// Another database attached for the length of a scope, so that its tables can be named
// database.TABLE, and detached again when the scope ends: a file that later becomes the
// connection's current database is then never open twice on one connection. Whoever needs a
// database attached attaches it first. Cursors on it must end before the scope does.
#pragma once

#include "platform/Db.h"

namespace maintenance {

class Adjunta {
public:
    Adjunta(platform::db::Connection& cn, const QString& base) : cn_(cn), base_(base) {
        if (!platform::db::Connection::isValidDatabaseName(base) || !cn.databaseExists(base)) {
            error_ = QStringLiteral("No existe la base de datos %1").arg(base);
            return;
        }
        ok_ = cn.attach(base);
        if (!ok_) error_ = cn.lastError();
    }
    ~Adjunta() {
        if (ok_) cn_.detach(base_);
    }
    Adjunta(const Adjunta&) = delete;
    Adjunta& operator=(const Adjunta&) = delete;
    bool ok() const { return ok_; }
    const QString& error() const { return error_; }

private:
    platform::db::Connection& cn_;
    QString base_, error_;
    bool ok_ = false;
};

}  // namespace maintenance
