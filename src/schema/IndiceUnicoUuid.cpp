// The unique index of the stamps' UUIDs, as an upgrade step.
#include "schema/IndiceUnicoUuid.h"

#include <QStringList>

#include "schema/Upgrade.h"

namespace schema {

namespace {

// The title of every box this step shows.
const QString kTitulo = QStringLiteral("VELSARIO");

// Only the index name is compared, ignoring case. Its columns and uniqueness are not checked, so
// another index that happens to have this name counts as present.
bool existe(platform::db::Connection& db) {
    for (const platform::db::IndexInfo& i : db.indexes(QStringLiteral("DATOSELECTRONICA")))
        if (i.name.compare(kIndiceUnicoUuid, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

bool CreaIndiceUnicoUuid(platform::db::Connection& db) {
    // When the index is there, only the catalogue is read, and no Upgrade is made.
    if (existe(db)) return true;
    Upgrade up(db);
    const auto tabla = up.table(QStringLiteral("DATOSELECTRONICA"));
    // The table is missing or its probe could not be read. Any pending failure is dropped and no
    // index is attempted.
    if (!tabla || !*tabla) {
        up.dismiss();
        return false;
    }
    // The same UUID under two documents: one of them holds a stamp that is not its own, which
    // only a person can settle. The index waits until then.
    auto c = db.query(QStringLiteral(
        "SELECT SERIE, FOLIO, UUID FROM DATOSELECTRONICA WHERE TRIM(COALESCE(UUID, '')) <> '' AND "
        "UUID IN (SELECT UUID FROM DATOSELECTRONICA WHERE TRIM(COALESCE(UUID, '')) <> '' GROUP BY "
        "UUID HAVING COUNT(*) > 1) ORDER BY UUID, SERIE, FOLIO"));
    // Each entry reads like 'Serie A, folio 12: UUID X'. Two rows holding UUID 'X' both appear. A
    // UUID that is NULL or only spaces is skipped here, as it is by the index's WHERE.
    QStringList repetidos;
    while (c.next())
        repetidos << QStringLiteral("Serie %1, folio %2: UUID %3")
                         .arg(c.text(0).trimmed())
                         .arg(c.integer(1))
                         .arg(c.text(2).trimmed());
    // This is checked after the loop, so a read that fails partway reports the error instead of a
    // partial list.
    if (!c.ok()) {
        up.fail(c.error());
        up.checkDescribed(QStringLiteral("No se pudieron revisar los UUID de los documentos "
                                         "timbrados: "),
                          kTitulo);
        return false;
    }
    // The read ends before any DDL runs on the same table.
    c = {};
    if (!repetidos.isEmpty()) {
        up.fail(repetidos.join(QLatin1Char('\n')));
        up.checkDescribed(
            QStringLiteral("Hay UUID guardados para más de un documento; no se crea el "
                           "índice único de UUID mientras los haya. Revise estos "
                           "documentos:\n"),
            kTitulo);
        return false;
    }
    up.step([&] {
        up.run(QStringLiteral("CREATE UNIQUE INDEX %1 ON DATOSELECTRONICA (UUID) WHERE "
                              "TRIM(COALESCE(UUID, '')) <> ''")
                   .arg(kIndiceUnicoUuid));
    });
    up.checkDescribed(QStringLiteral("No se pudo crear el índice único de UUID: "), kTitulo);
    // The catalogue is read again, so the result reflects the index actually present rather than
    // what run reported.
    return existe(db);
}

}  // namespace schema
