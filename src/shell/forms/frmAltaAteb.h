// The connection dialog: the data folder or database server and the master database, and the
// installation's principal taxpayer, asked for when the stored settings give no working
// connection.
#pragma once

#include <QDialog>
#include <memory>

#include "shell/BuscaContribuyente.h"
#include "shell/ConfiguraConexionInicial.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class frmAltaAteb : public QDialog, public ModValidaAltaAteb::DialogoAltaAteb {
    Q_OBJECT

public:
    explicit frmAltaAteb(QWidget* parent = nullptr);
    ~frmAltaAteb() override;

    // A new dialog for the connection set-up.
    static std::unique_ptr<ModValidaAltaAteb::DialogoAltaAteb> crea();

    // True once an acceptance made a working connection.
    bool OKCFDi = false;

    // The load: default boxes, and the master database made sure of in the local data folder.
    void Form_Load() override;
    shell::CajasAltaAteb cajas() const override;
    void ponCajas(const shell::CajasAltaAteb& cajas) override;
    bool muestraModal() override;
    bool reintentar() const override { return reintentar_; }
    bool cargaDiceYa() const override { return cargaDiceYa_; }

    // True when the box is blank (it is painted and the operator told).
    bool ValidaDatosCliente(QLineEdit* caja);
    // True when the e-mail is blank or malformed (the operator is told).
    bool ValidaMailCliente(QLineEdit* caja);
    // Fills the taxpayer boxes from the first row the lookup found.
    void LlenarDatosATEB();
    QString ObtenerNombreDePc();
    shell::BuscaContribuyente& busqueda() { return busqueda_; }

public Q_SLOTS:
    void Form_Activate();
    // Leaving the RFC box: a malformed RFC is reported and the focus goes back.
    bool txtRFC_Validate();
    void CmdRFC_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void lblAceptar_Click();
    void lblCancelar_Click();
    // Shows the connection boxes that the compact dialog hides, to give a database server.
    void cmdServidor_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    void construye();
    QLineEdit* caja(const char* nombre, int largoMaximo = 0);
    // Checks the RFC's shape and tells the operator when it is wrong; true when it is right.
    bool revisaRFC();
    void BuscaContribuyenteExistente(const QString& rfc);
    // The local data folder answered: the connection boxes are not needed.
    void compacta();
    void muestraConexion();
    // Login and password are asked for only when the server box names a database server.
    void ajustaLogin();

    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLineEdit *txtServerName = nullptr, *txtDatabase = nullptr, *txtUserName = nullptr,
              *txtPassword = nullptr;
    QLineEdit *txtRFC = nullptr, *txtanombrede = nullptr, *txtDireccion = nullptr,
              *txtNumExterior = nullptr, *txtNumInterior = nullptr, *txtColonia = nullptr,
              *txtCiudad = nullptr, *txtDelegacion = nullptr, *txtEstado = nullptr,
              *txtPais = nullptr, *txtCodigoPostal = nullptr, *txtEmail = nullptr;
    QToolButton* CmdRFC = nullptr;
    QLabel *lblAceptar = nullptr, *lblCancelar = nullptr;
    QPushButton *cmdOK = nullptr, *cmdCancel = nullptr, *cmdServidor = nullptr;
    // The last acceptance gave a server that did not answer: the dialog is to be shown again.
    bool reintentar_ = false;
    bool cargaDiceYa_ = false;

    QString NombreDelEquipo_cn;
    shell::BuscaContribuyente busqueda_;
};
