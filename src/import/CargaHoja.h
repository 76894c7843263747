// What the two sheet loads share: reading a sheet row's cells by header, the load's failure
// with its place, and the staging insert that checks each value against its column.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "import/CeldasImportacion.h"
#include "platform/Db.h"
#include "platform/Workbook.h"

namespace import::carga {

inline const QString kTituloError = QStringLiteral("Importaciòn de Notas de Nomina");
inline const QString kErrorCarga = QStringLiteral("Ocurrio un error intentelo mas tarde");
inline const QString kRfcGenerico = QStringLiteral("XAXX010101000");

// A failure that ends a load, with the line that says where and why.
struct Falla {
    QString detalle;
};

// Reads the cells of one sheet row by the position of their header in the load's list (headers
// found case-blind, as the provider did, once per load).
class Lector {
public:
    Lector(const platform::workbook::Sheet& hoja, const QStringList& columnas);
    // Makes `fila` the row read; its cells are laid out by column once, for every reading after.
    void fila(const platform::workbook::Row& fila);
    int numeroFila() const { return fila_ ? fila_->number : 0; }
    // The cell of the listed column `p`; a header the sheet lacks ends the load.
    const celdas::Cell& celda(int p) const;
    QString donde(const QString& columna) const;
    [[noreturn]] void falla(const QString& columna, const QString& razon) const;
    // The row's readings, each ending the load with the cell named when it cannot be made.
    QVariant crudo(int p) const;
    QString texto(int p) const;
    QString limpio(int p) const;
    QDate fecha(int p) const;
    platform::Decimal importe(int p) const;

private:
    const platform::workbook::Sheet& hoja_;
    QStringList columnas_;
    std::vector<int> indices_;  // the sheet column of each listed column; -1 when it has none
    const platform::workbook::Row* fila_ = nullptr;
    std::vector<const celdas::Cell*> porColumna_;  // the row's cells by sheet column
};

// The rows of a load into `columnas` of `tabla`, written in batches through the engine's bulk
// path; each value is checked against its column's declared type and width first.
class Insercion {
public:
    Insercion(platform::db::Connection& db, const QString& tabla, const QStringList& columnas);
    // Checks and queues one row, a value for each column; a value its column refuses ends the
    // load, named as `nombres` says.
    void inserta(const std::vector<const QVariant*>& valores, const Lector& lector,
                 const QStringList& nombres);
    // Writes the queued rows; before the load's commit.
    void termina();

private:
    // What the declared type asks of a value, read once per load.
    enum class Clase { Texto, Entero, Decimal, Otra };
    struct Columna {
        platform::db::ColumnInfo info;
        Clase clase = Clase::Otra;
        // int, money or decimal: a whole number the load put in is bound as it is.
        bool numerica = false;
    };
    // The bound value of the common cases (a text within its width, a number's plain text), the
    // same the full check gives; false for the others.
    bool rapido(const Columna& c, const QVariant& v);

    platform::db::Connection& db_;
    QString tabla_;
    QStringList columnas_;
    std::vector<Columna> info_;
    std::vector<platform::db::Param> lote_;
    int filas_ = 0;
    int primera_ = 0, ultima_ = 0;  // the workbook rows of the queued batch
};

// The sheet column of BANDERA; a sheet without it ends the load.
int columnaBandera(const platform::workbook::Sheet& hoja);

// Shows the load's error box with its detail line.
void muestraFalla(const QString& detalle);
// Damage of the payroll workbook, told once in a box of the import window's own title.
void muestraLibroIlegible(const QString& detalle);

}  // namespace import::carga
