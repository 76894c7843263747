// The model behind a list grid: the rows of a statement shown as the operator reads them.
#pragma once

#include <QIdentityProxyModel>
#include <QList>
#include <QSqlQueryModel>

class QTableView;

namespace shell::forms {

// Dates read dd/mm/yyyy, amounts with two decimals aligned to the right; the rest as stored.
class ModeloRejilla : public QSqlQueryModel {
public:
    using QSqlQueryModel::QSqlQueryModel;
    QVariant data(const QModelIndex& item, int role = Qt::DisplayRole) const override;
    // Columns that hold amounts: a whole number stored in them reads 0.00 too.
    void ponColumnasImporte(const QList<int>& columnas) { importes_ = columnas; }

private:
    QList<int> importes_;
};

// The same reading over any other model (the employee list's own, a standard item model): the
// source keeps its raw values for the code, the grid shows them formatted.
class FormatoRejilla : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& item, int role = Qt::DisplayRole) const override;
    void ponColumnasImporte(const QList<int>& columnas) { importes_ = columnas; }

private:
    QList<int> importes_;
};

// Each column at least as wide as `anchos` gives (in twips) and wide enough for its caption and
// its values, so nothing is clipped.
void AjustaColumnas(QTableView* rejilla, const QList<int>& anchos = {});

}  // namespace shell::forms
