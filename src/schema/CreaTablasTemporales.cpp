// The staging step: work tables, staging tables recreated empty, the work-table columns.
#include "schema/CreaTablasTemporales.h"

#include <algorithm>

#include "platform/Prompt.h"
#include "schema/ColumnList.h"
#include "schema/CreateIfMissing.h"
#include "schema/StagingTables.h"
#include "schema/StagingTablesLock.h"

namespace schema {

namespace {

const QString kTitle = QStringLiteral("TOLVEXFACF");

QString createText(const QString& table) {
    // The header table's box names it in the singular.
    const QString shown =
        table == QLatin1String("TEMPNOMINAS") ? QStringLiteral("TEMPNOMINA") : table;
    return QStringLiteral("Ha ocurrio un Error al procesar el Create Table: ") + shown;
}

// Each work table has its own probe, so that one that exists is not reported as a failed
// CREATE and one that is missing (TEMPCOMP_RELACIONADOS beside a base-schema TEMPNOMINAS) is made.
void createWorkTables(Upgrade& up) {
    for (const TableDef& t : payrollWorkTables()) {
        const auto present = up.table(t.name);
        if (present && !*present) {
            up.run(createStatement(t));
            up.checkDescribed(createText(t.name), kTitle);
        }
        up.dismiss();
    }
}

// Whether the stored table has the layout's columns, by name and type, in order.
std::optional<bool> sameLayout(Upgrade& up, const TableDef& t) {
    const auto stored = up.db().columns(t.name);
    if (!up.db().lastError().isEmpty()) {
        up.fail(up.db().lastError());
        return std::nullopt;
    }
    if (stored.size() != t.columns.size()) return false;
    for (size_t i = 0; i < stored.size(); ++i) {
        const auto want = platform::db::describeDeclaredType(t.columns[i].type);
        if (stored[i].name.compare(t.columns[i].name, Qt::CaseInsensitive) != 0 ||
            stored[i].dataType != want.dataType || stored[i].charLength != want.charLength ||
            stored[i].precision != want.precision || stored[i].scale != want.scale)
            return false;
    }
    return true;
}

// The staging table's indexes, also for one made before it had them; one that is there is only
// read of the catalogue. Without them the join only runs slower, so a failure is passed over and
// the next load tries again.
void addStagingIndexes(Upgrade& up, const TableDef& t) {
    auto missing = importStagingIndexes(t.name);
    if (missing.empty()) return;
    const auto present = up.db().indexes(t.name);
    if (!up.db().lastError().isEmpty()) return;
    std::erase_if(missing, [&](const StagingIndex& i) {
        return std::any_of(present.begin(), present.end(), [&](const platform::db::IndexInfo& p) {
            return p.name.compare(i.name, Qt::CaseInsensitive) == 0;
        });
    });
    if (missing.empty()) return;
    up.step([&] {
        for (const StagingIndex& i : missing)
            if (!up.run(i.statement)) break;
    });
    up.dismiss();
}

// Every staging table gets its own probe. One of today's layout is only emptied: dropping and
// making it at every sign-in took an exclusive lock that other workstations' work waited on. One
// of an older layout is dropped and created again in one transaction, so that a failure leaves
// it as it was rather than missing.
void renewStagingTables(Upgrade& up) {
    // Held by an import run: its tables stay. So do they when the lock cannot be taken, since a
    // run may hold it unseen; that alone is told, as nobody else says why they were kept.
    StagingTablesLock lock(up.db());
    const bool noLiveImport = lock.tryLock();
    if (!noLiveImport && !lock.heldElsewhere())
        platform::prompt().message(
            QStringLiteral("No se renovaron las tablas de importación: no se pudo apartar la "
                           "importación de nómina (%1). Quedan como estaban.")
                .arg(lock.error()),
            kTitle, platform::Icon::Warning, platform::Buttons::Ok);
    // An unfinished bulk generation keeps its staged rows for the operator to finish or abandon.
    const bool mayDrop = noLiveImport && !StagingTablesLock::hasUnfinishedRun(up.db());
    // The same box names IMPNOMI for all three tables.
    const CreateReport report{{}, {}, createText(QStringLiteral("IMPNOMI")), kTitle, true};
    for (const TableDef& t : importStagingTables()) {
        const auto present = up.table(t.name);
        if (!present) {
            up.dismiss();
        } else if (!*present) {
            const bool made = up.run(createStatement(t));
            reportCreate(up, report);
            if (made) addStagingIndexes(up, t);
        } else if (mayDrop) {
            const auto current = sameLayout(up, t);
            if (!current) {
                up.dismiss();
                continue;
            }
            bool createFailed = false;
            up.step([&] {
                if (*current)
                    up.run(QStringLiteral("DELETE FROM %1").arg(t.name));
                else if (up.dropTable(t.name))
                    createFailed = !up.run(createStatement(t));
            });
            if (createFailed)
                reportCreate(up, report);
            else
                up.dismiss();
            addStagingIndexes(up, t);
        } else if (noLiveImport) {
            // Kept rows still get their indexes, which change no row: the finish of the run
            // they belong to reads them by series and folio. A live import's table is left to a
            // later sign-in, since on the server the index would wait for its writes.
            addStagingIndexes(up, t);
        }
    }
}

void addWorkColumns(Upgrade& up) {
    const QString table = QStringLiteral("TEMPNOMINAS");
    const auto usocfdi = up.column(table, QStringLiteral("USOCFDI"));
    if (usocfdi && !*usocfdi) {
        up.addColumn(table, QStringLiteral("USOCFDI"),
                     columnDefinition(QStringLiteral("VARCHAR(500)")));
        const auto comp = up.column(table, QStringLiteral("COMP_RELACIONADOS"));
        if (comp && !*comp)
            up.addColumn(table, QStringLiteral("COMP_RELACIONADOS"), QStringLiteral("INT"));
    }
    up.dismiss();
}

}  // namespace

void CreaTablasTemporales(platform::db::Connection& db) {
    Upgrade up(db);
    createWorkTables(up);
    const auto imptexto = up.table(QStringLiteral("IMPTEXTO"));
    if (imptexto && *imptexto) up.dropTable(QStringLiteral("IMPTEXTO"));
    up.dismiss();
    renewStagingTables(up);
    addWorkColumns(up);
}

}  // namespace schema
