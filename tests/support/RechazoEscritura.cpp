/*
 * Makes a table refuse one kind of write through a trigger, in the dialect of whichever engine the
 * suite runs on, and removes it again. Names, message and operation are checked first and then
 * spliced straight into SQL text. On the embedded engine one trigger aborts the statement. On the
 * server a plpgsql function raises the message, and a row trigger of the same name calls it. Each
 * statement goes through corre, which puts the statement and the driver's error into `error`.
 */
#include "support/RechazoEscritura.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include "platform/Db.h"
#include "support/MotorPrueba.h"

namespace test {

namespace {

bool corre(platform::db::Connection& cn, const QString& sql, QString* error) {
    // Straight to the engine: the trigger bodies are each engine's own language.
    QSqlQuery q(cn.handle());
    if (q.exec(sql)) return true;
    if (error) *error = sql + QStringLiteral(": ") + q.lastError().text();
    return false;
}

bool nombreSimple(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

}  // namespace

bool rechazaEscritura(platform::db::Connection& cn, const QString& nombre, const QString& tabla,
                      const QString& operacion, const QString& mensaje, QString* error) {
    // The message may hold only letters, digits and blanks, and may be empty, because it is
    // spliced between single quotes without escaping.
    static const QRegularExpression texto(QStringLiteral("^[A-Za-z0-9 ]*$"));
    if (!nombreSimple(nombre) || !nombreSimple(tabla) || !texto.match(mensaje).hasMatch() ||
        !QStringList{"INSERT", "UPDATE", "DELETE"}.contains(operacion)) {
        if (error) *error = QStringLiteral("argumentos no válidos");
        return false;
    }
    if (!enServidor())
        return corre(cn,
                     QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, '%4'); END")
                         .arg(nombre, operacion, tabla, mensaje),
                     error);
    // For nombre no_borra, operation DELETE and table t, this makes a function no_borra() that
    // raises the message. It then makes the trigger no_borra BEFORE DELETE ON t FOR EACH ROW,
    // which calls that function. If creating the function fails, the trigger is not attempted.
    return corre(cn,
                 QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS "
                                "$f$ BEGIN RAISE EXCEPTION '%2'; END $f$")
                     .arg(nombre, mensaje),
                 error) &&
           corre(cn,
                 QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                     .arg(nombre, operacion, tabla),
                 error);
}

bool quitaRechazo(platform::db::Connection& cn, const QString& nombre, const QString& tabla,
                  QString* error) {
    if (!nombreSimple(nombre) || !nombreSimple(tabla)) {
        if (error) *error = QStringLiteral("argumentos no válidos");
        return false;
    }
    // The embedded engine drops a trigger by its name alone. The server needs the trigger's table,
    // and the function is dropped only after the trigger that uses it.
    if (!enServidor()) return corre(cn, QStringLiteral("DROP TRIGGER %1").arg(nombre), error);
    return corre(cn, QStringLiteral("DROP TRIGGER %1 ON %2").arg(nombre, tabla), error) &&
           corre(cn, QStringLiteral("DROP FUNCTION %1()").arg(nombre), error);
}

}  // namespace test
