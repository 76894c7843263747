// The statements of the payroll catalogue windows: the listing and its prefix search, and the
// add, modify and delete of one row keyed by its ID.
#pragma once

#include <QString>
#include <QStringList>

#include "catalogs/ConfiguracionCatalogos.h"
#include "platform/Db.h"

namespace catalogs {

// A statement with its bound values.
struct Consulta {
    QString sql;
    platform::db::Params params;
};

// Every row of the catalogue, in the table's order.
Consulta ConsultaCatalogo(Catalogo catalogo);

// The rows whose column of search option `opcion` begins with `texto`, the text taken
// literally (an apostrophe, % or _ finds itself). An option the catalogue does not have gives
// the whole listing.
Consulta BusquedaCatalogo(Catalogo catalogo, int opcion, const QString& texto);

// `texto` with the LIKE wildcards and the escape character escaped by a backslash.
QString EscapaPatronLike(const QString& texto);

enum class AccionCatalogo { Agregar = 1, Modificar = 2, Eliminar = 3 };

// Runs the statement of `accion` with the fields' values in the order of the catalogue's
// fields (unused for a delete); `id` keys modify and delete. False, with the database's
// message in `error`, when it failed; a modify or delete that found no row also fails.
bool GuardaCatalogo(platform::db::Connection& cn, Catalogo catalogo, AccionCatalogo accion,
                    long long id, const QStringList& valores, QString* error = nullptr);

}  // namespace catalogs
