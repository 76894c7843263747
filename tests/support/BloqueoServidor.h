// The server sessions that hold a database's import lock, found as any workstation would find
// them: by the lock's key in the server's lock table.
#pragma once

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

#include "platform/Db.h"
#include "support/MotorPrueba.h"

namespace test {

// How many sessions hold the import lock of `cn`'s database (the one `cn` is in: other tests'
// databases may bear its name); with `termina` each is ended (and waited for). -1 when the
// server could not be asked. From any thread.
inline int sesionesDelBloqueo(const platform::db::Connection& cn, bool termina) {
    static std::atomic<int> siguiente{0};
    const QString nombre = QStringLiteral("bloqueo-admin-%1").arg(siguiente.fetch_add(1));
    int n = -1;
    {
        QSqlDatabase admin = abrePostgres(nombre, *cn.server());
        QSqlQuery q(admin);
        q.prepare(QStringLiteral("SELECT count(*), bool_and(%1) FROM pg_catalog.pg_locks l, "
                                 "(SELECT pg_catalog.hashtextextended(?, 0) AS k) h "
                                 "WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 1 "
                                 "AND l.database = (SELECT oid FROM pg_catalog.pg_database "
                                 "WHERE datname = pg_catalog.current_database()) "
                                 "AND l.classid::bigint = (h.k >> 32) & 4294967295 "
                                 "AND l.objid::bigint = h.k & 4294967295")
                      .arg(termina ? QStringLiteral("pg_catalog.pg_terminate_backend(l.pid, 5000)")
                                   : QStringLiteral("true")));
        q.addBindValue(QStringLiteral("velsario:%1:importacion").arg(cn.databaseName().toLower()));
        if (q.exec() && q.next()) {
            n = q.value(0).toInt();
            if (termina) EXPECT_TRUE(n == 0 || q.value(1).toBool()) << "each one ended";
        }
        EXPECT_GE(n, 0) << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(nombre);
    return n;
}

}  // namespace test
