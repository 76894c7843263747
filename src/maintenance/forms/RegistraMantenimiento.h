// The maintenance windows the shell opens by name.
#pragma once

namespace maintenance::forms {

void RegistraMantenimiento();

}  // namespace maintenance::forms
