// The shell's own windows that the toolbar opens by name.
#pragma once

namespace shell::forms {

// Registers the new-company window and the about box (again harmlessly).
void RegistraVentanasShell();

}  // namespace shell::forms
