/*
 * Sets up the shared import window for the CFDI 3.3 catalogues: the 3.3 list, no template button,
 * no whole-list option and no progress bar. Each import sends the name through RutaCatalogo33 and
 * runs ImportaPorRuta on the session's company database. Muestra keeps a single instance.
 */
#include "satcatalogs/forms/frmImportaCatalogos33.h"

#include <QPointer>

#include "satcatalogs/ImportaCatalogoNomina.h"
#include "satcatalogs/RutaCatalogos.h"
#include "shell/Session.h"
#include "shell/forms/VentanaUnica.h"

namespace {

VentanaImportaCatalogos::Forma forma() {
    VentanaImportaCatalogos::Forma f;
    f.titulo = QStringLiteral("Importar Catálogos CFDI 3.3");
    f.nombreCombo = QStringLiteral("cmbCatalogos33");
    f.lista = satcatalogs::ListaCatalogos33();
    f.plantilla = false;
    f.todosVisible = false;
    f.barra = false;
    // The session's connection is looked up at each import, not when the window is built.
    f.importa = [](const QString& ruta, const QString& nombre) {
        return satcatalogs::ImportaPorRuta(shell::session().cnBaseDatos,
                                           satcatalogs::RutaCatalogo33(nombre), ruta, nombre);
    };
    return f;
}

}  // namespace

frmImportaCatalogos33::frmImportaCatalogos33(QWidget* parent)
    : VentanaImportaCatalogos(forma(), parent) {
    setObjectName(QStringLiteral("frmImportaCatalogos33"));
}

frmImportaCatalogos33* frmImportaCatalogos33::Muestra() {
    // QPointer goes null once the window is destroyed, which lets MuestraUnica build a fresh one.
    static QPointer<frmImportaCatalogos33> unica;
    return shell::forms::MuestraUnica(
        unica, [] { return new frmImportaCatalogos33(shell::session().frmPrincipal); });
}
