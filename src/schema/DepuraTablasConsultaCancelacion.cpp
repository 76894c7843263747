// The clean-up of older cancellation-query tables.
#include "schema/DepuraTablasConsultaCancelacion.h"

#include "schema/CancellationTables.h"
#include "schema/Upgrade.h"

namespace schema {

namespace {

// One table to check: the column whose presence marks the older layout, the box title used when
// that column cannot be probed, and the box title used after the table in every case.
struct OldLayout {
    const char* table;
    const char* column;  // a column that only the older layout has
    const char* probeTitle;
    const char* failureTitle;
};

constexpr OldLayout kOldLayouts[] = {
    {"ARECHAZO", "RSOCIALREC", "TOLVEXCFDIR", "TOLVEXFAM"},
    {"PPENDIENTES", "RSOCIAL", "TOLVEXCFDI", "TOLVEXCFDI"},
    {"CRELACIONADO", "RSOCIALREC", "TOLVEXCFDI", "TOLVEXCFDI"},
};

}  // namespace

void DepuraTablasConsultaCancelacion(platform::db::Connection& db) {
    Upgrade up(db);
    for (const OldLayout& o : kOldLayouts) {
        const QString table = QLatin1String(o.table);
        const auto probe = up.column(table, QLatin1String(o.column));
        if (!probe) {
            // The description is read before the probe box is shown and then handed to fail again,
            // so the Alter Table box below still has a failure to report.
            const QString why = up.pendingDescription();
            up.check(
                QStringLiteral(
                    "Ha ocurrio un Error al procesar la conexion a DETFAC para el Alter Table"),
                QLatin1String(o.probeTitle));
            up.fail(why);
        } else if (*probe) {
            // The create runs only when the drop succeeded. cancellationQueryTable must know every
            // name in kOldLayouts, because its result is dereferenced.
            up.step([&] {
                if (up.dropTable(table)) up.run(createStatement(*cancellationQueryTable(table)));
            });
        }
        up.check(QStringLiteral("Ha ocurrio un Error al procesar el Alter Table"),
                 QLatin1String(o.failureTitle));
    }
}

}  // namespace schema
