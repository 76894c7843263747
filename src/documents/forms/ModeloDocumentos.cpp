#include "documents/forms/ModeloDocumentos.h"

int ModeloDocumentos::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(filas_.size());
}

int ModeloDocumentos::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : documents::kColumnasDocumento;
}

QVariant ModeloDocumentos::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return documents::TextoCelda(filas_[static_cast<size_t>(index.row())], index.column());
    if (role == Qt::TextAlignmentRole && index.column() == documents::colFolio)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ModeloDocumentos::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < Titulos().size())
        return Titulos()[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void ModeloDocumentos::ponFilas(std::vector<documents::FilaDocumento> filas) {
    beginResetModel();
    filas_ = std::move(filas);
    endResetModel();
}

QString ModeloDocumentos::celda(int fila, int columna) const {
    if (fila < 0 || fila >= rowCount() || columna < 0 || columna >= documents::kColumnasDocumento)
        return {};
    return documents::TextoCelda(filas_[static_cast<size_t>(fila)], columna);
}

const QStringList& ModeloDocumentos::Titulos() {
    static const QStringList t = {"Serie",  "Folio",    "Serie Referencia", "Folio Referencia",
                                  "Fecha",  "Nombre",   "Status",           "Correo",
                                  "Sucursal", "Total",  "UUID",             "RFCReceptor"};
    return t;
}

const QList<int>& ModeloDocumentos::Anchos() {
    static const QList<int> a = {800, 800, 1500, 1500, 1200, 4500, 2100, 3000, 0, 0, 0, 0};
    return a;
}
