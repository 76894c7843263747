// The shell's own windows that the toolbar opens by name.
#include "shell/forms/VentanasShell.h"

#include "shell/PermisosToolbar.h"
#include "shell/Ventanas.h"
#include "shell/forms/frmAbout.h"
#include "shell/forms/frmAltaAtebNuevoContribuyente.h"

namespace shell::forms {

void RegistraVentanasShell() {
    using shell::Ventanas::Tipo;
    shell::Ventanas::registra(kVentanaNuevoContribuyente, Tipo::Superior,
                              [] { return frmAltaAtebNuevoContribuyente::Muestra(); });
    shell::Ventanas::registra(kVentanaAcercaDe, Tipo::Hija, [] { return frmAbout::Muestra(); });
}

}  // namespace shell::forms
