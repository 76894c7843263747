// A write that the database refuses, as a full disk would: a trigger on either engine.
#pragma once

#include <QString>

namespace platform::db {
class Connection;
}

namespace test {

// Makes `evento` ("UPDATE", "UPDATE OF UUID", "INSERT", "DELETE"...) on `tabla` fail with
// `mensaje` until quitaFalla(): for every row, or for the rows meeting `condicion` (written
// with NEW or OLD). False with the database's message in `error` (and its lastError()).
bool creaFalla(platform::db::Connection& db, const QString& nombre, const QString& evento,
               const QString& tabla, const QString& mensaje, QString* error = nullptr,
               const QString& condicion = {});
bool quitaFalla(platform::db::Connection& db, const QString& nombre, const QString& tabla,
                QString* error = nullptr);

}  // namespace test
