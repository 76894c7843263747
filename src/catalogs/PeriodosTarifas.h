// The payroll periods and tax tariffs kept by hand: each row numbered by a folio that counts per
// series and branch; rows are added or deleted, never changed.
#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "platform/Db.h"
#include "platform/Decimal.h"

namespace catalogs {

enum class TablaFoliada { Periodos, Tarifas };

// The table's name: PERIODOS or TARIFAS.
QString NombreTabla(TablaFoliada tabla);

// The listing of the window: the shown columns, then SUCURSAL and SERIE, which key a delete.
QString ConsultaFoliada(TablaFoliada tabla);
// How many of the listing's leading columns are shown.
int ColumnasVisibles(TablaFoliada tabla);

// The branch and the series that new rows take: those of the first branch; empty when there is
// none (a branch without series gives the empty series).
QString traesucursal(platform::db::Connection& cn);
QString traerserie(platform::db::Connection& cn);

// The highest folio of the table for the series and branch, plus one; 1 when there is none.
std::optional<int> traefolio(platform::db::Connection& cn, TablaFoliada tabla, const QString& serie,
                             const QString& sucursal, QString* error = nullptr);

// Whether the series has an active approval.
bool SerieAprobada(platform::db::Connection& cn, const QString& serie);

struct Periodo {
    QString sucursal, serie;
    int folio = 0;
    QString tipo;
    QDate inicioEjercicio, finEjercicio;
    QString tipoNomina;
    QDate periodoInicial, periodoFinal;
    int diasBase = 0, asuetos = 0;
};

struct Tarifa {
    QString sucursal, serie;
    int folio = 0;
    platform::Decimal limiteInferior, limiteSuperior, cuotaFija, porcentaje, subsidio;
    QString tipoTarifa;
};

// Widths of the text columns: longer texts are refused rather than cut.
inline constexpr int kLargoTexto = 100;

bool AgregaPeriodo(platform::db::Connection& cn, const Periodo& p, QString* error = nullptr);
bool AgregaTarifa(platform::db::Connection& cn, const Tarifa& t, QString* error = nullptr);

// Deletes the row of that branch, series and folio, and no other; false when none was found.
bool EliminaFoliado(platform::db::Connection& cn, TablaFoliada tabla, const QString& sucursal,
                    const QString& serie, int folio, QString* error = nullptr);

}  // namespace catalogs
