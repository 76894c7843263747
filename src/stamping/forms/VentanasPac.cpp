// Registering the stamping windows with the shell.
#include "stamping/forms/VentanasPac.h"

#include "shell/Ventanas.h"
#include "stamping/forms/frmGridUsuariosPac.h"
#include "stamping/forms/frmUsuariosPacs.h"

namespace stamping::forms {

// The list opens through Muestra, which keeps one instance per run; the editor through
// frmUsuariosPacs::AbreSiguiente, called with no arguments as the factory the shell invokes by
// name.
void RegistraVentanasPac() {
    shell::Ventanas::registra(QStringLiteral("frmGridUsuariosPac"), shell::Ventanas::Tipo::Hija,
                              [] { return frmGridUsuariosPac::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("frmUsuariosPacs"), shell::Ventanas::Tipo::Hija,
                              [] { return frmUsuariosPacs::AbreSiguiente(); });
}

}  // namespace stamping::forms
