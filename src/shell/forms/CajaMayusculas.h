// Makes a text box take what is typed or pasted into it in capitals.
#pragma once

#include "shell/ModEstandarFiltros.h"

class QLineEdit;

namespace shell::forms {

// From now on `caja` turns every typed or pasted character into its capital and then, when
// `filtro` is given, keeps only what the filter lets through. Text the program sets is left
// as it is.
void AplicaMayusculas(QLineEdit* caja, ModEstandar::FiltroTecla filtro = nullptr);

}  // namespace shell::forms
