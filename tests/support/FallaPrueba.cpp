/*
 * Makes a chosen write on a table fail with a given message, on either engine, and undoes it. The
 * embedded engine gets a single trigger that aborts by itself. The server gets a plpgsql function
 * named after the trigger, which raises the message, and a row trigger that calls it; quitaFalla
 * therefore drops both. Failures come back through corre as the connection's lastError().
 */
#include "support/FallaPrueba.h"

#include "platform/Db.h"
#include "support/MotorPrueba.h"

namespace test {

namespace {

// Doubles each single quote inside the quotes, so it's becomes 'it''s'.
QString literal(QString t) {
    return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

bool corre(platform::db::Connection& db, const QString& sql, QString* error) {
    if (db.exec(sql)) return true;
    if (error) *error = db.lastError();
    return false;
}

}  // namespace

bool creaFalla(platform::db::Connection& db, const QString& nombre, const QString& evento,
               const QString& tabla, const QString& mensaje, QString* error,
               const QString& condicion) {
    // Here the condition follows WHEN bare; the server form wraps it in parentheses.
    if (!enServidor())
        return corre(db,
                     QStringLiteral(
                         "CREATE TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN SELECT RAISE(ABORT, %5); END")
                         .arg(nombre, evento, tabla,
                              condicion.isEmpty() ? QString() : QStringLiteral("WHEN ") + condicion,
                              literal(mensaje)),
                     error);
    // The function comes first because the trigger names it. && stops at the first failed
    // statement, leaving that statement's error.
    return corre(db,
                 QStringLiteral(
                     "CREATE OR REPLACE FUNCTION %1_falla() RETURNS trigger LANGUAGE plpgsql AS "
                     "$$BEGIN RAISE EXCEPTION %2; END$$")
                     .arg(nombre, literal(mensaje)),
                 error) &&
           corre(
               db,
               QStringLiteral(
                   "CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4 EXECUTE FUNCTION %1_falla()")
                   .arg(nombre, evento, tabla,
                        condicion.isEmpty() ? QString()
                                            : QStringLiteral("WHEN (%1)").arg(condicion)),
               error);
}

bool quitaFalla(platform::db::Connection& db, const QString& nombre, const QString& tabla,
                QString* error) {
    if (!enServidor()) return corre(db, QStringLiteral("DROP TRIGGER %1").arg(nombre), error);
    // The trigger is dropped first, since it depends on the function.
    return corre(db, QStringLiteral("DROP TRIGGER %1 ON %2").arg(nombre, tabla), error) &&
           corre(db, QStringLiteral("DROP FUNCTION %1_falla()").arg(nombre), error);
}

}  // namespace test
