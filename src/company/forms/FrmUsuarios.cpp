// The user editor.
#include "company/forms/FrmUsuarios.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>

#include "company/UsuariosSistema.h"
#include "platform/Prompt.h"
#include "shell/CargaPermisosUsuario.h"
#include "shell/Session.h"
#include "shell/forms/ModEstandarCampos.h"

namespace {

// Converts the design's twips to pixels at 15 twips each, using integer division, so 7920 becomes
// 528 and 7440 becomes 496.
constexpr int twips(int t) { return t / 15; }

const QString kTitulo = QStringLiteral("TOLVEXCFDI");

}  // namespace

FrmUsuarios::FrmUsuarios(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FrmUsuarios"));
    setWindowTitle(QStringLiteral("Usuarios"));
    construye();
    // Its designed size, unless the captions need more in this font.
    const QSize hueco = minimumSizeHint();
    // Fixes the window at least 528 by 496 pixels, and larger only when the laid-out controls need
    // more room.
    setFixedSize(qMax(twips(7920), hueco.width()), qMax(twips(7440), hueco.height()));
    connect(cmdAceptar, &QPushButton::clicked, this, &FrmUsuarios::cmdAceptar_Click);
    connect(cmdSalir, &QPushButton::clicked, this, &FrmUsuarios::cmdSalir_Click);
}

FrmUsuarios* FrmUsuarios::Instancia() {
    // The QPointer clears itself when the window is destroyed, so the next call builds a new
    // editor under the main window instead of returning a dangling pointer.
    static QPointer<FrmUsuarios> unico;
    if (!unico) unico = new FrmUsuarios(shell::session().frmPrincipal);
    return unico;
}

FrmUsuarios* FrmUsuarios::Abre(int accion, const QString& usuario) {
    FrmUsuarios* editor = Instancia();
    // Form_Load reads Accion and USUARIO, so both must be set first.
    editor->Accion = accion;
    editor->USUARIO = usuario;
    // When loading fails the editor is hidden but still returned, so the caller gets the single
    // instance either way.
    if (!editor->Form_Load()) {
        editor->hide();
        return editor;
    }
    editor->show();
    editor->raise();
    editor->activateWindow();
    return editor;
}

QCheckBox* FrmUsuarios::CasillaDe(const QString& columna) const {
    // The keys of casillas_ are stored lower-case by construye, which makes this lookup
    // case-insensitive.
    return casillas_.value(columna.toLower(), nullptr);
}

void FrmUsuarios::limpiarcampo() {
    TxtLogin->clear();
    TxtContra->clear();
    TxtNombre->clear();
}

void FrmUsuarios::limpiaCasillas() {
    for (QCheckBox* c : std::as_const(casillas_)) c->setChecked(false);
}

bool FrmUsuarios::Form_Load() {
    // 100 twips below the top of the main window's client area (under its toolbar).
    QPoint arriba(0, 0);
    if (QWidget* principal = shell::session().frmPrincipal) {
        const auto* mdi = principal->findChild<QMdiArea*>();
        // Without an MDI area the main window's top-left is used instead. Without a main window
        // the editor sits at the screen origin plus the offset.
        arriba = mdi ? mdi->mapToGlobal(QPoint(0, 0)) : principal->geometry().topLeft();
    }
    // twips(100) is 6 pixels.
    move(arriba + QPoint(0, twips(100)));
    shell::CargaPermisosUsuario();
    limpiarcampo();
    limpiaCasillas();
    // The instance is reused across requests, and an earlier modify or delete left the login box
    // disabled, so it is re-enabled here with a default palette.
    TxtLogin->setEnabled(true);
    TxtLogin->setPalette(QPalette());
    switch (Accion) {
        case 1:
            setWindowTitle(QStringLiteral("Agregando Usuario"));
            return true;
        case 2:
        case 3:
            // The row is changed or deleted by the login that was loaded, never by what is typed.
            TxtLogin->setEnabled(false);
            setWindowTitle(Accion == 2 ? QStringLiteral("Modificando Usuario")
                                       : QStringLiteral("Eliminando Usuario"));
            // A false result here makes Abre hide the editor.
            return MostrarDatos();
        default:
            setWindowTitle(QStringLiteral("Usuarios"));
            return true;
    }
}

bool FrmUsuarios::MostrarDatos() {
    QString error;
    const auto datos = company::LeeUsuario(shell::session().cnBaseDatos, USUARIO, &error);
    if (!datos) {
        // An empty error means the read worked but found no row, while a non-empty one means the
        // read itself failed.
        aviso(error.isEmpty() ? QStringLiteral("El usuario ") + USUARIO +
                                    QStringLiteral(" no existe en la base de datos")
                              : QStringLiteral("No se pudo leer el usuario: ") + error);
        return false;
    }
    TxtLogin->setText(datos->login);
    // The password is kept as a hash: the box stays empty, and empty keeps it.
    TxtContra->clear();
    TxtNombre->setText(datos->nombre);
    // construye always creates the "activado" box, so this lookup is not null. A right with no box
    // is skipped in the loop below.
    CasillaDe(QStringLiteral("activado"))->setChecked(datos->activado == 1);
    for (const QString& derecho : company::DerechosUsuario())
        if (QCheckBox* c = CasillaDe(derecho)) c->setChecked(datos->derecho(derecho) == 1);
    return true;
}

bool FrmUsuarios::tienePermiso(const QString& derecho) {
    // Permissions are reloaded first, so a change saved earlier in the session counts. When the
    // right is missing, a notice is shown and false is returned.
    shell::CargaPermisosUsuario();
    const auto& s = shell::session();
    if (s.PermisosUsuario.granted(derecho)) return true;
    platform::prompt().message(s.sUsuario + QStringLiteral(" no tiene permisos para este modulo"),
                               QStringLiteral("VELSARIO"), platform::Icon::Information,
                               platform::Buttons::Ok);
    return false;
}

void FrmUsuarios::aviso(const QString& texto, QWidget* foco) {
    platform::prompt().message(texto, kTitulo, platform::Icon::Warning, platform::Buttons::Ok);
    if (foco) foco->setFocus();
}

void FrmUsuarios::cmdAceptar_Click() {
    const QString derecho = company::DerechoAccionUsuarios(Accion);
    // Only Accion 1 to 3 map to a right, and any other value just closes the editor.
    if (derecho.isEmpty()) {
        close();
        return;
    }
    if (!tienePermiso(derecho)) return;
    // Adding stops here when CampoRequerido returns true for the login box. Modify and delete do
    // not check it, because they go by USUARIO.
    if (Accion == 1 && ModEstandar::CampoRequerido(TxtLogin)) return;

    company::DatosUsuario datos;
    datos.login = TxtLogin->text();
    datos.password = TxtContra->text();
    datos.nombre = TxtNombre->text();
    datos.activado = CasillaDe(QStringLiteral("activado"))->isChecked() ? 1 : 0;
    // Each right that has a box is recorded as 1 when checked and 0 when not.
    for (const QString& columna : company::DerechosUsuario())
        if (QCheckBox* c = CasillaDe(columna))
            datos.derechos.insert(columna, c->isChecked() ? 1 : 0);

    auto& s = shell::session();
    QString error;
    company::ResultadoUsuario r = company::ResultadoUsuario::Falla;
    if (Accion == 1) r = company::AgregaUsuario(s.cnBaseDatos, datos, &error);
    if (Accion == 2) r = company::ModificaUsuario(s.cnBaseDatos, USUARIO, datos, &error);
    // The session user is passed so that the signed-in account cannot delete itself.
    if (Accion == 3) r = company::EliminaUsuario(s.cnBaseDatos, USUARIO, s.sUsuario, &error);

    switch (r) {
        case company::ResultadoUsuario::Hecho:
            // Permissions are reloaded after a change, because the edited user may be the
            // signed-in one.
            shell::CargaPermisosUsuario();
            platform::prompt().message(
                QStringLiteral(" Se han realizado los cambios en la base de datos"), kTitulo,
                platform::Icon::Information, platform::Buttons::Ok);
            close();
            return;
        case company::ResultadoUsuario::SinLogin:
            ModEstandar::CampoRequerido(TxtLogin);
            return;
        case company::ResultadoUsuario::LoginExistente:
            aviso(QStringLiteral("El usuario ") + datos.login.trimmed() +
                      QStringLiteral(" ya existe, escriba otro Login"),
                  TxtLogin);
            return;
        case company::ResultadoUsuario::NoExiste:
            aviso(QStringLiteral("El usuario ") + USUARIO +
                  QStringLiteral(" no existe en la base de datos"));
            return;
        case company::ResultadoUsuario::UsuarioEnSesion:
            aviso(QStringLiteral("No puede eliminar el usuario con el que inició sesión"));
            return;
        case company::ResultadoUsuario::UltimoAdministrador:
            aviso(QStringLiteral(
                "No puede eliminar el último usuario activo con todos los permisos"));
            return;
        case company::ResultadoUsuario::Falla:
            platform::prompt().message(QStringLiteral("No se realizaron los cambios: ") + error,
                                       kTitulo, platform::Icon::Critical, platform::Buttons::Ok);
            return;
    }
}

void FrmUsuarios::cmdSalir_Click() {
    // Exiting also reloads the permissions before it closes.
    shell::CargaPermisosUsuario();
    close();
}

void FrmUsuarios::closeEvent(QCloseEvent* event) {
    // cerrado fires on every close, whether from Aceptar, Salir or the title bar button, so the
    // list can refresh each time.
    QWidget::closeEvent(event);
    Q_EMIT cerrado();
}
