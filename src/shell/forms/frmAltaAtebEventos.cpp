// The connection dialog's handlers: field checks, the RFC lookup, acceptance and cancellation.
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRegularExpression>
#include <QSysInfo>

#include "platform/Prompt.h"
#include "shell/ModValidaAltaAteb.h"
#include "shell/Session.h"
#include "shell/TOLVEXConexion.h"
#include "shell/TOLVEXRfc.h"
#include "shell/forms/ModEstandarCampos.h"
#include "shell/forms/frmAltaAteb.h"

namespace {

const QColor kAmarillo(255, 255, 128);

void pinta(QLineEdit* caja, const QColor& color) {
    QPalette p = caja->palette();
    p.setColor(QPalette::Base, color);
    caja->setPalette(p);
}

void avisa(const QString& texto, const QString& titulo = QString()) {
    platform::prompt().message(texto, titulo, platform::Icon::Warning, platform::Buttons::Ok);
}

}  // namespace

void frmAltaAteb::Form_Activate() { txtRFC->setFocus(); }

void frmAltaAteb::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_Activate();
}

bool frmAltaAteb::eventFilter(QObject* obj, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        if (obj == lblAceptar) {
            lblAceptar_Click();
            return true;
        }
        if (obj == lblCancelar) {
            lblCancelar_Click();
            return true;
        }
    }
    // Only moving on with Tab or the mouse validates; a box shown meanwhile does not.
    if (obj == txtRFC && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
        if (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason)
            txtRFC_Validate();
    }
    return QDialog::eventFilter(obj, event);
}

void frmAltaAteb::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            cmdOK_Click();
            return;
        case Qt::Key_Escape:
            cmdCancel_Click();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

bool frmAltaAteb::revisaRFC() {
    if (!TOLVEX::ValidaConfiguracionRFC(txtRFC->text())) return true;
    pinta(txtRFC, kAmarillo);
    avisa(QStringLiteral("Configuracíon del RFC no valida"),
          QStringLiteral("TOLVEXFAC (validando RFC)"));
    txtRFC->setFocus();
    return false;
}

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
    if (caja->text().trimmed().isEmpty()) {
        pinta(caja, kAmarillo);
        avisa(QStringLiteral("El campo Email es requerido"));
        caja->setFocus();
        return true;
    }
    pinta(caja, Qt::white);
    // Found anywhere in the text. Written without nested optional repeats, which match the
    // same addresses but could take forever on a long text that fails.
    static const QRegularExpression correo(
        QStringLiteral("[A-Za-z0-9_]+(?:[.-][A-Za-z0-9_]+)*@[A-Za-z0-9_]+(?:[.-][A-Za-z0-9_]+)*"
                       "(?:\\.[A-Za-z0-9_]{2,3})+"));
    if (correo.match(caja->text()).hasMatch()) return false;
    avisa(QStringLiteral("El campo Email esta mal escrito o es incorrecto"));
    return true;
}

void frmAltaAteb::lblAceptar_Click() {
    if (ValidaDatosCliente(txtRFC)) return;
    // Leaving the box has already said what is wrong with it.
    if (TOLVEX::ValidaConfiguracionRFC(txtRFC->text())) return;
    for (QLineEdit* c : {txtanombrede, txtDireccion, txtColonia, txtCiudad, txtDelegacion,
                         txtEstado, txtCodigoPostal, txtPais})
        if (ValidaDatosCliente(c)) return;
    if (ValidaMailCliente(txtEmail)) return;
    OKCFDi = ModValidaAltaAteb::AceptaAltaAteb(cajas());
    done(OKCFDi ? QDialog::Accepted : QDialog::Rejected);
}

QString frmAltaAteb::ObtenerNombreDePc() {
    const QString nombre = QSysInfo::machineHostName();
    if (!nombre.isEmpty()) return nombre;
    platform::prompt().message(QStringLiteral("No cuenta con Nombre de Equipo"), QString());
    return QStringLiteral("(local)");
}

void frmAltaAteb::BuscaContribuyenteExistente(const QString& rfc) {
    NombreDelEquipo_cn = ObtenerNombreDePc();
    // Every local server of the original is the one local data folder here.
    if (!busqueda_.AbreConexionCFD(TOLVEX::CarpetaDatosLocal(), QString(), QString(),
                                   TOLVEX::kBaseMaster))
        return;
    if (busqueda_.ObtenerDatosDeBDExistentes(rfc)) LlenarDatosATEB();
}

void frmAltaAteb::LlenarDatosATEB() {
    const auto& filas = shell::session().DatosContribuyente;
    if (!busqueda_.DatosContribuyenteObtenidos() || filas.empty()) return;
    const auto& f = filas.front();
    txtanombrede->setText(f[1]);
    txtDireccion->setText(f[2]);
    txtColonia->setText(f[3]);
    txtCiudad->setText(f[4]);
    txtDelegacion->setText(f[5]);
    txtEstado->setText(f[6]);
    txtPais->setText(f[7]);
    txtCodigoPostal->setText(f[8]);
    txtEmail->setText(f[14]);
}
