// Base layout of the TEMP staging copies of a payroll receipt's header and detail rows.
#include "schema/BaseSchemaGroups.h"

namespace schema::groups {

namespace {

using Columns = std::vector<ColumnDef>;

TableDef tempNominas() {
    return {"TEMPNOMINAS",
            {{"CANCELADA", "bit"},
             {"SUCURSAL", "varchar(10)", true},
             {"FOLIO", "int", true},
             {"SERIE", "varchar(100)", true},
             {"NOMBRE", "varchar(200)"},
             {"RFC", "varchar(15)"},
             {"DIRECCION", "varchar(200)"},
             {"COLONIA", "varchar(200)"},
             {"CIUDAD", "varchar(200)"},
             {"DELEGACION", "varchar(100)"},
             {"CP", "varchar(50)"},
             {"ESTADO", "varchar(100)"},
             {"PAIS", "varchar(150)"},
             {"CORREO", "varchar(500)"},
             {"OBSERVACIONES", "varchar(500)"},
             {"MONEDA", "varchar(100)"},
             {"TIPOCAMBIO", "money"},
             {"TOTAL", "money"},
             {"SUBTOTAL", "money"},
             {"DESCUENTO", "money"},
             {"MOTIVODESCUENTO", "varchar(500)"},
             {"TOTALGRAVADOPERCEPCIONES", "money"},
             {"TOTALEXENTOPERCEPCIONES", "money"},
             {"TOTALGRAVADODEDUCCIONES", "money"},
             {"TOTALEXENTODEDUCCIONES", "money"},
             {"TOTALIMPUESTO", "money"},
             {"PORCENTAJEIVA", "money"},
             {"IMPORTERETIVA", "money"},
             {"PORCENTAJERETIVA", "money"},
             {"CONCEPTORETIVA", "varchar(1500)"},
             {"IMPORTERETISR", "money"},
             {"PORCENTAJERETISR", "money"},
             {"CONCEPTORETISR", "varchar(500)"},
             {"TOTALCONLETRA", "varchar(500)"},
             {"METODOPAGO", "varchar(500)"},
             {"LUGAREXPEDICION", "varchar(500)"},
             {"REGIMEN", "varchar(500)"},
             {"NUMCTAPAG", "varchar(500)"},
             {"REGISTROPATRONAL", "varchar(21)"},
             {"NUMEMPLEADO", "varchar(16)"},
             {"CURP", "varchar(100)"},
             {"TIPOREGIMEN", "varchar(50)"},
             {"NUMSEGURIDADSOCIAL", "varchar(16)"},
             {"FECHAPAGO", "varchar(50)"},
             {"FECHAINICIALPAGO", "varchar(50)"},
             {"FECHAFINALPAGO", "varchar(50)"},
             {"NUMDIASPAGADOS", "money"},
             {"DEPARTAMENTO", "varchar(100)"},
             {"CLABE", "varchar(100)"},
             {"BANCO", "varchar(50)"},
             {"FECHAINICIORELLABORAL", "varchar(50)"},
             {"ANTIGUEDAD", "varchar(50)"},
             {"PUESTO", "varchar(100)"},
             {"TIPOCONTRATO", "varchar(100)"},
             {"TIPOJORNADA", "varchar(100)"},
             {"PERIODICIDADPAGO", "varchar(100)"},
             {"SALARIOBASECOTAPOR", "money"},
             {"RIESGOPUESTO", "varchar(50)"},
             {"SALARIODIARIOINTEGRADO", "money"},
             {"FOLIOANTERIOR", "int"},
             {"SERIEANTERIOR", "varchar(20)"},
             {"FECHA", "datetime"},
             {"GENNOMINA", "varchar(20)"},
             {"QUE", "char(1)"},
             {"QUIEN", "varchar(15)"},
             {"CUANDO", "datetime"},
             {"DONDE", "varchar(20)"},
             {"TIPONOMINA", "varchar(1)"},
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
             {"MOREPREMI", "decimal(18,2)"}}};
}

// The staged detail tables begin with FOLIO, SERIE and PARTIDA.
TableDef detail(const QString& name, Columns further,
                const QString& serieType = QStringLiteral("varchar(100)")) {
    Columns c = {{"FOLIO", "int"}, {"SERIE", serieType}, {"PARTIDA", "int"}};
    c.insert(c.end(), further.begin(), further.end());
    return {name, c};
}

Columns decimals(std::initializer_list<const char*> names) {
    Columns c;
    for (const char* n : names) c.push_back({n, "decimal(18,2)"});
    return c;
}

}  // namespace

std::vector<TableDef> stagingTables() {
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
