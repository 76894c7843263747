// A table that refuses a write, for the tests of what a failed statement leaves behind: a
// trigger in the engine's own words.
#pragma once

#include <QString>

#include "platform/Db.h"
#include "support/MotorPrueba.h"

namespace nominaprueba {

// Makes `evento` ("INSERT", "DELETE"...) on `tabla` fail with `mensaje` for the rows meeting
// `condicion` (written with NEW or OLD), or for every row. The names and texts are the test's own.
inline bool rechazaEnTabla(platform::db::Connection& cn, const QString& nombre, const QString& evento,
                           const QString& tabla, const QString& mensaje, const QString& condicion = {}) {
    if (test::enServidor()) {
        return cn.exec(QStringLiteral("CREATE FUNCTION %1_rechazo() RETURNS trigger LANGUAGE plpgsql "
                                      "AS $$ BEGIN RAISE EXCEPTION '%2'; END $$")
                           .arg(nombre, mensaje)) &&
               cn.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4 "
                                      "EXECUTE FUNCTION %1_rechazo()")
                           .arg(nombre, evento, tabla,
                                condicion.isEmpty() ? QString() : QStringLiteral("WHEN (%1)").arg(condicion)));
    }
    return cn.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN SELECT RAISE(ABORT, '%5'); END")
                       .arg(nombre, evento, tabla,
                            condicion.isEmpty() ? QString() : QStringLiteral("WHEN ") + condicion, mensaje));
}

}  // namespace nominaprueba
