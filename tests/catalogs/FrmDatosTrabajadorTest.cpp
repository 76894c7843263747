// The employee editor before "Guardar": its load for a new employee, its keystroke filters and
// box limits, and the rules that run when the start date or the account number is left.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>
#include <functional>

#include "TrabajadoresPrueba.h"
#include "catalogs/forms/CheckableDateEdit.h"
#include "catalogs/forms/NumberBox.h"
#include "support/Rueda.h"
#include "support/ScriptedPrompt.h"

namespace pruebatrabajadores {
namespace {

using catalogs::forms::CheckableDateEdit;

// Tests the employee editor before any save: what a new employee's form loads, how wide its boxes
// are, how the mouse wheel, keystroke filters and length limits act, and the rules that run when
// the focus leaves the start date or the account number. EditorPrueba adds to TrabajadoresPrueba
// an editor made the active window and a focus move between two of its widgets, so that the
// leaving rules are driven by real focus changes. The parameterised start-date cases set
// platform::Clock before the editor opens, so that weeks are counted from a known day.
class EditorPrueba : public TrabajadoresPrueba {
protected:
    // The editor as the active window, so that the focus moves as an operator moves it.
    std::unique_ptr<FrmDatosTrabajador> abreActiva() {
        // Opened like any new employee, then made active; in an inactive window setFocus delivers
        // no focus change, and no leaving rule would run.
        auto f = abreAlta();
        QApplication::setActiveWindow(f.get());
        f->activateWindow();
        // Lets activation and show events finish before a test moves the focus.
        QApplication::processEvents();
        return f;
    }
    // Moves the focus from `desde` to `hacia`, both within the editor.
    static void pasa(QWidget* desde, QWidget* hacia) {
        // The focus is put on desde first so that the second step is a real leave from it;
        // processing events after each step delivers the focus-out the editor reacts to.
        desde->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        hacia->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
};

// A new employee's lists show their catalogue's first entry, the free boxes start empty, the
// country is MEXICO, and all four dates are kHoy.
TEST_F(EditorPrueba, ANewEmployeeStartsWithTheFirstEntriesTodayAndMexico) {
    test::ScriptedPrompt prompt;
    auto f = abreAlta();
    EXPECT_EQ(str(f->windowTitle()), "Agregando un Trabajador");
    const std::pair<const char*, const char*> esperados[] = {
        {"CmbTipoRegimen", "02 Sueldos"},
        {"TxtBanco", "002 BANAMEX"},
        {"CmbTipoContrato", "01 Contrato de trabajo por tiempo indeterminado"},
        {"CmbTipoJornada", "01 Diurna"},
        {"CmbPeriodicidadPago", "04 Quincenal"},
        {"TxtRiesgoPuesto", "1 Clase I"},
        {"CmbSindicalizado", ""},
        {"CmbClavEntFed", ""},
        {"txtMetodoPago", ""},
        {"TxtAntiguedad", ""},
        {"txtPais", "MEXICO"},
        {"tdbCliente", ""},
    };
    for (const auto& [caja, valor] : esperados)
        EXPECT_EQ(str(texto(f.get(), QString::fromLatin1(caja))), valor) << caja;
    for (const char* caja : {"DTPFechaPago", "DTPFechaInicialPago", "DTPFechaFinalPago"})
        EXPECT_EQ(control<QDateEdit>(f.get(), QString::fromLatin1(caja))->date(), kHoy) << caja;
    EXPECT_EQ(control<CheckableDateEdit>(f.get(), "DTPFechaInicioRelLaboral")->date(), kHoy);
    // tdbCliente is disabled and empty for a new employee; in the modify test it shows the row's
    // ID.
    EXPECT_FALSE(control(f.get(), "tdbCliente")->isEnabled());
    EXPECT_TRUE(control(f.get(), "txtNombreCliente")->isEnabled());
    // The lists hold the catalogues' entries; union and state keys are fixed or keys alone.
    auto* estados = control<QComboBox>(f.get(), "CmbClavEntFed");
    // Two entries with the second "CMX", while the box itself starts empty.
    ASSERT_EQ(estados->count(), 2);
    EXPECT_EQ(str(estados->itemText(1)), "CMX");
    EXPECT_EQ(control<QComboBox>(f.get(), "CmbSindicalizado")->count(), 2);
    // The bank list holds one entry per BANCOS row and nothing more.
    EXPECT_EQ(control<QComboBox>(f.get(), "TxtBanco")->count(), cuenta(QStringLiteral("BANCOS")));
    EXPECT_TRUE(prompt.shown().empty());
}

// With the long regime wording loaded, each named visible line edit must still fit an 18-character
// key with 6 pixels to spare, list entries of up to 40 characters must show whole, and the window
// must fit within 1366 by 768.
TEST_F(EditorPrueba, TheSatsLongRegimeWordingLeavesEveryBoxWideEnoughForAnEighteenCharacterKey) {
    test::ScriptedPrompt prompt;
    ejecuta(
        QStringLiteral("UPDATE REGIMENDECONTRATACION SET DESCRIPCION = 'Sueldos (Incluye ingresos "
                       "señalados en la fracción I del artículo 94 de LISR)' WHERE CLAVE = '02'"));
    auto f = abreAlta();
    ASSERT_TRUE(str(texto(f.get(), "CmbTipoRegimen")).starts_with("02 Sueldos (Incluye"));
    auto* pestanas = control<QTabWidget>(f.get(), "SSTab1");
    int revisadas = 0;
    for (int t = 0; t < pestanas->count(); ++t) {
        // Only the current tab's widgets are visible, so each tab is brought forward and its
        // layout settled before measuring.
        pestanas->setCurrentIndex(t);
        QApplication::processEvents();
        for (QLineEdit* caja : pestanas->widget(t)->findChildren<QLineEdit*>()) {
            // The boxes of their own; those inside lists and date boxes are not typed in whole.
            if (!caja->isVisible() || caja->objectName().isEmpty() ||
                qobject_cast<QAbstractSpinBox*>(caja->parentWidget()))
                continue;
            ++revisadas;
            // A CURP or a CLABE is read whole, not scrolled.
            EXPECT_GE(
                caja->contentsRect().width(),
                caja->fontMetrics().horizontalAdvance(QStringLiteral("PELJ800101HJCRPN09")) + 6)
                << str(caja->objectName());
        }
    }
    // At least 20 boxes were measured, so a loop that skipped everything cannot pass.
    EXPECT_GE(revisadas, 20);
    // A list shows its usual entries whole ("03 Transferencia electrónica de fondos"); only
    // wordings as long as the SAT's regime are cut.
    for (int t = 0; t < pestanas->count(); ++t) {
        pestanas->setCurrentIndex(t);
        QApplication::processEvents();
        for (QComboBox* lista : pestanas->widget(t)->findChildren<QComboBox*>()) {
            for (int i = 0; i < lista->count(); ++i) {
                const QString entrada = lista->itemText(i);
                // Entries over 40 characters, like the long regime, may be cut; hidden lists are
                // skipped.
                if (entrada.size() > 40 || !lista->isVisible()) continue;
                // Four pixels of margin over the text's advance.
                EXPECT_GE(lista->lineEdit()->contentsRect().width(),
                          lista->fontMetrics().horizontalAdvance(entrada) + 4)
                    << str(lista->objectName()) << ": " << str(entrada);
            }
        }
    }
    EXPECT_LE(f->frameGeometry().width(), 1366);
    EXPECT_LE(f->frameGeometry().height(), 768);
}

// The editor's lists and boxes stand in no scrolled panel: the wheel over one the operator has not
// entered changes nothing at all (no value, no tab); one entered steps as ever.
TEST_F(EditorPrueba, TheWheelStepsOnlyTheBoxWithTheFocusAndMovesNothingElse) {
    test::ScriptedPrompt prompt;
    auto f = abreActiva();
    auto* pestanas = control<QTabWidget>(f.get(), "SSTab1");
    // tomaLaRueda is the expectation given to compruebaRueda for each box; only the salary box is
    // expected not to take the wheel.
    struct Caso {
        const char* caja;
        bool tomaLaRueda;
    };
    const Caso casos[] = {
        {"txtMetodoPago", true},          {"TxtRiesgoPuesto", true},
        {"CmbTipoContrato", true},        {"TxtBanco", true},
        {"TDBSalarioBaseCotApor", false}, {"DTPFechaInicioRelLaboral", true},
    };
    for (const Caso& caso : casos) {
        QWidget* caja = control(f.get(), caso.caja);
        ASSERT_TRUE(caja);
        // For the start date, the wheel is checked on the inner date edit.
        if (auto* fecha = qobject_cast<CheckableDateEdit*>(caja)) caja = fecha->dateEdit();
        // Brings forward the tab that holds the box, so that it is visible for the check.
        for (int t = 0; t < pestanas->count(); ++t)
            if (pestanas->widget(t)->isAncestorOf(caja)) pestanas->setCurrentIndex(t);
        QApplication::processEvents();
        ASSERT_TRUE(caja->isVisible()) << caso.caja;
        // compruebaRueda must report no failure for this box.
        EXPECT_FALSE(test::compruebaRueda(caja, caso.tomaLaRueda)) << caso.caja;
    }
    EXPECT_TRUE(prompt.shown().empty());
}

// A regime longer than its box shows its start, the key, whether the load chose it or the
// operator picked it from the list.
TEST_F(EditorPrueba, ALongRegimeShowsItsKeyNotItsEnd) {
    // The long regime's text must start at the box's left edge, both after the load and after
    // being picked from the list.
    test::ScriptedPrompt prompt;
    const QString largo = QStringLiteral(
        "02 Sueldos (Incluye ingresos señalados en la fracción I del artículo 94 de LISR)");
    ejecuta(
        QStringLiteral("UPDATE REGIMENDECONTRATACION SET DESCRIPCION = 'Sueldos (Incluye ingresos "
                       "señalados en la fracción I del artículo 94 de LISR)' WHERE CLAVE = '02'"));
    auto f = abreAlta();
    auto* pestanas = control<QTabWidget>(f.get(), "SSTab1");
    auto* lista = control<QComboBox>(f.get(), "CmbTipoRegimen");
    for (int t = 0; t < pestanas->count(); ++t)
        if (pestanas->widget(t)->isAncestorOf(lista)) pestanas->setCurrentIndex(t);
    QApplication::processEvents();
    ASSERT_TRUE(lista->isVisible());
    // A second entry is needed to move away and come back.
    ASSERT_GT(lista->count(), 1);
    auto* editor = lista->lineEdit();
    ASSERT_EQ(str(editor->text()), str(largo));
    // Premise: the wording is wider than the box, so a box scrolled to the end would hide the key.
    ASSERT_LT(editor->contentsRect().width(), editor->fontMetrics().horizontalAdvance(largo))
        << "the wording is longer than the box";
    const struct {
        const char* como;
        std::function<void()> pon;
    } casos[] = {
        {"chosen by the load", [] {}},
        {"picked from the list",
         [&] {
             // Moving to entry 1 and back to 0 makes a real pick of the long entry; setting the
             // same index again would change nothing.
             lista->setCurrentIndex(1);
             lista->setCurrentIndex(0);
         }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.como);
        caso.pon();
        QApplication::processEvents();
        // A cursor at 0, with its rectangle left of the width of "02", means the box shows the key
        // rather than the end of the text.
        EXPECT_EQ(editor->cursorPosition(), 0);
        // The key is drawn at the box's left edge, where the text starts.
        EXPECT_LT(editor->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(),
                  editor->fontMetrics().horizontalAdvance(QStringLiteral("02")));
    }
}

// The filters act on each keystroke. txtRFC upper-cases, keeps Ñ and & and drops '-'. The name
// keeps its accents in capitals. Postal code and seniority keep digits only. The salary drops
// letters and the 8 after four decimals, so "12a3.4567x8" gives "123.4567".
TEST_F(EditorPrueba, KeystrokeFiltersTurnLettersToCapitalsAndKeepDigitsInNumberBoxes) {
    test::ScriptedPrompt prompt;
    auto f = abreAlta();
    escribe(f.get(), "txtRFC", QStringLiteral("ñab&0101x-1"));
    escribe(f.get(), "txtNombreCliente", QStringLiteral("josé núñez"));
    escribe(f.get(), "txtCodigoPostal", QStringLiteral("4a4b1c00"));
    escribe(f.get(), "TxtAntiguedad", QStringLiteral("1x2"));
    escribe(f.get(), "CmbClavEntFed", QStringLiteral("jal"));
    escribe(f.get(), "TDBSalarioBaseCotApor", QStringLiteral("12a3.4567x8"));
    EXPECT_EQ(str(texto(f.get(), "txtRFC")), "ÑAB&0101X1");
    EXPECT_EQ(str(texto(f.get(), "txtNombreCliente")), "JOSÉ NÚÑEZ");
    EXPECT_EQ(str(texto(f.get(), "txtCodigoPostal")), "44100");
    EXPECT_EQ(str(texto(f.get(), "TxtAntiguedad")), "12");
    EXPECT_EQ(str(texto(f.get(), "CmbClavEntFed")), "JAL");
    EXPECT_EQ(str(texto(f.get(), "TDBSalarioBaseCotApor")), "123.4567");
}

// Each box's maxLength matches its limit.
TEST_F(EditorPrueba, BoxesTakeNoMoreThanTheirLimitOrTheirColumn) {
    test::ScriptedPrompt prompt;
    auto f = abreAlta();
    const std::pair<const char*, int> limites[] = {
        {"txtNombreCliente", 190},
        {"txtRFC", 13},
        {"txtCodigoPostal", 5},
        {"txtObservaciones", 500},
        {"txtCorreoElectronico", 400},
        {"TxtCLABE", 18},
        {"TxtPuesto", 100},
        {"TxtAntiguedad", 50},
        {"txtRfcLabora", 13},
        {"CmbTipoRegimen", 200},
        {"TxtBanco", 50},
        {"CmbPeriodicidadPago", 100},
        {"CmbSindicalizado", 2},
        {"CmbClavEntFed", 3},
        {"txtMetodoPago", 500},
    };
    for (const auto& [caja, limite] : limites)
        EXPECT_EQ(linea(f.get(), QString::fromLatin1(caja))->maxLength(), limite) << caja;
    // Typing 19 digits into the CLABE keeps only the first 18.
    escribe(f.get(), "TxtCLABE", QStringLiteral("0123456789012345678"));
    EXPECT_EQ(str(texto(f.get(), "TxtCLABE")), "012345678901234567");
    // QLineEdit::setText truncates to maxLength, so 600 characters set directly become 500.
    pon(f.get(), "txtObservaciones", QString(600, u'X'));
    EXPECT_EQ(texto(f.get(), "txtObservaciones").size(), 500);
}

// One start-date case: the day the clock is set to, the start date, and the weeks expected in
// TxtAntiguedad after the date is left.
struct CasoInicio {
    const char* nombre;
    QDate hoy;
    QDate inicio;  // invalid: the tick removed
    const char* antiguedad;
};

void PrintTo(const CasoInicio& caso, std::ostream* os) { *os << caso.nombre; }

class AntiguedadAlSalir : public EditorPrueba, public ::testing::WithParamInterface<CasoInicio> {};

// TxtAntiguedad is pre-filled with 999, so each case proves that leaving the date rewrites it,
// even to empty when the tick is removed.
TEST_P(AntiguedadAlSalir, LeavingTheStartDateWritesTheWeeks) {
    const CasoInicio& caso = GetParam();
    // Set before the editor opens so that the editor's today is caso.hoy.
    platform::Clock::set(QDateTime(caso.hoy, QTime(9, 0)));
    test::ScriptedPrompt prompt;
    auto f = abreActiva();
    pon(f.get(), "TxtAntiguedad", QStringLiteral("999"));
    auto* fecha = control<CheckableDateEdit>(f.get(), "DTPFechaInicioRelLaboral");
    fecha->setDate(caso.inicio);
    // Leaves from the part of the start date that can hold the focus: the date edit when a date is
    // set, the checkbox when it is not.
    pasa(caso.inicio.isValid() ? static_cast<QWidget*>(fecha->dateEdit()) : fecha->checkBox(),
         control(f.get(), "TxtPuesto"));
    EXPECT_EQ(str(texto(f.get(), "TxtAntiguedad")), caso.antiguedad);
}

// Weeks go by week boundaries crossed, not by seven-day spans: Saturday to the next Sunday counts
// 1, Sunday to the following Saturday counts 0, and 14 days count 2. An unticked date empties the
// box.
INSTANTIATE_TEST_SUITE_P(
    Casos, AntiguedadAlSalir,
    ::testing::Values(CasoInicio{"NoTick", kHoy, QDate(), ""},
                      CasoInicio{"FourteenDaysBefore", kHoy, kHoy.addDays(-14), "2"},
                      CasoInicio{"SaturdayThenSunday", QDate(2025, 6, 8), QDate(2025, 6, 7), "1"},
                      CasoInicio{"SundayThenSaturday", QDate(2025, 6, 7), QDate(2025, 6, 1), "0"}),
    [](const auto& info) { return std::string(info.param.nombre); });

// Moving from the date's checkbox into its own date edit is not a leave, so seniority stays empty;
// leaving for another box then writes 3 for 21 days.
TEST_F(EditorPrueba, MovingWithinTheStartDateIsNoLeaving) {
    test::ScriptedPrompt prompt;
    auto f = abreActiva();
    auto* fecha = control<CheckableDateEdit>(f.get(), "DTPFechaInicioRelLaboral");
    fecha->setDate(kHoy.addDays(-21));
    pasa(fecha->checkBox(), fecha->dateEdit());
    EXPECT_EQ(str(texto(f.get(), "TxtAntiguedad")), "");
    pasa(fecha->dateEdit(), control(f.get(), "TxtPuesto"));
    EXPECT_EQ(str(texto(f.get(), "TxtAntiguedad")), "3");
}

TEST_F(EditorPrueba, AnAccountNumberOfOneToThreeCharactersIsRefusedWhenLeft) {
    test::ScriptedPrompt prompt;
    auto f = abreActiva();
    QWidget* cuenta = control(f.get(), "txtNumCtaPag");
    QWidget* otra = control(f.get(), "txtObservaciones");

    // The blanks around " 123 " do not count: three characters are refused with an Information
    // message, and the box is painted and keeps the focus.
    pon(f.get(), "txtNumCtaPag", QStringLiteral(" 123 "));
    prompt.answer(platform::Answer::Ok);
    pasa(cuenta, otra);
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(str(prompt.last().text), "La longitud minima para esta campo es de 4 digitos");
    EXPECT_EQ(str(prompt.last().title), "TOLVEXFAC");
    EXPECT_EQ(prompt.last().icon, platform::Icon::Information);
    EXPECT_TRUE(amarilla(f.get(), "txtNumCtaPag"));
    EXPECT_TRUE(enfocada(f.get(), "txtNumCtaPag"));

    // Four characters and an empty box both pass: the paint goes, the focus moves on, and no
    // further message appears.
    for (const QString& valido : {QStringLiteral("1234"), QString()}) {
        pon(f.get(), "txtNumCtaPag", valido);
        pasa(cuenta, otra);
        EXPECT_FALSE(amarilla(f.get(), "txtNumCtaPag")) << str(valido);
        EXPECT_TRUE(enfocada(f.get(), "txtObservaciones"));
    }
    // Still one message in all.
    EXPECT_EQ(prompt.shown().size(), 1u);
}

}  // namespace
}  // namespace pruebatrabajadores
