// The CFDI 4.0 catalogue step.
#include "schema/CreaTablasCatalogos40.h"

#include "schema/ColumnList.h"
#include "schema/CreateIfMissing.h"

namespace schema {

void CreaTablasCatalogos40(platform::db::Connection& db) {
    Upgrade up(db);
    const QString title = QStringLiteral("VELSARIO");
    // The same report serves all four catalogues. Both the probe box and the create box are titled
    // VELSARIO.
    const CreateReport report{
        QStringLiteral(
            "Ha ocurrio un Error al procesar la conexion a Base de Datos para el Create Table"),
        title, kCreateFailed, title};
    // Each name becomes table CAT_<name> with key column C_<name>. For example, MESES gives
    // CAT_MESES (C_MESES varchar(20), DESCRIPCION varchar(200)).
    for (const char* catalogue : {"EXPORTACION", "PERIODICIDAD", "MESES", "OBJETOIMP"}) {
        const QString name = QLatin1String(catalogue);
        createIfMissing(
            up,
            tableOf(QStringLiteral("CAT_") + name,
                    QStringLiteral("C_%1 varchar(20), DESCRIPCION varchar(200)").arg(name)),
            report);
    }
}

}  // namespace schema
