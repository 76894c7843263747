// Registering the stamping windows with the shell.
#include "stamping/forms/VentanasPac.h"

#include "shell/Ventanas.h"
#include "stamping/forms/frmGridUsuariosPac.h"

namespace stamping::forms {

void RegistraVentanasPac() {
    shell::Ventanas::registra(QStringLiteral("frmGridUsuariosPac"), shell::Ventanas::Tipo::Hija,
                              [] { return frmGridUsuariosPac::Muestra(); });
}

}  // namespace stamping::forms
