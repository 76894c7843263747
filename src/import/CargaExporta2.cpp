// The load of the sheet "Exporta2": the worker's RFC, the 188 amounts and BANDERA of each
// flagged row, staged in IMPNOMIEXPORTA2 as amounts.
#include <memory>
#include <optional>

#include "import/CargaHoja.h"
#include "import/ColumnasImportacion.h"
#include "import/CorridaImportacion.h"
#include "platform/Prompt.h"

namespace import {

using namespace carga;

// Loads the rows of sheet Exporta2 whose BANDERA reads 1 into IMPNOMIEXPORTA2, all inside one
// transaction that first empties IMPNOMI and that table. The header callback keeps the sheet and
// finds BANDERA. The row callback reads each flagged row through a Lector, stages its RFC and
// amounts in one REGEXCEL row, and queues them to an Insercion that writes in batches. Both
// helpers are made on the first flagged row, so a sheet without one commits the emptied tables,
// shows a notice and leaves opi at 0. Any Falla is kept in ultimoError, the table is emptied again
// and the matching error box is shown.
void CorridaImportacion::CargarDatos4(platform::db::Connection& db,
                                      platform::workbook::Workbook& libro) {
    REGEXCEL.dimension(192);
    ultimoError.clear();
    const QString tabla = QStringLiteral("IMPNOMIEXPORTA2");
    const QStringList& columnas = ColumnasExporta2();
    try {
        platform::db::Transaction tx(db);
        if (!tx.ok()) throw Falla{db.lastError()};
        if (!db.exec(QStringLiteral("DELETE FROM IMPNOMI")) ||
            !db.exec(QStringLiteral("DELETE FROM ") + tabla))
            throw Falla{db.lastError()};
        std::optional<platform::workbook::Sheet> cabecera;
        std::unique_ptr<Lector> lector;
        std::unique_ptr<Insercion> insercion;
        // One pointer per listed column, aimed at the staged REGEXCEL cells, so inserta reads them
        // where they are.
        std::vector<const QVariant*> valores(static_cast<size_t>(columnas.size()));
        // bandera stays -1 until the header callback runs; numero counts only the flagged rows.
        int bandera = -1, numero = 0;
        QString error;
        const bool leida = libro.eachRow(
            kHojaExporta2,
            [&](const platform::workbook::Sheet& h) {
                cabecera = h;
                // Throws Falla when the sheet has no BANDERA column.
                bandera = columnaBandera(*cabecera);
                return true;
            },
            [&](const platform::workbook::Row& f) {
                // Rows whose BANDERA is not 1 are skipped before anything is read or counted.
                if (!celdas::banderaUno(cabecera->cell(f, bandera))) return true;
                // Made on the first flagged row, after the header callback has set cabecera, so
                // the table's columns are only read when there is something to insert.
                if (!lector) {
                    lector = std::make_unique<Lector>(*cabecera, columnas);
                    insercion = std::make_unique<Insercion>(db, tabla, columnas);
                }
                lector->fila(f);
                ++numero;
                // Only the row under way is kept.
                REGEXCEL.dimension(192);
                const int r = REGEXCEL.appendRow({kHojaExporta2, f.number});
                // REGERRORES grows so that it has at least as many rows as flagged rows seen.
                if (REGERRORES.rowCount() < numero) REGERRORES.appendRow();
                QString nota;
                // An empty RFC cell takes the generic RFC, and a note is added to the run's
                // entries once the row is queued.
                if (lector->celda(0).isEmpty()) {
                    REGEXCEL.set(r, 1, kRfcGenerico);
                    nota = QStringLiteral("No tiene RFC se utiliza el generico,");
                } else {
                    REGEXCEL.set(r, 1, lector->crudo(0));
                }
                // REGEXCEL columns 2 to 190 take listed columns 1 to 189, which are the 188
                // amounts and BANDERA. For example, p = 2 reads P001G and p = 190 reads BANDERA.
                // An empty cell becomes the integer 0, which inserta binds as it is for int, money
                // and decimal columns. Any other cell becomes the amount's text.
                for (int p = 2; p <= 190; ++p)
                    REGEXCEL.set(r, p,
                                 lector->celda(p - 1).isEmpty()
                                     ? QVariant(0)
                                     : QVariant(lector->importe(p - 1).toString()));
                // valores[i] points at REGEXCEL column i + 1, so it lines up with entry i of
                // columnas.
                for (int p = 1; p <= 190; ++p)
                    valores[static_cast<size_t>(p - 1)] = &REGEXCEL.get(r, p);
                // A value the table refuses throws Falla with the cell named through lector.
                insercion->inserta(valores, *lector, columnas);
                if (!nota.isEmpty())
                    AgregaEntrada(QStringLiteral("Folio 0 posicion %1 ").arg(numero) + nota);
                return true;
            },
            &error);
        // A failed read marks the workbook as damaged, so the catch shows the unreadable-workbook
        // box instead of the generic one.
        if (!leida) {
            libroDanado_ = true;
            throw Falla{error};
        }
        if (!lector) {
            if (!tx.commit()) throw Falla{db.lastError()};
            platform::prompt().message(QStringLiteral("No Existen registros "),
                                       QStringLiteral("VELSARIO"), platform::Icon::Information,
                                       platform::Buttons::Ok);
            opi = 0;
            return;
        }
        // Writes the last batch of fewer than 256 rows; without this call those rows would never
        // reach the table.
        insercion->termina();
        if (!tx.commit()) throw Falla{db.lastError()};
        opi = 1;
    } catch (const Falla& f) {
        ultimoError = f.detalle;
        // Runs after tx has gone out of scope, so it is not part of the load's transaction.
        db.exec(QStringLiteral("DELETE FROM ") + tabla);
        if (libroDanado_)
            muestraLibroIlegible(f.detalle);
        else
            muestraFalla(f.detalle);
    }
}

}  // namespace import
