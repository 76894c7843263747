// The payroll report: the receipts of one worker or of all, optionally within a range of
// receipt dates, one row per receipt with the chosen general data and the sums of the chosen
// perception, deduction, incapacity and other-payment keys, written into a workbook.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/Db.h"
#include "platform/Workbook.h"
#include "reports/ArreglosReporte.h"

namespace reports {

// The receipts a report covers.
struct FiltroReporte {
    QString rfc;  // the RFC box's text; exactly "Todos" means every worker
    bool conFechas = false;
    QDate desde, hasta;  // receipt dates (FECHA), both days whole
};

struct ConsultaReporte {
    QString texto;
    platform::db::Params valores;
};

// The receipt query, in ascending folio order, every value bound.
ConsultaReporte ConsultaRecibos(const FiltroReporte& filtro);

// One row per receipt, one column per chosen item: general data under its own name, then
// "P", "D", "I" and "O" followed by each key.
struct TablaReporte {
    QStringList columnas;
    std::vector<std::vector<platform::workbook::Cell>> filas;
};

// Builds the table; nullopt with the database's message in `error` when a query fails.
std::optional<TablaReporte> ArmaTablaReporte(platform::db::Connection& db,
                                             const ConsultaReporte& consulta,
                                             const ArreglosReporte& arreglos, QString* error);

// Writes the table as the report's sheet: the company in A1, the title in A3, the headers in
// row 7 and the receipts from row 8. Replaces `ruta` only when the whole file is written.
bool EscribeLibroReporte(const TablaReporte& tabla, const QString& empresa, const QString& ruta,
                         QString* error);

enum class ResultadoExportacion { Exportado, SinRegistros, Error };

// Builds and writes the report and says so: "Reporte Exportado...", "No existen registros en
// el Catalogo..." (no file then), or the failure's message.
ResultadoExportacion ExportaReporteExcel(platform::db::Connection& db, const QString& ruta,
                                         const ConsultaReporte& consulta,
                                         const ArreglosReporte& arreglos, const QString& empresa);

}  // namespace reports
