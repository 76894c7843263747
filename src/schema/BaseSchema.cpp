// The creation order of the base-schema tables and the CREATE TABLE text of one table.
#include "schema/BaseSchema.h"

#include <QHash>

#include "schema/BaseSchemaGroups.h"

namespace schema {

namespace {

// The order in which a new database receives its tables.
const char* const kCreationOrder[] = {
    "DATOSELECTRONICA",
    "VARSIS",
    "REGISTROADDENDA",
    "OPCIONESENTREGA",
    "DETFAC",
    "DATOSADENDASOR",
    "NOTASCARGO",
    "NOTASCRED",
    "NOTASDESC",
    "FACTURAS",
    "DETNCARGO",
    "DETNDESC",
    "DETNCRED",
    "DATOSADUANALES",
    "CADENAS",
    "NCRDEVOLUCION",
    "APROBACION",
    "ADDENDA",
    "SUCURSALES",
    "CLAFIEL",
    "USUARIOS",
    "ARTICULOS",
    "CLIENTES",
    "EMPRESAS",
    "DETNOMINAPERCEPCIONESJUBILACION",
    "DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION",
    "DETNOMINAPERCEPCIONESOTROSPAGOS",
    "DETNOMINAACCIONESOTITULOS",
    "DETNOMINACOMPENSACIONES",
    "DETNOMINASUBSIDIOALEMPLEO",
    "TIPOOTROPAGO",
    "TARIFAS",
    "PERIODOS",
    "TEMPNOMINAS",
    "TEMPDETNOMINA",
    "TEMPDETNOMINAPERCEPCIONES",
    "TEMPDETNOMINADEDUCCIONES",
    "TEMPDETNOMINAINCAPACIDAD",
    "TEMPDETNOMINAHORASEXTRA",
    "TEMPDETNOMINAJUBILACION",
    "TEMPDETNOMINAINDEMNIZACION",
    "TEMPDETNOMINAOTROSPAGOS",
    "TEMPDETNOMINAACCIONESOTITULOS",
    "TEMPDETNOMINACOMPENSACIONES",
    "TEMPDETNOMINASUBSIDIOALEMPLEO",
    "IMPNOMI",
    "IMPNOMIEXPORTA",
    "IMPNOMIEXPORTA2",
};

// Gathers every group's tables by name, then takes them out in kCreationOrder. Because take
// removes each entry, the assert holds only if every group table is named in the list.
std::vector<TableDef> buildInOrder() {
    QHash<QString, TableDef> byName;
    // When two groups define the same name, the later group's definition replaces the earlier one
    // in the hash.
    for (auto group : {groups::companyTables, groups::invoicingTables, groups::invoicingExtraTables,
                       groups::payrollTables, groups::stagingTables, groups::importTables})
        for (TableDef& t : group()) byName.insert(t.name, std::move(t));
    std::vector<TableDef> ordered;
    for (const char* name : kCreationOrder) ordered.push_back(byName.take(QLatin1String(name)));
    Q_ASSERT(byName.isEmpty());
    return ordered;
}

// Matches by prefix, so "varchar(30)" and "nvarchar(max)" count as text, while "text" and "ntext"
// must match whole and "datetime" does not count.
bool isText(const QString& type) {
    const QString t = type.toLower();
    return t.startsWith(QLatin1String("varchar")) || t.startsWith(QLatin1String("char")) ||
           t.startsWith(QLatin1String("nvarchar")) || t.startsWith(QLatin1String("nchar")) ||
           t == QLatin1String("text") || t == QLatin1String("ntext");
}

}  // namespace

// Built on the first call and kept for the rest of the run.
const std::vector<TableDef>& baseSchemaTables() {
    static const std::vector<TableDef> tables = buildInOrder();
    return tables;
}

// A linear scan of the ordered list, returning the first case-blind match.
const TableDef* baseSchemaTable(const QString& name) {
    for (const TableDef& t : baseSchemaTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

// For SUCURSALES this gives "CREATE TABLE SUCURSALES (SUCURSAL varchar(10) COLLATE NOCASE NOT
// NULL, …, CONSTRAINT PK_SUCURSALES PRIMARY KEY (SUCURSAL))". An identity column takes neither
// collation nor NOT NULL.
QString createStatement(const TableDef& table) {
    QStringList items;
    for (const ColumnDef& c : table.columns) {
        // SQLite's own identity keeps its counter across deletes, as SQL Server's does.
        if (c.identity) {
            items << c.name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
            continue;
        }
        QString item = c.name + QLatin1Char(' ') + c.type;
        // SQL Server compared text case-blind; the keys and lookups rely on it.
        if (isText(c.type)) item += QStringLiteral(" COLLATE NOCASE");
        if (c.notNull) item += QStringLiteral(" NOT NULL");
        items << item;
    }
    // The key is written as a table constraint, so APROBACION's three columns form a single
    // composite key.
    if (!table.primaryKey.isEmpty())
        items << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)")
                     .arg(table.primaryKeyName, table.primaryKey.join(QStringLiteral(", ")));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, items.join(QStringLiteral(", ")));
}

}  // namespace schema
