/*
 * Serves a table of stored documents from a vector of rows plus a map of pending PAC marks keyed
 * by series and folio. ponFilas replaces the rows with a full model reset, while ponPendientes
 * only re-announces tooltips. For a cell's tooltip, data shows the pending notice when the row is
 * unstamped and marked, and the cell text otherwise.
 */
#include "documents/forms/ModeloDocumentos.h"

int ModeloDocumentos::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(filas_.size());
}

int ModeloDocumentos::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : documents::kColumnasDocumento;
}

QVariant ModeloDocumentos::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::ToolTipRole) {
        // The PAC notice takes the tooltip's place; without one, the tooltip falls through to the
        // cell text below.
        if (const auto pac = pacPendiente(index.row())) return documents::AvisoPendientePac(*pac);
    }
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

void ModeloDocumentos::ponPendientes(std::map<documents::ClaveDocumento, QString> pendientes) {
    // Marks change only tooltips, so no reset is made; with no rows nothing is emitted, which
    // avoids index(-1, …).
    pendientes_ = std::move(pendientes);
    if (!filas_.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::ToolTipRole});
}

std::optional<QString> ModeloDocumentos::pacPendiente(int fila) const {
    if (fila < 0 || fila >= rowCount() || pendientes_.empty()) return std::nullopt;
    // A stamped or cancelled document is listed as such whatever mark is left.
    if (celda(fila, documents::colStatus) != documents::kSinTimbrar) return std::nullopt;
    const auto& f = filas_[static_cast<size_t>(fila)];
    // The key is the trimmed series and the folio as a number: a row "A " with folio 12 looks up
    // {"A", 12}.
    const auto p = pendientes_.find(
        {f[documents::colSerie].toString().trimmed(), f[documents::colFolio].toLongLong()});
    if (p == pendientes_.end()) return std::nullopt;
    return p->second;
}

QString ModeloDocumentos::celda(int fila, int columna) const {
    // Out-of-range positions give an empty string instead of touching the vector.
    if (fila < 0 || fila >= rowCount() || columna < 0 || columna >= documents::kColumnasDocumento)
        return {};
    return documents::TextoCelda(filas_[static_cast<size_t>(fila)], columna);
}

const QStringList& ModeloDocumentos::Titulos() {
    static const QStringList t = {
        "Serie",  "Folio",      "Serie Referencia", "Folio Referencia", "Fecha",
        "Nombre", "Status",     "Correo",           "Sucursal",         "Total",
        "UUID",   "RFCReceptor"};
    return t;
}

const QList<int>& ModeloDocumentos::Anchos() {
    // Twelve widths, one per entry of Titulos and in the same order.
    static const QList<int> a = {800, 800, 1500, 1500, 1200, 4500, 2100, 3000, 0, 0, 0, 0};
    return a;
}
