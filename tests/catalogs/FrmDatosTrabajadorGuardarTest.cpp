// The employee editor's "Guardar": the order of its checks, each first refusal with its message,
// colour and focus, and what a passing save stores.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <functional>

#include "TrabajadoresPrueba.h"
#include "catalogs/forms/CheckableDateEdit.h"
#include "catalogs/forms/NumberBox.h"
#include "support/FallaPrueba.h"
#include "support/ScriptedPrompt.h"

namespace pruebatrabajadores {
namespace {

// Drives the employee editor's save button on a form first filled with valid data by llenaValido,
// then changed by one case at a time, and checks what comes back through the scripted prompt and
// the database. The refusal cases are listed in the order the save runs its checks. Each case
// expects a single warning naming the first failing box, which is painted and focused while the
// editor stays open and TRABAJADORES stays empty. The other tests cover RFC shapes that pass,
// cleaning kept across refusals, the stored row of a passing add, emptied catalogues and a failing
// insert. Each test builds a ScriptedPrompt before opening the editor and queues one Ok answer for
// every message it expects.
const QString kVelsario = QStringLiteral("VELSARIO");

// Builds the required-field warning text, e.g. requerido("RFC") gives "El campo RFC es requerido".
QString requerido(const QString& campo) {
    return QStringLiteral("El campo ") + campo + QStringLiteral(" es requerido");
}
// Title of the same warning; the double blank before "el" is part of the expected text and is
// compared exactly.
QString tituloRequerido(const QString& campo) {
    return QStringLiteral("TOLVEXFAC (Validando  el campo ") + campo + QStringLiteral(")");
}

// One refusal case: a change that makes an otherwise valid form fail, and the message, title and
// box that this first failure must produce.
struct CasoRechazo {
    const char* nombre;
    std::function<void(QWidget*)> cambia;  // applied to a form that would pass
    QString mensaje;
    QString titulo;
    QString caja;  // painted and focused
};

// Lets gtest print a case by its name rather than as raw bytes in failure output and test
// listings.
void PrintTo(const CasoRechazo& caso, std::ostream* os) { *os << caso.nombre; }

// Empties a box by setting a null QString through pon, used for text boxes and lists alike.
void vacia(QWidget* f, const char* caja) { pon(f, QString::fromLatin1(caja), QString()); }

// The order of this list matters: a case with two emptied boxes, such as state with postal code,
// proves which of the two the save reaches first.
std::vector<CasoRechazo> casosRechazo() {
    // Shared message and title of every RFC shape refusal, for txtRFC and txtRfcLabora alike; the
    // accented spelling is compared exactly.
    const QString rfc = QStringLiteral("Configuracíon del RFC no valida");
    const QString tituloRfc = QStringLiteral("TOLVEXFAC (validando RFC)");
    // The factories capture the value by copy, so each returned lambda stays valid after
    // casosRechazo returns.
    const auto rfcCon = [](QString valor) {
        return [valor](QWidget* f) { pon(f, QStringLiteral("txtRFC"), valor); };
    };
    // Sets RFC Labora and the percentage together, since the percentage is only checked when an
    // RFC Labora is given.
    const auto labora = [](QString rfcLabora, QString porcentaje) {
        return [rfcLabora, porcentaje](QWidget* f) {
            pon(f, QStringLiteral("txtRfcLabora"), rfcLabora);
            pon(f, QStringLiteral("TDBPorTiempo"), porcentaje);
        };
    };
    // A name of blanks only is refused like an empty one, so the name is trimmed before its check.
    // Each RFC case is one step off a shape that passes: a digit where a letter goes, a letter
    // among the six digits, lower case, eleven characters, a trailing sign, or a leading blank.
    return {
        {"EveryBoxEmpty",
         [](QWidget* f) {
             // Clearing every QLineEdit child, list editors included, must still stop at the name,
             // which is therefore the first check.
             for (QLineEdit* l : f->findChildren<QLineEdit*>()) l->clear();
         },
         requerido("NombreCliente"), tituloRequerido("NombreCliente"), "txtNombreCliente"},
        {"OnlyTheNameFilled",
         [](QWidget* f) {
             for (QLineEdit* l : f->findChildren<QLineEdit*>()) l->clear();
             // With only the name filled the refusal moves to the RFC, so the RFC is checked right
             // after the name.
             pon(f, QStringLiteral("txtNombreCliente"), QStringLiteral("JUAN"));
         },
         requerido("RFC"), tituloRequerido("RFC"), "txtRFC"},
        {"NameOfBlanksOnly", [](QWidget* f) { pon(f, "txtNombreCliente", "   "); },
         requerido("NombreCliente"), tituloRequerido("NombreCliente"), "txtNombreCliente"},
        {"RfcWithDigitAmongItsLetters", rfcCon("AB1010203XY1"), rfc, tituloRfc, "txtRFC"},
        {"RfcWithLetterAmongItsDigits", rfcCon("ABC01020AXY1"), rfc, tituloRfc, "txtRFC"},
        {"RfcInLowerCase", rfcCon("abc010203xy1"), rfc, tituloRfc, "txtRFC"},
        {"RfcOfElevenCharacters", rfcCon("ABC010203XY"), rfc, tituloRfc, "txtRFC"},
        {"RfcEndingInASign", rfcCon("ABCD010203XY-"), rfc, tituloRfc, "txtRFC"},
        {"RfcWithLeadingBlank", rfcCon(" BC010203XY1"), rfc, tituloRfc, "txtRFC"},
        {"NoAddress", [](QWidget* f) { vacia(f, "txtDireccion"); }, requerido("Direccion"),
         tituloRequerido("Direccion"), "txtDireccion"},
        {"NoColonia", [](QWidget* f) { vacia(f, "txtColonia"); }, requerido("Colonia"),
         tituloRequerido("Colonia"), "txtColonia"},
        {"NoCity", [](QWidget* f) { vacia(f, "txtCiudad"); }, requerido("Ciudad"),
         tituloRequerido("Ciudad"), "txtCiudad"},
        {"NoStateBeforeNoPostalCode",
         [](QWidget* f) {
             // Both boxes are empty, yet the warning names the state, so the state is checked
             // before the postal code.
             vacia(f, "txtEstado");
             vacia(f, "txtCodigoPostal");
         },
         requerido("Estado"), tituloRequerido("Estado"), "txtEstado"},
        {"NoPostalCode", [](QWidget* f) { vacia(f, "txtCodigoPostal"); }, requerido("CodigoPostal"),
         tituloRequerido("CodigoPostal"), "txtCodigoPostal"},
        {"NoCountry", [](QWidget* f) { vacia(f, "txtPais"); }, requerido("Pais"),
         tituloRequerido("Pais"), "txtPais"},
        {"NoEmployeeNumber", [](QWidget* f) { vacia(f, "TxtNumEmpleado"); },
         requerido("NumEmpleado"), tituloRequerido("NumEmpleado"), "TxtNumEmpleado"},
        {"NoCurp", [](QWidget* f) { vacia(f, "TxtCURP"); }, requerido("CURP"),
         tituloRequerido("CURP"), "TxtCURP"},
        {"NoRegimeBeforeNoPeriodicity",
         [](QWidget* f) {
             // Both lists are empty, yet only the regime is reported, so it is checked before the
             // periodicity.
             vacia(f, "CmbTipoRegimen");
             vacia(f, "CmbPeriodicidadPago");
         },
         "El Tipo de Regimen es requerido,", kVelsario, "CmbTipoRegimen"},
        {"NoPeriodicity", [](QWidget* f) { vacia(f, "CmbPeriodicidadPago"); },
         "Periodicidad de Pago es requerido,", kVelsario, "CmbPeriodicidadPago"},
        {"RegimeOutsideTheCatalogue", [](QWidget* f) { pon(f, "CmbTipoRegimen", "77 Inventado"); },
         "No Corresponde TIPOREGIMEN con el Catalogo del SAT,", kVelsario, "CmbTipoRegimen"},
        {"ClabeOfSeventeen", [](QWidget* f) { pon(f, "TxtCLABE", "01234567890123456"); },
         "CLABE InterBancaria Debe ser a 18 Digitos,", kVelsario, "TxtCLABE"},
        {"BankOutsideTheCatalogue", [](QWidget* f) { pon(f, "TxtBanco", "999 NINGUNO"); },
         "No Corresponde la Clave de BANCO con el Catalogo del SAT,", kVelsario, "TxtBanco"},
        {"NoContractType", [](QWidget* f) { vacia(f, "CmbTipoContrato"); },
         "Debe Indicar el tipo de contrato", kVelsario, "CmbTipoContrato"},
        {"PeriodicityThatCleansToNothing", [](QWidget* f) { pon(f, "CmbPeriodicidadPago", "(,)"); },
         "Debe Ingresar la Periodicidad de Pago,", kVelsario, "CmbPeriodicidadPago"},
        {"JobRiskOutsideTheCatalogue", [](QWidget* f) { pon(f, "TxtRiesgoPuesto", "9 Clase IX"); },
         "No Corresponde la Clave de RIESGOPUESTO con el Catalogo del SAT,", kVelsario,
         "TxtRiesgoPuesto"},
        {"JobRiskThatIsNoNumber", [](QWidget* f) { pon(f, "TxtRiesgoPuesto", "ALTO"); },
         "No Corresponde la Clave de RIESGOPUESTO con el Catalogo del SAT,", kVelsario,
         "TxtRiesgoPuesto"},
        {"RfcLaboraOfOneBlank", labora(" ", "50"), rfc, tituloRfc, "txtRfcLabora"},
        {"RfcLaboraBadShape", labora("XX1234", "50"), rfc, tituloRfc, "txtRfcLabora"},
        {"PercentageOfEightCharacters", labora("ABC010203XY1", "12345.67"),
         "Porcentaje de Tiempo de No debe de Ser Mayor a 7 Digitos,", kVelsario, "TDBPorTiempo"},
        {"RfcLaboraWithoutPercentage", labora("ABC010203XY1", ""),
         "Debe Indicar el Porcentaje de Tiempo,", kVelsario, "TDBPorTiempo"},
        {"NoUnion", [](QWidget* f) { vacia(f, "CmbSindicalizado"); },
         "Solo es permitido 2 Caracteres en este campo", kVelsario, "CmbSindicalizado"},
        {"UnionOfOneLetter", [](QWidget* f) { pon(f, "CmbSindicalizado", "S"); },
         "Solo es permitido 2 Caracteres en este campo", kVelsario, "CmbSindicalizado"},
        {"StateKeyOfOneLetter", [](QWidget* f) { pon(f, "CmbClavEntFed", "J"); },
         "Solo es permitido de 2 a 3 Caracteres en este campo", kVelsario, "CmbClavEntFed"},
    };
}

// Runs the test below once for each CasoRechazo, on the database and helpers of
// TrabajadoresPrueba.
class RechazoGuardar : public TrabajadoresPrueba,
                       public ::testing::WithParamInterface<CasoRechazo> {};

// Exactly one message must appear; a second one would mean the save went on checking after its
// first refusal.
TEST_P(RechazoGuardar, ShowsOnlyTheFirstRefusalPaintsAndFocusesItsBoxAndWritesNothing) {
    const CasoRechazo& caso = GetParam();
    test::ScriptedPrompt prompt;
    auto f = abreAlta();
    llenaValido(f.get());
    caso.cambia(f.get());

    // One Ok answer for the single warning expected.
    prompt.answer(platform::Answer::Ok);
    pulsa(f.get(), QStringLiteral("cmdGuardarCliente"));

    // The joined messages are printed on failure, so an extra or missing warning can be read in
    // the output.
    ASSERT_EQ(prompt.shown().size(), 1u) << str(prompt.messages().join('\n'));
    EXPECT_EQ(str(prompt.last().text), str(caso.mensaje));
    EXPECT_EQ(str(prompt.last().title), str(caso.titulo));
    EXPECT_EQ(prompt.last().icon, platform::Icon::Warning);
    // The failing box is painted and given the focus so the operator lands on it.
    EXPECT_TRUE(amarilla(f.get(), caso.caja));
    EXPECT_TRUE(enfocada(f.get(), caso.caja)) << str(f->focusWidget()->objectName());
    // After any refusal the editor stays open and TRABAJADORES stays empty.
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(cuenta(QStringLiteral("TRABAJADORES")), 0);
}

// Test names come from each case's nombre, so a failure reports which check broke.
INSTANTIATE_TEST_SUITE_P(EnOrden, RechazoGuardar, ::testing::ValuesIn(casosRechazo()),
                         [](const auto& info) { return std::string(info.param.nombre); });

// Four RFC shapes must save without any message: three letters, six digits and three characters
// (12 in all), the same with four letters (13), an ampersand among the letters, and a leading Ñ
// with a trailing ampersand. Each is read back from the row with the highest ID, so it is stored
// as typed.
TEST_F(TrabajadoresPrueba, RfcShapesOfBothKindsPassWithAmpersandAndEnye) {
    for (const char* rfc : {"ABC010203XY1", "ABCD010203XY1", "A&C010203XY1", "ÑAND0102039Z&"}) {
        test::ScriptedPrompt prompt;
        auto f = abreAlta();
        llenaValido(f.get());
        // fromUtf8 because the literal holds Ñ.
        pon(f.get(), QStringLiteral("txtRFC"), QString::fromUtf8(rfc));
        pulsa(f.get(), QStringLiteral("cmdGuardarCliente"));
        EXPECT_TRUE(prompt.shown().empty()) << rfc << ": " << str(prompt.messages().join('\n'));
        EXPECT_EQ(str(uno("SELECT RFC FROM TRABAJADORES ORDER BY ID DESC")), rfc);
    }
}

// A refusal does not undo cleaning already applied to earlier boxes, and a box painted by an
// earlier refusal loses its paint once its check passes.
TEST_F(TrabajadoresPrueba, ARefusalKeepsWhatEarlierStepsCleanedAndAPassingCheckPaintsWhite) {
    test::ScriptedPrompt prompt;
    auto f = abreAlta();
    llenaValido(f.get());
    pon(f.get(), QStringLiteral("txtNombreCliente"), QStringLiteral("  JUAN   O'NEIL, (HIJO) "));
    pon(f.get(), QStringLiteral("txtColonia"), QStringLiteral("DEL  VALLE"));
    pon(f.get(), QStringLiteral("CmbTipoRegimen"), QStringLiteral("77 Inventado"));

    // A first try without RFC paints it; the second passes it and stops at the regime.
    pon(f.get(), QStringLiteral("txtRFC"), QString());
    // Two Ok answers, one for each save, since each ends in one refusal.
    prompt.answer(platform::Answer::Ok).answer(platform::Answer::Ok);
    pulsa(f.get(), QStringLiteral("cmdGuardarCliente"));
    EXPECT_TRUE(amarilla(f.get(), QStringLiteral("txtRFC")));
    pon(f.get(), QStringLiteral("txtRFC"), QStringLiteral("PELJ800101AB1"));
    pulsa(f.get(), QStringLiteral("cmdGuardarCliente"));

    // The second save reached the regime check, so the RFC check passed and took the paint off
    // txtRFC.
    EXPECT_EQ(str(prompt.last().text), "No Corresponde TIPOREGIMEN con el Catalogo del SAT,");
    EXPECT_FALSE(amarilla(f.get(), QStringLiteral("txtRFC")));
    // Cleaning trims the name, collapses inner blanks and drops the apostrophe, comma and
    // parentheses, leaving three words separated by single blanks.
    EXPECT_EQ(str(texto(f.get(), QStringLiteral("txtNombreCliente"))), "JUAN ONEIL HIJO");
    EXPECT_EQ(str(texto(f.get(), QStringLiteral("txtColonia"))), "DEL VALLE");
    // The empty payment method was filled with NO IDENTIFICADO by a step that runs before the
    // regime check.
    EXPECT_EQ(str(texto(f.get(), QStringLiteral("txtMetodoPago"))), "NO IDENTIFICADO");
    // The refused regime is left as it was typed.
    EXPECT_EQ(str(texto(f.get(), QStringLiteral("CmbTipoRegimen"))), "77 Inventado");
}

// A passing add closes the editor and stores one row, and the expected string pins each column.
TEST_F(TrabajadoresPrueba, AnAddStoresTheCleanedTextsTheKeysAndTheDates) {
    test::ScriptedPrompt prompt;
    auto f = abreAlta();
    llenaValido(f.get());
    // escribe goes through the keystroke filter; the delegación keeps its apostrophe, unlike the
    // name.
    escribe(f.get(), QStringLiteral("txtDelegacion"), QStringLiteral("O'HIGGINS"));
    // The e-mail keeps its apostrophe and its lower case in the stored row.
    pon(f.get(), QStringLiteral("txtCorreoElectronico"), QStringLiteral("juan.o'neil@correo.mx"));
    // Eighteen letters pass as a CLABE; in these cases only a wrong length is refused.
    pon(f.get(), QStringLiteral("TxtCLABE"), QStringLiteral("ABCDEFGHIJKLMNOPQR"));
    // Stored trimmed, as CHOFER.
    pon(f.get(), QStringLiteral("TxtPuesto"), QStringLiteral("  CHOFER  "));
    pon(f.get(), QStringLiteral("TDBSalarioBaseCotApor"), QStringLiteral("350.5"));
    pon(f.get(), QStringLiteral("TDBSalarioDiarioIntegrado"), QStringLiteral("365.25"));
    pon(f.get(), QStringLiteral("txtRfcLabora"), QStringLiteral("ABC010203XY1"));
    pon(f.get(), QStringLiteral("TDBPorTiempo"), QStringLiteral("12.5"));
    // A two-character union value, stored as typed with its accent.
    escribe(f.get(), QStringLiteral("CmbSindicalizado"), QStringLiteral("Sí"));
    control<catalogs::forms::CheckableDateEdit>(f.get(), QStringLiteral("DTPFechaInicioRelLaboral"))
        ->setDate(QDate(2020, 1, 15));

    pulsa(f.get(), QStringLiteral("cmdGuardarCliente"));
    ASSERT_TRUE(prompt.shown().empty()) << str(prompt.messages().join('\n'));
    EXPECT_FALSE(f->isVisible());

    // COALESCE turns NULL into "<null>", so the expected text tells a NULL PLAZO or
    // RegimenFiscalReceptor apart from an empty string.
    const QString sql = QStringLiteral(
        "SELECT NOMBRE, RFC, DELEGACION, CORREO, TIPOREGIMEN, BANCO, RIESGOPUESTO, METODOPAGO, "
        "CLABE, PUESTO, TIPOCONTRATO, TIPOJORNADA, PERIODICIDADPAGO, SINDICALIZADO, "
        "CLAVEENTFED, RFCLABORA, FECHAPAGO, FECHAINICIALPAGO, FECHAFINALPAGO, "
        "FECHAINICIORELLABORAL, NUMDIASPAGADOS, SALARIOBASECOTAPOR, SALARIODIARIOINTEGRADO, "
        "PORCENTAJETIEMPO, COALESCE(CAST(PLAZO AS varchar(20)), '<null>'), "
        "COALESCE(RegimenFiscalReceptor, '<null>') "
        "FROM TRABAJADORES");
    // The regime, contract, working-day and periodicity lists store their whole text, while the
    // bank and job risk store only their key (002 and 1). The three payment dates keep the
    // editor's default date, and NUMDIASPAGADOS is 0.
    EXPECT_EQ(str(fila(sql)),
              "JUAN PEREZ LOPEZ|PELJ800101AB1|O'HIGGINS|juan.o'neil@correo.mx|02 Sueldos|002|1|"
              "NO IDENTIFICADO|ABCDEFGHIJKLMNOPQR|CHOFER|"
              "01 Contrato de trabajo por tiempo indeterminado|01 Diurna|04 Quincenal|Sí|JAL|"
              "ABC010203XY1|2025-06-04|2025-06-04|2025-06-04|2020-01-15|0|350.5|365.25|12.5|"
              "<null>|<null>");
}

// Emptied optional lists, an unticked start date, and an empty CLABE and RFC Labora must all save
// as empty strings.
TEST_F(TrabajadoresPrueba, OptionalBoxesLeftEmptyAreStoredEmpty) {
    test::ScriptedPrompt prompt;
    auto f = abreAlta();
    llenaValido(f.get());
    vacia(f.get(), "TxtBanco");
    vacia(f.get(), "TxtRiesgoPuesto");
    vacia(f.get(), "CmbTipoJornada");
    // Longer than the check allows with an RFC Labora, yet within the column.
    pon(f.get(), QStringLiteral("TDBPorTiempo"), QStringLiteral("12345.67"));
    // Removing the tick is how the start date is left empty.
    control<catalogs::forms::CheckableDateEdit>(f.get(), QStringLiteral("DTPFechaInicioRelLaboral"))
        ->setChecked(false);

    pulsa(f.get(), QStringLiteral("cmdGuardarCliente"));
    // Concatenating a NULL with || yields NULL, so getting "|||||" shows that all six columns hold
    // empty strings, not NULL.
    ASSERT_TRUE(prompt.shown().empty()) << str(prompt.messages().join('\n'));
    // Without RFC Labora the percentage is not looked at.
    EXPECT_EQ(str(uno("SELECT BANCO || '|' || RIESGOPUESTO || '|' || TIPOJORNADA || '|' || "
                      "FECHAINICIORELLABORAL || '|' || RFCLABORA || '|' || CLABE FROM "
                      "TRABAJADORES")),
              "|||||");
}

// What the list entry of an empty catalogue does at the save, by the catalogue emptied.
struct CasoCatalogoVacio {
    // Catalogue table emptied before the editor opens.
    const char* tabla;
    const char* mensaje;  // nullptr: the save passes
    // List or box that then shows the import hint instead of entries.
    const char* caja;
    const char* columna;  // what is stored then
};

// Prints a case by its table name.
void PrintTo(const CasoCatalogoVacio& caso, std::ostream* os) { *os << caso.tabla; }

class CatalogoVacio : public TrabajadoresPrueba,
                      public ::testing::WithParamInterface<CasoCatalogoVacio> {};

// With a catalogue table emptied, the list's only text is an import hint. The save must refuse it
// with the same message as an unknown entry, except for the working day, where the save passes and
// the column is stored empty.
TEST_P(CatalogoVacio, TheImportHintIsNeverStored) {
    const auto& caso = GetParam();
    // The DELETE runs before abreAlta so that the editor loads the empty catalogue.
    ejecuta(QStringLiteral("DELETE FROM ") + QString::fromLatin1(caso.tabla));
    test::ScriptedPrompt prompt;
    auto f = abreAlta();
    llenaValido(f.get());
    // Checks the premise: after the load, the box really shows the hint.
    ASSERT_TRUE(texto(f.get(), QString::fromLatin1(caso.caja)).startsWith("IMPORTAR CATÁLOGO DE "));
    // An Ok answer is queued only when a refusal is expected.
    if (caso.mensaje) prompt.answer(platform::Answer::Ok);
    pulsa(f.get(), QStringLiteral("cmdGuardarCliente"));
    if (caso.mensaje) {
        EXPECT_EQ(str(prompt.last().text), caso.mensaje);
        EXPECT_TRUE(enfocada(f.get(), QString::fromLatin1(caso.caja)));
        EXPECT_EQ(cuenta(QStringLiteral("TRABAJADORES")), 0);
    } else {
        EXPECT_TRUE(prompt.shown().empty()) << str(prompt.messages().join('\n'));
        EXPECT_EQ(str(uno(QStringLiteral("SELECT ") + QString::fromLatin1(caso.columna) +
                          QStringLiteral(" FROM TRABAJADORES"))),
                  "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Marcador, CatalogoVacio,
    ::testing::Values(
        CasoCatalogoVacio{"REGIMENDECONTRATACION",
                          "No Corresponde TIPOREGIMEN con el Catalogo del SAT,", "CmbTipoRegimen",
                          nullptr},
        CasoCatalogoVacio{"BANCOS", "No Corresponde la Clave de BANCO con el Catalogo del SAT,",
                          "TxtBanco", nullptr},
        CasoCatalogoVacio{"RIESGOPUESTO",
                          "No Corresponde la Clave de RIESGOPUESTO con el Catalogo del SAT,",
                          "TxtRiesgoPuesto", nullptr},
        CasoCatalogoVacio{"CAT_TIPOCONTRATO", "Debe Indicar el tipo de contrato", "CmbTipoContrato",
                          nullptr},
        CasoCatalogoVacio{"CAT_PERIODICIDADPAGO", "Periodicidad de Pago es requerido,",
                          "CmbPeriodicidadPago", nullptr},
        CasoCatalogoVacio{"CAT_TIPOJORNADA", nullptr, "CmbTipoJornada", "TIPOJORNADA"}),
    [](const auto& info) { return std::string(info.param.tabla); });

// An insert the database rejects is shown with a Critical icon carrying the database's text, and
// the editor stays open.
TEST_F(TrabajadoresPrueba, AFailingInsertIsReportedAndTheEditorStaysOpen) {
    QString error;
    // creaFalla sets up, on cn(), a failure for INSERT into TRABAJADORES carrying the text
    // "catalogo bloqueado"; if it cannot be set up, its error is printed.
    ASSERT_TRUE(test::creaFalla(cn(), QStringLiteral("sin_altas"), QStringLiteral("INSERT"),
                                QStringLiteral("TRABAJADORES"),
                                QStringLiteral("catalogo bloqueado"), &error))
        << error.toStdString();
    test::ScriptedPrompt prompt;
    auto f = abreAlta();
    llenaValido(f.get());
    prompt.answer(platform::Answer::Ok);
    pulsa(f.get(), QStringLiteral("cmdGuardarCliente"));
    // contains rather than equality, because only this part of the message is pinned.
    EXPECT_TRUE(prompt.last().text.contains(QStringLiteral("catalogo bloqueado")));
    EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
    EXPECT_TRUE(f->isVisible());
}

}  // namespace
}  // namespace pruebatrabajadores
