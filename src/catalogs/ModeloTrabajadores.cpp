// The employee catalogue's table model.
#include "catalogs/ModeloTrabajadores.h"

#include <QHash>

namespace catalogs {

ModeloTrabajadores::ModeloTrabajadores(QObject* parent) : QAbstractTableModel(parent) {}

// The reset brackets both outcomes, so views always see a consistent model; when the query fails
// the columns and rows were already cleared and stay empty.
bool ModeloTrabajadores::carga(platform::db::Connection& cn, QString* error) {
    beginResetModel();
    columnas_.clear();
    filas_.clear();
    // The captions are the columns' names as the table declares them, whatever case the
    // engine hands them back in.
    QHash<QString, QString> declarados;
    // Lower-case name to declared spelling: if the engine hands back "nombre" the caption still
    // reads "NOMBRE"; a column the table does not declare keeps the engine's name.
    for (const auto& col : cn.columns(QStringLiteral("TRABAJADORES")))
        declarados.insert(col.name.toLower(), col.name);
    auto c = cn.query(QStringLiteral("SELECT * FROM TRABAJADORES ORDER BY ID"));
    if (c.ok()) {
        for (int i = 0; i < c.columnCount(); ++i)
            columnas_ << declarados.value(c.columnName(i).toLower(), c.columnName(i));
        while (c.next()) {
            QList<QVariant> fila;
            fila.reserve(columnas_.size());
            // Every row holds exactly one value per column, which data and valor rely on when they
            // index by column.
            for (int i = 0; i < columnas_.size(); ++i) fila << c.stored(i);
            filas_ << fila;
        }
    } else if (error) {
        *error = c.error();
    }
    endResetModel();
    return c.ok();
}

void ModeloTrabajadores::vacia() {
    beginResetModel();
    columnas_.clear();
    filas_.clear();
    endResetModel();
}

int ModeloTrabajadores::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(filas_.size());
}

int ModeloTrabajadores::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columnas_.size());
}

QVariant ModeloTrabajadores::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    // An index past the rows or columns yields an invalid value instead of failing.
    return filas_.value(index.row()).value(index.column());
}

QVariant ModeloTrabajadores::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return columnas_.value(section);
    // Rows are numbered from 1 in the vertical header.
    return section + 1;
}

QVariant ModeloTrabajadores::valor(int fila, const QString& columna) const {
    if (fila < 0 || fila >= filas_.size()) return {};
    // The first column whose name matches regardless of case wins.
    for (int i = 0; i < columnas_.size(); ++i)
        if (columnas_[i].compare(columna, Qt::CaseInsensitive) == 0) return filas_[fila].value(i);
    return {};
}

int ModeloTrabajadores::busca(const QString& columna, const QString& texto) const {
    for (int f = 0; f < filas_.size(); ++f)
        if (valor(f, columna).toString() == texto) return f;
    return -1;
}

}  // namespace catalogs
