// The unanswered-cancellation mark's column.
#include "schema/MarcaCancelacionSinRespuesta.h"

#include "schema/Upgrade.h"

namespace schema {

void AgregaMarcaCancelacionSinRespuesta(platform::db::Connection& db) {
    Upgrade up(db);
    // Only the catalogue is read when the column is there.
    if (!db.tableExists(QStringLiteral("DATOSELECTRONICA")) ||
        db.columnExists(QStringLiteral("DATOSELECTRONICA"),
                        QStringLiteral("CANCELACIONSINRESPUESTA")))
        return;
    up.step([&] {
        up.addColumn(QStringLiteral("DATOSELECTRONICA"), QStringLiteral("CANCELACIONSINRESPUESTA"),
                     QStringLiteral("INT"));
    });
    up.check(QStringLiteral(
                 "No se pudo agregar la marca de cancelaciones sin respuesta a DATOSELECTRONICA."),
             QStringLiteral("VELSARIO"));
}

}  // namespace schema
