// Fills a combo box with the entries of a payroll catalogue.
#pragma once

#include <QString>

class QComboBox;

namespace Mod_Catalogos_Nomina {

// Adds the entries of the catalogue `nombre` at the end of the combo's list, on the session's
// connection; an empty catalogue adds its import hint. The combo is neither cleared nor given
// a selection. False, with the combo unchanged and the database's message in `error`, when the
// catalogue could not be read.
bool LlenaComboCatalogoNomina(const QString& nombre, QComboBox* combo, QString* error = nullptr);

}  // namespace Mod_Catalogos_Nomina
