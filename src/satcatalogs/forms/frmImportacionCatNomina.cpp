/*
 * Sets up the shared import window for the payroll catalogues: the payroll list, the template
 * button and the whole-list option, but no progress bar, so a whole-list run shows only the wait
 * cursor. Each import calls ImportaCatalogoNomina directly on the session's database, with no
 * routing. Muestra keeps a single instance.
 */
#include "satcatalogs/forms/frmImportacionCatNomina.h"

#include <QPointer>

#include "satcatalogs/ImportaCatalogoNomina.h"
#include "satcatalogs/RutaCatalogos.h"
#include "shell/Session.h"
#include "shell/forms/VentanaUnica.h"

namespace {

VentanaImportaCatalogos::Forma forma() {
    VentanaImportaCatalogos::Forma f;
    f.titulo = QStringLiteral("Importación De Catálogos Nómina");
    f.nombreCombo = QStringLiteral("cmbCatalogosNomi");
    f.lista = Mod_Catalogos_Nomina::ListaCatalogosNomina();
    f.plantilla = true;
    f.todosVisible = true;
    f.barra = false;
    // The session's connection is looked up at each import, not when the window is built.
    f.importa = [](const QString& ruta, const QString& nombre) {
        return Mod_Catalogos_Nomina::ImportaCatalogoNomina(shell::session().cnBaseDatos, ruta,
                                                           nombre);
    };
    return f;
}

}  // namespace

frmImportacionCatNomina::frmImportacionCatNomina(QWidget* parent)
    : VentanaImportaCatalogos(forma(), parent) {
    setObjectName(QStringLiteral("frmImportacionCatNomina"));
}

frmImportacionCatNomina* frmImportacionCatNomina::Muestra() {
    // QPointer goes null once the window is destroyed, which lets MuestraUnica build a fresh one.
    static QPointer<frmImportacionCatNomina> unica;
    return shell::forms::MuestraUnica(
        unica, [] { return new frmImportacionCatNomina(shell::session().frmPrincipal); });
}
