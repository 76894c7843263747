// The state of one payroll workbook import in the import window, and the checks and loads of
// the workbook's two sheets into the staging tables IMPNOMIEXPORTA and IMPNOMIEXPORTA2.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/Db.h"
#include "platform/RowTable.h"
#include "platform/Workbook.h"

namespace import {

// Owned by the import window for as long as it is open. The checks and loads take everything
// else as arguments, show their own boxes through the prompt service and leave their outcome
// here.
class CorridaImportacion {
public:
    CorridaImportacion();

    // Outcome of the sheet loads: 1 after a complete load, 0 when the sheet had no row to load;
    // a load ended by an error leaves it as it was.
    int opi = 0;
    int totalregistros = 0;
    int totalduplicados = 0;
    int totalmalregistrados = 0;
    int totalregistrados = 0;
    // The values of the rows of the load under way (99 columns for Exporta, 192 for Exporta2).
    platform::RowTable REGEXCEL;
    // The problem flags of the loaded rows (137 columns), the k-th row of a load in row k; lives
    // as long as the run object, with a row for each row of its longest load so far.
    platform::RowTable REGERRORES;
    // The run report: "Folio <n> posicion <k> " and the row's phrases, for each row with any.
    QString Mensaje;
    // The same report an entry apiece (each row's, then the run's own lines), shown one a line.
    QStringList Entradas;
    // The detail of the last load error (sheet, workbook row, column, reason); empty when none.
    QString ultimoError;

    // Start of a run: counters at 0, Mensaje and Entradas empty, opi 0.
    void IniciaCorrida();
    // A row's entry of the report: appended to Mensaje as it stands, its phrases' separators
    // included; in Entradas without the separator that ends it.
    void AgregaEntrada(const QString& entrada);

    // The sheet checks. Each opens the workbook at `ruta` (a path that names no file ends it
    // silently), requires its sheet (exact name) and every listed column (exact capitals, any
    // sheet, blanks around a header ignored), and then runs its load on that workbook.
    // `sucursal` is the branch chosen in the window and `serie` the typed series.
    void ValidaHojaExporta(platform::db::Connection& db, const QString& ruta,
                           const QString& sucursal, const QString& serie);
    void ValidaHojaExporta2(platform::db::Connection& db, const QString& ruta);

    // The loads. Each empties IMPNOMI and its staging table, then stages one row per sheet row
    // whose BANDERA is 1. An error ends the load with "Ocurrio un error intentelo mas tarde" and a
    // line naming the sheet, row, column and reason, and leaves its staging table empty.
    void CargarDatos3(platform::db::Connection& db, platform::workbook::Workbook& libro,
                      const QString& sucursal, const QString& serie);
    void CargarDatos4(platform::db::Connection& db, platform::workbook::Workbook& libro);

    // The flags of the Exporta columns that count as the row's errors.
    static const std::vector<int>& banderasContadas();

private:
    std::unique_ptr<platform::workbook::Workbook> revisaHoja(const QString& ruta,
                                                             const QString& hoja,
                                                             const QStringList& columnas);
    // The run's workbook could not be read and the operator was told: the other sheet's check
    // stays silent.
    bool libroDanado_ = false;
};

}  // namespace import
