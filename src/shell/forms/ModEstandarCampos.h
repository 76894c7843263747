// The required-field check that edit windows run on each mandatory box before saving.
#pragma once

class QLineEdit;

namespace ModEstandar {

// When `caja` holds only blanks: paints it light yellow, says "El campo <name> es requerido"
// (the name is the objectName without its three-letter prefix), puts the focus on it and
// answers true. Otherwise paints it white and answers false. The text is never changed.
bool CampoRequerido(QLineEdit* caja);

}  // namespace ModEstandar
