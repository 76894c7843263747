// The Exporta row rules, one column at a time: missing, blank, too long and valid cells give
// the staged value, the flags and the phrases (typos kept as the receipts' users know them).
#include "ImportacionPrueba.h"

namespace importprueba {
namespace {

struct Regla {
    const char* columna;
    std::optional<Cell> celda;  // nullopt: the cell is empty
    const char* staged;         // the staging column read back
    const char* valor;
    std::vector<int> banderas;
    const char* frases;
};

void PrintTo(const Regla& r, std::ostream* os) { *os << r.columna << " -> " << r.valor; }

const QString kVerifique =
    QStringLiteral("Verifique los campos \"Fecha de pago\" y \"Fecha Rel Laboral\", ");

class ReglasExportaTest : public ImportacionPrueba, public ::testing::WithParamInterface<Regla> {};

TEST_P(ReglasExportaTest, StagesValueFlagsAndPhrases) {
    const Regla& r = GetParam();
    Fila f = filaExporta();
    if (r.celda)
        f[r.columna] = *r.celda;
    else
        f.remove(r.columna);
    test::ScriptedPrompt p;
    corrida.IniciaCorrida();
    corrida.ValidaHojaExporta(db, libro({f}), kSucursal, kSerie);
    ASSERT_TRUE(p.messages().isEmpty()) << p.messages().join('\n').toStdString();
    EXPECT_EQ(staged(121, r.staged), QString::fromUtf8(r.valor));
    QString frases = QString::fromUtf8(r.frases);
    frases.replace(QStringLiteral("<verifique>"), kVerifique);
    EXPECT_EQ(corrida.Mensaje,
              frases.isEmpty() ? QString() : QStringLiteral("Folio 121 posicion 1 ") + frases);
    for (int b : import::CorridaImportacion::banderasContadas()) {
        const bool esperada =
            std::find(r.banderas.begin(), r.banderas.end(), b) != r.banderas.end();
        EXPECT_EQ(corrida.REGERRORES.get(1, b).toInt(), esperada ? 1 : 0) << "flag " << b;
    }
    EXPECT_EQ(staged(121, "REGISTRAR"), QString::number(r.banderas.size()));
}

const QString k20 = QStringLiteral("ABCDEFGHIJKLMNOPQRST");

std::string nombre(const ::testing::TestParamInfo<Regla>& info) {
    return std::string(info.param.columna) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(
    Documento, ReglasExportaTest,
    ::testing::Values(
        Regla{"NOMBRE", std::nullopt, "NOMBRE", "", {4}, "No tiene Nombre del Trabajador,"},
        Regla{"NOMBRE", T(",,()"), "NOMBRE", "", {}, ""},
        Regla{"ESTADO", std::nullopt, "ESTADO", "", {8}, "No tiene Dato Estado el trabajador ,"},
        Regla{"CP", std::nullopt, "CP", "0", {}, ""},
        Regla{"RFC",
              std::nullopt,
              "RFC",
              "XAXX010101000",
              {11},
              "No tiene RFC se utiliza el generico,"},
        // Stored as typed and left out of the generation: the SAT's pattern would refuse it sealed.
        Regla{"RFC", T("X' OR '1'='1"), "RFC", "X' OR '1'='1", {11}, "El RFC no es valido,"},
        Regla{"RFC", T("pegj800101ab1"), "RFC", "pegj800101ab1", {11}, "El RFC no es valido,"},
        Regla{"RFC", T("PEGJ801301AB1"), "RFC", "PEGJ801301AB1", {11}, "El RFC no es valido,"},
        Regla{"RFC", T("PEGJ-800101-AB1"), "RFC", "PEGJ-800101-AB1", {11}, "El RFC no es valido,"},
        Regla{"RFC", T("PEGJ 800101AB1"), "RFC", "PEGJ 800101AB1", {11}, "El RFC no es valido,"},
        // Blanks around it are not sealed: stored as typed, and valid.
        Regla{"RFC", T("PEGJ800101AB1 "), "RFC", "PEGJ800101AB1 ", {}, ""},
        Regla{"RFC", T(" PEGJ800101AB1"), "RFC", " PEGJ800101AB1", {}, ""},
        Regla{"RFC", T("XEXX010101000"), "RFC", "XEXX010101000", {}, ""},
        Regla{"RFC", T("ÑE&800101AB1"), "RFC", "ÑE&800101AB1", {}, ""},
        Regla{"PAIS", std::nullopt, "PAIS", "MEXICO", {}, ""},
        Regla{"TIPOCAMBIO", std::nullopt, "TIPOCAMBIO", "1", {}, ""},
        Regla{"TOTAL", std::nullopt, "TOTAL", "0", {}, ""},
        Regla{"TIPODENOMINA", std::nullopt, "TIPODENOMINA", "", {33}, "No tiene tipo de Nomina,"},
        Regla{"TIPODENOMINA", T("   "), "TIPODENOMINA", "", {}, ""},
        Regla{"SINDICALIZADO", T("  "), "SINDICALIZADO", "No", {}, ""},
        Regla{"SINDICALIZADO", T("Sí"), "SINDICALIZADO", "Sí", {}, ""},
        Regla{"FORMAPAGO", std::nullopt, "METODOPAGO", "", {35}, "No tiene Forma de Pago,"},
        Regla{"FORMAPAGO", T("POR DEFINIR"), "METODOPAGO", "99", {}, ""},
        Regla{"FORMAPAGO", N(3), "METODOPAGO", "", {}, ""},
        Regla{"LUGAREXPEDICION",
              std::nullopt,
              "LUGAREXPEDICION",
              "",
              {36},
              "No tiene Lugar de Expedicion,"},
        Regla{"REGIMEN", std::nullopt, "REGIMEN", "", {37}, "No tiene Regimen Fiscal,"},
        Regla{"USOCFDI", std::nullopt, "USOCFDI", "", {38}, "No tiene Uso CFDI,"},
        Regla{"REGISTROPATRONAL",
              T(k20 + "UVWXY"),
              "REGISTROPATRONAL",
              "ABCDEFGHIJKLMNOPQRST",
              {},
              ""},
        Regla{"REGISTROPATRONAL", T("   "), "REGISTROPATRONAL", "", {}, ""},
        Regla{"NUMEMPLEADO", std::nullopt, "NUMEMPLEADO", "1", {}, ""},
        Regla{"NUMEMPLEADO", T(k20), "NUMEMPLEADO", "ABCDEFGHIJKLMNO", {}, ""},
        Regla{"CURP", T("  "), "CURP", "", {42}, "No tiene CURP,"},
        Regla{"CURP",
              T("PEGJ800101HDFRMN091"),
              "CURP",
              "",
              {42},
              "Excede mas de 18 Caracteres la CURP,"},
        Regla{"TIPOREGIMEN", T(" "), "TIPOREGIMEN", "", {43}, "No tiene Regimen de contratacion,"},
        Regla{"NUMSEGURIDADSOCIAL",
              T("1234567890123456"),
              "NUMSEGURIDADSOCIAL",
              "",
              {44},
              "Excede mas de 15 Caracteres NUMSEGURIDADSOCIAL,"},
        Regla{"NUMSEGURIDADSOCIAL",
              T("123456789012345"),
              "NUMSEGURIDADSOCIAL",
              "123456789012345",
              {},
              ""},
        Regla{"FECHAPAGO", std::nullopt, "FECHAPAGO", "", {45}, "No tiene FECHAPAGO,"},
        Regla{"FECHAINICIALPAGO", T(" "), "FECHAINCIALPAGO", "", {46}, "No tiene FECHAINCIALPAGO,"},
        Regla{"FECHAFINALPAGO",
              std::nullopt,
              "FECHAFINALPAGO",
              "",
              {47, 53},
              "No tiene FechaFinalPago,<verifique>"},
        Regla{"NUMDIASPAGADOS",
              std::nullopt,
              "NUMDIASPAGADOS",
              "0",
              {48},
              "No tiene NUMDIASPAGADOS,"},
        Regla{"NUMDIASPAGADOS", T("15.50"), "NUMDIASPAGADOS", "15.5", {}, ""},
        // An amount keeps the four places of its money column, a count the three of its decimal.
        Regla{"TOTAL", N(1234.5678905), "TOTAL", "1234.5679", {}, ""},
        Regla{"TOTAL", N(-0.0000004), "TOTAL", "0", {}, ""},
        Regla{"TOTAL", T("1234.56785"), "TOTAL", "1234.5679", {}, ""},
        Regla{"SUBTOTAL", T("-0.00005"), "SUBTOTAL", "-0.0001", {}, ""},
        Regla{"DESCUENTO", N(0.00004), "DESCUENTO", "0", {}, ""},
        Regla{"NUMDIASPAGADOS", T("15.1235"), "NUMDIASPAGADOS", "15.124", {}, ""}),
    nombre);

INSTANTIATE_TEST_SUITE_P(
    Laborales, ReglasExportaTest,
    ::testing::Values(
        Regla{"DEPARTAMENTO", T(" , "), "DEPARTAMENTO", "", {}, ""},
        Regla{"CLABE",
              T("123456789012"),
              "CUENTABANCARIA",
              "",
              {50},
              "El tamaño de la CLABE acepta solo 10,11,16 o 18 digitos,"},
        Regla{"CLABE", T("012180001234567897"), "CUENTABANCARIA", "012180001234567897", {}, ""},
        Regla{"CLABE", N(1234567890), "CUENTABANCARIA", "1234567890", {}, ""},
        // A bank is staged as the catalogue's key, however the sheet writes it.
        Regla{"BANCO", N(2), "BANCO", "002", {}, ""},
        Regla{"BANCO", T("0002"), "BANCO", "002", {}, ""},
        Regla{"BANCO", T("014"), "BANCO", "014", {}, ""},
        Regla{"BANCO", T("BANAMEX"), "BANCO", "0", {}, ""},
        Regla{"BANCO", T("  "), "BANCO", "0", {}, ""},
        Regla{"BANCO", std::nullopt, "BANCO", "", {}, ""},
        Regla{"FECHAINICIORELLABORAL",
              std::nullopt,
              "ANTIGUEDAD",
              "0",
              {52, 53},
              "Debe tener FechaRelLaboral,<verifique>"},
        Regla{"FECHAINICIORELLABORAL", T("16/03/2024"), "ANTIGUEDAD", "0", {53}, "<verifique>"},
        Regla{"FECHAINICIORELLABORAL", T("09/03/2024"), "ANTIGUEDAD", "P7D", {}, ""},
        Regla{"FECHAINICIORELLABORAL",
              Cell::ofDate(QDate(2023, 3, 17)),
              "ANTIGUEDAD",
              "P52W",
              {},
              ""},
        Regla{"TIPOCONTRATO",
              std::nullopt,
              "TIPOCONTRATO",
              "",
              {55},
              "Debe indicar el Tipo de Contrato, "},
        Regla{"TIPOJORNADA", T("  "), "TIPOJORNADA", "", {56}, "Debe indicar el Tipo de Jornada, "},
        Regla{"PERIODICIDADPAGO",
              std::nullopt,
              "PERIODICIDADPAGO",
              "",
              {57},
              "No tiene PeriodicidadPago,"},
        Regla{"PERIODICIDADPAGO",
              T(QString(101, 'x')),
              "PERIODICIDADPAGO",
              "",
              {57},
              "Excede mas de 100 Caracteres PeriodicidadPago,"},
        Regla{"PERIODICIDADPAGO", T(QString(100, 'x')), "length(PERIODICIDADPAGO)", "100", {}, ""},
        Regla{"SALARIOBASECOTAPOR", T(" "), "SALARIOBASECOTAPOR", "0", {}, ""},
        Regla{"SALARIOBASECOTAPOR", T("1500"), "SALARIOBASECOTAPOR", "1500", {}, ""},
        Regla{"SALARIODIARIOINTEGRADO", N(-12.345), "SALARIODIARIOINTEGRADO", "-12.35", {}, ""},
        Regla{"RIESGOPUESTO", T("01"), "RIESGOPUESTO", "1", {}, ""},
        Regla{"RIESGOPUESTO",
              T("99"),
              "RIESGOPUESTO",
              "0",
              {59},
              "No Corresponde RiesgoPuesto con el Catalogo del SAT"},
        Regla{"RIESGOPUESTO",
              T("Clase I"),
              "RIESGOPUESTO",
              "0",
              {59},
              "No Corresponde RiesgoPuesto con el Catalogo del SAT"},
        Regla{"RIESGOPUESTO", std::nullopt, "RIESGOPUESTO", "", {}, ""},
        Regla{"ENTIDADFEDERATIVA",
              std::nullopt,
              "CLAVEENTFED",
              "",
              {61},
              "La clave de entidad federal es requerida"},
        Regla{"RFCLABORA", T("AAA010101AAA12"), "RFCLABORA", "AAA010101AAA1", {}, ""},
        Regla{"RFCLABORA", T("AAA010101AA1 "), "RFCLABORA", "AAA010101AA1 ", {}, ""},
        Regla{"H2TOT", std::nullopt, "H2TOT", "0", {}, ""},
        Regla{"CSF_ANIO", N(2024), "CSF_ANIO", "2024", {}, ""},
        Regla{"CSF_ANIO", T(" 2024.00 "), "CSF_ANIO", "2024", {}, ""},
        Regla{"DIASHE", N(-3), "DIASHE", "-3", {}, ""}),
    nombre);

}  // namespace
}  // namespace importprueba
