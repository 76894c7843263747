// The multi-PAC step.
#include "schema/CreaTablasMultiPac.h"

#include "schema/ColumnList.h"
#include "schema/CreateIfMissing.h"

namespace schema {

// Builds a new vector on each call. TOLVEX_CONSUMOTIMBRADO's ID is an identity column.
// TOLVEX_MULTIPAC's ID is NOT NULL with no identity, so every insert must give it a value.
std::vector<TableDef> multiPacTables() {
    return {
        tableOf(
            "TOLVEX_DATOS_REGISTROCLIENTE",
            "HORACONSULTAWS int, ACTUALIZACION_DISPONIBLE int, VERSION_ACTUALIZACION varchar(20), "
            "DESCRIPCION_ACTUALIZACION varchar(8000), URL_ACTUALIZACION varchar(8000)"),
        tableOf("TOLVEX_CONSUMOTIMBRADO",
                "ID int IDENTITY, RFC varchar(20), FOLIOSCONSUMIDOS int, FECHA smalldatetime, "
                "DONDE varchar(20)"),
        tableOf(
            "TOLVEX_MULTIPAC",
            "ID int NOT NULL, PAC varchar(200), ACTIVO int, PRINCIPAL int, FECHA smalldatetime, "
            "HORAACTUALIZACION int"),
    };
}

void CreaTablasMultiPac(platform::db::Connection& db) {
    Upgrade up(db);
    const CreateReport report{
        QStringLiteral(
            "Ha ocurrio un Error al procesar la conexion a la base de datos para el Create Table"),
        "TOLVEXFCFDI", kCreateFailed, "TOLVEXFACF"};
    for (const TableDef& t : multiPacTables()) createIfMissing(up, t, report);
    // The update check keeps its state in one row, which starts as no update noted.
    const QString registro = QStringLiteral("TOLVEX_DATOS_REGISTROCLIENTE");
    // Asked of the connection itself. If the table is still missing after a failed CREATE, the
    // seed and its box are skipped.
    if (db.tableExists(registro)) {
        const auto filas =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM TOLVEX_DATOS_REGISTROCLIENTE"));
        // The row is inserted only when the count reads 0. A failed count yields no value and
        // inserts nothing, so repeated runs never add a second row. HORACONSULTAWS is left NULL.
        if (filas && filas->toInt() == 0)
            up.run(QStringLiteral(
                "INSERT INTO TOLVEX_DATOS_REGISTROCLIENTE (ACTUALIZACION_DISPONIBLE, "
                "VERSION_ACTUALIZACION, DESCRIPCION_ACTUALIZACION, URL_ACTUALIZACION) "
                "VALUES (-1, '', '', '')"));
        // A failure of the seed is shown in its own box, titled TOLVEXFCFDI, apart from the table
        // boxes above.
        up.check(QStringLiteral("Ha ocurrio un Error al procesar la conexion a la base de datos "
                                "para el Create Table"),
                 QStringLiteral("TOLVEXFCFDI"));
    }

    // TIMBRADOPENDIENTE is the write-ahead mark of a stamp request; added here so that no
    // stamping session has to alter the shared table.
    for (const auto& [column, type] :
         {std::pair{"ERRORTIMBRADO", "VARCHAR(MAX)"}, std::pair{"PROVEEDORTIMBRADO", "VARCHAR(50)"},
          std::pair{"TIMBRADOPENDIENTE", "INT"}}) {
        // Each column is probed on its own, so a table that already has some of them only gets the
        // ones it lacks. A failed probe adds nothing.
        const auto probe = up.column(QStringLiteral("DATOS_RESPONSE"), QLatin1String(column));
        if (probe && !*probe)
            up.addColumn(QStringLiteral("DATOS_RESPONSE"), QLatin1String(column),
                         columnDefinition(QLatin1String(type)));
        // Each column's alteration gets its own check and box, titled TOLVEXCFDI, before the next
        // column is probed.
        up.check(
            QStringLiteral("Ha ocurrio un Error al procesar el Alter Table para DATOS_RESPONSE"),
            QStringLiteral("TOLVEXCFDI"));
    }
}

}  // namespace schema
