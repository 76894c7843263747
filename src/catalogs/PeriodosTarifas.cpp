// The payroll periods and tax tariffs.
#include "catalogs/PeriodosTarifas.h"

namespace catalogs {

namespace {

// Records the message when a pointer is given and always returns false, so callers can end with
// return falla(...).
bool falla(QString* error, const QString& texto) {
    if (error) *error = texto;
    return false;
}

// A text longer than its column is refused with a clear message.
bool cabe(const QString& campo, const QString& texto, QString* error) {
    // The length counts characters of the string: a 100-character text passes, 101 is refused with
    // a message naming the field and the limit of 100.
    if (texto.size() <= kLargoTexto) return true;
    return falla(
        error,
        QStringLiteral("El campo %1 admite a lo más %2 caracteres").arg(campo).arg(kLargoTexto));
}

bool ejecuta(platform::db::Connection& cn, const QString& sql, const platform::db::Params& p,
             QString* error) {
    // On failure the connection's own message is passed on.
    if (cn.exec(sql, p)) return true;
    return falla(error, cn.lastError());
}

// Money columns keep four decimals.
platform::Decimal dinero(const platform::Decimal& d) { return d.rounded(4); }

// Branch and series are stored as text, empty rather than NULL when there is none.
QString texto(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// Dates are bound as text with a four-digit year, month and day; an invalid date gives the empty
// text.
QString dia(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

QString NombreTabla(TablaFoliada tabla) {
    // Any value other than Periodos names TARIFAS.
    return tabla == TablaFoliada::Periodos ? QStringLiteral("PERIODOS") : QStringLiteral("TARIFAS");
}

QString ConsultaFoliada(TablaFoliada tabla) {
    // Nine shown columns, FOLIO to ASUETOS, then SUCURSAL and SERIE; the counts must stay in step
    // with ColumnasVisibles.
    if (tabla == TablaFoliada::Periodos)
        return QStringLiteral(
            "SELECT FOLIO,TIPO,INICIOEJERCICIO,FINEJERCICIO,TIPONOMINA,PERIODOINICIAL,"
            "PERIODOFINAL,DIASBASE,ASUETOS,SUCURSAL,SERIE FROM PERIODOS");
    // Seven shown columns, FOLIO to TIPOTARIFA, then SUCURSAL and SERIE.
    return QStringLiteral(
        "SELECT FOLIO,LIMITEINFERIOR,LIMITESUPERIOR,CUOTAFIJA,PORCENTAJE,SUBSIDIO,TIPOTARIFA,"
        "SUCURSAL,SERIE FROM TARIFAS");
}

// Must match the number of columns before SUCURSAL in ConsultaFoliada, or the key columns would
// show or a data column would hide.
int ColumnasVisibles(TablaFoliada tabla) { return tabla == TablaFoliada::Periodos ? 9 : 7; }

QString traesucursal(platform::db::Connection& cn) {
    // No ORDER BY: the first row the engine returns decides; with no row the result is a null
    // text.
    auto c = cn.query(QStringLiteral("SELECT SUCURSAL FROM SUCURSALES"));
    return c.next() ? c.text(0) : QString();
}

QString traerserie(platform::db::Connection& cn) {
    auto c = cn.query(QStringLiteral("SELECT SERIEFACTURA FROM SUCURSALES"));
    return c.next() ? c.text(0) : QString();
}

std::optional<int> traefolio(platform::db::Connection& cn, TablaFoliada tabla, const QString& serie,
                             const QString& sucursal, QString* error) {
    // NULL and empty series or branch are compared as the same, so rows stored either way share
    // one count; over no rows MAX is NULL and the result is 1, while folios 1, 2 and 5 give 6.
    auto c =
        cn.query(QStringLiteral("SELECT COALESCE(MAX(FOLIO) + 1, 1) FROM ") + NombreTabla(tabla) +
                     QStringLiteral(" WHERE COALESCE(SERIE, '') = ? AND "
                                    "COALESCE(SUCURSAL, '') = ?"),
                 {serie, sucursal});
    // An aggregate without grouping always yields one row, so no row means the query failed.
    if (!c.next()) {
        falla(error, c.error());
        return std::nullopt;
    }
    // The folio is narrowed to int.
    return static_cast<int>(c.integer(0));
}

bool SerieAprobada(platform::db::Connection& cn, const QString& serie) {
    // Only an approval marked ACTIVO = 1 counts; the series is compared exactly.
    auto c = cn.query(QStringLiteral("SELECT 1 FROM APROBACION WHERE SERIE = ? AND ACTIVO = 1"),
                      {serie});
    return c.next();
}

bool AgregaPeriodo(platform::db::Connection& cn, const Periodo& p, QString* error) {
    // The first over-long field stops the insert and writes its message; nothing reaches the
    // table.
    if (!cabe(QStringLiteral("Tipo"), p.tipo, error) ||
        !cabe(QStringLiteral("TipoNomi"), p.tipoNomina, error))
        return false;
    // The columns and values are paired by position; branch and series go through texto so that a
    // null text is stored as empty.
    return ejecuta(cn,
                   QStringLiteral("INSERT INTO PERIODOS (SUCURSAL, SERIE, FOLIO, TIPO, "
                                  "INICIOEJERCICIO, FINEJERCICIO, TIPONOMINA, PERIODOINICIAL, "
                                  "PERIODOFINAL, DIASBASE, ASUETOS) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {texto(p.sucursal), texto(p.serie), p.folio, p.tipo, dia(p.inicioEjercicio),
                    dia(p.finEjercicio), p.tipoNomina, dia(p.periodoInicial), dia(p.periodoFinal),
                    p.diasBase, p.asuetos},
                   error);
}

bool AgregaTarifa(platform::db::Connection& cn, const Tarifa& t, QString* error) {
    if (!cabe(QStringLiteral("TipoTarifa"), t.tipoTarifa, error)) return false;
    // The five amounts are rounded to four decimals before binding: 12.345678 is stored as
    // 12.3457.
    return ejecuta(cn,
                   QStringLiteral("INSERT INTO TARIFAS (SUCURSAL, SERIE, FOLIO, LIMITEINFERIOR, "
                                  "LIMITESUPERIOR, CUOTAFIJA, PORCENTAJE, SUBSIDIO, TIPOTARIFA) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {texto(t.sucursal), texto(t.serie), t.folio, dinero(t.limiteInferior),
                    dinero(t.limiteSuperior), dinero(t.cuotaFija), dinero(t.porcentaje),
                    dinero(t.subsidio), t.tipoTarifa},
                   error);
}

bool EliminaFoliado(platform::db::Connection& cn, TablaFoliada tabla, const QString& sucursal,
                    const QString& serie, int folio, QString* error) {
    // Branch and series are matched as traefolio matches them, so a row stored with NULL is
    // deleted by passing the empty text.
    if (!ejecuta(cn,
                 QStringLiteral("DELETE FROM ") + NombreTabla(tabla) +
                     QStringLiteral(" WHERE COALESCE(SUCURSAL, '') = ? AND "
                                    "COALESCE(SERIE, '') = ? AND FOLIO = ?"),
                 {sucursal, serie, folio}, error))
        return false;
    // The statement can succeed and touch nothing; that case is reported as a vanished folio.
    if (cn.rowsAffected() > 0) return true;
    return falla(error, QStringLiteral("El folio %1 ya no existe").arg(folio));
}

}  // namespace catalogs
