// The work and staging layouts: those of the base schema, with what the staging step adds.
#include "schema/StagingTables.h"

#include "schema/ColumnList.h"

namespace schema {

namespace {

TableDef fromBase(const char* name) {
    // Without a base layout the CREATE has no columns and fails, which the step reports.
    const TableDef* t = baseSchemaTable(QLatin1String(name));
    return t ? *t : TableDef{QLatin1String(name), {}};
}

}  // namespace

const std::vector<TableDef>& payrollWorkTables() {
    static const std::vector<TableDef> tables = [] {
        std::vector<TableDef> v;
        TableDef nominas = fromBase("TEMPNOMINAS");
        nominas.columns.push_back({"COMP_RELACIONADOS", "int"});
        v.push_back(nominas);
        for (const char* name :
             {"TEMPDETNOMINA", "TEMPDETNOMINAPERCEPCIONES", "TEMPDETNOMINADEDUCCIONES",
              "TEMPDETNOMINAINCAPACIDAD", "TEMPDETNOMINAHORASEXTRA", "TEMPDETNOMINAJUBILACION",
              "TEMPDETNOMINAINDEMNIZACION", "TEMPDETNOMINAOTROSPAGOS",
              "TEMPDETNOMINAACCIONESOTITULOS", "TEMPDETNOMINACOMPENSACIONES",
              "TEMPDETNOMINASUBSIDIOALEMPLEO"})
            v.push_back(fromBase(name));
        v.push_back(tableOf("TEMPCOMP_RELACIONADOS",
                            "FOLIO int, SERIE varchar(10), TIPORELACION varchar(200), "
                            "UUID varchar(50), FECHA datetime"));
        return v;
    }();
    return tables;
}

const std::vector<TableDef>& importStagingTables() {
    static const std::vector<TableDef> tables = {fromBase("IMPNOMI"), fromBase("IMPNOMIEXPORTA"),
                                                 fromBase("IMPNOMIEXPORTA2")};
    return tables;
}

QString stagedRfcKey(const QString& column) {
    return QStringLiteral("UPPER(RTRIM(%1))").arg(column);
}

std::vector<StagingIndex> importStagingIndexes(const QString& table) {
    // Names and tables come from the fixed list above.
    const QString t = table.toUpper();
    if (t == QLatin1String("IMPNOMI")) {
        // The bulk generation reads a receipt's staged rows by series and folio, several times
        // per receipt: without it each read goes through the whole payroll.
        const QString name = QStringLiteral("IX_IMPNOMI_SERIE_FOLIO");
        return {
            {name,
             QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON IMPNOMI (SERIE, FOLIO)").arg(name)}};
    }
    if (t != QLatin1String("IMPNOMIEXPORTA") && t != QLatin1String("IMPNOMIEXPORTA2")) return {};
    const QString name = QStringLiteral("IX_%1_LLAVERFC").arg(t);
    return {{name, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                       .arg(name, t, stagedRfcKey(QStringLiteral("RFC")))}};
}

}  // namespace schema
