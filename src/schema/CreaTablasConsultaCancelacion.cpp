// Creation of the cancellation-query tables.
#include "schema/CreaTablasConsultaCancelacion.h"

#include "schema/CancellationTables.h"
#include "schema/CreateIfMissing.h"

namespace schema {

void CreaTablasConsultaCancelacion(platform::db::Connection& db) {
    Upgrade up(db);
    // The probe box is titled TOLVEXFCFDI and the create box TOLVEXFACF. This one report serves
    // all three tables.
    const CreateReport report{
        QStringLiteral(
            "Ha ocurrio un Error al procesar la conexion a la base de datos para el Create Table"),
        "TOLVEXFCFDI", kCreateFailed, "TOLVEXFACF"};
    for (const TableDef& t : cancellationQueryTables()) createIfMissing(up, t, report);
}

}  // namespace schema
