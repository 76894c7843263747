// Binds a keystroke filter to a text box so that neither typing nor pasting gets past it.
#pragma once

#include "shell/ModEstandarFiltros.h"

class QLineEdit;

namespace ModEstandar {

// From now on `caja` keeps only the characters `filtro` lets through: typed keys are
// dropped before they reach the box, and pasted or dropped text is filtered as if typed.
// Text the program sets itself is left as it is. Calling it again replaces the filter.
void AplicaFiltro(QLineEdit* caja, FiltroTecla filtro);

}  // namespace ModEstandar
