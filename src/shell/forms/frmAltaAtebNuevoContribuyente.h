// The new-company window: a further taxpayer's RFC, name, fiscal address and e-mail, prefilled
// from another database of the data folder when one knows the RFC, registered with a database
// of its own.
#pragma once

#include <QWidget>

#include "shell/AltaContribuyente.h"
#include "shell/BuscaContribuyente.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class frmAltaAtebNuevoContribuyente : public QWidget {
    Q_OBJECT

public:
    explicit frmAltaAtebNuevoContribuyente(QWidget* parent = nullptr);
    ~frmAltaAtebNuevoContribuyente() override;

    // Shows the one window of the run, creating it on first use, bringing it forward otherwise.
    static frmAltaAtebNuevoContribuyente* Muestra();

    // The number of the company being created; set once the registration has chosen it.
    QString NumeroEmpresa;

    // True when the box is blank (it is painted and the operator told).
    bool ValidaDatosCliente(QLineEdit* caja);
    // True when the e-mail is blank or malformed (the operator is told).
    bool ValidaMailCliente(QLineEdit* caja);
    // True when the RFC or the name is already registered (the operator is told).
    bool ContribuyenteDuplicado();
    void LlenarDatosATEB();
    shell::DatosAltaContribuyente datos() const;

public Q_SLOTS:
    void Form_Activate();
    bool txtRFC_Validate();
    void CmdRFC_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void lblAceptar_Click();
    void lblCancelar_Click();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void construye();
    QLineEdit* caja(const char* nombre, const char* ayuda, int largoMaximo = 0);
    bool revisaRFC();
    void BuscaContribuyenteExistente(const QString& rfc);

    QGroupBox* Frame1 = nullptr;
    QLineEdit *txtRFC = nullptr, *txtanombrede = nullptr, *txtDireccion = nullptr,
              *txtNumExterior = nullptr, *txtNumInterior = nullptr, *txtColonia = nullptr,
              *txtCiudad = nullptr, *txtDelegacion = nullptr, *txtEstado = nullptr,
              *txtPais = nullptr, *txtCodigoPostal = nullptr, *txtEmail = nullptr;
    QToolButton* CmdRFC = nullptr;
    QLabel *lblAceptar = nullptr, *lblCancelar = nullptr;
    QPushButton *cmdOK = nullptr, *cmdCancel = nullptr;
    shell::BuscaContribuyente busqueda_;
};
