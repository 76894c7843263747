// The list window of the payroll periods or of the tax tariffs, which opens their dialog to add
// a row or to delete the row under the cursor.
#pragma once

#include <QWidget>

#include "catalogs/PeriodosTarifas.h"

class QPushButton;
class QSqlQueryModel;
class QTableView;

class frmGridFoliado : public QWidget {
    Q_OBJECT

public:
    explicit frmGridFoliado(catalogs::TablaFoliada tabla, QWidget* parent = nullptr);

    // Shows the one list window of the table (frmGridPeriodos or frmGridTarifa), created and
    // loaded on first use, brought to the front (and reloaded) otherwise.
    static frmGridFoliado* Muestra(catalogs::TablaFoliada tabla);

public Q_SLOTS:
    void Form_Load();
    void Form_Activate();
    void cmdAgregar_Click();
    void cmdEliminar_Click();

protected:
    bool event(QEvent* e) override;

private:
    void abreDialogo(int accion);

    catalogs::TablaFoliada tabla_;
    QTableView* DataGrid1;
    QSqlQueryModel* modelo_;
    QPushButton* cmdAgregar;
    QPushButton* cmdEliminar;
};
