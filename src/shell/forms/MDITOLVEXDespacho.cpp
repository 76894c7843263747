// The toolbar's and the menus' dispatch under the signed-in user's rights.
#include "platform/Prompt.h"
#include "shell/CargaPermisosUsuario.h"
#include "shell/Session.h"
#include "shell/Ventanas.h"
#include "shell/forms/MDITOLVEX.h"
#include "shell/forms/ModEstandarSistema.h"

namespace {

const QString kTitulo = QStringLiteral("VELSARIO");

// The user's rights read again; when they cannot be, the operator reads why (the server out of
// reach, say) instead of a refusal or nothing at all.
bool cargaPermisos() {
    QString error;
    if (shell::CargaPermisosUsuario(&error)) return true;
    platform::prompt().message(error, kTitulo, platform::Icon::Critical, platform::Buttons::Ok);
    return false;
}

}  // namespace

void MDITOLVEX::posiciones(int indice) {
    if (indice == 14) {
        ConfirmaCierre();
        return;
    }
    if (!cargaPermisos()) return;
    if (const auto regla = shell::ReglaBoton(indice)) despacha(*regla);
}

void MDITOLVEX::Toolbar1_ButtonMenuClick(const QString& entrada) {
    if (cargaPermisos()) despacha(shell::ReglaMenu(entrada));
}

void MDITOLVEX::despacha(const shell::ReglaToolbar& regla) {
    const shell::Session& s = shell::session();
    if (!shell::Autorizado(regla, s.PermisosUsuario)) {
        if (!regla.rechazoCallado)
            platform::prompt().message(shell::TextoSinPermiso(s.sUsuario), kTitulo,
                                       platform::Icon::Information, platform::Buttons::Ok);
        return;
    }
    // A window not in this build yet opens nothing.
    if (!regla.ventana.isEmpty()) shell::Ventanas::abre(regla.ventana);
}

void MDITOLVEX::ConfirmaCierre() {
    if (platform::prompt().message(QStringLiteral("En estos momentos se cerrará la aplicación"),
                                   kTitulo, platform::Icon::None,
                                   platform::Buttons::YesNo) == platform::Answer::Yes)
        ModEstandar::FinPrograma();
}
