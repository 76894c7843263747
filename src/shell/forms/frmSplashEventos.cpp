// The sign-in window's handlers: the company list and choice, the user check and the sign-in.
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTimer>

#include "platform/Prompt.h"
#include "shell/InicioSesion.h"
#include "shell/ModEstandarErrores.h"
#include "shell/Session.h"
#include "shell/forms/ComandosForma.h"
#include "shell/forms/ModEstandarSistema.h"
#include "shell/forms/frmSplash.h"

namespace {

void pinta(QLineEdit* caja, const QColor& color) {
    QPalette p = caja->palette();
    p.setColor(QPalette::Base, color);
    caja->setPalette(p);
}

void dice(const QString& texto) {
    platform::prompt().message(texto, QString(), platform::Icon::None, platform::Buttons::Ok);
}

}  // namespace

bool frmSplash::BotonIzquierdoPresionado() {
    return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
}

bool frmSplash::event(QEvent* e) {
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return r;
}

void frmSplash::Form_Activate() { LlenaEmpresas(); }

// Each activation lists the companies afresh; the company already chosen stays chosen.
void frmSplash::LlenaEmpresas() {
    const QString elegida = cmbEmpresa->currentText();
    QList<shell::EmpresaNoLegible> noLegibles;
    QString error;
    const QStringList empresas = shell::EmpresasDisponibles(&noLegibles, &error);
    if (!error.isEmpty()) {
        // The list stays as it was (the server out of reach, say); the box's own closing
        // activates the window again, so the same failure is told once.
        const QString falla = error.section(QLatin1Char('\n'), 0, 0);
        if (falla != sinRegistro_) {
            sinRegistro_ = falla;
            platform::prompt().message(error, QString(), platform::Icon::Critical,
                                       platform::Buttons::Ok);
        }
        return;
    }
    sinRegistro_.clear();
    for (const shell::EmpresaNoLegible& e : noLegibles) {
        if (avisadas_.contains(e.base)) continue;
        avisadas_.insert(e.base);
        platform::prompt().message(
            QStringLiteral("La empresa %1 no se muestra en la lista: su base de datos no se "
                           "puede usar.\n")
                    .arg(e.nombre) +
                e.causa,
            QString(), platform::Icon::Warning, platform::Buttons::Ok);
    }
    {
        const QSignalBlocker quieto(cmbEmpresa);
        cmbEmpresa->clear();
        cmbEmpresa->addItems(empresas);
        if (empresas.isEmpty()) return;
        const int previa = empresas.indexOf(elegida);
        cmbEmpresa->setCurrentIndex(previa >= 0 ? previa : 0);
    }
    cmbEmpresa_Click();
}

void frmSplash::cmbEmpresa_Click() {
    if (cmbEmpresa->currentIndex() < 0) return;
    QString error;
    if (!shell::EligeEmpresa(cmbEmpresa->currentText(), &error))
        platform::prompt().message(error, QString(), platform::Icon::Critical,
                                   platform::Buttons::Ok);
}

bool frmSplash::ValidaUsuario() {
    // Leaving the user box for "Salir" with the button held is on the way out: no check.
    if (BotonIzquierdoPresionado() && ZonaPuntero != 0) return false;
    return revisaUsuario();
}

bool frmSplash::revisaUsuario() {
    txtUserName->setText(txtUserName->text().trimmed());
    // A check that finds nobody leaves no earlier user's password to compare with.
    PasswordUsuario.reset();
    const shell::BusquedaUsuario r = shell::BuscaUsuarioActivo(txtUserName->text());
    switch (r.estado) {
        case shell::EstadoBusqueda::NoExiste:
            dice(QStringLiteral("¡No existe el Usuario! o Esta Inactivo\nInténtelo nuevamente"));
            txtUserName->selectAll();
            pinta(txtUserName, QColor(255, 255, 128));
            txtUserName->setFocus();
            // Leaving with Tab, the box's own focus-out handling comes after this check and
            // would drop the selection: it is made again once that is done.
            QTimer::singleShot(0, txtUserName, [caja = txtUserName] {
                if (caja->hasFocus()) caja->selectAll();
            });
            return true;
        case shell::EstadoBusqueda::Encontrado:
            PasswordUsuario = r.usuario.password;
            pinta(txtUserName, Qt::white);
            lblNombre->setText(r.usuario.nombre);
            return false;
        case shell::EstadoBusqueda::Falla:
            break;
    }
    ModEstandar::ManejaError(QStringLiteral("Validate del Splash"), QString(), r.error);
    return false;
}

void frmSplash::lblAceptar_Click() {
    auto& s = shell::session();
    if (s.sBaseDatosEmpresa.isEmpty()) {
        dice(QStringLiteral("¡No ha seleccionado la Empresa!\nInténtelo nuevamente"));
        cmbEmpresa->setFocus();
        return;
    }
    if (revisaUsuario()) return;
    if (!shell::PasswordValida(txtPassword->text(), PasswordUsuario)) {
        dice(QStringLiteral("¡Password inválido!\nInténtelo nuevamente"));
        txtPassword->selectAll();
        txtPassword->setFocus();
        return;
    }
    s.sUsuario = txtUserName->text();
    s.cnBaseDatos.close();
    hide();
    ModEstandar::IniciaSistema(servicios_);
}

void frmSplash::cmdAccept_Click() { lblAceptar_Click(); }

void frmSplash::lblCancelar_Click() {
    ModEstandar::TerminaSistema();
    close();
}

void frmSplash::cmdCancel_Click() { lblCancelar_Click(); }

void frmSplash::keyPressEvent(QKeyEvent* e) {
    if (!shell::forms::TeclaDeComando(
            e, [this] { lblAceptar_Click(); }, [this] { cmdCancel_Click(); }))
        QWidget::keyPressEvent(e);
}

void frmSplash::mouseMoveEvent(QMouseEvent* e) {
    ZonaPuntero = 0;
    QWidget::mouseMoveEvent(e);
}

bool frmSplash::eventFilter(QObject* obj, QEvent* e) {
    if (shell::forms::ClicEnEtiqueta(
            obj, e, lblAceptar, lblCancelar, [this] { lblAceptar_Click(); },
            [this] { lblCancelar_Click(); }))
        return true;
    if (obj == lblCancelar && e->type() == QEvent::MouseMove) ZonaPuntero = 2;
    if (obj == txtUserName && shell::forms::SalidaQueValida(e)) ValidaUsuario();
    return QWidget::eventFilter(obj, e);
}

// Unloading the sign-in window ends the program.
void frmSplash::closeEvent(QCloseEvent* e) {
    e->accept();
    ModEstandar::FinPrograma();
}
