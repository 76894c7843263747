// The new-company window's handlers: field checks, the RFC lookup and the registration.
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/TOLVEXConexion.h"
#include "shell/TOLVEXRfc.h"
#include "shell/ValidaCorreo.h"
#include "shell/forms/frmAltaAtebNuevoContribuyente.h"

namespace {

const QString kTitulo = QStringLiteral("VELSARIO");
const QColor kAmarillo(255, 255, 128);

void pinta(QLineEdit* caja, const QColor& color) {
    QPalette p = caja->palette();
    p.setColor(QPalette::Base, color);
    caja->setPalette(p);
}

void avisa(const QString& texto, const QString& titulo) {
    platform::prompt().message(texto, titulo, platform::Icon::Warning, platform::Buttons::Ok);
}

void falla(const QString& texto) {
    platform::prompt().message(texto, kTitulo, platform::Icon::Critical, platform::Buttons::Ok);
}

}  // namespace

void frmAltaAtebNuevoContribuyente::Form_Activate() { txtRFC->setFocus(); }

// On showing rather than on every activation: a message box closing re-activates the window,
// and the focus must then stay on the box it named.
bool frmAltaAtebNuevoContribuyente::event(QEvent* e) {
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::Show) Form_Activate();
    return r;
}

bool frmAltaAtebNuevoContribuyente::eventFilter(QObject* obj, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease) {
        if (obj == lblAceptar) {
            lblAceptar_Click();
            return true;
        }
        if (obj == lblCancelar) {
            lblCancelar_Click();
            return true;
        }
    }
    // Moving on with Tab or the mouse checks the RFC; a box shown meanwhile does not.
    if (obj == txtRFC && e->type() == QEvent::FocusOut) {
        const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
        if (r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason)
            txtRFC_Validate();
    }
    return QWidget::eventFilter(obj, e);
}

void frmAltaAtebNuevoContribuyente::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            cmdOK_Click();
            return;
        case Qt::Key_Escape:
            cmdCancel_Click();
            return;
        default:
            QWidget::keyPressEvent(e);
    }
}

bool frmAltaAtebNuevoContribuyente::revisaRFC() {
    if (!TOLVEX::ValidaConfiguracionRFC(txtRFC->text())) return true;
    pinta(txtRFC, kAmarillo);
    avisa(QStringLiteral("Configuracíon del RFC no valida"),
          QStringLiteral("VELSARIO (validando RFC)"));
    txtRFC->setFocus();
    return false;
}

bool frmAltaAtebNuevoContribuyente::txtRFC_Validate() {
    if (txtRFC->text().trimmed().isEmpty()) return true;
    return revisaRFC();
}

void frmAltaAtebNuevoContribuyente::CmdRFC_Click() {
    if (revisaRFC()) BuscaContribuyenteExistente(txtRFC->text());
}

// Enter looks the taxpayer up; it never registers.
void frmAltaAtebNuevoContribuyente::cmdOK_Click() { CmdRFC_Click(); }

void frmAltaAtebNuevoContribuyente::cmdCancel_Click() { close(); }

void frmAltaAtebNuevoContribuyente::lblCancelar_Click() { close(); }

void frmAltaAtebNuevoContribuyente::BuscaContribuyenteExistente(const QString& rfc) {
    // Every local server of the original is the one local data folder here.
    if (!busqueda_.AbreConexionCFD(TOLVEX::CarpetaDatosLocal(), QString(), QString(),
                                   TOLVEX::kBaseMaster))
        return;
    if (busqueda_.ObtenerDatosDeBDExistentes(rfc)) LlenarDatosATEB();
}

void frmAltaAtebNuevoContribuyente::LlenarDatosATEB() {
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

bool frmAltaAtebNuevoContribuyente::ValidaDatosCliente(QLineEdit* caja) {
    if (!caja->text().trimmed().isEmpty()) {
        pinta(caja, Qt::white);
        return false;
    }
    pinta(caja, kAmarillo);
    const QString nombre = caja->objectName().mid(3);
    avisa(QStringLiteral("El campo ") + nombre + QStringLiteral(" es requerido"),
          QStringLiteral("VELSARIO (Validando  el campo ") + nombre + QStringLiteral(")"));
    caja->setFocus();
    return true;
}

bool frmAltaAtebNuevoContribuyente::ValidaMailCliente(QLineEdit* caja) {
    if (caja->text().trimmed().isEmpty()) {
        pinta(caja, kAmarillo);
        avisa(QStringLiteral("El campo Email es requerido"), QString());
        caja->setFocus();
        return true;
    }
    pinta(caja, Qt::white);
    if (shell::CorreoBienEscrito(caja->text())) return false;
    avisa(QStringLiteral("El campo Email esta mal escrito o es incorrecto"), QString());
    return true;
}

bool frmAltaAtebNuevoContribuyente::ContribuyenteDuplicado() {
    QString error;
    switch (shell::ContribuyenteDuplicado(datos(), &error)) {
        case shell::Duplicado::No:
            return false;
        case shell::Duplicado::RFC:
            falla(QStringLiteral("El RFC del contribuyente ya existe"));
            return true;
        case shell::Duplicado::Nombre:
            falla(QStringLiteral("El nombre del contribuyente ya existe"));
            return true;
        case shell::Duplicado::Falla:
            break;
    }
    falla(error);
    return true;
}

void frmAltaAtebNuevoContribuyente::lblAceptar_Click() {
    if (ValidaDatosCliente(txtRFC)) return;
    // Leaving the box has already said what is wrong with it.
    if (TOLVEX::ValidaConfiguracionRFC(txtRFC->text())) return;
    for (QLineEdit* c : {txtanombrede, txtDireccion, txtColonia, txtCiudad, txtDelegacion,
                         txtEstado, txtCodigoPostal, txtPais})
        if (ValidaDatosCliente(c)) return;
    if (ValidaMailCliente(txtEmail)) return;
    if (ContribuyenteDuplicado()) return;

    QString error;
    const std::optional<int> numero = shell::RegistraContribuyente(datos(), &error);
    if (!numero) {
        falla(error);
        return;
    }
    NumeroEmpresa = QString::number(*numero);
    platform::prompt().message(QStringLiteral("Para trabajar con este Contribuyente debera\n"
                                              "Cerrar la aplicacion y abrirla nuevamente "),
                               kTitulo, platform::Icon::Information, platform::Buttons::Ok);
    close();
}
