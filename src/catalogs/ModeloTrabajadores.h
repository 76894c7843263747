// The rows of the employee catalogue as a read-only table model for the list window.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariant>

#include "platform/Db.h"

namespace catalogs {

class ModeloTrabajadores : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ModeloTrabajadores(QObject* parent = nullptr);

    // Reads every employee anew, in the order of their ID; the columns are the table's. False
    // with the reason in `error` when the query failed (the model is then empty).
    bool carga(platform::db::Connection& cn, QString* error = nullptr);
    // Forgets the rows and columns.
    void vacia();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const QStringList& columnas() const { return columnas_; }
    // The value of `columna` (case-blind) in row `fila`; invalid when either is missing.
    QVariant valor(int fila, const QString& columna) const;
    // The first row whose `columna` equals `texto` exactly; -1 when there is none.
    int busca(const QString& columna, const QString& texto) const;

private:
    QStringList columnas_;
    QList<QList<QVariant>> filas_;
};

}  // namespace catalogs
