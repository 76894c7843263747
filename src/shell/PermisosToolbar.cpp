// The dispatch tables of the main window's toolbar and menus.
#include "shell/PermisosToolbar.h"

#include <QHash>

namespace shell {

namespace {

// The right shared by the documents button and most catalogue menu entries.
const QString kDocumentos = QStringLiteral("p_VISUALIZAR_documentos");

// Granted by its own right, or by p_todo through Permisos::granted.
ReglaToolbar abre(const char* derecho, const char* ventana) {
    return {QLatin1String(derecho), false, QLatin1String(ventana), false};
}
// Names p_todo as the right and sets soloTodo, so only the all-rights flag opens it.
ReglaToolbar soloTodo(const char* ventana) {
    return {QStringLiteral("p_todo"), true, QLatin1String(ventana), false};
}
// An empty right lets any user through; an empty window opens nothing.
ReglaToolbar libre(const QString& ventana) { return {QString(), false, ventana, false}; }

}  // namespace

std::optional<ReglaToolbar> ReglaBoton(int indice) {
    switch (indice) {
        case 1:
            return abre("p_visualizar_contribuyente", "frmEmpresasuc");
        case 2:
            return libre(kVentanaNuevoContribuyente);
        case 3:
            return abre("p_visualizar_series", "frmfoliacion");
        case 5:
            return abre("p_generar_documentos", "FrmNomina");
        // The only rule with rechazoCallado set: a user without the right gets no refusal message.
        case 8: {
            ReglaToolbar r{kDocumentos, false, QStringLiteral("frmDocumentos"), true};
            return r;
        }
        case 10:
            return abre("p_reportes", "frmReporteNomina");
        case 11:
            return abre("p_visualizar_usuarios", "brwusuarios");
        case 12:
            return abre("p_respaldo_info", "FrmRespaldoTolvex");
        case 15:
            return libre(kVentanaAcercaDe);
        // These indexes are buttons that open nothing; they differ from 14 and from an unknown
        // index, which return nullopt.
        case 4:
        case 6:
        case 7:
        case 9:
        case 13:
            return libre(QString());
        default:
            return std::nullopt;
    }
}

ReglaToolbar ReglaMenu(const QString& entrada) {
    // Built once, on the first call. Lookup is by the exact menu text, case and accents included.
    static const QHash<QString, ReglaToolbar> reglas = {
        {"Trabajadores", abre("p_visualizar_clientes", "FrmGridTrabajadores")},
        {"Regimen Contratacion", abre("p_VISUALIZAR_documentos", "frmGridRegimenDeContratacion")},
        {"Bancos", abre("p_VISUALIZAR_documentos", "frmGridBancos")},
        {"Riesgo Puesto", abre("p_VISUALIZAR_documentos", "frmGridRiesgoPuesto")},
        {"TipoPercepcion", abre("p_VISUALIZAR_documentos", "frmGridTipoPercepcion")},
        {"TipoDeduccion", abre("p_VISUALIZAR_documentos", "frmGridTipoDeduccion")},
        {"TipoIncapacidad", abre("p_VISUALIZAR_documentos", "frmGridTipoIncapacidad")},
        {"TipoOtrosPagos", soloTodo("frmGridOtrosPagos")},
        {"Periodos", abre("p_VISUALIZAR_documentos", "frmGridPeriodos")},
        {"Tarifas", abre("p_VISUALIZAR_documentos", "frmGridTarifa")},
        {"ImportacionExcel", abre("p_VISUALIZAR_documentos", "frmImportacionDatos")},
        {"ImportacionMasiva", libre(QString())},
        {"Importación Catálogos 4.0", abre("p_importar_catalogos", "frmImportaCatalogos40")},
        {"Importación Catálogos Nómina", abre("p_importar_catalogos", "frmImportacionCatNomina")},
        {"Migración a 3.3", soloTodo("frmMigracion33")},
        {"Usuarios PAC", soloTodo("frmGridUsuariosPac")},
        {"Descargas", libre(QStringLiteral("frmDescargas"))},
    };
    // An unknown text gets a rule with no right and no window, so it passes Autorizado and opens
    // nothing.
    return reglas.value(entrada, libre(QString()));
}

// An empty right is allowed before any flag is looked at, so libre rules never depend on the
// user's permissions.
bool Autorizado(const ReglaToolbar& regla, const Permisos& permisos) {
    if (regla.derecho.isEmpty()) return true;
    if (regla.soloTodo) return permisos.todo();
    return permisos.granted(regla.derecho);
}

// The login is placed at the start of the fixed message.
QString TextoSinPermiso(const QString& login) {
    return login + QStringLiteral(" no tiene permisos para este modulo");
}

}  // namespace shell
