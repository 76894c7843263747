// The new-company window's handlers: field checks, the RFC lookup and the registration.
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "platform/Prompt.h"
#include "shell/TOLVEXRfc.h"
#include "shell/forms/CajasContribuyente.h"
#include "shell/forms/ComandosForma.h"
#include "shell/forms/frmAltaAtebNuevoContribuyente.h"

namespace {

// The title for critical messages shown through falla and for the registration messages.
const QString kTitulo = QStringLiteral("VELSARIO");

// avisa warns under the caller's title, while falla below is critical and always uses kTitulo.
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
    // The base class handles the event first, so the window is shown before the focus moves to the
    // RFC box.
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::Show) Form_Activate();
    return r;
}

// Same routing as the connection dialog: label clicks are consumed, and leaving the RFC box runs
// its check.
bool frmAltaAtebNuevoContribuyente::eventFilter(QObject* obj, QEvent* e) {
    if (shell::forms::ClicEnEtiqueta(
            obj, e, lblAceptar, lblCancelar, [this] { lblAceptar_Click(); },
            [this] { lblCancelar_Click(); }))
        return true;
    if (obj == txtRFC && shell::forms::SalidaQueValida(e)) txtRFC_Validate();
    return QWidget::eventFilter(obj, e);
}

void frmAltaAtebNuevoContribuyente::keyPressEvent(QKeyEvent* e) {
    if (!shell::forms::TeclaDeComando(
            e, [this] { cmdOK_Click(); }, [this] { cmdCancel_Click(); }))
        QWidget::keyPressEvent(e);
}

bool frmAltaAtebNuevoContribuyente::revisaRFC() {
    return shell::forms::RfcBienFormado(txtRFC, QStringLiteral("VELSARIO (validando RFC)"));
}

bool frmAltaAtebNuevoContribuyente::txtRFC_Validate() {
    // A blank RFC passes when the box is left, so the operator can move on; a missing RFC is
    // caught by the required check on acceptance.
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
    if (shell::forms::ConsultaContribuyente(busqueda_, rfc)) LlenarDatosATEB();
}

void frmAltaAtebNuevoContribuyente::LlenarDatosATEB() {
    shell::forms::LlenaCajasContribuyente(
        busqueda_, {txtanombrede, txtDireccion, txtColonia, txtCiudad, txtDelegacion, txtEstado,
                    txtPais, txtCodigoPostal, txtEmail});
}

bool frmAltaAtebNuevoContribuyente::ValidaDatosCliente(QLineEdit* caja) {
    if (!caja->text().trimmed().isEmpty()) {
        shell::forms::PintaNormal(caja);
        return false;
    }
    shell::forms::PintaAviso(caja);
    // The name shown is the object name without its three-letter prefix, so "txtColonia" gives "El
    // campo Colonia es requerido".
    const QString nombre = caja->objectName().mid(3);
    avisa(QStringLiteral("El campo ") + nombre + QStringLiteral(" es requerido"),
          QStringLiteral("VELSARIO (Validando  el campo ") + nombre + QStringLiteral(")"));
    // The focus goes back to the blank box, which keeps its warning paint until a later check
    // finds text in it.
    caja->setFocus();
    return true;
}

bool frmAltaAtebNuevoContribuyente::ValidaMailCliente(QLineEdit* caja) {
    return shell::forms::CorreoFaltanteOMalo(caja);
}

bool frmAltaAtebNuevoContribuyente::ContribuyenteDuplicado() {
    QString error;
    // RFC and Nombre each get their own message, and Falla shows the text the check put in error.
    // Every outcome except No stops the registration.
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

// The checks stop at the first failure, in this order: RFC present, RFC configuration, eight
// required boxes, e-mail, then duplicates. Only after all of them is the company registered.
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
    QStringList sinRegistro;
    // Leftover databases are reported before the result is checked, so this warning appears even
    // when the registration then fails.
    const std::optional<int> numero = shell::RegistraContribuyente(datos(), &error, &sinRegistro);
    // A database left by a registration that was cut short stays as it is; the operator is told.
    if (!sinRegistro.isEmpty())
        platform::prompt().message(
            QStringLiteral("La base de datos %1 de la carpeta de datos no está registrada como "
                           "empresa (quedó de un alta interrumpida). No se borra ni se reemplaza; "
                           "la nueva empresa toma el número siguiente.")
                .arg(sinRegistro.join(QStringLiteral(", "))),
            kTitulo, platform::Icon::Warning, platform::Buttons::Ok);
    if (!numero) {
        falla(error);
        return;
    }
    // The chosen number is kept in NumeroEmpresa, and the operator is told the new company can be
    // used only after a restart. Closing deletes the window when Muestra opened it.
    NumeroEmpresa = QString::number(*numero);
    platform::prompt().message(QStringLiteral("Para trabajar con este Contribuyente debera\n"
                                              "Cerrar la aplicacion y abrirla nuevamente "),
                               kTitulo, platform::Icon::Information, platform::Buttons::Ok);
    close();
}
