// Base layout of the payroll 1.2 detail tables and the other-payment, tariff and period catalogues.
#include "schema/BaseSchemaGroups.h"

namespace schema::groups {

namespace {

using Columns = std::vector<ColumnDef>;

// FOLIO and SERIE name the payroll document, PARTIDA the row within it.
Columns documentRow(Columns further, const QString& serieType = QStringLiteral("varchar(100)")) {
    // Every detail table starts FOLIO, SERIE, PARTIDA, and `further` follows in the order given;
    // SERIE is varchar(100) unless the caller passes another type.
    Columns c = {{"FOLIO", "int"}, {"SERIE", serieType}, {"PARTIDA", "int"}};
    c.insert(c.end(), further.begin(), further.end());
    return c;
}

}  // namespace

// Six detail tables share the documentRow prefix: DETNOMINAACCIONESOTITULOS narrows SERIE to
// varchar(10), and the compensation and subsidy rows carry PARTIDAPADRE. TIPOOTROPAGO uses the ID
// pattern, while TARIFAS and PERIODOS are written out in full because they start with SUCURSAL and
// put SERIE before FOLIO.
std::vector<TableDef> payrollTables() {
    return {
        {"DETNOMINAPERCEPCIONESJUBILACION",
         documentRow({{"TOTALUNAEXHIBICION", "decimal(18,2)"},
                      {"TOTALPARCIALIDAD", "decimal(18,2)"},
                      {"MONTODIARIO", "decimal(18,2)"},
                      {"INGRESOACUMULABLE", "decimal(18,2)"},
                      {"INGRESONOACUMULABLE", "decimal(18,2)"}})},
        {"DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION",
         documentRow({{"TOTALPAGADO", "decimal(18,2)"},
                      {"NUMANIOSSERVICIO", "decimal(18,2)"},
                      {"ULTIMOSUELDOMENSORD", "decimal(18,2)"},
                      {"INGRESOACUMULABLE", "decimal(18,2)"},
                      {"INGRESONOACUMULABLE", "decimal(18,2)"}})},
        {"DETNOMINAPERCEPCIONESOTROSPAGOS", documentRow({{"TIPOOTROPAGO", "varchar(3)"},
                                                         {"CLAVE", "varchar(15)"},
                                                         {"CONCEPTO", "varchar(100)"},
                                                         {"IMPORTE", "decimal(18,2)"}})},
        {"DETNOMINAACCIONESOTITULOS",
         documentRow({{"VALORMERCADO", "money"}, {"PRECIOALOTORGARSE", "money"}},
                     QStringLiteral("varchar(10)"))},
        {"DETNOMINACOMPENSACIONES", documentRow({{"TIPOOTROPAGO", "varchar(3)"},
                                                 {"PARTIDAPADRE", "int"},
                                                 {"SALDOAFAVOR", "money"},
                                                 {"ANIO", "int"},
                                                 {"REMANENTESALFAV", "money"}})},
        {"DETNOMINASUBSIDIOALEMPLEO", documentRow({{"PARTIDAPADRE", "int"},
                                                   {"TIPOOTROPAGO", "varchar(3)"},
                                                   {"SUBSIDIOCAUSADO", "money"}})},
        {"TIPOOTROPAGO",
         {{"ID", "int", true, true}, {"CLAVE", "varchar(100)"}, {"DESCRIPCION", "varchar(500)"}}},
        // The tariff and period windows insert by position: the order is part of the format.
        {"TARIFAS",
         {{"SUCURSAL", "varchar(10)"},
          {"SERIE", "varchar(100)"},
          {"FOLIO", "int"},
          {"LIMITEINFERIOR", "money"},
          {"LIMITESUPERIOR", "money"},
          {"CUOTAFIJA", "money"},
          {"PORCENTAJE", "money"},
          {"SUBSIDIO", "money"},
          {"TIPOTARIFA", "varchar(100)"}}},
        {"PERIODOS",
         {{"SUCURSAL", "varchar(10)"},
          {"SERIE", "varchar(100)"},
          {"FOLIO", "int"},
          {"TIPO", "varchar(100)"},
          {"INICIOEJERCICIO", "varchar(100)"},
          {"FINEJERCICIO", "varchar(100)"},
          {"TIPONOMINA", "varchar(100)"},
          {"PERIODOINICIAL", "varchar(100)"},
          {"PERIODOFINAL", "varchar(100)"},
          {"DIASBASE", "int"},
          {"ASUETOS", "int"}}},
    };
}

}  // namespace schema::groups
