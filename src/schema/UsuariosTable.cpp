// Columns of the users table in its rights layout.
#include "schema/UsuariosTable.h"

namespace schema {

// The list is built once, on the first call, and every caller then shares that same object.
// usuariosTable() appends the columns in this order, so reordering the list reorders the table's
// columns.
const QStringList& userRightColumns() {
    // p_todo comes first, ahead of the rights for each catalogue and action, with the document,
    // import, backup and report rights after them.
    static const QStringList rights = {
        "p_todo",
        "p_agregar_contribuyente",
        "p_modificar_contribuyente",
        "p_eliminar_contribuyente",
        "p_visualizar_contribuyente",
        "p_agregar_sucursales",
        "p_modificar_sucursales",
        "p_eliminar_sucursales",
        "p_visualizar_sucursales",
        "p_agregar_series",
        "p_modificar_series",
        "p_eliminar_series",
        "p_visualizar_series",
        "p_generar_documentos",
        "p_visualizar_documentos",
        "p_regenerar_documentos",
        "p_agregar_clientes",
        "p_modificar_clientes",
        "p_eliminar_clientes",
        "p_visualizar_clientes",
        "p_agregar_articulos",
        "p_modificar_articulos",
        "p_eliminar_articulos",
        "p_visualizar_articulos",
        "p_agregar_usuarios",
        "p_modificar_usuarios",
        "p_eliminar_usuarios",
        "p_visualizar_usuarios",
        "p_visualizarpdf_documentos",
        "p_duplicadoxml_documentos",
        "p_enviar_documentos",
        "p_cancelar_documentos",
        "p_statussat_documentos",
        "p_importar_documentos",
        "p_importar_catalogos",
        "p_respaldo_info",
        "p_reportes",
    };
    return rights;
}

const TableDef& usuariosTable() {
    // The lambda runs once, when the function is first called, and the finished definition is kept
    // in a function-local static. C++ makes that first initialisation thread-safe.
    static const TableDef t = [] {
        TableDef d;
        d.name = QStringLiteral("USUARIOS");
        // Entries that give fewer values, such as nombre with only a name and a type, leave the
        // remaining fields of the column entry as its type defaults them.
        d.columns = {{"id", "int", true, true},          {"login", "varchar(20)", true},
                     {"password", "varchar(128)", true}, {"nombre", "varchar(200)"},
                     {"sucursal", "int", true},          {"Activado", "int", true}};
        // Each right becomes an int column with the same flag as login. They are appended after
        // Activado, so the rights follow the six fixed columns.
        for (const QString& right : userRightColumns()) d.columns.push_back({right, "int", true});
        // PIMPORTACAT goes after all the rights and gives only a name and a type.
        d.columns.push_back({"PIMPORTACAT", "INT"});
        return d;
    }();
    return t;
}

}  // namespace schema
