// The payroll-tables step, which creates the receipt tables and the payroll catalogues with
// their first rows, and the completion of the perception types "029" to "039".
#include "schema/PayrollTables.h"
#include "schema/UpgradeSteps.h"

namespace schema::steps {

namespace {

// The start of every check description in this group, followed by the table or statement name.
const QString kCreateTable = QStringLiteral("Ha ocurrio un Error al procesar el Create Table: ");

// The box after each CREATE names its table; the receipt header's says so in words.
QString createCheckText(const QString& table) {
    if (table == QLatin1String("NOMINAS"))
        return kCreateTable + QStringLiteral("Para Tabla Nominas ");
    // TIPOINCAPACIDAD's description has no trailing space, unlike the others: BANCOS gives the
    // prefix plus 'BANCOS '.
    if (table == QLatin1String("TIPOINCAPACIDAD")) return kCreateTable + table;
    return kCreateTable + table + QLatin1Char(' ');
}

// Creates the tables in list order, with a check after each. A table already there gives false and
// the loop goes on, while a failed probe or CREATE returns false and later tables are not tried.
bool createTables(Upgrade& up, const std::vector<TableDef>& tables) {
    for (const TableDef& table : tables) {
        const auto created = createTable(up, table);
        up.checkDescribed(createCheckText(table.name), kTolvexFacf);
        if (!created) return false;
    }
    return true;
}

// Seeds a catalogue only while it holds no row, so its rows never go in a second time.
template <typename Insert>
bool seed(Upgrade& up, const QString& table, const QString& checkText, Insert insert) {
    const auto empty = isEmpty(up, table);
    // A failed read gives ok false without inserting, and a catalogue with rows gives ok true
    // without inserting. Only an empty catalogue calls insert, whose result becomes ok.
    const bool ok = empty && (!*empty || insert());
    up.checkDescribed(checkText, kTolvexFacf);
    return ok;
}

// Each seed runs only if every earlier one succeeded, in the order regimes, banks, risks, then
// perception, deduction and incapacity types.
bool seedCatalogs(Upgrade& up) {
    const QString regimes = QStringLiteral("REGIMENDECONTRATACION");
    const QString banks = QStringLiteral("BANCOS");
    const QString risks = QStringLiteral("RIESGOPUESTO");
    const QString perceptions = QStringLiteral("TIPOPERCEPCION");
    const QString deductions = QStringLiteral("TIPODEDUCCION");
    const QString incapacities = QStringLiteral("TIPOINCAPACIDAD");
    // The regimes take the first seed list; the re-seed in payrollCatalogs later swaps those rows
    // for the newer list.
    return seed(up, regimes, kCreateTable + regimes,
                [&] { return insertKeyTexts(up, regimes, seeds::firstContractRegimes()); }) &&
           seed(
               up, banks, kCreateTable + QStringLiteral("INSERT BANCOS"),
               [&] {
                   // Each bank is one INSERT; the first failure returns false, so seed reports
                   // failure.
                   for (const auto& bank : seeds::banks())
                       if (!up.run(QStringLiteral("INSERT INTO BANCOS (CLAVE, NOMBRECORTO, NOMBRE) "
                                                  "VALUES (?, ?, ?)"),
                                   {QString::fromUtf8(bank.key), QString::fromUtf8(bank.shortName),
                                    QString::fromUtf8(bank.name)}))
                           return false;
                   return true;
               }) &&
           seed(up, risks, kCreateTable + QStringLiteral("INSERT RIESGOPUESTO"),
                [&] {
                    // The risk key is bound as it stands, without the UTF-8 conversion the texts
                    // get.
                    for (const auto& risk : seeds::jobRisks())
                        if (!up.run(
                                QStringLiteral(
                                    "INSERT INTO RIESGOPUESTO (CLAVE, DESCRIPCION) VALUES (?, ?)"),
                                {risk.key, QString::fromUtf8(risk.text)}))
                            return false;
                    return true;
                }) &&
           seed(up, perceptions, kCreateTable + QStringLiteral("INSERT TIPOPERCEPCION"),
                [&] { return insertTypes(up, perceptions, seeds::perceptionTypes()); }) &&
           seed(up, deductions, kCreateTable + QStringLiteral("INSERT TIPODEDUCCION"),
                [&] { return insertTypes(up, deductions, seeds::deductionTypes()); }) &&
           seed(up, incapacities, kCreateTable + QStringLiteral("INSERT TIPOINCAPACIDAD"), [&] {
               for (const auto& type : seeds::incapacityTypes())
                   if (!up.run(
                           QStringLiteral(
                               "INSERT INTO TIPOINCAPACIDAD (CLAVE, DESCRIPCION) VALUES (?, ?)"),
                           {type.key, QString::fromUtf8(type.text)}))
                       return false;
               return true;
           });
}

// Runs only while NOMINAS is missing; once it exists the block is skipped for good, even
// when a catalogue is empty.
void receiptTablesAndCatalogs(Upgrade& up) {
    up.step([&] {
        const auto nominas = up.table(QStringLiteral("NOMINAS"));
        // The catalogue tables are created only after every document table was created or found.
        // The result of seedCatalogs is not used.
        if (nominas && !*nominas && createTables(up, payrollDocumentTables()) &&
            createTables(up, payrollCatalogTables()))
            seedCatalogs(up);
        // The check runs whether the block ran or not.
        up.checkDescribed(kCreateTable, kTolvexFacf);
    });
}

void perceptionCompletion(Upgrade& up) {
    up.step([&] {
        const auto count =
            up.count(QStringLiteral("SELECT COUNT(*) TIPOP FROM TIPOPERCEPCION WHERE TIPO='029'"));
        // Only while no perception has TIPO '029'. The completion rows then go in keyed on TIPO,
        // skipping any already there.
        if (count && *count == QLatin1String("0"))
            insertMissingTypes(up, QStringLiteral("TIPOPERCEPCION"), QStringLiteral("TIPO"),
                               seeds::perceptionTypesCompletion());
        up.checkDescribed(kCreateTable, kTolvexFacf);
    });
}

}  // namespace

void payrollTables(Upgrade& up) {
    receiptTablesAndCatalogs(up);
    perceptionCompletion(up);
}

}  // namespace schema::steps
