// The report pick-lists: grids of key, description and a tick, filled from the receipt's
// general data or a catalogue, painted in alternating row colours, ticked all at once.
#pragma once

#include <QColor>
#include <QString>

class QTableWidget;
class QWidget;

namespace platform::db {
class Connection;
}

namespace ModMSFlexGrid {

// The tick cell's marks: a ticked box and an empty one. A row counts as ticked only when its
// tick cell holds exactly kMarcado.
inline const QString kMarcado = QStringLiteral("\u00FE");
inline const QString kVacio = QStringLiteral("q");

inline const QColor kColorA = QColor(212, 246, 255);
inline const QColor kColorB = QColor(171, 209, 219);

// A pick-list: columns "CLAVE", "DESCRIPCION" and the tick, which a check box draws.
QTableWidget* CreaGridMarcas(const QString& nombre, QWidget* padre);
// Empties the grid down to one empty data row.
void InicializaGridMarcas(QTableWidget* grid);

// Odd rows (counting from the first data row as 1) in colour A, even rows in colour B.
void PintaRenglonesGrid(QTableWidget* grid, const QColor& a, const QColor& b);
// The sixteen general-data items, five of them ticked.
void ConfiguraGridDatosGenerales(QTableWidget* grid);
// One row per catalogue row (columns CLAVE and CONCEPTO); an empty result leaves the grid as
// it was. False with the database's message when the query fails.
bool LlenaGridConceptos(platform::db::Connection& db, const QString& sql, QTableWidget* grid,
                        QString* error);
// Ticks (flag not 0) or unticks (flag 0) every row but the fixed ones.
void MarcaConceptosGrid(QTableWidget* grid, int flag);
// The descriptions that neither tick-all nor (where the window says so) a click changes.
bool EsFijo(const QString& descripcion);

// The row's mark, key and description.
QString Marca(const QTableWidget* grid, int fila);
void PonMarca(QTableWidget* grid, int fila, const QString& marca);
QString Texto(const QTableWidget* grid, int fila, int columna);

}  // namespace ModMSFlexGrid
