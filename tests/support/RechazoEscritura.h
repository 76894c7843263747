// Makes the database refuse a kind of write to a table, with a given message, on either
// engine: for the tests of what the program does when a statement is refused.
#pragma once

#include <QString>

namespace platform::db {
class Connection;
}

namespace test {

// A trigger named `nombre` that refuses every `operacion` ("INSERT", "UPDATE" or "DELETE")
// on `tabla` of the current database with `mensaje` (letters, digits and blanks). False with
// the reason in `error`.
bool rechazaEscritura(platform::db::Connection& cn, const QString& nombre, const QString& tabla,
                      const QString& operacion, const QString& mensaje, QString* error = nullptr);
// Removes that trigger again.
bool quitaRechazo(platform::db::Connection& cn, const QString& nombre, const QString& tabla,
                  QString* error = nullptr);

}  // namespace test
