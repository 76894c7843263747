// The grids' rows.
#include "cancellation/forms/ModeloConsulta.h"

ModeloConsulta::ModeloConsulta(QStringList titulos, bool conMarcas, QObject* parent)
    : QAbstractTableModel(parent), titulos_(std::move(titulos)), conMarcas_(conMarcas) {}

int ModeloConsulta::rowCount(const QModelIndex& parent) const {
    // Never fewer than one row: with nothing loaded, the grid still shows one blank row, which
    // data leaves empty.
    return parent.isValid() ? 0 : std::max(1, cargadas());
}

int ModeloConsulta::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(titulos_.size());
}

QVariant ModeloConsulta::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= cargadas()) return {};
    // With conMarcas_, column 0 is a check box. Its text is hidden, and its state comes from
    // marcas_, which holds one flag for each loaded row.
    const bool caja = conMarcas_ && index.column() == 0;
    if (role == Qt::DisplayRole)
        return caja ? QVariant() : QVariant(celda(index.row(), index.column()));
    if (role == Qt::CheckStateRole && caja)
        return marcas_[static_cast<size_t>(index.row())] ? Qt::Checked : Qt::Unchecked;
    // Every loaded cell is left aligned, whatever its column.
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant ModeloConsulta::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= titulos_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return titulos_[section];
}

void ModeloConsulta::limpia() {
    beginResetModel();
    // After the reset, rowCount is back to 1, the blank row.
    filas_.clear();
    marcas_.clear();
    endResetModel();
}

void ModeloConsulta::agrega(const QStringList& celdas) {
    // The first loaded row takes the place of the empty one.
    if (filas_.empty()) {
        beginResetModel();
        filas_.push_back(celdas);
        marcas_.push_back(false);
        endResetModel();
        return;
    }
    const int fila = cargadas();
    beginInsertRows({}, fila, fila);
    filas_.push_back(celdas);
    marcas_.push_back(false);
    endInsertRows();
}

QString ModeloConsulta::celda(int fila, int columna) const {
    if (fila < 0 || fila >= cargadas()) return {};
    const QStringList& f = filas_[static_cast<size_t>(fila)];
    // A cell missing from a short row reads as empty text.
    return columna >= 0 && columna < f.size() ? f[columna] : QString();
}

bool ModeloConsulta::marcada(int fila) const {
    return conMarcas_ && fila >= 0 && fila < cargadas() && marcas_[static_cast<size_t>(fila)];
}

bool ModeloConsulta::alterna(int fila) {
    // Only loaded rows of a grid with boxes toggle. dataChanged names only column 0 and the check
    // state role.
    if (!conMarcas_ || fila < 0 || fila >= cargadas()) return false;
    marcas_[static_cast<size_t>(fila)] = !marcas_[static_cast<size_t>(fila)];
    const QModelIndex i = index(fila, 0);
    Q_EMIT dataChanged(i, i, {Qt::CheckStateRole});
    return true;
}
