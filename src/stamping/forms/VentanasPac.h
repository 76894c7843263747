// The stamping windows the main window opens by name.
#pragma once

namespace stamping::forms {

// Registers "frmGridUsuariosPac", the PAC account list, as a child of the main window.
void RegistraVentanasPac();

}  // namespace stamping::forms
