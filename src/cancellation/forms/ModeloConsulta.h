// The rows of one grid of the cancellation services window, as text: the grid shows at least
// one (empty) row, counts the rows it loaded, and may carry a selection box in column 0.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

class ModeloConsulta : public QAbstractTableModel {
public:
    ModeloConsulta(QStringList titulos, bool conMarcas, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Drops the loaded rows.
    void limpia();
    // Appends a loaded row (its cells in column order; the box column's text is not shown).
    void agrega(const QStringList& celdas);
    // How many rows hold loaded data.
    int cargadas() const { return static_cast<int>(filas_.size()); }
    QString celda(int fila, int columna) const;

    // The selection box of a loaded row; false for any other row.
    bool marcada(int fila) const;
    // Ticks an empty box or empties a ticked one; false, and nothing changed, when the row holds
    // no loaded data.
    bool alterna(int fila);

private:
    QStringList titulos_;
    bool conMarcas_;
    std::vector<QStringList> filas_;
    std::vector<bool> marcas_;
};
