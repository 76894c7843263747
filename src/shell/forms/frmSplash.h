// The sign-in window, the program's first window: the company, the login and the password.
// It stays loaded, hidden, for the whole run; closing it ends the program.
#pragma once

#include <QSet>
#include <QWidget>
#include <optional>

#include "shell/Servicios.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmSplash : public QWidget {
    Q_OBJECT

public:
    // `servicios`: the update check of the load, and what the main window gets after sign-in.
    explicit frmSplash(const shell::Servicios& servicios, QWidget* parent = nullptr);

    // The load: application code and title, the connection set-up and the update check.
    // False when the program must end instead of showing the window.
    bool Form_Load();
    void IniciarProyecto();

    // The stored password of the user that the last check found; none when the last check
    // found nobody, failed, or the row holds no password.
    std::optional<QString> PasswordUsuario;
    // Where the pointer was last reported: 0 over the window, 2 over "Salir".
    int ZonaPuntero = 0;

    // True while the left mouse button is held down.
    static bool BotonIzquierdoPresionado();

public Q_SLOTS:
    // Fills the company list again and chooses a company.
    void Form_Activate();
    void cmbEmpresa_Click();
    // The user check when the focus leaves the user box; true keeps the focus there.
    bool ValidaUsuario();
    void lblAceptar_Click();
    void lblCancelar_Click();
    void cmdAccept_Click();
    void cmdCancel_Click();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    shell::Servicios servicios_;
    void construye();
    void LlenaEmpresas();
    // The lookup itself, without the pointer check.
    bool revisaUsuario();

    QComboBox* cmbEmpresa = nullptr;
    QLineEdit *txtUserName = nullptr, *txtPassword = nullptr;
    QLabel *lblNombre = nullptr, *lblAceptar = nullptr, *lblCancelar = nullptr,
           *lblProductName = nullptr;
    QPushButton *cmdAccept = nullptr, *cmdCancel = nullptr;
    // Companies whose unreadable database the operator has been told of, told once a run.
    QSet<QString> avisadas_;
    // The registry's failure last told (its first line): told once, not at each activation.
    QString sinRegistro_;
};
