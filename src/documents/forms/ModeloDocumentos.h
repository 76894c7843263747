// The stored-documents list as the browser's grid shows it: the twelve columns of the search,
// the rows kept as text.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "documents/BusquedaDocumentos.h"
#include "documents/PendientesPac.h"

class ModeloDocumentos : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Replaces the rows.
    void ponFilas(std::vector<documents::FilaDocumento> filas);
    // The documents pending at a PAC: an unstamped row among them names its PAC in its tooltip.
    void ponPendientes(std::map<documents::ClaveDocumento, QString> pendientes);
    // The PAC an unstamped row is pending at; nullopt when it is not pending.
    std::optional<QString> pacPendiente(int fila) const;
    const std::vector<documents::FilaDocumento>& filas() const { return filas_; }
    // The cell as text ("" outside the list).
    QString celda(int fila, int columna) const;

    static const QStringList& Titulos();
    // Widths in twips; 0 hides the column.
    static const QList<int>& Anchos();

private:
    std::vector<documents::FilaDocumento> filas_;
    std::map<documents::ClaveDocumento, QString> pendientes_;
};
