// The catalogue part of the line dialogs: search column, search text, filter and the list of
// perception or deduction types.
#pragma once

#include <QWidget>

#include "payroll/ConceptosNomina.h"

class QComboBox;
class QLineEdit;
class QSqlQueryModel;
class QTableView;

namespace payroll::forms {

class BuscadorConceptos : public QWidget {
    Q_OBJECT

public:
    BuscadorConceptos(CatalogoConceptos catalogo, const QString& titulo, QWidget* parent = nullptr);

    // Lists the whole catalogue.
    void CargaConceptos();
    // Lists the rows that match the search text.
    void Busca();
    QLineEdit* TxtBusqueda() const { return TxtBusqueda_; }

Q_SIGNALS:
    // A double-click took a row: its trimmed TIPO, CLAVE and CONCEPTO.
    void elegido(const QString& tipo, const QString& clave, const QString& concepto);
    // Every change of the search text.
    void buscado();

private:
    void llena(const ConsultaConceptos& consulta);
    void toma(const QModelIndex& indice);

    CatalogoConceptos catalogo_;
    QComboBox* cmbBuscar;
    QLineEdit* TxtBusqueda_;
    QComboBox* cmbBuscarFiltros;
    QTableView* DataGridPartidas;
    QSqlQueryModel* modelo_;
};

}  // namespace payroll::forms
