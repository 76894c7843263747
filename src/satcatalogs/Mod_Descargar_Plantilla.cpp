/*
 * Start-up checks that steer a company toward the CFDI 4.0 catalogue import and the company data
 * window, plus the template address built from a setting. Each check queries the connection, may
 * show a warning box, reloads the user's rights and then calls abreSiAutorizado. That helper tests
 * shell::Autorizado against the session's rights before opening the window, through the caller's
 * Abridor or through shell::Ventanas. DireccionPlantilla only appends a fixed path to
 * DireccionEnServidorPlantillas.
 */
#include "satcatalogs/Mod_Descargar_Plantilla.h"

#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "shell/CargaPermisosUsuario.h"
#include "shell/PermisosToolbar.h"
#include "shell/Session.h"
#include "shell/Ventanas.h"

namespace Mod_Descargar_Plantilla {

namespace {

void aviso(const QString& texto, const QString& titulo) {
    platform::prompt().message(texto, titulo, platform::Icon::Warning, platform::Buttons::Ok);
}

// Opens the window as its menu entry would, but only for a user the entry lets in.
void abreSiAutorizado(const shell::ReglaToolbar& regla, const Abridor& abre) {
    // The session's rights must already be loaded; both callers reload them before reaching this.
    if (!shell::Autorizado(regla, shell::session().PermisosUsuario)) return;
    if (abre)
        abre(regla.ventana);
    else
        shell::Ventanas::abre(regla.ventana);
}

}  // namespace

void VerificaCatalogos40(platform::db::Connection& db, const Abridor& abre) {
    auto c = db.query(QStringLiteral("SELECT 1 FROM CAT_EXPORTACION LIMIT 1"));
    // The warning follows only a query that ran, returned no row and left no error text. An
    // existing row or any failure returns quietly.
    if (!c.ok() || c.next() || !c.error().isEmpty()) return;
    aviso(QStringLiteral(
              "Para el uso del Sistema CFDI Versión 4.0, es necesario realizar la Importación "
              "Completa de la Plantilla de Importación CFDI 4.0 con los Catalogos que el SAT  "
              "esta Indicando, ¿Desea descargar e Importar la Plantilla?"),
          QStringLiteral("Descargar Plantilla"));
    // Rights are reloaded after the box, so the test below uses the current ones.
    shell::CargaPermisosUsuario();
    abreSiAutorizado(shell::ReglaMenu(QStringLiteral("Importación Catálogos 4.0")), abre);
}

bool VerificaDenominacion(platform::db::Connection& db, const Abridor& abre) {
    shell::CargaPermisosUsuario();
    auto c = db.query(
        QStringLiteral("SELECT COALESCE(DENOMINACION,'') AS DENOMINACION FROM VARSIS LIMIT 1"));
    if (!c.ok() || !c.next()) return true;
    // Only an empty name: blanks count as a name.
    if (!c.text(0).isEmpty()) return true;
    aviso(QStringLiteral(
              "Para el uso del Sistema CFDI Versión 4.0, es necesario Ingresar El Nombre sin "
              "Régimen Societario."),
          QStringLiteral("Denominación sin Régimen Societario"));
    // ReglaBoton(1) may give no rule; then no window opens but the result is still false.
    if (const auto regla = shell::ReglaBoton(1)) abreSiAutorizado(*regla, abre);
    return false;
}

QUrl DireccionPlantilla() {
    return DireccionEnServidorPlantillas(
        QStringLiteral("/templates/PlantillaCatalogosCFDI4.0.xls"));
}

QUrl DireccionEnServidorPlantillas(const QString& ruta) {
    QString base =
        platform::Settings::value(QStringLiteral("VELSARIO"), QLatin1String(kAjustePlantilla))
            .trimmed();
    if (base.isEmpty()) return {};
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return QUrl(base + ruta);
}

}  // namespace Mod_Descargar_Plantilla
