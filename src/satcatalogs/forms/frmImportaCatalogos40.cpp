/*
 * Sets up the shared import window for the CFDI 4.0 catalogues: the 4.0 list, the template button,
 * the whole-list option and a progress bar for it. Each import sends the name through
 * RutaCatalogo40 and runs ImportaPorRuta on the session's company database. Muestra keeps a single
 * instance.
 */
#include "satcatalogs/forms/frmImportaCatalogos40.h"

#include <QPointer>

#include "satcatalogs/ImportaCatalogoNomina.h"
#include "satcatalogs/RutaCatalogos.h"
#include "shell/Session.h"
#include "shell/forms/VentanaUnica.h"

namespace {

VentanaImportaCatalogos::Forma forma() {
    VentanaImportaCatalogos::Forma f;
    f.titulo = QStringLiteral("Importar Catálogos CFDI 4.0");
    f.nombreCombo = QStringLiteral("cmbCatalogos40");
    f.lista = satcatalogs::ListaCatalogos40();
    f.plantilla = true;
    f.todosVisible = true;
    f.barra = true;
    // A name typed outside the list is also routed; RutaCatalogo40 sends unknown names to the
    // foreign-trade importer.
    f.importa = [](const QString& ruta, const QString& nombre) {
        return satcatalogs::ImportaPorRuta(shell::session().cnBaseDatos,
                                           satcatalogs::RutaCatalogo40(nombre), ruta, nombre);
    };
    return f;
}

}  // namespace

frmImportaCatalogos40::frmImportaCatalogos40(QWidget* parent)
    : VentanaImportaCatalogos(forma(), parent) {
    setObjectName(QStringLiteral("frmImportaCatalogos40"));
}

frmImportaCatalogos40* frmImportaCatalogos40::Muestra() {
    // QPointer goes null once the window is destroyed, which lets MuestraUnica build a fresh one.
    static QPointer<frmImportaCatalogos40> unica;
    return shell::forms::MuestraUnica(
        unica, [] { return new frmImportaCatalogos40(shell::session().frmPrincipal); });
}
