// The series registry's list: the CLAFIEL rows by series or by document type, every series, and
// the deletion of one series.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Db.h"

namespace company {

enum class CriterioBusqueda { Serie, TipoDocumento };

// Rows of a list: the columns by name and the rows' texts in that order.
struct TablaSeries {
    QStringList columnas;
    QList<QStringList> filas;
    // The series of a row, from the SERIE column; empty when there is none.
    QString serie(int fila) const;
};

// SUCURSAL, TIPO_DOCUMENTO, SERIE and RUTA of the rows whose series equals the text as typed, or
// whose document type equals the trimmed text, in ascending series. nullopt when the query
// fails, with the database's message in `error`.
std::optional<TablaSeries> BuscaSeries(platform::db::Connection& db, CriterioBusqueda criterio,
                                       const QString& texto, QString* error = nullptr);
// Every series, the SERIE column alone, in the database's order.
std::optional<TablaSeries> TodasLasSeries(platform::db::Connection& db, QString* error = nullptr);

// Deletes the series' CLAFIEL row; the documents issued with it stay.
bool EliminaSerie(platform::db::Connection& db, const QString& serie, QString* error = nullptr);

}  // namespace company
