// The staging step: work tables, staging tables recreated empty, the work-table columns.
#include "schema/CreaTablasTemporales.h"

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

// Every staging table gets its own probe; one that exists is dropped and created again in one
// transaction, so that a failure leaves it as it was rather than missing.
void renewStagingTables(Upgrade& up) {
    // Held by an import run: its tables stay. A folder where no lock file can be written has no
    // import run either.
    StagingTablesLock lock(up.db());
    // An unfinished bulk generation keeps its staged rows for the operator to finish or abandon.
    const bool mayDrop = (lock.tryLock() || !lock.heldElsewhere()) &&
                         !StagingTablesLock::hasUnfinishedRun(up.db());
    // The same box names IMPNOMI for all three tables.
    const CreateReport report{{}, {}, createText(QStringLiteral("IMPNOMI")), kTitle, true};
    for (const TableDef& t : importStagingTables()) {
        const auto present = up.table(t.name);
        if (!present) {
            up.dismiss();
        } else if (!*present) {
            up.run(createStatement(t));
            reportCreate(up, report);
        } else if (mayDrop) {
            bool createFailed = false;
            up.step([&] {
                if (up.dropTable(t.name)) createFailed = !up.run(createStatement(t));
            });
            if (createFailed)
                reportCreate(up, report);
            else
                up.dismiss();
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
