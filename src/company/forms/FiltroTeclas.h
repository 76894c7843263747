// Binds one of the company window's keystroke filters to a box, for typed and pasted text alike.
#pragma once

#include "shell/forms/CajaMayusculas.h"

namespace company::forms {

// The shell's box filter: capitals when asked, then the character filter, a paste filtered
// before the length limit cuts it.
using shell::forms::AplicaFiltroTeclas;

}  // namespace company::forms
