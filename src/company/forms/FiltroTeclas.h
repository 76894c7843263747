// Binds one of the company window's keystroke filters to a box, for typed and pasted text alike.
#pragma once

#include "shell/ModEstandarFiltros.h"

class QLineEdit;

namespace company::forms {

// From now on `caja` takes what is typed or pasted into it in capitals when `mayusculas` is
// set, and then through `filtro` when one is given: a refused character is dropped and a
// replaced one ("Ñ" of an address) goes in as its replacement. Text the program sets is left
// as it is.
void AplicaFiltroTeclas(QLineEdit* caja, ModEstandar::FiltroTecla filtro, bool mayusculas);

}  // namespace company::forms
