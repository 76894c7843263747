// "key - description" of a SAT catalogue key, as the receipt prints it.
#pragma once

#include <QString>
#include <optional>

#include "platform/Db.h"

namespace printing {

// The first row of `tabla` whose key ("Clave") or description ("Descripcion") equals `valor`
// trimmed, as its key, " - " and its description; "" when no row matches. nullopt, with the
// reason in `error`, for a table outside the known catalogues or a database failure.
std::optional<QString> ObtenDescripcionCatalogo(platform::db::Connection& db, const QString& tabla,
                                                const QString& columna, const QString& valor,
                                                QString* error = nullptr);

}  // namespace printing
