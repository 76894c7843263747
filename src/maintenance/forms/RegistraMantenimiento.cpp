// Registration of the maintenance windows opened by name.
#include "maintenance/forms/RegistraMantenimiento.h"

#include "maintenance/forms/FrmReinicializarSistema.h"
#include "maintenance/forms/FrmRespaldoTolvex.h"
#include "maintenance/forms/frmDescargas.h"
#include "maintenance/forms/frmMigracion33.h"
#include "shell/Ventanas.h"

namespace maintenance::forms {

// Registers four windows as Tipo::Hija under names that match the object names their constructors
// set; each factory goes through Muestra, so opening a name again returns the existing instance
// while it is alive.
void RegistraMantenimiento() {
    using shell::Ventanas::Tipo;
    shell::Ventanas::registra(QStringLiteral("FrmRespaldoTolvex"), Tipo::Hija,
                              [] { return FrmRespaldoTolvex::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("frmMigracion33"), Tipo::Hija,
                              [] { return frmMigracion33::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("frmDescargas"), Tipo::Hija,
                              [] { return frmDescargas::Muestra(); });
    shell::Ventanas::registra(QStringLiteral("FrmReinicializarSistema"), Tipo::Hija,
                              [] { return FrmReinicializarSistema::Muestra(); });
}

}  // namespace maintenance::forms
