// The foreign-trade step.
#include "schema/CreaTablasComercioExterior.h"

#include "schema/ColumnList.h"
#include "schema/CreateIfMissing.h"

namespace schema {

namespace {

// Only the group's first table is probed: once it exists the group is done.
void createTradeTables(Upgrade& up) {
    const auto present = up.table(QStringLiteral("COMERCIOEXTERIOR"));
    if (!present) {
        up.check(kFacvornProbeFailed, QStringLiteral("TOLVEXCFDI"));
        return;
    }
    if (!*present)
        for (const TableDef& t : foreignTradeTables()) up.run(createStatement(t));
    up.dismiss();
}

// One column probed on the first table, appended to every table of the list.
void addColumn(Upgrade& up, const QStringList& tables, const QString& column, const QString& type) {
    const auto probe = up.column(tables.first(), column);
    if (probe && !*probe)
        for (const QString& table : tables) up.addColumn(table, column, columnDefinition(type));
    up.dismiss();
}

}  // namespace

bool CreaTablasComercioExterior(platform::db::Connection& db) {
    Upgrade up(db);
    up.resetFailureIndication();
    createTradeTables(up);
    const QStringList headers = {"FACTURAS", "NOTASCRED", "NOTASDESC", "NOTASCARGO"};
    addColumn(up, headers, QStringLiteral("ADDENDA"), QStringLiteral("VARCHAR(20)"));
    addColumn(up, headers, QStringLiteral("COMPLEMENTO"), QStringLiteral("VARCHAR(20)"));
    addColumn(up, {"VARSIS"}, QStringLiteral("CURP"), QStringLiteral("VARCHAR(20)"));
    addColumn(up, {"VARSIS"}, QStringLiteral("REFERENCIA"), QStringLiteral("VARCHAR(50)"));
    const CreateReport report{kFacvornProbeFailed, "TOLVEXFACF", kCreateFailed, "TOLVEXFACF"};
    for (const TableDef& t : foreignTradeCatalogueTables()) createIfMissing(up, t, report);
    return up.anyFailure();
}

}  // namespace schema
