// The maintenance windows the shell opens by name, and the start-up's and main window's calls
// into the update services.
#pragma once

namespace maintenance::forms {

void RegistraMantenimiento();

}  // namespace maintenance::forms
