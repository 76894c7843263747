// The series registry window: the company's series of CLAFIEL, searched by series or document
// type, with the series certificate dialog opened to add, modify or delete one.
#pragma once

#include <QWidget>

#include "company/SeriesRegistro.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

class frmfoliacion : public QWidget {
    Q_OBJECT

public:
    explicit frmfoliacion(QWidget* parent = nullptr);

    // Shows the one window of the run, creating and loading it on first use, bringing it
    // forward otherwise.
    static frmfoliacion* Muestra();

    // The series of the list's current row; empty when the list holds no row.
    QString SerieSeleccionada() const;

public Q_SLOTS:
    void Form_Load();
    // Runs when the window becomes active again: the list is queried anew.
    void Form_Activate();
    void cmbBusqueda_Click();
    void cmdBuscar_Click();
    void cmdAgregar_Click();
    void cmdModificar_Click();
    void cmdEliminar_Click();
    void cmdSalir_Click();
    void Command3_Click();
    void Command4_Click();

protected:
    bool event(QEvent* e) override;

private:
    void consulta();
    void muestra(const std::optional<company::TablaSeries>& tabla, const QString& falla);
    // The refusal when the signed-in user lacks the right (and p_todo); false then.
    bool tienePermiso(const QString& derecho);
    void abreDialogo(int accion, const QString& serie);

    QComboBox* cmbBusqueda;
    QLineEdit* txtBusqueda;
    QComboBox* cmbTipoDocumento;
    QPushButton* cmdBuscar;
    QTableView* FIELES;
    QStandardItemModel* modelo_;
    company::TablaSeries tabla_;
    QPushButton* cmdAgregar;
    QPushButton* cmdModificar;
    QPushButton* cmdEliminar;
    QPushButton* cmdSalir;
    QPushButton* Command3;
    QPushButton* Command4;
};
