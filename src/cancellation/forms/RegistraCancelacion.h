// Registers the cancellation windows that are opened by name, with the program's `servicios`
// (which outlive them).
#pragma once

#include "shell/Servicios.h"

namespace cancellation::forms {

void RegistraCancelacion(const shell::Servicios& servicios);

}  // namespace cancellation::forms
