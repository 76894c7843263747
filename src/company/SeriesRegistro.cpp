// Queries of the series registry's list.
#include "company/SeriesRegistro.h"

namespace company {

namespace db = platform::db;

namespace {

// Runs the statement and copies the whole result into memory as text. Column names are upper-cased
// so that TablaSeries::serie finds "SERIE" whatever case the driver reports. A failed query yields
// nullopt with the cursor's message in `error`, while a query with no rows yields a table with
// columns and no rows.
std::optional<TablaSeries> lee(db::Connection& cn, const QString& sql, const db::Params& params,
                               QString* error) {
    db::Cursor c = cn.query(sql, params);
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    TablaSeries tabla;
    for (int i = 0; i < c.columnCount(); ++i) tabla.columnas << c.columnName(i).toUpper();
    while (c.next()) {
        QStringList fila;
        for (int i = 0; i < c.columnCount(); ++i) fila << c.text(i);
        tabla.filas << fila;
    }
    return tabla;
}

}  // namespace

QString TablaSeries::serie(int fila) const {
    const int columna = static_cast<int>(columnas.indexOf(QStringLiteral("SERIE")));
    // indexOf gives -1 when no column is named SERIE, and value() gives an empty string for a row
    // shorter than that column.
    if (columna < 0 || fila < 0 || fila >= filas.size()) return {};
    return filas[fila].value(columna);
}

std::optional<TablaSeries> BuscaSeries(db::Connection& cn, CriterioBusqueda criterio,
                                       const QString& texto, QString* error) {
    const QString select =
        QStringLiteral("SELECT SUCURSAL, TIPO_DOCUMENTO, SERIE, RUTA FROM CLAFIEL WHERE ");
    if (criterio == CriterioBusqueda::Serie)
        return lee(cn, select + QStringLiteral("SERIE = ? ORDER BY SERIE"), {texto}, error);
    // Only the document-type search trims its text. A series is matched exactly as typed, so " A1"
    // finds nothing under Serie.
    return lee(cn, select + QStringLiteral("TIPO_DOCUMENTO = ? ORDER BY SERIE"), {texto.trimmed()},
               error);
}

std::optional<TablaSeries> TodasLasSeries(db::Connection& cn, QString* error) {
    return lee(cn, QStringLiteral("SELECT SERIE FROM CLAFIEL"), {}, error);
}

bool EliminaSerie(db::Connection& cn, const QString& serie, QString* error) {
    // No row count is checked, so deleting a series that is not there still returns true.
    if (cn.exec(QStringLiteral("DELETE FROM CLAFIEL WHERE SERIE = ?"), {serie})) return true;
    if (error) *error = cn.lastError();
    return false;
}

}  // namespace company
