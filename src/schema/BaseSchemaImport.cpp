// Base layout of the tables the payroll workbook import loads: its two sheets and their join.
#include "schema/BaseSchemaGroups.h"

namespace schema::groups {

namespace {

using Columns = std::vector<ColumnDef>;

// Takes `a` by value and appends `b`, so neither argument changes; nested calls build longer
// layouts, such as join(join(a, b), c) giving a, then b, then c.
Columns join(Columns a, const Columns& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Columns 1 to 72 of the sheet "Exporta": the receipt, the worker and the employer.
// FECHAINCIALPAGO and FECHAINCIORELLABORAL are spelled as the workbook's headers are.
Columns exportaReceipt() {
    // These 72 columns open both IMPNOMI and IMPNOMIEXPORTA, so any insertion, removal or
    // reordering here shifts the position of every later column in both tables.
    return {{"SUCURSAL", "varchar(10)"},
            {"FOLIO", "int"},
            {"SERIE", "varchar(10)"},
            {"NOMBRE", "varchar(1500)"},
            {"DIRECCION", "varchar(1500)"},
            {"COLONIA", "varchar(1500)"},
            {"CIUDAD", "varchar(200)"},
            {"ESTADO", "varchar(200)"},
            {"DELEGACION", "varchar(200)"},
            {"CP", "varchar(50)"},
            {"RFC", "varchar(20)"},
            {"PAIS", "varchar(200)"},
            {"CORREO", "varchar(200)"},
            {"OBSERVACIONES", "varchar(1500)"},
            {"MONEDA", "varchar(50)"},
            {"TIPOCAMBIO", "money"},
            {"TOTAL", "money"},
            {"SUBTOTAL", "money"},
            {"DESCUENTO", "money"},
            {"MOTIVODESCUENTO", "varchar(1200)"},
            {"TOTALGRAVADOPERCEPCIONES", "money"},
            {"TOTALEXENTOPERCEPCIONES", "money"},
            {"TOTALPERCEPCIONES", "money"},
            {"TOTALDEDUCCIONES", "money"},
            {"TOTALOTROSPAGOS", "money"},
            {"TOTALSUELDOS", "money"},
            {"TOTALSEPARACIONINDEMNIZACION", "money"},
            {"TOTALJUBILACIONPENSIONRETIRO", "money"},
            {"TOTALOTRASDEDUCCIONES", "money"},
            {"TOTALIMPUESTOSRETENIDOS", "money"},
            {"PARTIDA", "int"},
            {"DESCRIPCION", "varchar(1500)"},
            {"CANTIDAD", "int"},
            {"UNIDAD", "varchar(5)"},
            {"VALORUNITARIO", "money"},
            {"IMPORTE", "money"},
            {"TOTALCONLETRA", "varchar(1000)"},
            {"TIPODENOMINA", "varchar(1)"},
            {"SINDICALIZADO", "varchar(2)"},
            {"METODOPAGO", "varchar(200)"},
            {"LUGAREXPEDICION", "varchar(200)"},
            {"REGIMEN", "varchar(200)"},
            {"USOCFDI", "varchar(200)"},
            {"NUMCTAPAG", "varchar(200)"},
            {"REGISTROPATRONAL", "varchar(50)"},
            {"NUMEMPLEADO", "varchar(16)"},
            {"CURP", "varchar(150)"},
            {"TIPOREGIMEN", "varchar(150)"},
            {"NUMSEGURIDADSOCIAL", "varchar(150)"},
            {"FECHAPAGO", "varchar(200)"},
            {"FECHAINCIALPAGO", "varchar(200)"},
            {"FECHAFINALPAGO", "varchar(200)"},
            {"NUMDIASPAGADOS", "decimal(18,3)"},
            {"DEPARTAMENTO", "varchar(150)"},
            {"CUENTABANCARIA", "varchar(150)"},
            {"BANCO", "varchar(150)"},
            {"FECHAINCIORELLABORAL", "varchar(150)"},
            {"ANTIGUEDAD", "varchar(150)"},
            {"PUESTO", "varchar(150)"},
            {"TIPOCONTRATO", "varchar(150)"},
            {"TIPOJORNADA", "varchar(150)"},
            {"PERIODICIDADPAGO", "varchar(150)"},
            {"SALARIOBASECOTAPOR", "money"},
            {"RIESGOPUESTO", "varchar(150)"},
            {"SALARIODIARIOINTEGRADO", "money"},
            {"CLAVEENTFED", "varchar(150)"},
            {"RFCLABORA", "varchar(150)"},
            {"PORCENTAJETIEMPO", "decimal(18,3)"},
            {"CURPDELPATRON", "varchar(50)"},
            {"RFCPATRONORIGEN", "varchar(50)"},
            {"ORIGENRECURSO", "varchar(50)"},
            {"MONTORECURSOPROPIO", "money"}};
}

// Columns 73 to 109 of "Exporta": the detail nodes and the import's two flags.
Columns exportaDetail() {
    // Consecutive columns of one type share a loop, and single columns are pushed between the
    // loops to keep the sheet order: 12 int, 11 money, 1 int, 4 money, 1 int, 2 money, 1 varchar,
    // 3 money and the 2 int flags, making 37 columns in all (73 to 109).
    Columns c;
    for (const char* n : {"DINCAPACIDADR", "DINCAPACIDADI", "DINCAPACIDADM", "DINCAPACIDADC",
                          "P014DINCAR", "P014DINCAI", "P014DINCAM", "P014DINCAC", "DIASDOM",
                          "DIASHE", "HORASDOBLES", "DIASHETRIPLES"})
        c.push_back({n, "int"});
    for (const char* n :
         {"HORASTRIPLES", "DIASHESIMPLES", "HORASSIMPLES", "AT_VMERCADO", "AT_POTORGARSE",
          "JB_TEXHIBICION", "JB_TPARCIAL", "JB_MDIARIO", "JB_IACUM", "JB_INOACUM", "SI_TPAGADO"})
        c.push_back({n, "money"});
    // SI_ASERVICIO sits alone between two money groups because it is an int; putting it into a
    // loop would move it.
    c.push_back({"SI_ASERVICIO", "int"});
    for (const char* n : {"SI_USUELDO", "SI_IACUM", "SI_INOACUM", "CSF_SALFAV"})
        c.push_back({n, "money"});
    c.push_back({"CSF_ANIO", "int"});
    c.push_back({"CSF_RSFAV", "money"});
    c.push_back({"SE_SCAUSADO", "money"});
    c.push_back({"UUID_DOCREL", "varchar(200)"});
    for (const char* n : {"H2TOT", "H3TOT", "HSTOT"}) c.push_back({n, "money"});
    // BANDERA and REGISTRAR close the sheet and are the last columns of IMPNOMI and
    // IMPNOMIEXPORTA.
    c.push_back({"BANDERA", "int"});
    c.push_back({"REGISTRAR", "int"});
    return c;
}

// The 188 amounts of the sheet "Exporta2", one per SAT type key: perceptions (G taxed,
// E exempt, R/I/M/C the incapacity kinds of 014), deductions and other payments.
Columns exporta2Amounts() {
    // 68 perception columns come first, followed by 110 deductions and 10 other payments, which
    // gives the 188 amounts.
    Columns c;
    for (const char* n :
         {"P001G", "P002G", "P002E", "P003G", "P003E", "P004G", "P004E", "P005G", "P005E", "P006G",
          "P006E", "P009G", "P010G", "P011G", "P011E", "P012G", "P012E", "P013G", "P014R", "P014I",
          "P014M", "P014C", "P015E", "P019G", "P019E", "P020G", "P020E", "P021G", "P021E", "P022G",
          "P022E", "P023G", "P024G", "P024E", "P025G", "P025E", "P026G", "P026E", "P027E", "P028G",
          "P029E", "P030E", "P031E", "P032E", "P033E", "P034E", "P035E", "P036E", "P037E", "P038G",
          "P038E", "P039E", "P044E", "P045E", "P046G", "P047G", "P047E", "P048G", "P048E", "P049G",
          "P050G", "P050E", "P051G", "P051E", "P052G", "P052E", "P053G", "P053E"})
        c.push_back({n, "money"});
    // Pads a number to three digits, so 7 becomes "007" and 107 stays "107".
    const auto key = [](int n) { return QString::number(n).rightJustified(3, QLatin1Char('0')); };
    // D001 to D107 in order, except that D006 is replaced by D006R, D006I, D006M and D006C: 106
    // plain keys plus 4 gives 110 columns.
    for (int d = 1; d <= 107; ++d) {
        if (d == 6) {
            for (const char* kind : {"R", "I", "M", "C"})
                c.push_back({QStringLiteral("D006") + QLatin1String(kind), "money"});
        } else {
            c.push_back({QLatin1Char('D') + key(d), "money"});
        }
    }
    // OP001 to OP009, then OP999 as the tenth and last amount.
    for (int op = 1; op <= 9; ++op) c.push_back({QStringLiteral("OP") + key(op), "money"});
    c.push_back({"OP999", "money"});
    return c;
}

}  // namespace

// Each part is built once and reused, so the shared sections of all three tables are identical.
// IMPNOMI has 72 + 188 + 37 = 297 columns, IMPNOMIEXPORTA has 72 + 37 = 109, and IMPNOMIEXPORTA2
// has 1 + 188 + 1 = 190.
std::vector<TableDef> importTables() {
    const Columns receipt = exportaReceipt();
    const Columns detail = exportaDetail();
    const Columns amounts = exporta2Amounts();
    // IMPNOMI is filled by a positional insert of the two sheets joined on RFC.
    return {
        {"IMPNOMI", join(join(receipt, amounts), detail)},
        {"IMPNOMIEXPORTA", join(receipt, detail)},
        {"IMPNOMIEXPORTA2", join(join({{"RFC", "varchar(150)"}}, amounts), {{"BANDERA", "int"}})},
    };
}

}  // namespace schema::groups
