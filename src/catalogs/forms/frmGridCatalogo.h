// The list window of one payroll catalogue: its rows in a grid, narrowed by the beginning of
// a value, and the catalogue's edit dialog opened to add, modify or delete a row.
#pragma once

#include <QString>
#include <QWidget>

#include "catalogs/ConfiguracionCatalogos.h"
#include "catalogs/EdicionCatalogos.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;

class frmGridCatalogo : public QWidget {
    Q_OBJECT

public:
    explicit frmGridCatalogo(catalogs::Catalogo catalogo, QWidget* parent = nullptr);

    // Shows the catalogue's one list window, created and loaded on first use, brought to the
    // front (and reloaded) otherwise.
    static frmGridCatalogo* Muestra(catalogs::Catalogo catalogo);

    catalogs::Catalogo catalogo() const { return catalogo_; }

public Q_SLOTS:
    void Form_Load();
    // Each time the window becomes active again: every row, the first option chosen again.
    void Form_Activate();
    // The search box's text changed: the rows that begin with it.
    void Text1_Change();
    void cmdAgregar_Click();
    void cmdModificar_Click();
    void cmdEliminar_Click();
    void Command1_Click();

protected:
    bool event(QEvent* e) override;

private:
    void consulta(const catalogs::Consulta& c);
    void anchos();
    void abreDialogo(int accion);

    catalogs::Catalogo catalogo_;
    QComboBox* cmbBuscar;
    QLineEdit* Text1;
    QTableView* DataGrid1;
    QSqlQueryModel* modelo_;
    QPushButton* cmdAgregar;
    QPushButton* cmdModificar;
    QPushButton* cmdEliminar;
    QPushButton* Command1 = nullptr;
    // The failure last told: each activation lists again, and the same failure (the server out
    // of reach) is not told again at every activation the box itself causes.
    QString avisado_;
};
