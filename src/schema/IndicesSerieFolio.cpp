// The series-and-folio indexes of the document tables, and the stamps' UUID.
#include "schema/IndicesSerieFolio.h"

namespace schema {

const QStringList& TablasSerieFolio() {
    static const QStringList tablas = {
        QStringLiteral("NOMINAS"),
        QStringLiteral("DETNOMINA"),
        QStringLiteral("DETNOMINAPERCEPCIONES"),
        QStringLiteral("DETNOMINADEDUCCIONES"),
        QStringLiteral("DETNOMINAINCAPACIDAD"),
        QStringLiteral("DETNOMINAHORASEXTRA"),
        QStringLiteral("DETNOMINAACCIONESOTITULOS"),
        QStringLiteral("DETNOMINAPERCEPCIONESJUBILACION"),
        QStringLiteral("DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION"),
        QStringLiteral("DETNOMINAPERCEPCIONESOTROSPAGOS"),
        QStringLiteral("DETNOMINASUBSIDIOALEMPLEO"),
        QStringLiteral("DETNOMINACOMPENSACIONES"),
        QStringLiteral("COMP_RELACIONADOS"),
        QStringLiteral("DATOS_RESPONSE"),
        QStringLiteral("DATOSELECTRONICA"),
    };
    return tablas;
}

bool CreaIndicesSerieFolio(platform::db::Connection& db) {
    platform::db::Transaction tx(db);
    if (!tx.ok()) return false;
    for (const QString& tabla : TablasSerieFolio()) {
        if (!db.columnExists(tabla, QStringLiteral("SERIE")) ||
            !db.columnExists(tabla, QStringLiteral("FOLIO")))
            continue;
        // Table names are fixed strings of this file.
        if (!db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_%1_SERIE_FOLIO ON %1 "
                                    "(SERIE, FOLIO)")
                         .arg(tabla)))
            return false;
    }
    // A stamped document is also looked up by its UUID (a receipt's related documents): without
    // the index each lookup reads every stored stamp.
    if (db.columnExists(QStringLiteral("DATOSELECTRONICA"), QStringLiteral("UUID")) &&
        !db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_DATOSELECTRONICA_UUID ON DATOSELECTRONICA (UUID)")))
        return false;
    return tx.commit();
}

}  // namespace schema
