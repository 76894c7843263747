// Creation of CANCELACION.
#include "schema/CreaTablaCancelacion.h"

#include "schema/CancellationTables.h"
#include "schema/CreateIfMissing.h"

namespace schema {

// Opens the upgrade helper on the connection, which the single createIfMissing call below uses.
void CreaTablaCancelacion(platform::db::Connection& db) {
    Upgrade up(db);
    // A failed probe names CFDIVORNR in its own text, titled TOLVEXCFDIR. A failed CREATE shows
    // the shared create text, titled TOLVEXFACF.
    createIfMissing(
        up, cancelacionTable(),
        {QStringLiteral(
             "Ha ocurrio un Error al procesar la conexion a CFDIVORNR para el Create Table"),
         "TOLVEXCFDIR", kCreateFailed, "TOLVEXFACF"});
}

}  // namespace schema
