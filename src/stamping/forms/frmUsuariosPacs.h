// The PAC account editor ("Configuración de Usuarios Pacs"): the password and the contract of
// one account of the list change; the PAC and the user name are shown only.
#pragma once

#include <QWidget>

#include "stamping/UsuariosPacs.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class frmUsuariosPacs : public QWidget {
    Q_OBJECT

public:
    explicit frmUsuariosPacs(QWidget* parent = nullptr);

    // The open editor, nullptr when none is open.
    static frmUsuariosPacs* Abierto();
    // Opens the editor on `cuenta` to modify it, or, when it is open, puts `cuenta` into it and
    // brings it forward (its load does not run again). The list goes through the shell, which
    // places the editor in the main window: it names the account with Siguiente first.
    static frmUsuariosPacs* Abre(const stamping::CuentaUsuarioPac& cuenta);
    static void Siguiente(const stamping::CuentaUsuarioPac& cuenta);
    static frmUsuariosPacs* AbreSiguiente();

    // 2 modify, the only mode; set before Form_Load.
    int Accion = 0;

    // The account shown; the password box starts empty (left empty, the stored one stays).
    void PonCuenta(const stamping::CuentaUsuarioPac& cuenta);
    const stamping::CuentaUsuarioPac& Cuenta() const { return cuenta_; }

Q_SIGNALS:
    // The editor closed, saved or not.
    void cerrado();

public Q_SLOTS:
    void Form_Load();
    void cmdGuardar_Click();
    void cmdCancelar_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    stamping::CuentaUsuarioPac cuenta_;
    QComboBox* cmbPac;
    QLineEdit* txtUserPac;
    QLineEdit* txtPasswordPac;
    QLineEdit* txtContrato;
    QPushButton* CmdGuardar;
    QPushButton* cmdCancelar;
};
