// The record checks on their own: the limits that the editor's boxes keep an operator from
// reaching, and the texts that pass.
#include <gtest/gtest.h>

#include "TrabajadoresPrueba.h"
#include "catalogs/RevisaTrabajador.h"

namespace pruebatrabajadores {
namespace {

// Builds a record that passes the check. Each case below changes one column, so any refusal that
// follows comes from that column alone.
catalogs::RegistroTrabajador valido() {
    catalogs::RegistroTrabajador r;
    const std::pair<const char*, const char*> textos[] = {
        {"NOMBRE", "JUAN PEREZ"},
        {"RFC", "PELJ800101AB1"},
        {"DIRECCION", "AV JUAREZ 100"},
        {"COLONIA", "CENTRO"},
        {"CIUDAD", "GUADALAJARA"},
        {"ESTADO", "JALISCO"},
        {"CP", "44100"},
        {"PAIS", "MEXICO"},
        {"NUMEMPLEADO", "0001"},
        {"CURP", "PELJ800101HJCRPN09"},
        {"TIPOREGIMEN", "02 Sueldos"},
        {"PERIODICIDADPAGO", "04 Quincenal"},
        {"TIPOCONTRATO", "01 Base"},
        {"SINDICALIZADO", "No"},
        {"CLAVEENTFED", "JAL"},
    };
    // The column names are plain ASCII, so fromLatin1 is enough for them. The values go through
    // fromUtf8, so accented text keeps its characters.
    for (const auto& [c, v] : textos) r.texto(QString::fromLatin1(c)) = QString::fromUtf8(v);
    return r;
}

// One table row: the name gtest shows, the column it overwrites, the text put there, and the
// refusal message expected.
struct Caso {
    const char* nombre;
    const char* columna;
    std::string valor;
    const char* mensaje;  // nullptr: the record passes
};

// Lets gtest print a failing parameter by its case name instead of dumping the struct's bytes.
void PrintTo(const Caso& caso, std::ostream* os) { *os << caso.nombre; }

class RevisaTrabajadorCaso : public TrabajadoresPrueba,
                             public ::testing::WithParamInterface<Caso> {};

TEST_P(RevisaTrabajadorCaso, RefusesOrPassesAsTheRuleSays) {
    const Caso& caso = GetParam();
    auto r = valido();
    // Only this column differs from valido(), so a refusal here means the limit on this one
    // column.
    r.texto(QString::fromLatin1(caso.columna)) = QString::fromStdString(caso.valor);
    const auto revision = catalogs::RevisaTrabajador(cn(), r);
    if (!caso.mensaje) {
        // The streamed message is built only when the expectation fails, which is when a refusal
        // exists to be read.
        EXPECT_FALSE(revision.rechazo) << str(revision.rechazo->mensaje);
        return;
    }
    // ASSERT stops the test here when nothing was refused, before the lines below read through
    // rechazo.
    ASSERT_TRUE(revision.rechazo);
    EXPECT_EQ(str(revision.rechazo->mensaje), caso.mensaje);
    // The refusal must also name the changed column, not just carry the right text.
    EXPECT_EQ(str(revision.rechazo->columna), caso.columna);
}

// The cases sit in pairs on each side of a limit. For periodicity, "04 " plus 97 letters is 100
// characters and passes, while plus 98 is 101 and is refused. The lambda turns nombre into the
// test's name suffix, so each nombre must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Limites, RevisaTrabajadorCaso,
    ::testing::Values(
        Caso{"Clabe17", "CLABE", "01234567890123456", "CLABE InterBancaria Debe ser a 18 Digitos,"},
        Caso{"Clabe18", "CLABE", "012345678901234567", nullptr},
        Caso{"Clabe19", "CLABE", "0123456789012345678",
             "CLABE InterBancaria Debe ser a 18 Digitos,"},
        Caso{"ClabeOfBlanks", "CLABE", "   ", nullptr},
        Caso{"RegistroPatronal21", "REGISTROPATRONAL", "ABCDEFGHIJKLMNOPQRSTU",
             "Registro Patronal No debe ser Mayor a 20 Caracteres,"},
        Caso{"RegistroPatronal20", "REGISTROPATRONAL", "ABCDEFGHIJKLMNOPQRST", nullptr},
        Caso{"NumEmpleado16", "NUMEMPLEADO", "1234567890123456",
             "NumEmpleado No debe ser Mayor a 15 Caracteres,"},
        Caso{"Imss16", "NUMSEGURIDADSOCIAL", "1234567890123456",
             "Numero Seguridad Social No debe ser Mayor a 15 Caracteres,"},
        Caso{"Periodicity100", "PERIODICIDADPAGO", "04 " + std::string(97, 'A'), nullptr},
        Caso{"Periodicity101", "PERIODICIDADPAGO", "04 " + std::string(98, 'A'),
             "Periodicidad de Pago de No debe de Ser Mayor a 100 Caracteres,"},
        Caso{"UnionSiWithAccent", "SINDICALIZADO", "Sí", nullptr},
        Caso{"UnionSiWithoutAccent", "SINDICALIZADO", "Si", nullptr},
        Caso{"StateKeyOfFour", "CLAVEENTFED", "JALI",
             "Solo es permitido de 2 a 3 Caracteres en este campo"},
        Caso{"StateKeyOfTwo", "CLAVEENTFED", "ZZ", nullptr},
        Caso{"RegimeKeyWithBlanksAround", "TIPOREGIMEN", "  09 Asimilados Honorarios ", nullptr},
        // As the SAT catalogue import words it: the digits of the description are no key.
        Caso{"RegimeWithTheSatsDescription", "TIPOREGIMEN",
             "02 Sueldos (Incluye ingresos señalados en la fracción I del artículo 94 de LISR)",
             nullptr},
        Caso{"RegimeKeyNotInTheCatalogue", "TIPOREGIMEN", "98 Sueldos del artículo 94",
             "No Corresponde TIPOREGIMEN con el Catalogo del SAT,"},
        Caso{"BankKeyAlone", "BANCO", "012", nullptr}),
    [](const auto& info) { return std::string(info.param.nombre); });

// The check rewrites the record it is given. BANCO "  002 BANAMEX" keeps only "002", RIESGOPUESTO
// " 3 Clase III " keeps only "3", and TIPOREGIMEN loses only its outer blanks.
TEST_F(TrabajadoresPrueba, TheBankAndTheJobRiskAreReducedToTheirKeysAndTheRegimeTrimmed) {
    auto r = valido();
    r.texto("BANCO") = QStringLiteral("  002 BANAMEX");
    r.texto("RIESGOPUESTO") = QStringLiteral(" 3 Clase III ");
    r.texto("TIPOREGIMEN") = QStringLiteral(" 02 Sueldos ");
    const auto revision = catalogs::RevisaTrabajador(cn(), r);
    ASSERT_FALSE(revision.rechazo) << str(revision.rechazo->mensaje);
    EXPECT_EQ(str(r.texto("BANCO")), "002");
    EXPECT_EQ(str(r.texto("RIESGOPUESTO")), "3");
    EXPECT_EQ(str(r.texto("TIPOREGIMEN")), "02 Sueldos");
    // RFC appears twice, so aprobadas is not a set of distinct columns. Any change in the order or
    // the count of approvals shows up here.
    EXPECT_EQ(revision.aprobadas,
              (QStringList{"NOMBRE", "RFC", "RFC", "DIRECCION", "COLONIA", "CIUDAD", "ESTADO", "CP",
                           "PAIS", "NUMEMPLEADO", "CURP"}));
}

}  // namespace
}  // namespace pruebatrabajadores
