// A write that the database refuses, as a full disk would: a trigger on either engine.
#pragma once

#include <QString>

namespace platform::db {
class Connection;
}

namespace test {

// Makes `evento` ("UPDATE", "UPDATE OF UUID", "INSERT"...) on `tabla` fail with `mensaje`
// until quitaFalla(). False with the database's message in `error`.
bool creaFalla(platform::db::Connection& db, const QString& nombre, const QString& evento,
               const QString& tabla, const QString& mensaje, QString* error = nullptr);
bool quitaFalla(platform::db::Connection& db, const QString& nombre, const QString& tabla,
                QString* error = nullptr);

}  // namespace test
