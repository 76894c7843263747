// The capture window as an operator uses it: its load and lists, the line dialogs, the grids,
// totals and words, the refused inputs, and the document check before generating.
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include "PruebaCaptura.h"
#include "catalogs/forms/NumberBox.h"
#include "payroll/forms/BuscadorConceptos.h"
#include "payroll/forms/FrmDetalleDeduccion.h"
#include "payroll/forms/FrmDetallePercepcion.h"
#include "support/Rueda.h"

using namespace pruebacaptura;
using platform::Decimal;

namespace {

// Builds a Decimal from text, so each amount in the tables below reaches the capture exactly as
// written, such as 1000.125 or 33.3333, without going through a binary double.
Decimal d(const char* t) { return Decimal::fromText(QString::fromLatin1(t)); }

}  // namespace

// With the sample data, the window opens showing two branches, the first branch's two series, two
// workers and filled catalog lists, and raises no prompt.
TEST_F(PruebaCaptura, AbreConSucursalesSeriesTrabajadoresYCatalogos) {
    abre();
    // The joined messages are printed on failure, so an unexpected prompt shows its text in the
    // report.
    EXPECT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));
    EXPECT_EQ(ventana->windowTitle(), QStringLiteral("Captura de Nomina"));
    EXPECT_EQ(elementos(ventana, QStringLiteral("cmbSucursal")),
              (QStringList{QStringLiteral("MATRIZ"), QStringLiteral("NORTE")}));
    // The series list belongs to the selected branch, MATRIZ, and its first entry, NOM, is the one
    // selected.
    EXPECT_EQ(elementos(ventana, QStringLiteral("txtSerie")),
              (QStringList{QStringLiteral("NOM"), QStringLiteral("NP2")}));
    EXPECT_EQ(control<QComboBox>(ventana, QStringLiteral("txtSerie"))->currentText(),
              QStringLiteral("NOM"));
    // The regime and place of issue come from the selected branch; the other branch gives 612 and
    // 64000 further down.
    EXPECT_EQ(texto(ventana, QStringLiteral("txtRegimen")), QStringLiteral("601"));
    EXPECT_EQ(texto(ventana, QStringLiteral("txtLugarExpedicion")), QStringLiteral("06000"));
    EXPECT_EQ(control<QComboBox>(ventana, QStringLiteral("cmbDocumento"))->currentText(),
              QStringLiteral("Nomina"));
    EXPECT_EQ(control<QComboBox>(ventana, QStringLiteral("cmbTipoMoneda"))->currentText(),
              QStringLiteral("MXN"));
    EXPECT_EQ(elementos(ventana, QStringLiteral("txtRFC")),
              (QStringList{QStringLiteral("LOPA700101KL1"), QStringLiteral("LUPX800303PQ3")}));
    EXPECT_EQ(elementos(ventana, QStringLiteral("txtNombreCliente")),
              (QStringList{QStringLiteral("ANA LOPEZ"), QStringLiteral("LUCIA PEREZ")}));
    // No worker is preselected: the combo lists both RFCs but its current text is empty, so the
    // operator has to choose one.
    EXPECT_EQ(control<QComboBox>(ventana, QStringLiteral("txtRFC"))->currentText(), QString());
    EXPECT_FALSE(elementos(ventana, QStringLiteral("TxtBanco")).isEmpty());
    EXPECT_FALSE(elementos(ventana, QStringLiteral("CmbTipoIncapacidad")).isEmpty());
    EXPECT_EQ(control<QComboBox>(ventana, QStringLiteral("CmbTipoHorasExtra"))->currentText(),
              QStringLiteral("01 Dobles"));
    // Tab index 2 is hidden when the window opens.
    EXPECT_FALSE(control<QTabWidget>(ventana, QStringLiteral("SSTab1"))->isTabVisible(2));
    EXPECT_EQ(encabezados(ventana, QStringLiteral("MSFlexGridIncapacidad")),
              (QStringList{QStringLiteral("Dias Incapacidad"), QStringLiteral("Tipo Incapacidad"),
                           QStringLiteral("Descuento")}));
    // Each grid starts with a single blank row rather than none; an emptied perceptions grid later
    // reads "||||" for the same reason.
    for (const char* grid :
         {"MSFlexGridPercepciones", "MSFlexGridDeducciones", "MSFlexGridOtrosPagos",
          "MSFlexGridIncapacidad", "MSFlexGridHorasExtra", "MSFlexGridSubCausado", "MSFlexGridCSF",
          "MSFGrelacionados"})
        EXPECT_EQ(control<QTableWidget>(ventana, QLatin1String(grid))->rowCount(), 1) << grid;

    // Filling the lists again lists each branch once; the grids' reset headers are the short ones.
    ventana->LlenaCombosNomina();
    // Calling the fill twice must not stack entries: the branch and worker lists stay at two, not
    // four or six, so the fill clears each list before adding.
    ventana->LlenaCombosNomina();
    EXPECT_EQ(elementos(ventana, QStringLiteral("cmbSucursal")).size(), 2);
    EXPECT_EQ(elementos(ventana, QStringLiteral("txtRFC")).size(), 2);
    // After a reset the overtime grid ends with "Partida Percepcion No.", the column that ties
    // each overtime row to a perception line, as "2|02|4|150|2" shows later.
    ventana->InicializarGrids();
    EXPECT_EQ(encabezados(ventana, QStringLiteral("MSFlexGridHorasExtra")),
              (QStringList{QStringLiteral("Días"), QStringLiteral("TipoHoras"),
                           QStringLiteral("HrsExtras"), QStringLiteral("ImpPag"),
                           QStringLiteral("Partida Percepcion No.")}));

    // Another branch brings its own regime, place of issue and series.
    control<QComboBox>(ventana, QStringLiteral("cmbSucursal"))->setCurrentIndex(1);
    // Selecting NORTE replaces the regime, the place of issue and the series list together; NORTE
    // has a single series, NTE.
    EXPECT_EQ(texto(ventana, QStringLiteral("txtRegimen")), QStringLiteral("612"));
    EXPECT_EQ(texto(ventana, QStringLiteral("txtLugarExpedicion")), QStringLiteral("64000"));
    EXPECT_EQ(elementos(ventana, QStringLiteral("txtSerie")), QStringList{QStringLiteral("NTE")});
    // NORTE has a series, so the series screen is not opened; the next test removes it to get one
    // opening.
    EXPECT_EQ(seriesAbiertas, 0);
}

TEST_F(PruebaCaptura, CabeEnUnaPantallaDe1366x768YLasFechasSeTeclean) {
    abre();
    // The main window's client area on a 1366x768 screen, under its toolbar and above its
    // status bar: the form must fit with its totals and buttons in reach.
    const QSize minimo = ventana->minimumSizeHint().expandedTo(ventana->minimumSize());
    EXPECT_LE(minimo.width(), 1366);
    EXPECT_LE(minimo.height(), 600);
    // A little narrower than the screen, at the 600-pixel client height the comment above allows.
    ventana->resize(1360, 600);
    ventana->show();
    QApplication::processEvents();
    auto* generar = control<QPushButton>(ventana, QStringLiteral("cmdGenerar"));
    ASSERT_TRUE(generar);
    const QRect visible = ventana->rect();
    // The button's full rectangle, mapped into window coordinates, must lie inside the window, so
    // a button clipped at the bottom edge fails.
    EXPECT_TRUE(visible.contains(QRect(generar->mapTo(ventana, QPoint(0, 0)), generar->size())))
        << "Generar Documento is within the window";

    // A date typed over the box replaces it.
    auto* inicial = control<QDateEdit>(ventana, QStringLiteral("DTPFechaInicialPago"));
    ASSERT_TRUE(inicial);
    // Starting from a December date means the typed date differs in both day and month, so a
    // partial overwrite would leave a wrong month or day.
    inicial->setDate(QDate(2026, 12, 13));
    // The box needs focus, and pending events must be handled, before the simulated keystrokes can
    // reach it.
    inicial->setFocus();
    QApplication::processEvents();
    // The text is day first: "28/11/2026" must give 28 November, so the box reads dd/MM/yyyy.
    test::teclea(inicial, QStringLiteral("28/11/2026"));
    EXPECT_EQ(inicial->date(), QDate(2026, 11, 28));
}

// At 1366x768 the fiscal data scroll inside their tab: the wheel over a list, a number or a date
// box the clerk has not entered scrolls them and changes no value that "Generar Documento" would
// stamp; a box entered steps as ever.
TEST_F(PruebaCaptura, LaRuedaDesplazaLosDatosFiscalesYSoloCambiaLaCajaConElFoco) {
    abre();
    ventana->resize(1360, 600);
    ventana->show();
    QApplication::processEvents();
    auto* fiscales = control<QScrollArea>(ventana, QStringLiteral("desplazaFiscales"));
    ASSERT_TRUE(fiscales);
    // Without a scroll range the wheel checks below would prove nothing, so the test stops here if
    // the panel fits without scrolling.
    ASSERT_GT(fiscales->verticalScrollBar()->maximum(), 0) << "the panel has somewhere to scroll";
    // Pairs a control's object name with the flag passed to test::compruebaRueda; the table mixes
    // combo, number and date boxes.
    struct Caso {
        const char* caja;
        bool tomaLaRueda;
    };
    // TDBPorTiempo is the only entry whose flag is false.
    const Caso casos[] = {
        {"TxtRiesgoPuesto", true}, {"CmbTipoContrato", true}, {"CmbPeriodicidadPago", true},
        {"TDBPorTiempo", false},   {"DTPFechaPago", true},    {"DTPFechaInicialPago", true},
    };
    for (const Caso& caso : casos) {
        auto* caja = control<QWidget>(ventana, QLatin1String(caso.caja));
        ASSERT_TRUE(caja);
        // Scrolls the panel until the box is in the viewport; a wheel event cannot be aimed at a
        // box that is out of view.
        fiscales->ensureWidgetVisible(caja);
        QApplication::processEvents();
        EXPECT_TRUE(test::compruebaRueda(caja, caso.tomaLaRueda)) << caso.caja;
    }
    // No wheel turn may raise a prompt.
    EXPECT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));
}

TEST_F(PruebaCaptura, SinSucursalOSinSerieLoDiceYAbreLasSeries) {
    // Removing NORTE's series rows leaves that branch with none.
    ejecuta(QStringLiteral("DELETE FROM CLAFIEL WHERE SUCURSAL = 'NORTE'"));
    // The doubled quote stores the name Z'B; DROP, so the branch lookup has to take a quote and a
    // semicolon as plain data; the expected message shows the lookup ran and found no series.
    ejecuta(
        QStringLiteral("UPDATE SUCURSALES SET SUCURSAL = 'Z''B; DROP' WHERE SUCURSAL = 'NORTE'"));
    abre();
    // Opening does not prompt, because the first branch, MATRIZ, still has its series.
    EXPECT_TRUE(prompt.messages().isEmpty());
    // Queues Ok as the answer to the message box that selecting the branch brings up.
    prompt.answer(platform::Answer::Ok);
    control<QComboBox>(ventana, QStringLiteral("cmbSucursal"))->setCurrentIndex(1);
    EXPECT_EQ(prompt.messages(),
              QStringList{QStringLiteral(
                  "La Sucursal no cuenta con Serie. Ingrese una Serie en Sellos Digitales")});
    // After the message the series screen is opened once, and the series list is left empty.
    EXPECT_EQ(seriesAbiertas, 1);
    EXPECT_TRUE(elementos(ventana, QStringLiteral("txtSerie")).isEmpty());
    ventana->close();
    // Pending deferred deletes are flushed so the closed window is really destroyed before abre()
    // builds a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    prompt.clear();

    // With no branches at all, opening asks for one under the VELSARIO title and fills no workers.
    ejecuta(QStringLiteral("DELETE FROM SUCURSALES"));
    prompt.answer(platform::Answer::Ok);
    abre();
    EXPECT_EQ(prompt.messages(),
              QStringList{QStringLiteral("Debe Seleccionar primero una Sucursal.")});
    EXPECT_EQ(prompt.last().title, QStringLiteral("VELSARIO"));
    EXPECT_TRUE(elementos(ventana, QStringLiteral("txtRFC")).isEmpty());
    // The document type and currency defaults are still set, even though the branch data is
    // missing.
    EXPECT_EQ(control<QComboBox>(ventana, QStringLiteral("cmbDocumento"))->currentText(),
              QStringLiteral("Nomina"));
    EXPECT_EQ(control<QComboBox>(ventana, QStringLiteral("cmbTipoMoneda"))->currentText(),
              QStringLiteral("MXN"));
}

TEST_F(PruebaCaptura, PercepcionesYDeduccionesConSusTotalesYLetra) {
    abre();
    // One 001 perception of 1234.5 and one 002 deduction of 200.25; the net 1234.50 - 200.25 gives
    // the $1,034.25 checked below.
    agregaPercepcion(QStringLiteral("001"), QStringLiteral("1234.5"));
    agregaDeduccion(QStringLiteral("002"), QStringLiteral("200.25"));
    EXPECT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));
    // A perception row reads type|key|concept|taxed|exempt, with money shown as $ and thousands
    // separators.
    EXPECT_EQ(
        lineas(ventana, QStringLiteral("MSFlexGridPercepciones")),
        QStringList{QStringLiteral("001|001|Sueldos, Salarios Rayas y Jornales|$1,234.50|$0.00")});
    // Only the type and key of the deduction row are compared, so the concept text shown for 002
    // is not fixed by this test.
    EXPECT_EQ(lineas(ventana, QStringLiteral("MSFlexGridDeducciones")).value(0).section('|', 0, 1),
              QStringLiteral("002|002"));
    EXPECT_EQ(lineas(ventana, QStringLiteral("MSFlexGridDeducciones")).value(0).section('|', 3, 3),
              QStringLiteral("$200.25"));
    EXPECT_EQ(importe(ventana, QStringLiteral("TDBNTotalPercepciones")),
              QStringLiteral("$1,234.50"));
    // A 002 deduction counts among the taxed deductions and also fills the ISR box with the same
    // amount; the next test shows 001 deductions counted in the exempt box.
    EXPECT_EQ(importe(ventana, QStringLiteral("TDBTotalGravadoDeducciones")),
              QStringLiteral("$200.25"));
    EXPECT_EQ(importe(ventana, QStringLiteral("TDBTotalExentoDeducciones")),
              QStringLiteral("$0.00"));
    EXPECT_EQ(importe(ventana, QStringLiteral("TDBNImporteISR")), QStringLiteral("$200.25"));
    EXPECT_EQ(texto(ventana, QStringLiteral("txtMotDesctoDeducciones")),
              QStringLiteral("Deducciones nómina"));
    EXPECT_EQ(importe(ventana, QStringLiteral("tdbTotal")), QStringLiteral("$1,034.25"));
    // The words spell the whole pesos and give the cents as 25/100 followed by M.N.
    EXPECT_EQ(texto(ventana, QStringLiteral("txtImporteLetra")),
              QStringLiteral("( UN MIL TREINTA Y CUATRO PESOS 25/100 M.N.)"));

    // Modify the perception (modeless dialog) and remove the deduction.
    ventana->CmdModificarPercepcion_Click();
    // The modify dialog is modeless, so it stays a child of the window, and findChild reaches it
    // while the main window is still usable.
    auto* dialogo = ventana->findChild<FrmDetallePercepcion*>();
    ASSERT_NE(dialogo, nullptr);
    EXPECT_FALSE(dialogo->isModal());
    EXPECT_EQ(texto(dialogo, QStringLiteral("TxtClavePercepcion")), QStringLiteral("001"));
    escribe(dialogo, QStringLiteral("TDBImporteGravadoPercepcion"), QStringLiteral("1000"));
    pulsa(dialogo, QStringLiteral("cmdAceptar"));
    // Accepting deletes the dialog later; flushing the deferred deletes lets the totals be checked
    // after it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(importe(ventana, QStringLiteral("TDBNTotalPercepciones")),
              QStringLiteral("$1,000.00"));
    selecciona(QStringLiteral("MSFlexGridDeducciones"), 0);
    prompt.answer(platform::Answer::Ok);
    // Removing the only deduction leaves the grid empty, and the window says so with the queued
    // Ok.
    pulsa(ventana, QStringLiteral("CmdBorrarDeduccion"));
    EXPECT_EQ(prompt.messages(), QStringList{QStringLiteral("No existen Deducciones Agregadas")});
    EXPECT_EQ(ventana->captura.partidaDeducciones(), 0);
    EXPECT_EQ(importe(ventana, QStringLiteral("tdbTotal")), QStringLiteral("$1,000.00"));
    // The current cell showed the type 002: the ISR boxes go back to their start.
    EXPECT_EQ(importe(ventana, QStringLiteral("TDBNImporteISR")), QStringLiteral("$0.00"));
    EXPECT_EQ(texto(ventana, QStringLiteral("txtconceptoisr")), QStringLiteral("ISR"));
    selecciona(QStringLiteral("MSFlexGridPercepciones"), 0);
    prompt.answer(platform::Answer::Ok);
    pulsa(ventana, QStringLiteral("CmdBorrarPercepcion"));
    // Removing the last perception puts back the blank placeholder row, and the net total becomes
    // a default Decimal, zero.
    EXPECT_EQ(prompt.last().text, QStringLiteral("No existen Percepciones Agregadas"));
    EXPECT_EQ(lineas(ventana, QStringLiteral("MSFlexGridPercepciones")),
              QStringList{QStringLiteral("||||")});
    EXPECT_EQ(valor(ventana, QStringLiteral("tdbTotal")), Decimal());
}

TEST_F(PruebaCaptura, TotalesDelGridDosDecimalesYLetraHastaSuLimite) {
    abre();
    struct Caso {
        const char* gravado;
        const char* deduccion;  // "" for none
        const char* gravadoCaja;
        const char* total;
        const char* letra;  // "" for an emptied box
    };
    // Fields are: perception taxed amount, optional deduction, expected taxed box, expected net
    // box and expected words. Four cases: 100.1234 shows as $100.12 and 12/100; 999,999,999.99 is
    // still spelled out; 1,000,000,000 still shows in the boxes but empties the words; and 100 -
    // 150 shows $-50 in the net box while the words spell CINCUENTA with no sign.
    const Caso casos[] = {
        {"100.1234", "", "$100.12", "$100.12", "( CIEN PESOS 12/100 M.N.)"},
        {"999999999.99", "", "$999,999,999.99", "$999,999,999.99",
         "( NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS "
         "NOVENTA Y NUEVE PESOS 99/100 M.N.)"},
        {"1000000000", "", "$1,000,000,000.00", "$1,000,000,000.00", ""},
        {"100", "150", "$100.00", "$100.00", "( CINCUENTA PESOS 00/100 M.N.)"},
    };
    for (const Caso& caso : casos) {
        // Clears the capture on each pass so lines from the previous case do not add up.
        ventana->captura.Limpia();
        // Adding straight to the capture skips the dialogs, so PintaPartidas has to redraw the
        // grids, boxes and words afterwards.
        ventana->captura.AgregaPercepcion(payroll::CapturaNomina::NuevaPercepcion(
            1, QStringLiteral("001"), QStringLiteral("x"), d(caso.gravado), d("0")));
        if (*caso.deduccion)
            ventana->captura.AgregaDeduccion(payroll::CapturaNomina::NuevaDeduccion(
                4, QStringLiteral("004"), QStringLiteral("x"), d(caso.deduccion)));
        ventana->PintaPartidas();
        EXPECT_EQ(importe(ventana, QStringLiteral("TDBTotalGravadoPercepciones")),
                  QLatin1String(caso.gravadoCaja))
            << caso.gravado;
        EXPECT_EQ(importe(ventana, QStringLiteral("TDBNTotalPercepciones")),
                  QLatin1String(caso.total))
            << caso.gravado;
        EXPECT_EQ(texto(ventana, QStringLiteral("txtImporteLetra")), QString::fromUtf8(caso.letra))
            << caso.gravado;
    }
    // The last case is the one left on screen: 100 - 150 is -50, shown with the sign before the $.
    EXPECT_EQ(importe(ventana, QStringLiteral("tdbTotal")), QStringLiteral("-$50.00"));
}

TEST_F(PruebaCaptura, LosTotalesSonLosQueElDocumentoDiraSumandoLasLineasRedondeadas) {
    abre();
    auto& c = ventana->captura;
    c.Limpia();
    // Stored, the lines add up to 1003.8149 and 200.1249; written, each is rounded first.
    c.AgregaPercepcion(payroll::CapturaNomina::NuevaPercepcion(
        1, QStringLiteral("001"), QStringLiteral("Sueldo"), d("1000.125"), d("0.0049")));
    c.AgregaPercepcion(payroll::CapturaNomina::NuevaPercepcion(
        2, QStringLiteral("002"), QStringLiteral("Aguinaldo"), d("2.675"), d("1.005")));
    c.AgregaPercepcion(payroll::CapturaNomina::NuevaPercepcion(
        1, QStringLiteral("001"), QStringLiteral("Medio"), d("0.005"), d("0")));
    // Three 001 deductions of 33.3333 each round to 33.33 and land in the exempt box as 99.99; the
    // 002 deduction of 100.125 rounds to 100.13 in the taxed box, so deductions total 200.12 and
    // the net is 1003.83 - 200.12 = 803.71.
    for (int i = 0; i < 3; ++i)
        c.AgregaDeduccion(payroll::CapturaNomina::NuevaDeduccion(
            1, QStringLiteral("001"), QStringLiteral("Cuota"), d("33.3333")));
    c.AgregaDeduccion(payroll::CapturaNomina::NuevaDeduccion(2, QStringLiteral("002"),
                                                             QStringLiteral("ISR"), d("100.125")));
    ventana->PintaPartidas();
    const std::pair<const char*, const char*> cajas[] = {
        {"TDBTotalGravadoPercepciones", "$1,002.82"},
        {"TDBTotalExentoPercepciones", "$1.01"},
        {"TDBNTotalPercepciones", "$1,003.83"},
        {"TDBTotalGravadoDeducciones", "$100.13"},
        {"TDBTotalExentoDeducciones", "$99.99"},
        {"TDBNTotalDeducciones", "$200.12"},
        {"tdbTotal", "$803.71"},
    };
    for (const auto& [caja, valor] : cajas)
        EXPECT_EQ(importe(ventana, QString::fromLatin1(caja)), QString::fromLatin1(valor)) << caja;
    EXPECT_EQ(texto(ventana, QStringLiteral("txtImporteLetra")),
              QStringLiteral("( OCHOCIENTOS TRES PESOS 71/100 M.N.)"));
}

TEST_F(PruebaCaptura, EntradasRechazadasDicenSuMensajeYConservanLaCaptura) {
    abre();
    // An existing perception that every refused entry below must leave untouched; the count check
    // after the cases expects it to be the only one.
    agregaPercepcion(QStringLiteral("001"), QStringLiteral("10"));
    struct Caso {
        const char* nombre;
        std::function<void(QWidget*)> llena;
        const char* mensaje;
        const char* foco;
    };
    // The cases run one after another in the same dialog, each building on the values the previous
    // one left. A type of 1 gets past the type check, so the next refusal is the key's; " AB  " is
    // refused as two characters, so the key is trimmed before its length is checked.
    const Caso dialogo[] = {
        {"tipo 1000",
         [](QWidget* d) {
             escribe(d, QStringLiteral("TDBTipoPercepcion"), QStringLiteral("1000"));
         },
         "Tipo percepcion debe ser de 3 dígitos", "TDBTipoPercepcion"},
        {"clave de dos",
         [](QWidget* d) {
             escribe(d, QStringLiteral("TDBTipoPercepcion"), QStringLiteral("1"));
             escribe(d, QStringLiteral("TxtClavePercepcion"), QStringLiteral(" AB  "));
         },
         "Clave Percepcion debe contener Minimo 3 Caracteres y Maximo de 15 Caracteres",
         "TxtClavePercepcion"},
        {"concepto en blanco",
         [](QWidget* d) {
             escribe(d, QStringLiteral("TxtClavePercepcion"), QStringLiteral("001"));
             escribe(d, QStringLiteral("TxtConceptoPercepcion"), QStringLiteral("   "));
         },
         "Concepto Percepcion debe contener Minimo 1 Caracter y Maximo de 100 Caracteres",
         "TxtConceptoPercepcion"},
    };
    // The handler runs while the modal dialog is open. Every refusal keeps that dialog open with
    // the entered values, so the next case can correct one box and press Aceptar again.
    prompt.onModal([&](QWidget* d) {
        d->activateWindow();
        for (const Caso& caso : dialogo) {
            caso.llena(d);
            // Clearing, then queuing Ok, before each press makes each case see exactly its own
            // single message.
            prompt.clear();
            prompt.answer(platform::Answer::Ok);
            pulsa(d, QStringLiteral("cmdAceptar"));
            EXPECT_EQ(prompt.messages(), QStringList{QString::fromUtf8(caso.mensaje)})
                << caso.nombre;
            // Each refusal leaves focus on the box that caused it.
            EXPECT_TRUE(enfocado(d, control(d, QLatin1String(caso.foco)))) << caso.nombre;
        }
        return 0;
    });
    pulsa(ventana, QStringLiteral("CmdAgregarPercepcion"));
    EXPECT_EQ(ventana->captura.partidaPercepciones(), 1);

    // The main window has to be active for the focus checks on its boxes to hold.
    ventana->activateWindow();
    // These cases also run in order: the hours case sets 2 days and then a lowercase type, which
    // is refused, so matching is case sensitive. The last case's " 02 Triples " passes despite its
    // spaces and gets as far as the amount check.
    const Caso forma[] = {
        {"incapacidad sin descuento",
         [](QWidget* v) {
             escribe(v, QStringLiteral("TDBDiasIncapacidad"), QStringLiteral("3"));
             escribe(v, QStringLiteral("TDBDescuentoIncapacidad"), QStringLiteral("0"));
             pulsa(v, QStringLiteral("CmdAgregarIncapacidad"));
         },
         "Descuento Incapacidad debe de ser Mayor a 0", "TDBDescuentoIncapacidad"},
        {"horas sin dias", [](QWidget* v) { pulsa(v, QStringLiteral("CmdAgregarHorasExtra")); },
         "Debe ingresar el Número de días en que el trabajador realizó horas extra en el periodo",
         "TDBDiasExtras"},
        {"horas en minusculas",
         [](QWidget* v) {
             escribe(v, QStringLiteral("TDBDiasExtras"), QStringLiteral("2"));
             control<QComboBox>(v, QStringLiteral("CmbTipoHorasExtra"))
                 ->setEditText(QStringLiteral("01 dobles"));
             pulsa(v, QStringLiteral("CmdAgregarHorasExtra"));
         },
         "Ingrese solo texto: 01 Dobles, 02 Triples o 03 Simples", "CmbTipoHorasExtra"},
        {"horas sin monto",
         [](QWidget* v) {
             control<QComboBox>(v, QStringLiteral("CmbTipoHorasExtra"))
                 ->setEditText(QStringLiteral(" 02 Triples "));
             escribe(v, QStringLiteral("TDBHorasExtra"), QStringLiteral("4"));
             pulsa(v, QStringLiteral("CmdAgregarHorasExtra"));
         },
         "Monto Horas Extra debe de ser Mayor a 0", "TDBImportePagadoHorasExtras"},
    };
    for (const Caso& caso : forma) {
        prompt.clear();
        prompt.answer(platform::Answer::Ok);
        caso.llena(ventana);
        EXPECT_EQ(prompt.messages(), QStringList{QString::fromUtf8(caso.mensaje)}) << caso.nombre;
        QWidget* foco = control(ventana, QLatin1String(caso.foco));
        EXPECT_TRUE(enfocado(ventana, foco)) << caso.nombre;
        // The refused box is also flagged by the amarilla check, besides getting focus.
        EXPECT_TRUE(amarilla(foco)) << caso.nombre;
    }
    EXPECT_EQ(ventana->captura.partidaIncapacidad(), 0);
    EXPECT_EQ(ventana->captura.partidaHorasExtra(), 0);
    EXPECT_EQ(ventana->captura.partidaPercepciones(), 1);
}

TEST_F(PruebaCaptura, HorasExtraLigadasASuPercepcion019) {
    abre();
    agregaPercepcion(QStringLiteral("001"), QStringLiteral("500"));
    // A 019 line of 100 taxed and 50 exempt, so 150 is the only overtime amount that matches an
    // existing 019 line.
    agregaPercepcion(QStringLiteral("019"), QStringLiteral("100"), QStringLiteral("50"));
    escribe(ventana, QStringLiteral("TDBDiasExtras"), QStringLiteral("2"));
    control<QComboBox>(ventana, QStringLiteral("CmbTipoHorasExtra"))
        ->setEditText(QStringLiteral(" 02 Triples "));
    escribe(ventana, QStringLiteral("TDBHorasExtra"), QStringLiteral("4"));
    escribe(ventana, QStringLiteral("TDBImportePagadoHorasExtras"), QStringLiteral("150"));
    pulsa(ventana, QStringLiteral("CmdAgregarHorasExtra"));
    EXPECT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));
    // A row of no 019 line's amount, or of one that has its row already: refused, the boxes kept.
    for (const char* monto : {"151", "150"}) {
        escribe(ventana, QStringLiteral("TDBImportePagadoHorasExtras"), QString::fromLatin1(monto));
        prompt.answer(platform::Answer::Ok);
        pulsa(ventana, QStringLiteral("CmdAgregarHorasExtra"));
        ASSERT_EQ(prompt.messages().size(), 1) << monto;
        EXPECT_TRUE(prompt.messages().first().contains(QStringLiteral("percepción 019")));
        prompt.clear();
        // Compared as Decimals, so the formatting of the box's text does not matter, only that the
        // typed amount was kept.
        EXPECT_EQ(platform::Decimal::fromText(
                      importe(ventana, QStringLiteral("TDBImportePagadoHorasExtras"))),
                  platform::Decimal::fromText(QString::fromLatin1(monto)));
        EXPECT_EQ(importe(ventana, QStringLiteral("TDBHorasExtra")), QStringLiteral("4"));
    }
    // The row is days|type code|hours|amount|perception line: the code 02 is taken from " 02
    // Triples ", and 2 is the 019 line's place in the perceptions grid.
    EXPECT_EQ(lineas(ventana, QStringLiteral("MSFlexGridHorasExtra")),
              (QStringList{QStringLiteral("2|02|4|150|2")}));
    EXPECT_EQ(ventana->captura.valhrs(), QStringLiteral("019"));
    // Removing the salary above moves the 019 line up and its overtime row with it.
    selecciona(QStringLiteral("MSFlexGridPercepciones"), 0);
    pulsa(ventana, QStringLiteral("CmdBorrarPercepcion"));
    EXPECT_EQ(lineas(ventana, QStringLiteral("MSFlexGridHorasExtra")).value(0),
              QStringLiteral("2|02|4|150|1"));
    selecciona(QStringLiteral("MSFlexGridPercepciones"), 0);
    prompt.answer(platform::Answer::Ok);
    // Removing the 019 line, now the last perception, also removes its overtime row and clears
    // valhrs; Ok answers the message about no perceptions left.
    pulsa(ventana, QStringLiteral("CmdBorrarPercepcion"));
    EXPECT_EQ(ventana->captura.partidaHorasExtra(), 0);
    EXPECT_EQ(ventana->captura.valhrs(), QString());
}

TEST_F(PruebaCaptura, DialogoDeModificarCambiaSoloSuLineaONadaSiYaNoExiste) {
    abre();
    agregaDeduccion(QStringLiteral("001"), QStringLiteral("10"));
    selecciona(QStringLiteral("MSFlexGridDeducciones"), 0);
    ventana->CmdModificarDeduccion_Click();
    // A QPointer becomes null if the dialog is deleted, rather than left dangling across the
    // flushes below.
    QPointer<FrmDetalleDeduccion> modifica = ventana->findChild<FrmDetalleDeduccion*>();
    ASSERT_TRUE(modifica);
    // Another line is added while the modification stays open.
    agregaDeduccion(QStringLiteral("002"), QStringLiteral("30"));
    escribe(modifica, QStringLiteral("TDBImporteGravadoDeduccion"), QStringLiteral("20"));
    pulsa(modifica, QStringLiteral("cmdAceptar"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(ventana->captura.partidaDeducciones(), 2);
    EXPECT_EQ(ventana->captura.ArregloDeducciones[0].IMPORTEGRAVADO, d("20"));
    EXPECT_EQ(ventana->captura.ArregloDeducciones[1].IMPORTEGRAVADO, d("30"));

    // Its line removed meanwhile, the dialog writes nothing and says so.
    selecciona(QStringLiteral("MSFlexGridDeducciones"), 0);
    ventana->CmdModificarDeduccion_Click();
    modifica = ventana->findChild<FrmDetalleDeduccion*>();
    pulsa(ventana, QStringLiteral("CmdBorrarDeduccion"));
    escribe(modifica, QStringLiteral("TDBImporteGravadoDeduccion"), QStringLiteral("99"));
    prompt.clear();
    prompt.answer(platform::Answer::Ok);
    pulsa(modifica, QStringLiteral("cmdAceptar"));
    EXPECT_EQ(prompt.messages(),
              QStringList{QStringLiteral(
                  "La deducción que se modificaba ya fue borrada; no se hizo ningún cambio.")});
    ASSERT_EQ(ventana->captura.partidaDeducciones(), 1);
    EXPECT_EQ(ventana->captura.ArregloDeducciones[0].IMPORTEGRAVADO, d("30"));
}

TEST_F(PruebaCaptura, AccionesDeUna045SoloAlAceptarYSalirDejaLaCapturaVacia) {
    abre();
    // First pass: a 045 perception shows the shares section, a share with market value 5 and grant
    // price 3 is added, and then the dialog is cancelled, so the share must not reach the capture.
    prompt.onModal([&](QWidget* d) {
        llenaLinea(d, QStringLiteral("045"), QStringLiteral("TDBImporteGravadoPercepcion"),
                   QStringLiteral("10"));
        EXPECT_TRUE(control<QGroupBox>(d, QStringLiteral("Frame2"))->isVisible());
        escribe(d, QStringLiteral("TDBNVMercado"), QStringLiteral("5"));
        escribe(d, QStringLiteral("TDBNPOtorgarse"), QStringLiteral("3"));
        pulsa(d, QStringLiteral("CmdAgregarTitulo"));
        EXPECT_EQ(lineas(d, QStringLiteral("MSFlexGridTitulos")),
                  QStringList{QStringLiteral("$5.00|$3.00")});
        pulsa(d, QStringLiteral("cmdCancelar"));
        return 0;
    });
    pulsa(ventana, QStringLiteral("CmdAgregarPercepcion"));
    EXPECT_EQ(ventana->captura.partidaAcTitulos(), 0);
    // Second pass: the same share accepted with its line, so one perception and one share are
    // recorded.
    prompt.onModal([&](QWidget* d) {
        llenaLinea(d, QStringLiteral("045"), QStringLiteral("TDBImporteGravadoPercepcion"),
                   QStringLiteral("10"));
        escribe(d, QStringLiteral("TDBNVMercado"), QStringLiteral("5"));
        escribe(d, QStringLiteral("TDBNPOtorgarse"), QStringLiteral("3"));
        pulsa(d, QStringLiteral("CmdAgregarTitulo"));
        pulsa(d, QStringLiteral("cmdAceptar"));
        return 0;
    });
    pulsa(ventana, QStringLiteral("CmdAgregarPercepcion"));
    EXPECT_EQ(ventana->captura.partidaAcTitulos(), 1);
    EXPECT_EQ(ventana->captura.partidaPercepciones(), 1);

    // Leaving destroys the window once deferred deletes run; the reopened window starts with an
    // empty capture and the blank placeholder row.
    pulsa(ventana, QStringLiteral("cmdSalir"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ventana);
    abre();
    EXPECT_EQ(ventana->captura.partidaPercepciones(), 0);
    EXPECT_EQ(ventana->captura.partidaAcTitulos(), 0);
    EXPECT_EQ(lineas(ventana, QStringLiteral("MSFlexGridPercepciones")),
              QStringList{QStringLiteral("||||")});
}

TEST_F(PruebaCaptura, ValidaCampoDocumentoPideTipoYSerieDeLaSucursal) {
    abre();
    auto* documento = control<QComboBox>(ventana, QStringLiteral("cmbDocumento"));
    auto* serie = control<QComboBox>(ventana, QStringLiteral("txtSerie"));
    ventana->activateWindow();
    documento->setCurrentIndex(-1);
    prompt.answer(platform::Answer::Ok);
    // Returns true when it refuses: with no document type chosen it reports the field, focuses the
    // combo and flags it.
    EXPECT_TRUE(ventana->ValidaCampoDocumento());
    EXPECT_EQ(prompt.last().text, QStringLiteral("El campo Documento es requerido"));
    EXPECT_TRUE(enfocado(ventana, documento));
    EXPECT_TRUE(amarilla(documento));

    documento->setCurrentIndex(0);
    // NTE is NORTE's series, while the selected branch is MATRIZ, so it is taken as a series not
    // entered.
    serie->setEditText(QStringLiteral("NTE"));
    prompt.clear();
    prompt.answer(platform::Answer::Ok);
    EXPECT_TRUE(ventana->ValidaCampoDocumento());
    EXPECT_TRUE(prompt.last().text.startsWith(QStringLiteral("No ha ingresado la Serie")));

    serie->setCurrentIndex(1);
    prompt.clear();
    // NP2 belongs to MATRIZ, so validation passes silently, returns false and records the series
    // in the capture.
    EXPECT_FALSE(ventana->ValidaCampoDocumento());
    EXPECT_TRUE(prompt.messages().isEmpty());
    EXPECT_EQ(ventana->captura.SerieNomina, QStringLiteral("NP2"));
}

TEST_F(PruebaCaptura, BusquedaDelCatalogoTomaElTextoLiteral) {
    // A catalog row whose key and concept contain _, % and a quote, the characters a search
    // pattern could misread.
    ejecuta(
        QStringLiteral("INSERT INTO TIPOPERCEPCION (TIPO, CLAVE, CONCEPTO) VALUES "
                       "('038', 'P_1', 'BONO 100% O''HARA')"));
    abre();
    struct Caso {
        int columna;
        int filtro;
        const char* texto;
        int filas;
    };
    // Each case gives the search column index, the filter index, the typed text and the rows
    // expected. Column 1 finds the key P_1 and column 2 the concept text. % and _ match only
    // themselves: with filter 0, "P_" finds P_1 while "P%" and "%" find nothing.
    const Caso casos[] = {{2, 1, "SUELDOS", 1}, {2, 1, "100%", 1}, {2, 1, "O'HARA", 1},
                          {2, 0, "%", 0},       {1, 0, "P_", 1},   {1, 0, "P%", 0},
                          {1, 2, "_1", 1}};
    prompt.onModal([&](QWidget* d) {
        auto* lista = control<QTableView>(d, QStringLiteral("DataGridPartidas"));
        for (const Caso& caso : casos) {
            control<QComboBox>(d, QStringLiteral("cmbBuscar"))->setCurrentIndex(caso.columna);
            control<QComboBox>(d, QStringLiteral("cmbBuscarFiltros"))->setCurrentIndex(caso.filtro);
            escribe(d, QStringLiteral("TxtBusqueda"), QString::fromUtf8(caso.texto));
            EXPECT_EQ(lista->model()->rowCount(), caso.filas) << caso.texto;
        }
        return 0;
    });
    // Pressing Agregar opens the modal that the handler above searches in; no message may come out
    // of any of the searches.
    pulsa(ventana, QStringLiteral("CmdAgregarPercepcion"));
    EXPECT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));
}

namespace {

// After a 045 showed the shares' section, choosing 019 brings the dialog back to its own layout:
// the amount boxes and "Aceptar" stand where they stood before.
TEST_F(PruebaCaptura, ElDialogoDePercepcionVuelveASuAlturaTrasUna045) {
    abre();
    bool visto = false;
    prompt.onModal([&](QWidget* w) {
        // If the modal is not the perception dialog the test fails and returns early, rather than
        // dereferencing null.
        auto* dialogo = qobject_cast<FrmDetallePercepcion*>(w);
        EXPECT_NE(dialogo, nullptr);
        if (!dialogo) return 0;
        visto = true;
        dialogo->show();
        QCoreApplication::processEvents();
        // Records the vertical position of the two amount boxes and of Aceptar in dialog
        // coordinates, plus the dialog's height, so any shift in layout changes the list.
        const auto donde = [&] {
            QStringList r;
            for (const char* n :
                 {"TDBImporteGravadoPercepcion", "TDBImporteExentoPercepcion", "cmdAceptar"}) {
                const QWidget* c = control<QWidget>(dialogo, QString::fromLatin1(n));
                r << QStringLiteral("%1@%2")
                         .arg(QString::fromLatin1(n))
                         .arg(c->mapTo(dialogo, QPoint(0, 0)).y());
            }
            return r << QString::number(dialogo->height());
        };
        const QStringList antes = donde();
        auto* buscador = dialogo->findChild<payroll::forms::BuscadorConceptos*>();
        EXPECT_NE(buscador, nullptr);
        if (!buscador) return 0;
        // Emitting elegido stands in for choosing a concept in the search; 045 shows Frame2 and
        // moves the boxes down.
        Q_EMIT buscador->elegido(QStringLiteral("045"), QStringLiteral("045"),
                                 QStringLiteral("Acciones"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(control<QWidget>(dialogo, QStringLiteral("Frame2"))->isVisible());
        EXPECT_NE(donde(), antes) << "the shares' section takes room";
        Q_EMIT buscador->elegido(QStringLiteral("019"), QStringLiteral("019"),
                                 QStringLiteral("Horas extra"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(control<QWidget>(dialogo, QStringLiteral("Frame2"))->isVisible());
        // After 019, Frame2 is hidden, and every position and the height must match the first
        // reading exactly.
        EXPECT_EQ(donde(), antes);
        return 0;
    });
    ventana->CmdAgregarPercepcion_Click();
    // Confirms the handler really ran, since its checks would otherwise be skipped silently.
    EXPECT_TRUE(visto);
}

}  // namespace
