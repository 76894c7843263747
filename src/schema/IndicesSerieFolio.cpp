// The series-and-folio indexes of the document tables, and the stamps' UUID.
#include "schema/IndicesSerieFolio.h"

#include <optional>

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

namespace {

// Whether `table` has an index called `name`: made once, so a later sign-in only reads.
std::optional<bool> tieneIndice(platform::db::Connection& db, const QString& table,
                                const QString& name) {
    const auto indices = db.indexes(table);
    if (!db.lastError().isEmpty()) return std::nullopt;
    for (const auto& i : indices)
        if (i.name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Makes the index when it is missing; false when the catalogue or the statement failed.
bool indice(platform::db::Connection& db, std::optional<platform::db::Transaction>& tx,
            const QString& table, const QString& name, const QString& columns) {
    const auto hay = tieneIndice(db, table, name);
    if (!hay) return false;
    if (*hay) return true;
    if (!tx) {
        tx.emplace(db);
        if (!tx->ok()) return false;
    }
    // Names come from the fixed list of this file.
    return db.exec(
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(name, table, columns));
}

}  // namespace

bool CreaIndicesSerieFolio(platform::db::Connection& db) {
    // Begun only when an index is due: a database that has them all is only read.
    std::optional<platform::db::Transaction> tx;
    for (const QString& tabla : TablasSerieFolio()) {
        if (!db.columnExists(tabla, QStringLiteral("SERIE")) ||
            !db.columnExists(tabla, QStringLiteral("FOLIO")))
            continue;
        if (!indice(db, tx, tabla, QStringLiteral("IX_%1_SERIE_FOLIO").arg(tabla),
                    QStringLiteral("SERIE, FOLIO")))
            return false;
    }
    // A stamped document is also looked up by its UUID (a receipt's related documents): without
    // the index each lookup reads every stored stamp.
    if (db.columnExists(QStringLiteral("DATOSELECTRONICA"), QStringLiteral("UUID")) &&
        !indice(db, tx, QStringLiteral("DATOSELECTRONICA"),
                QStringLiteral("IX_DATOSELECTRONICA_UUID"), QStringLiteral("UUID")))
        return false;
    return !tx || tx->commit();
}

}  // namespace schema
