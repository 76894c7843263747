// The documents of the cancellation search as its grid shows them: ten columns, the last four
// hidden; an empty search shows one empty row.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "cancellation/BusquedaCancelacion.h"

class ModeloCancelacionV20 : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Replaces the rows; an empty list leaves one empty row, which holds no document.
    void ponFilas(std::vector<cancellation::FilaCancelacion> filas);
    // No row at all, as before the first search.
    void limpia();
    // Whether the grid holds no document.
    bool vacio() const { return filas_.empty(); }
    // The cell as text ("" outside the documents).
    QString celda(int fila, int columna) const;

    static const QStringList& Titulos();
    // Widths in twips; 0 hides the column.
    static const QList<int>& Anchos();

private:
    std::vector<cancellation::FilaCancelacion> filas_;
    bool sinResultado_ = false;
};
