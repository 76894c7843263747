// The layouts of the payroll receipt tables and payroll catalogues.
#include "schema/PayrollTables.h"

namespace schema {

namespace {

using Columns = std::vector<ColumnDef>;

// FOLIO and SERIE name the receipt, PARTIDA numbers the row within it.
Columns detailRow(const QString& serieType, Columns further) {
    // Every detail table starts with FOLIO, SERIE and PARTIDA in this order, and its own columns
    // follow. Only the SERIE type varies: varchar(10) for DETNOMINA and varchar(100) for the
    // others.
    Columns c = {{"FOLIO", "int"}, {"SERIE", serieType}, {"PARTIDA", "int"}};
    // further is taken by value and appended in the order given.
    c.insert(c.end(), further.begin(), further.end());
    return c;
}

// The perception and deduction rows share one layout.
Columns conceptLines() {
    // For example, DETNOMINAPERCEPCIONES becomes FOLIO, SERIE varchar(100), PARTIDA, TIPO, CLAVE,
    // CONCEPTO, IMPORTEGRAVADO and IMPORTEEXENTO, eight columns in all. DETNOMINADEDUCCIONES gets
    // the same eight.
    return detailRow("varchar(100)", {{"TIPO", "varchar(100)"},
                                      {"CLAVE", "varchar(100)"},
                                      {"CONCEPTO", "varchar(500)"},
                                      {"IMPORTEGRAVADO", "money"},
                                      {"IMPORTEEXENTO", "money"}});
}

// Shared by all six catalogues as their first column, so a change here changes each one. It is the
// only ColumnDef here with the fourth flag set.
const ColumnDef kIdentity{"ID", "int", true, true};

}  // namespace

// Built anew on each call. Because the TEMP staging copy starts with these columns, their order is
// part of that layout too.
std::vector<ColumnDef> payrollHeaderColumns() {
    // There are 67 columns. The third flag is set only on SUCURSAL, FOLIO and SERIE, the columns
    // of the NOMINAS key, although the key lists them as SUCURSAL, SERIE, FOLIO. The payment and
    // start dates are varchar(50), while FECHA and CUANDO are datetime. NUMDIASPAGADOS is money
    // like the amounts.
    return {{"CANCELADA", "bit"},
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
            {"DONDE", "varchar(20)"}};
}

// The static is built once, on the first call; C++ makes that initialisation happen only once even
// with several threads. Only NOMINAS names a key, PK_NOMINAS_1. The other tables are created with
// no key.
const std::vector<TableDef>& payrollDocumentTables() {
    // NOMINAS.SERIE is varchar(100) but DETNOMINA.SERIE is varchar(10), so a series longer than
    // ten characters cannot be stored in the concept rows at full length.
    static const std::vector<TableDef> tables = {
        {"NOMINAS", payrollHeaderColumns(), "PK_NOMINAS_1", {"SUCURSAL", "SERIE", "FOLIO"}},
        {"DETNOMINA", detailRow("varchar(10)", {{"ARTICULO", "varchar(25)"},
                                                {"DESCRIPCION", "varchar(1500)"},
                                                {"CANTIDAD", "decimal(12,4)"},
                                                {"UNIDAD", "varchar(10)"},
                                                {"PRECIO", "money"},
                                                {"IMPUESTO", "money"},
                                                {"DESCUENTOART", "money"},
                                                {"IMPORTE", "money"},
                                                {"QUE", "char(1)"},
                                                {"QUIEN", "varchar(15)"},
                                                {"CUANDO", "datetime"},
                                                {"DONDE", "varchar(20)"}})},
        {"DETNOMINAPERCEPCIONES", conceptLines()},
        {"DETNOMINADEDUCCIONES", conceptLines()},
        {"DETNOMINAINCAPACIDAD", detailRow("varchar(100)", {{"DIASINCAPACIDAD", "money"},
                                                            {"TIPOINCAPACIDAD", "varchar(50)"},
                                                            {"DESCUENTO", "money"}})},
        {"DETNOMINAHORASEXTRA", detailRow("varchar(100)", {{"DIAS", "int"},
                                                           {"TIPOHORAS", "varchar(100)"},
                                                           {"HORASEXTRA", "int"},
                                                           {"IMPORTEPAGADO", "money"}})},
    };
    // The reference stays valid for the life of the program.
    return tables;
}

// Built once, like payrollDocumentTables. Within each catalogue the columns follow kIdentity in
// this order.
const std::vector<TableDef>& payrollCatalogTables() {
    // CLAVE is int in RIESGOPUESTO and TIPOINCAPACIDAD, and varchar(100) in the others.
    static const std::vector<TableDef> tables = {
        {"REGIMENDECONTRATACION",
         {kIdentity, {"CLAVE", "varchar(100)"}, {"DESCRIPCION", "varchar(500)"}}},
        {"BANCOS",
         {kIdentity,
          {"CLAVE", "varchar(100)"},
          {"NOMBRECORTO", "varchar(500)"},
          {"NOMBRE", "varchar(500)"}}},
        {"RIESGOPUESTO", {kIdentity, {"CLAVE", "int"}, {"DESCRIPCION", "varchar(500)"}}},
        {"TIPOPERCEPCION",
         {kIdentity,
          {"TIPO", "varchar(100)"},
          {"CLAVE", "varchar(100)"},
          {"CONCEPTO", "varchar(500)"}}},
        {"TIPODEDUCCION",
         {kIdentity,
          {"TIPO", "varchar(100)"},
          {"CLAVE", "varchar(100)"},
          {"CONCEPTO", "varchar(500)"}}},
        // The key is a number until the payroll 1.2 keys turn it into two-digit text.
        {"TIPOINCAPACIDAD", {kIdentity, {"CLAVE", "int"}, {"DESCRIPCION", "varchar(500)"}}},
    };
    // The catalogues are created in this order.
    return tables;
}

}  // namespace schema
