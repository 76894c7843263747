// The receipts the payroll tests save: a rich one that reaches every node of the complement, and
// a minimal one.
#include "RecibosPrueba.h"

namespace nominaprueba {

// Linear search by column name. The first match is overwritten in place, so the row keeps its
// column order, and an absent column goes to the end. With duplicate names only the first is
// changed.
void pon(Fila& fila, const QString& columna, const QVariant& v) {
    for (auto& [c, actual] : fila)
        if (c == columna) {
            actual = v;
            return;
        }
    fila.emplace_back(columna, v);
}

namespace {

// The worker and labour data shared by both receipts.
Fila nominaBase() {
    // Values are stored as the capture stores them: CANCELADA and COMP_RELACIONADOS as integers,
    // the rest as text. For FECHAINICIORELLABORAL 2015-06-01 to FECHAFINALPAGO 2024-03-15 there
    // are 3210 days, and (3210 + 1) / 7 = 458 whole weeks, the number in ANTIGUEDAD.
    return {
        {"CANCELADA", 0},
        {"SUCURSAL", kSucursal},
        {"NOMBRE", "Ana Pérez"},
        {"RFC", "PEAA800101AB1"},
        {"CP", "06600"},
        {"MONEDA", "MXN"},
        {"TIPOCAMBIO", "1"},
        {"REGIMEN", "601 General de Ley Personas Morales"},
        {"REGISTROPATRONAL", "B5510768108"},
        {"NUMEMPLEADO", "0042"},
        {"CURP", "PEAA800101MDFRNN09"},
        {"TIPOREGIMEN", "02 Sueldos"},
        {"NUMSEGURIDADSOCIAL", "12345678901"},
        {"FECHAPAGO", "2024-03-15"},
        {"FECHAINICIALPAGO", "2024-03-01"},
        {"FECHAFINALPAGO", "2024-03-15"},
        {"NUMDIASPAGADOS", "15"},
        {"DEPARTAMENTO", ""},
        {"CLABE", "002180700123456788"},
        {"BANCO", "002"},
        {"FECHAINICIORELLABORAL", "2015-06-01"},
        {"ANTIGUEDAD", "P458W"},
        {"PUESTO", ""},
        {"TIPOCONTRATO", "01 Contrato de trabajo por tiempo indeterminado"},
        {"TIPOJORNADA", "01 Diurna"},
        {"PERIODICIDADPAGO", "04 Quincenal"},
        {"SALARIOBASECOTAPOR", "350.5"},
        {"RIESGOPUESTO", "1"},
        {"SALARIODIARIOINTEGRADO", "365.1234"},
        {"FECHA", "2024-03-15 10:05:00"},
        {"TIPONOMINA", "O"},
        {"SINDICALIZADO", "No"},
        {"CLAVEENTFED", "DIF"},
        {"RFCLABORA", ""},
        {"PORCENTAJETIEMPO", "0"},
        {"CURPEMI", ""},
        {"RFCPORIEMI", ""},
        {"ORIRECEMI", ""},
        {"MOREPREMI", "0"},
        {"USOCFDI", "CN01"},
        {"COMP_RELACIONADOS", 0},
    };
}

// A perception or deduction row. The column order is fixed because reciboJubilacionEnParcialidades
// reads TIPO at position 1.
Fila linea(int partida, const char* tipo, const char* clave, const char* concepto,
           const char* gravado, const char* exento) {
    return {{"PARTIDA", partida},
            {"TIPO", tipo},
            {"CLAVE", clave},
            {"CONCEPTO", concepto},
            {"IMPORTEGRAVADO", gravado},
            {"IMPORTEEXENTO", exento}};
}

// The single DETNOMINA row. Its quantity is 1, so the price and the amount are both the given
// amount.
Fila concepto(const char* importe) {
    return {{"PARTIDA", 1}, {"CANTIDAD", "1"}, {"PRECIO", importe}, {"IMPORTE", importe}};
}

}  // namespace

// Totals trace: perceptions 5000 + 600 + 1000 + 3000 + 3000 + 4000 + 6000 = 22600. They split into
// salaries 6600 (001, 019, 045), severance 10000 (022, 023, 025) and retirement 6000 (039), and
// into 20300 taxed and 2300 exempt. Other payments are 150 + 300 = 450, so SUBTOTAL is 23050.
// Deductions are 3550.75, so TOTAL is 23050 - 3550.75 = 19499.25.
Recibo reciboRico(const QString& serie, long long folio) {
    Recibo r{serie, folio, nominaBase(), concepto("23050"), {}, {}};
    // Each override replaces a base value in place through pon, or appends a total that nominaBase
    // lacks.
    for (const auto& [c, v] : Fila{
             {"NOMBRE", "José  Ñúñez & “Hijos” <Pérez> O’Brien"},
             {"RFC", "NUPJ800101AB1"},
             {"CURP", "NUPJ800101HDFXXX09"},
             // The regime's description carries commas; its key is the leading code.
             {"REGIMEN", "622 Actividades Agrícolas, Ganaderas, Silvícolas y Pesqueras"},
             {"DEPARTAMENTO", "Producción  & Ventas"},
             {"PUESTO", "Jefe <A> \"B\""},
             {"CLABE", "1234567890"},
             {"SUBTOTAL", "23050"},
             {"DESCUENTO", "3550.75"},
             {"TOTAL", "19499.25"},
             {"TOTALPERCEPCIONES", "22600"},
             {"TOTALDEDUCCIONES", "3550.75"},
             {"TOTALOTROSPAGOS", "450"},
             {"TOTALSUELDOS", "6600"},
             {"TOTALSEPARACIONINDEM", "10000"},
             {"TOTALJUBILACIONRET", "6000"},
             {"TOTALGRAVADOPERCEPCIONES", "20300"},
             {"TOTALEXENTOPERCEPCIONES", "2300"},
             {"TOTALOTRASDEDUCCIONES", "550.5"},
             {"TOTALIMPRETENIDOS", "3000.25"},
             {"COMP_RELACIONADOS", 1},
         })
        pon(r.nomina, c, v);
    // Detail rows are table and row pairs in the order listed. PARTIDAPADRE ties a child row to
    // its parent's PARTIDA: both overtime rows to perception 2 (019), the shares row to perception
    // 3 (045), and the subsidy and compensation rows to other payments 1 (002) and 2 (004).
    const QString p = QStringLiteral("DETNOMINAPERCEPCIONES");
    // ISR (002) 3000.25 is TOTALIMPRETENIDOS, and the others, 450.5 + 100 = 550.5, are
    // TOTALOTRASDEDUCCIONES. SUBSIDIOCAUSADO 200 is not below the 150 paid, and SALDOAFAVOR 1000
    // is not below REMANENTESALFAV 700.
    r.detalles = {
        {p, linea(1, "001", "001", "Sueldo  ordinario", "5000", "0")},
        {p, linea(2, "019", "019", "Horas extra", "300", "300")},
        {"DETNOMINAHORASEXTRA",
         {{"PARTIDA", 1},
          {"PARTIDAPADRE", 2},
          {"DIAS", 2},
          {"TIPOHORAS", "01"},
          {"HORASEXTRA", 4},
          {"IMPORTEPAGADO", "400"}}},
        {"DETNOMINAHORASEXTRA",
         {{"PARTIDA", 2},
          {"PARTIDAPADRE", 2},
          {"DIAS", 1},
          {"TIPOHORAS", "02"},
          {"HORASEXTRA", 2},
          {"IMPORTEPAGADO", "200"}}},
        {p, linea(3, "045", "045", "Acciones & títulos", "1000", "0")},
        {"DETNOMINAACCIONESOTITULOS",
         {{"PARTIDA", 1},
          {"PARTIDAPADRE", 3},
          {"VALORMERCADO", "12.5"},
          {"PRECIOALOTORGARSE", "10.25"}}},
        {p, linea(4, "022", "022", "Prima por antigüedad", "2000", "1000")},
        {p, linea(5, "023", "023", "Pagos por separación", "3000", "0")},
        {p, linea(6, "025", "025", "Indemnizaciones", "4000", "0")},
        // Retirement paid in one exhibition: its total and no instalment amounts.
        {p, linea(7, "039", "039", "Jubilación en una exhibición", "5000", "1000")},
        {"DETNOMINAPERCEPCIONESJUBILACION",
         {{"PARTIDA", 1},
          {"TOTALUNAEXHIBICION", "6000"},
          {"INGRESOACUMULABLE", "5000"},
          {"INGRESONOACUMULABLE", "1000"}}},
        {"DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION",
         {{"PARTIDA", 1},
          {"TOTALPAGADO", "10000"},
          {"NUMANIOSSERVICIO", "8"},
          {"ULTIMOSUELDOMENSORD", "10000"},
          {"INGRESOACUMULABLE", "10000"},
          {"INGRESONOACUMULABLE", "0"}}},
        {"DETNOMINADEDUCCIONES", linea(1, "001", "001", "Seguridad social", "450.5", "0")},
        {"DETNOMINADEDUCCIONES", linea(2, "002", "002", "ISR", "3000.25", "0")},
        {"DETNOMINADEDUCCIONES", linea(3, "004", "004", "Préstamo  “Caja” & <Ahorro>", "100", "0")},
        {"DETNOMINASUBSIDIOALEMPLEO",
         {{"PARTIDA", 1},
          {"PARTIDAPADRE", 1},
          {"TIPOOTROPAGO", "002"},
          {"SUBSIDIOCAUSADO", "200"}}},
        {"DETNOMINAPERCEPCIONESOTROSPAGOS",
         {{"PARTIDA", 1},
          {"TIPOOTROPAGO", "002"},
          {"CLAVE", "002"},
          {"CONCEPTO", "Subsidio para el empleo"},
          {"IMPORTE", "150"}}},
        {"DETNOMINACOMPENSACIONES",
         {{"PARTIDA", 1},
          {"PARTIDAPADRE", 2},
          {"TIPOOTROPAGO", "004"},
          {"SALDOAFAVOR", "1000"},
          {"ANIO", 2023},
          {"REMANENTESALFAV", "700"}}},
        {"DETNOMINAPERCEPCIONESOTROSPAGOS",
         {{"PARTIDA", 2},
          {"TIPOOTROPAGO", "004"},
          {"CLAVE", "004"},
          {"CONCEPTO", "Compensación de saldo"},
          {"IMPORTE", "300"}}},
        {"DETNOMINAINCAPACIDAD",
         {{"PARTIDA", 1},
          {"DIASINCAPACIDAD", "3"},
          {"TIPOINCAPACIDAD", "02"},
          {"DESCUENTO", "250"}}},
    };
    // Two UUIDs, one in capitals and one in lower case; COMP_RELACIONADOS is set to 1 above to
    // match.
    r.relacionados = {QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF"),
                      QStringLiteral("a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d")};
    return r;
}

// One salary perception of 5000 makes every total either 5000 or 0: SUBTOTAL 5000 + 0 other
// payments = 5000, and TOTAL 5000 - 0 deductions = 5000.
Recibo reciboMinimo(const QString& serie, long long folio) {
    Recibo r{serie, folio, nominaBase(), concepto("5000"), {}, {}};
    for (const auto& [c, v] : Fila{
             {"SUBTOTAL", "5000"},
             {"DESCUENTO", "0"},
             {"TOTAL", "5000"},
             {"TOTALPERCEPCIONES", "5000"},
             {"TOTALDEDUCCIONES", "0"},
             {"TOTALOTROSPAGOS", "0"},
             {"TOTALSUELDOS", "5000"},
             {"TOTALSEPARACIONINDEM", "0"},
             {"TOTALJUBILACIONRET", "0"},
             {"TOTALGRAVADOPERCEPCIONES", "5000"},
             {"TOTALEXENTOPERCEPCIONES", "0"},
             {"TOTALOTRASDEDUCCIONES", "0"},
             {"TOTALIMPRETENIDOS", "0"},
         })
        pon(r.nomina, c, v);
    // A salaried worker (regime 02) gets the subsidy's other payment even when it is 0.00.
    r.detalles = {
        {"DETNOMINAPERCEPCIONES", linea(1, "001", "001", "Sueldo", "5000", "0")},
        {"DETNOMINASUBSIDIOALEMPLEO",
         {{"PARTIDA", 1}, {"PARTIDAPADRE", 1}, {"TIPOOTROPAGO", "002"}, {"SUBSIDIOCAUSADO", "0"}}},
        {"DETNOMINAPERCEPCIONESOTROSPAGOS",
         {{"PARTIDA", 1},
          {"TIPOOTROPAGO", "002"},
          {"CLAVE", "002"},
          {"CONCEPTO", "Subsidio para el empleo"},
          {"IMPORTE", "0"}}}};
    return r;
}

// Starts from the minimal receipt, so it keeps the base row and the zero severance and retirement
// totals. It replaces the concept, the other totals and every detail row.
Recibo reciboCentavos(const QString& serie, long long folio) {
    Recibo r = reciboMinimo(serie, folio);
    // The concept carries four decimals, the same unrounded figure as SUBTOTAL.
    r.concepto = concepto("1003.8149");
    for (const auto& [c, v] : Fila{
             {"SUBTOTAL", "1003.8149"},
             {"DESCUENTO", "200.1249"},
             {"TOTAL", "803.69"},
             {"TOTALPERCEPCIONES", "1003.8149"},
             {"TOTALDEDUCCIONES", "200.1249"},
             {"TOTALOTROSPAGOS", "0.004"},
             {"TOTALSUELDOS", "1003.8149"},
             {"TOTALGRAVADOPERCEPCIONES", "1002.805"},
             {"TOTALEXENTOPERCEPCIONES", "1.0099"},
             {"TOTALOTRASDEDUCCIONES", "99.9999"},
             {"TOTALIMPRETENIDOS", "100.125"},
         })
        pon(r.nomina, c, v);
    const QString p = QStringLiteral("DETNOMINAPERCEPCIONES");
    const QString d = QStringLiteral("DETNOMINADEDUCCIONES");
    // The three 33.3333 quotas add to 99.9999 (TOTALOTRASDEDUCCIONES), and ISR is 100.125
    // (TOTALIMPRETENIDOS), 200.1249 in all. The 0.004 subsidy payment matches TOTALOTROSPAGOS and
    // its SUBSIDIOCAUSADO.
    r.detalles = {{p, linea(1, "001", "001", "Sueldo", "1000.125", "0.0049")},
                  {p, linea(2, "002", "002", "Aguinaldo", "2.675", "1.005")},
                  {p, linea(3, "001", "001", "Medio centavo", "0.005", "0")},
                  {p, linea(4, "001", "001", "Otro medio centavo", "0", "0.005")},
                  {d, linea(1, "001", "001", "Cuota uno", "33.3333", "0")},
                  {d, linea(2, "001", "001", "Cuota dos", "33.3333", "0")},
                  {d, linea(3, "001", "001", "Cuota tres", "33.3333", "0")},
                  {d, linea(4, "002", "002", "ISR", "100.125", "0")},
                  {"DETNOMINASUBSIDIOALEMPLEO",
                   {{"PARTIDA", 1},
                    {"PARTIDAPADRE", 1},
                    {"TIPOOTROPAGO", "002"},
                    {"SUBSIDIOCAUSADO", "0.004"}}},
                  {"DETNOMINAPERCEPCIONESOTROSPAGOS",
                   {{"PARTIDA", 1},
                    {"TIPOOTROPAGO", "002"},
                    {"CLAVE", "002"},
                    {"CONCEPTO", "Subsidio para el empleo"},
                    {"IMPORTE", "0.004"}}}};
    return r;
}

// Built from the rich receipt so that only the retirement differs. The amounts stay 5000 taxed and
// 1000 exempt, so every total still holds.
Recibo reciboJubilacionEnParcialidades(const QString& serie, long long folio) {
    Recibo r = reciboRico(serie, folio);
    for (auto& [tabla, fila] : r.detalles) {
        // fila[1] is TIPO because linea puts PARTIDA first; the 039 row becomes 044 with the same
        // PARTIDA 7.
        if (tabla == "DETNOMINAPERCEPCIONES" && fila[1].second == "039")
            fila = linea(7, "044", "044", "Jubilación en parcialidades", "5000", "1000");
        // The one-exhibition detail is replaced by an instalment one that has TOTALPARCIALIDAD and
        // MONTODIARIO and no TOTALUNAEXHIBICION.
        if (tabla == "DETNOMINAPERCEPCIONESJUBILACION")
            fila = {{"PARTIDA", 1},
                    {"TOTALPARCIALIDAD", "6000"},
                    {"MONTODIARIO", "200"},
                    {"INGRESOACUMULABLE", "5000"},
                    {"INGRESONOACUMULABLE", "1000"}};
    }
    return r;
}

}  // namespace nominaprueba
