// The list of the company's PAC accounts ("Consulta Usuarios PAC"): RFC, PAC, user, masked
// password and contract, searched by PAC, user or password, with the editor opened on a row.
#pragma once

#include <QWidget>

#include "stamping/UsuariosPacs.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace stamping::forms {
class ModeloUsuariosPac;
}

class frmGridUsuariosPac : public QWidget {
    Q_OBJECT

public:
    explicit frmGridUsuariosPac(QWidget* parent = nullptr);

    // Shows the one list of the run, created and loaded on first use, brought forward and
    // reloaded otherwise.
    static frmGridUsuariosPac* Muestra();

    // The account of the grid's current row; nullopt when the grid holds none.
    std::optional<stamping::CuentaUsuarioPac> CuentaSeleccionada() const;
    // The rows shown.
    const std::vector<stamping::CuentaUsuarioPac>& Cuentas() const;

public Q_SLOTS:
    void Form_Load();
    // Each time the list becomes active again: every row, "PAC" as the search column.
    void Form_Activate();
    void ActualizaGridUsuariosPacs();
    void Text1_Change();
    void cmdModificar_Click();

protected:
    bool event(QEvent* e) override;

private:
    void llena(const QString& columna, const QString& texto);

    QComboBox* cmbBuscar;
    QLineEdit* Text1;
    QTableView* DataGrid1;
    stamping::forms::ModeloUsuariosPac* modelo_;
    QPushButton* cmdModificar;
};
