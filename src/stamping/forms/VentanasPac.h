// The stamping windows the main window opens by name.
#pragma once

namespace stamping::forms {

// Registers the PAC account list "frmGridUsuariosPac" and its editor "frmUsuariosPacs" as
// children of the main window.
void RegistraVentanasPac();

}  // namespace stamping::forms
