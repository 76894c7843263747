// The connection dialog's handlers: field checks, the RFC lookup, acceptance and cancellation.
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSysInfo>

#include "platform/Prompt.h"
#include "shell/ModValidaAltaAteb.h"
#include "shell/TOLVEXRfc.h"
#include "shell/TOLVEXServidor.h"
#include "shell/forms/CajasContribuyente.h"
#include "shell/forms/ComandosForma.h"
#include "shell/forms/ModEstandarCampos.h"
#include "shell/forms/frmAltaAteb.h"

// Each showing starts the operator on the RFC box; showEvent calls this only after the base class
// has shown the dialog.
void frmAltaAteb::Form_Activate() { txtRFC->setFocus(); }

void frmAltaAteb::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_Activate();
}

// Clicks on the two command labels are consumed here and sent to the accept and cancel handlers.
// For the RFC box, the events the shared helper treats as leaving the box run the RFC check, and
// the event still goes on to the base filter.
bool frmAltaAteb::eventFilter(QObject* obj, QEvent* event) {
    if (shell::forms::ClicEnEtiqueta(
            obj, event, lblAceptar, lblCancelar, [this] { lblAceptar_Click(); },
            [this] { lblCancelar_Click(); }))
        return true;
    if (obj == txtRFC && shell::forms::SalidaQueValida(event)) txtRFC_Validate();
    return QDialog::eventFilter(obj, event);
}

// Keys the shared helper takes as commands go to the OK and Cancel handlers; any other key keeps
// the dialog's default handling.
void frmAltaAteb::keyPressEvent(QKeyEvent* event) {
    if (!shell::forms::TeclaDeComando(
            event, [this] { cmdOK_Click(); }, [this] { cmdCancel_Click(); }))
        QDialog::keyPressEvent(event);
}

bool frmAltaAteb::revisaRFC() {
    return shell::forms::RfcBienFormado(txtRFC, QStringLiteral("TOLVEXFAC (validando RFC)"));
}

// Unlike the new-company window, a blank RFC is not let through on leaving the box: it goes to the
// same shape check.
bool frmAltaAteb::txtRFC_Validate() { return revisaRFC(); }

void frmAltaAteb::CmdRFC_Click() {
    if (revisaRFC()) BuscaContribuyenteExistente(txtRFC->text());
}

// Enter looks the taxpayer up; it never accepts the dialog.
void frmAltaAteb::cmdOK_Click() { CmdRFC_Click(); }

void frmAltaAteb::cmdCancel_Click() { done(QDialog::Rejected); }

void frmAltaAteb::lblCancelar_Click() {
    OKCFDi = false;
    done(QDialog::Rejected);
}

bool frmAltaAteb::ValidaDatosCliente(QLineEdit* caja) { return ModEstandar::CampoRequerido(caja); }

bool frmAltaAteb::ValidaMailCliente(QLineEdit* caja) {
    return shell::forms::CorreoFaltanteOMalo(caja);
}

// The checks stop at the first failure, in this order: RFC present, RFC configuration, the eight
// required taxpayer boxes, then the e-mail. The exterior and interior numbers are not required.
void frmAltaAteb::lblAceptar_Click() {
    if (ValidaDatosCliente(txtRFC)) return;
    // Leaving the box has already said what is wrong with it.
    if (TOLVEX::ValidaConfiguracionRFC(txtRFC->text())) return;
    for (QLineEdit* c : {txtanombrede, txtDireccion, txtColonia, txtCiudad, txtDelegacion,
                         txtEstado, txtCodigoPostal, txtPais})
        if (ValidaDatosCliente(c)) return;
    if (ValidaMailCliente(txtEmail)) return;
    {
        // Reaching a server may take up to its connection time-out.
        struct CursorEspera {
            CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~CursorEspera() { QApplication::restoreOverrideCursor(); }
        } espera;
        OKCFDi = ModValidaAltaAteb::AceptaAltaAteb(cajas());
    }
    // A retry is asked for only when the connection failed and the server box names something
    // other than the integrated engine. A failure with a named server retitles the frame and
    // rejects, while a failure on the integrated engine just rejects.
    reintentar_ = !OKCFDi && TOLVEX::InterpretaServidor(txtServerName->text()).motor !=
                                 TOLVEX::CajaServidor::Motor::Integrado;
    if (reintentar_) Frame1->setTitle(QStringLiteral("Error en Conección a Base de Datos"));
    done(OKCFDi ? QDialog::Accepted : QDialog::Rejected);
}

// A blank host name is reported and replaced by "(local)", so the caller gets a non-empty name on
// both paths.
QString frmAltaAteb::ObtenerNombreDePc() {
    const QString nombre = QSysInfo::machineHostName();
    if (!nombre.isEmpty()) return nombre;
    platform::prompt().message(QStringLiteral("No cuenta con Nombre de Equipo"), QString());
    return QStringLiteral("(local)");
}

// The machine name is stored before the lookup; the boxes are filled only when the query reports a
// match.
void frmAltaAteb::BuscaContribuyenteExistente(const QString& rfc) {
    NombreDelEquipo_cn = ObtenerNombreDePc();
    if (shell::forms::ConsultaContribuyente(busqueda_, rfc)) LlenarDatosATEB();
}

void frmAltaAteb::LlenarDatosATEB() {
    shell::forms::LlenaCajasContribuyente(
        busqueda_, {txtanombrede, txtDireccion, txtColonia, txtCiudad, txtDelegacion, txtEstado,
                    txtPais, txtCodigoPostal, txtEmail});
}
