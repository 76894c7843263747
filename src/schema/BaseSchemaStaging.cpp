// Base layout of the TEMP staging copies of a payroll receipt's header and detail rows.
#include "schema/BaseSchemaGroups.h"
#include "schema/PayrollTables.h"

namespace schema::groups {

namespace {

using Columns = std::vector<ColumnDef>;

// Builds TEMPNOMINAS from the receipt header's columns plus 17 more. `c` is a local vector, so
// appending to it leaves the list returned by payrollHeaderColumns as it was.
TableDef tempNominas() {
    // The staged header is the receipt header plus the payroll 1.2 columns.
    Columns c = payrollHeaderColumns();
    // Some names here also appear in the detail tables with another type. For example,
    // TOTALSUELDOS is money here but decimal(18,2) in TEMPDETNOMINAPERCEPCIONES.
    Columns further = {{"TIPONOMINA", "varchar(1)"},
                       {"SINDICALIZADO", "varchar(2)"},
                       {"CLAVEENTFED", "varchar(3)"},
                       {"RFCLABORA", "varchar(13)"},
                       {"PORCENTAJETIEMPO", "decimal(7,2)"},
                       {"TOTALPERCEPCIONES", "money"},
                       {"TOTALDEDUCCIONES", "money"},
                       {"TOTALOTROSPAGOS", "money"},
                       {"TOTALSUELDOS", "money"},
                       {"TOTALSEPARACIONINDEM", "money"},
                       {"TOTALJUBILACIONRET", "money"},
                       {"TOTALOTRASDEDUCCIONES", "money"},
                       {"TOTALIMPRETENIDOS", "money"},
                       {"CURPEMI", "varchar(18)"},
                       {"RFCPORIEMI", "varchar(13)"},
                       {"ORIRECEMI", "varchar(2)"},
                       {"MOREPREMI", "decimal(18,2)"}};
    // Appending at the end keeps the header columns at their positions. With N header columns,
    // TIPONOMINA lands at index N and MOREPREMI at index N+16.
    c.insert(c.end(), further.begin(), further.end());
    return {"TEMPNOMINAS", c};
}

// The staged detail tables begin with FOLIO, SERIE and PARTIDA.
TableDef detail(const QString& name, Columns further,
                const QString& serieType = QStringLiteral("varchar(100)")) {
    // Only TEMPDETNOMINAACCIONESOTITULOS overrides the SERIE type, with varchar(10); every other
    // detail table keeps the varchar(100) default.
    Columns c = {{"FOLIO", "int"}, {"SERIE", serieType}, {"PARTIDA", "int"}};
    // The table's own columns go after the three keys, so FOLIO, SERIE and PARTIDA are always at
    // positions 0, 1 and 2.
    c.insert(c.end(), further.begin(), further.end());
    return {name, c};
}

// Gives one decimal(18,2) column per name, in the order the names are listed; an empty list yields
// no columns. For example, {"TOTALPAGADO", "MONTODIARIO"} yields those two columns, both
// decimal(18,2).
Columns decimals(std::initializer_list<const char*> names) {
    Columns c;
    for (const char* n : names) c.push_back({n, "decimal(18,2)"});
    return c;
}

}  // namespace

// Returns 12 table definitions, built anew on each call and in the order listed: the header, the
// line table, and ten detail tables.
std::vector<TableDef> stagingTables() {
    // TEMPDETNOMINA takes invoiceLineColumns as they are, without going through detail(), so it
    // gets no FOLIO/SERIE/PARTIDA prefix from here.
    return {
        tempNominas(),
        {"TEMPDETNOMINA", invoiceLineColumns()},
        detail("TEMPDETNOMINAPERCEPCIONES", {{"TIPO", "varchar(100)"},
                                             {"CLAVE", "varchar(100)"},
                                             {"CONCEPTO", "varchar(500)"},
                                             {"IMPORTEGRAVADO", "money"},
                                             {"IMPORTEEXENTO", "money"},
                                             {"TOTALSUELDOS", "decimal(18,2)"},
                                             {"TOTALSEPARACIONINDEMNIZACION", "decimal(18,2)"},
                                             {"TOTALJUBILACIONPENSIONRETIRO", "decimal(18,2)"}}),
        detail("TEMPDETNOMINADEDUCCIONES", {{"TIPO", "varchar(100)"},
                                            {"CLAVE", "varchar(100)"},
                                            {"CONCEPTO", "varchar(500)"},
                                            {"IMPORTEGRAVADO", "money"},
                                            {"IMPORTEEXENTO", "money"},
                                            {"TOTALOTRASDEDUCCIONES", "decimal(18,2)"},
                                            {"TOTALIMPUESTOSRETENIDOS", "decimal(18,2)"}}),
        detail("TEMPDETNOMINAINCAPACIDAD", {{"DIASINCAPACIDAD", "money"},
                                            {"TIPOINCAPACIDAD", "varchar(50)"},
                                            {"DESCUENTO", "money"}}),
        detail("TEMPDETNOMINAHORASEXTRA", {{"DIAS", "int"},
                                           {"TIPOHORAS", "varchar(100)"},
                                           {"HORASEXTRA", "int"},
                                           {"IMPORTEPAGADO", "money"},
                                           {"PARTIDAPADRE", "int"}}),
        detail("TEMPDETNOMINAJUBILACION",
               decimals({"TOTALUNAEXHIBICION", "TOTALPARCIALIDAD", "MONTODIARIO",
                         "INGRESOACUMULABLE", "INGRESONOACUMULABLE"})),
        detail("TEMPDETNOMINAINDEMNIZACION",
               decimals({"TOTALPAGADO", "NUMANIOSSERVICIO", "ULTIMOSUELDOMENSORD",
                         "INGRESOACUMULABLE", "INGRESONOACUMULABLE"})),
        detail("TEMPDETNOMINAOTROSPAGOS", {{"TIPOOTROPAGO", "varchar(3)"},
                                           {"CLAVE", "varchar(15)"},
                                           {"CONCEPTO", "varchar(100)"},
                                           {"IMPORTE", "decimal(18,2)"}}),
        detail("TEMPDETNOMINAACCIONESOTITULOS",
               {{"VALORMERCADO", "money"}, {"PRECIOALOTORGARSE", "money"}, {"PARTIDAPADRE", "int"}},
               QStringLiteral("varchar(10)")),
        detail("TEMPDETNOMINACOMPENSACIONES", {{"TIPOOTROPAGO", "varchar(3)"},
                                               {"PARTIDAPADRE", "int"},
                                               {"SALDOAFAVOR", "money"},
                                               {"ANIO", "int"},
                                               {"REMANENTESALFAV", "money"}}),
        detail("TEMPDETNOMINASUBSIDIOALEMPLEO", {{"PARTIDAPADRE", "int"},
                                                 {"TIPOOTROPAGO", "varchar(3)"},
                                                 {"SUBSIDIOCAUSADO", "money"}}),
    };
}

}  // namespace schema::groups
