// The cancellation search's grid rows.
#include "cancellation/forms/ModeloCancelacionV20.h"

#include <QColor>

int ModeloCancelacionV20::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // An empty result after a search still counts one blank row, while before any search or after
    // limpia the grid counts none. For example, ponFilas({}) gives 1 and limpia() gives 0.
    return filas_.empty() ? (sinResultado_ ? 1 : 0) : static_cast<int>(filas_.size());
}

int ModeloCancelacionV20::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cancellation::kColumnasCancelacion;
}

QVariant ModeloCancelacionV20::data(const QModelIndex& index, int role) const {
    // The placeholder row fails the size test, so it shows nothing in any role.
    if (!index.isValid() || index.row() >= static_cast<int>(filas_.size())) return {};
    if (role == Qt::DisplayRole) return celda(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && index.column() == cancellation::ccFolio)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole && index.column() == cancellation::ccAccion)
        return QColor(0, 0, 192);
    return {};
}

QVariant ModeloCancelacionV20::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
    // Vertical headers, other roles and sections beyond Titulos fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= Titulos().size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return Titulos()[section];
}

void ModeloCancelacionV20::ponFilas(std::vector<cancellation::FilaCancelacion> filas) {
    beginResetModel();
    filas_ = std::move(filas);
    // sinResultado_ matters only while filas_ is empty: it tells an empty search from a cleared
    // grid.
    sinResultado_ = filas_.empty();
    endResetModel();
}

void ModeloCancelacionV20::limpia() {
    beginResetModel();
    filas_.clear();
    sinResultado_ = false;
    endResetModel();
}

QString ModeloCancelacionV20::celda(int fila, int columna) const {
    if (fila < 0 || fila >= static_cast<int>(filas_.size())) return {};
    // Rows out of range give empty text. The text of each column comes from TextoCeldaCancelacion.
    return cancellation::TextoCeldaCancelacion(filas_[static_cast<size_t>(fila)], columna);
}

const QStringList& ModeloCancelacionV20::Titulos() {
    static const QStringList t = {QStringLiteral("Acción"),   QStringLiteral("Serie"),
                                  QStringLiteral("Folio"),    QStringLiteral("Fecha"),
                                  QStringLiteral("Nombre"),   QStringLiteral("Status"),
                                  QStringLiteral("Sucursal"), QStringLiteral("Total"),
                                  QStringLiteral("UUID"),     QStringLiteral("RFCReceptor")};
    return t;
}

const QList<int>& ModeloCancelacionV20::Anchos() {
    // One width for each entry of Titulos, in the same order. The zeros hide Sucursal, Total, UUID
    // and RFCReceptor.
    static const QList<int> a = {800, 800, 800, 1500, 5000, 3000, 0, 0, 0, 0};
    return a;
}
