// Makes a text box take what is typed or pasted into it in capitals, through a character filter.
#pragma once

#include "shell/ModEstandarFiltros.h"

class QLineEdit;

namespace shell::forms {

// From now on `caja` turns every typed or pasted character into its capital and then, when
// `filtro` is given, keeps only what the filter lets through. Text the program sets is left
// as it is.
void AplicaMayusculas(QLineEdit* caja, ModEstandar::FiltroTecla filtro = nullptr);

// From now on `caja` takes what is typed or pasted into it in capitals when `mayusculas` is
// set, and then through `filtro` when one is given: a refused character is dropped and a
// replaced one ("Ñ" of an address) goes in as its replacement. A paste is filtered before the
// box's length limit cuts it, and a disabled or read-only box is left alone. Text the program
// sets is left as it is.
void AplicaFiltroTeclas(QLineEdit* caja, ModEstandar::FiltroTecla filtro, bool mayusculas);

}  // namespace shell::forms
