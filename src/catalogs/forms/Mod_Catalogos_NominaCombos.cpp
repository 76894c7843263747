// Fills a combo box with the entries of a payroll catalogue.
#include "catalogs/forms/Mod_Catalogos_NominaCombos.h"

#include <QComboBox>

#include "catalogs/Mod_Catalogos_Nomina.h"
#include "shell/Session.h"

namespace Mod_Catalogos_Nomina {

bool LlenaComboCatalogoNomina(const QString& nombre, QComboBox* combo, QString* error) {
    const auto elementos = ElementosCatalogoNomina(shell::session().cnBaseDatos, nombre, error);
    if (!elementos) return false;
    combo->addItems(*elementos);
    return true;
}

}  // namespace Mod_Catalogos_Nomina
