// Loads the signed-in user's rights from USUARIOS into the session.
#include "shell/CargaPermisosUsuario.h"

#include "shell/Session.h"

namespace shell {

// Built once on first call and shared by every later call; the session's rights are keyed by these
// exact names.
const QStringList& ColumnasPermisos() {
    static const QStringList columns = {"p_visualizar_contribuyente",
                                        "p_agregar_contribuyente",
                                        "p_modificar_contribuyente",
                                        "p_eliminar_contribuyente",
                                        "p_visualizar_sucursales",
                                        "p_agregar_sucursales",
                                        "p_modificar_sucursales",
                                        "p_eliminar_sucursales",
                                        "p_visualizar_series",
                                        "p_agregar_series",
                                        "p_modificar_series",
                                        "p_eliminar_series",
                                        "p_generar_documentos",
                                        "p_VISUALIZAR_documentos",
                                        "p_regenerar_documentos",
                                        "p_visualizar_clientes",
                                        "p_agregar_clientes",
                                        "p_modificar_clientes",
                                        "p_eliminar_clientes",
                                        "p_visualizar_articulos",
                                        "p_agregar_articulos",
                                        "p_modificar_articulos",
                                        "p_eliminar_articulos",
                                        "p_visualizar_usuarios",
                                        "p_agregar_usuarios",
                                        "p_modificar_usuarios",
                                        "p_eliminar_usuarios",
                                        "p_visualizarpdf_documentos",
                                        "p_duplicadoxml_documentos",
                                        "p_enviar_documentos",
                                        "p_cancelar_documentos",
                                        "p_statussat_documentos",
                                        "p_importar_documentos",
                                        "p_importar_catalogos",
                                        "p_respaldo_info",
                                        "p_reportes",
                                        "p_todo"};
    return columns;
}

bool CargaPermisosUsuario(QString* error) {
    Session& s = session();
    s.PermisosUsuario.clear();
    // Every right is set to 0 before the read, so an unknown login, a failed query or a column the
    // table lacks each leaves that right at 0.
    for (const QString& column : ColumnasPermisos()) s.PermisosUsuario.set(column, 0);
    auto row =
        s.cnBaseDatos.query(QStringLiteral("SELECT * FROM USUARIOS WHERE login = ?"), {s.sUsuario});
    // next() is false both when the login has no row and when the read failed; ok() tells them
    // apart: no row answers true, a failure false with its words.
    if (!row.next()) {
        if (row.ok()) return true;
        if (error) *error = row.error();
        return false;
    }
    // Only the first row is used, even if the login appears more than once.
    for (const QString& column : ColumnasPermisos()) {
        // A right whose column is absent from USUARIOS keeps the 0 set above.
        if (row.indexOf(column) < 0) continue;
        // A flag is a 16-bit integer; a value out of that range grants nothing
        // rather than wrapping round to 1.
        const long long value = row.integer(column);
        // A value of 70000 becomes 0, while -1 or 2 are kept as they are.
        s.PermisosUsuario.set(column, value >= -32768 && value <= 32767 ? int(value) : 0);
    }
    return true;
}

}  // namespace shell
