// The payroll 1.2 detail tables, and the payroll 1.2 columns of the employee, detail,
// settings and receipt tables.
#include "schema/UpgradeSteps.h"

namespace schema::steps {

namespace {

// The employee table that the three worker-column steps probe and change.
const QString kWorkers = QStringLiteral("TRABAJADORES");

// One probe stands for all six tables; each of them that is missing is created as the
// base schema creates it.
void detailTables(Upgrade& up) {
    up.step([&] {
        const auto probe = up.table(QStringLiteral("DETNOMINAPERCEPCIONESJUBILACION"));
        // A failed probe also returns, without running this step's check.
        if (!probe || *probe) return;
        for (const char* name :
             {"DETNOMINAPERCEPCIONESJUBILACION", "DETNOMINAACCIONESOTITULOS",
              "DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION", "DETNOMINAPERCEPCIONESOTROSPAGOS",
              "DETNOMINASUBSIDIOALEMPLEO", "DETNOMINACOMPENSACIONES"}) {
            const QString table = QLatin1String(name);
            // An unknown name leaves def null, so nothing is created and the failure names the
            // table.
            const TableDef* def = baseSchemaTable(table);
            // created is nullopt when def is missing or when the create failed.
            const auto created = def ? createTable(up, *def) : std::nullopt;
            if (!def) up.fail(QStringLiteral("No se conoce la tabla %1").arg(table));
            // Each table gets its own check, whose description ends with the table name and a
            // space.
            up.checkDescribed(QStringLiteral("Ha ocurrio un Error al procesar el Create Table: ") +
                                  table + QLatin1Char(' '),
                              kTolvexFacf);
            // Only nullopt stops the loop. A table that already existed gives false, and the next
            // name is tried.
            if (!created) return;
        }
    });
}

// The steps below have no check of their own: a failure waits for the next check of the
// upgrade, that of the contract-regime keys.
void workerColumns(Upgrade& up) {
    up.step([&] {
        // Only SINDICALIZADO is probed. appendColumns still adds just the four columns that are
        // missing, with no fill, so stored workers read NULL there.
        if (columnMissing(up.column(kWorkers, QStringLiteral("SINDICALIZADO"))))
            appendColumns(up, kWorkers,
                          {{QStringLiteral("SINDICALIZADO"), QStringLiteral("varchar(2)")},
                           {QStringLiteral("CLAVEENTFED"), QStringLiteral("varchar(3)")},
                           {QStringLiteral("RFCLABORA"), QStringLiteral("varchar(13)")},
                           {QStringLiteral("PORCENTAJETIEMPO"), QStringLiteral("decimal(7,2)")}});
    });
    up.step([&] {
        // Widened only when the column is present as a varchar shorter than 13. varchar(10) is
        // altered; varchar(13), a missing column or a failed probe is left alone.
        if (columnNarrower(up.column(kWorkers, QStringLiteral("RFCLABORA")),
                           QStringLiteral("varchar"), 13))
            up.alterColumn(kWorkers, QStringLiteral("RFCLABORA"), QStringLiteral("varchar(13)"));
    });
    // Only TIPOREGIMEN is measured; the other two are widened with it.
    up.step([&] {
        // Only when TIPOREGIMEN is a varchar shorter than 200. The three columns are then set to
        // varchar(200) one by one, stopping at the first failed alter.
        if (columnNarrower(up.column(kWorkers, QStringLiteral("TIPOREGIMEN")),
                           QStringLiteral("varchar"), 200))
            alterColumns(up, kWorkers,
                         {QStringLiteral("TIPOREGIMEN"), QStringLiteral("TIPOCONTRATO"),
                          QStringLiteral("TIPOJORNADA")},
                         QStringLiteral("varchar(200)"));
    });
}

void lineTotals(Upgrade& up) {
    // Each call registers its own step, whose guard probes only the first column of the list.
    const auto totals = [&](const QString& table, const QStringList& columns) {
        up.step([&] {
            // When the first total exists, the whole step is skipped; otherwise appendColumns adds
            // the missing ones.
            if (!columnMissing(up.column(table, columns.first()))) return;
            std::vector<NewColumn> added;
            for (const QString& column : columns)
                added.push_back({column, QStringLiteral("decimal(18,2)")});
            appendColumns(up, table, added);
        });
    };
    totals(QStringLiteral("DETNOMINAPERCEPCIONES"),
           {QStringLiteral("TOTALSUELDOS"), QStringLiteral("TOTALSEPARACIONINDEMNIZACION"),
            QStringLiteral("TOTALJUBILACIONPENSIONRETIRO")});
    totals(QStringLiteral("DETNOMINADEDUCCIONES"),
           {QStringLiteral("TOTALOTRASDEDUCCIONES"), QStringLiteral("TOTALIMPUESTOSRETENIDOS")});
}

// The employer data of the payroll complement, which every receipt copies.
void employerColumns(Upgrade& up) {
    up.step([&] {
        // CURP is the probe for all four columns. The text columns of stored settings get empty
        // text, and the amount gets 0.
        if (columnMissing(up.column(QStringLiteral("VARSIS"), QStringLiteral("CURP"))))
            appendColumns(
                up, QStringLiteral("VARSIS"),
                {{QStringLiteral("CURP"), QStringLiteral("varchar(18)"), kEmptyText},
                 {QStringLiteral("RFCPATRONORIGEN"), QStringLiteral("varchar(13)"), kEmptyText},
                 {QStringLiteral("ORIGENRECURSO"), QStringLiteral("varchar(2)"), kEmptyText},
                 {QStringLiteral("MONTORECURSOPROPIO"), QStringLiteral("decimal(18,2)"), 0}});
    });
}

// Receipts stored before payroll 1.2 read as having empty 1.2 data and zero 1.2 totals.
void receiptColumns(Upgrade& up) {
    const QString nominas = QStringLiteral("NOMINAS");
    up.step([&] {
        // TIPONOMINA is the probe; when it is present, the step is skipped, alters included.
        if (!columnMissing(up.column(nominas, QStringLiteral("TIPONOMINA")))) return;
        const std::vector<NewColumn> columns = {
            {QStringLiteral("TIPONOMINA"), QStringLiteral("varchar(1)"), kEmptyText},
            {QStringLiteral("SINDICALIZADO"), QStringLiteral("varchar(2)"), kEmptyText},
            {QStringLiteral("CLAVEENTFED"), QStringLiteral("varchar(3)"), kEmptyText},
            {QStringLiteral("RFCLABORA"), QStringLiteral("varchar(13)"), kEmptyText},
            {QStringLiteral("PORCENTAJETIEMPO"), QStringLiteral("decimal(7,2)"), 0},
            {QStringLiteral("TOTALPERCEPCIONES"), QStringLiteral("money"), 0},
            {QStringLiteral("TOTALDEDUCCIONES"), QStringLiteral("money"), 0},
            {QStringLiteral("TOTALOTROSPAGOS"), QStringLiteral("money"), 0},
            {QStringLiteral("TOTALSUELDOS"), QStringLiteral("money"), 0},
            {QStringLiteral("TOTALSEPARACIONINDEM"), QStringLiteral("money"), 0},
            {QStringLiteral("TOTALJUBILACIONRET"), QStringLiteral("money"), 0},
            {QStringLiteral("TOTALOTRASDEDUCCIONES"), QStringLiteral("money"), 0},
            {QStringLiteral("TOTALIMPRETENIDOS"), QStringLiteral("money"), 0},
            {QStringLiteral("CURPEMI"), QStringLiteral("varchar(18)"), kEmptyText},
            {QStringLiteral("RFCPORIEMI"), QStringLiteral("varchar(13)"), kEmptyText},
            {QStringLiteral("ORIRECEMI"), QStringLiteral("varchar(2)"), kEmptyText},
            {QStringLiteral("MOREPREMI"), QStringLiteral("decimal(18,2)"), 0},
        };
        // The && chain runs the alters only after the appends succeed, and the second alter only
        // after NUMDIASPAGADOS was altered. Its result is not used.
        appendColumns(up, nominas, columns) &&
            up.alterColumn(nominas, QStringLiteral("NUMDIASPAGADOS"),
                           QStringLiteral("decimal(18,3)"), true) &&
            alterColumns(up, nominas,
                         {QStringLiteral("TIPOREGIMEN"), QStringLiteral("TIPOCONTRATO")},
                         QStringLiteral("varchar(150)"), true);
    });
}

}  // namespace

void payroll12Tables(Upgrade& up) {
    detailTables(up);
    workerColumns(up);
    lineTotals(up);
    employerColumns(up);
    receiptColumns(up);
}

}  // namespace schema::steps
