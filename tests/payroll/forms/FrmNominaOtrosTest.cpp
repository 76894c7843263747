// The capture window's other payments with subsidy and compensation, the currency, the related
// CFDI, the clearing, the worker pickers and the reload of the last receipt.
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include "PruebaCaptura.h"
#include "catalogs/forms/NumberBox.h"

using namespace pruebacaptura;
using platform::Decimal;

namespace {

// Returns the part of the combo's edit text that is selected, which is where the completion puts
// the suggested tail.
QString seleccionado(QComboBox* c) { return c->lineEdit()->selectedText(); }

}  // namespace

TEST_F(PruebaCaptura, OtrosPagosConSubsidioYCompensacion) {
    abre();
    // The 31 paid days set the subsidy cap that is checked below.
    escribe(ventana, QStringLiteral("TDBNumDiasPagados"), QStringLiteral("31"));
    // A 002 other payment of 0 is accepted silently and becomes the subsidy key.
    agregaOtroPago(QStringLiteral("002"), QStringLiteral("0"));
    EXPECT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));
    EXPECT_EQ(ventana->captura.valorSub(), QStringLiteral("002"));
    // A subsidy above the limit of 31 days is refused and nothing else changes.
    escribe(ventana, QStringLiteral("TDBSubCausado"), QStringLiteral("407.03"));
    prompt.answer(platform::Answer::Ok);
    pulsa(ventana, QStringLiteral("CmdAgregarSubsidio"));
    EXPECT_TRUE(prompt.last().text.startsWith(
        QStringLiteral("El valor del atributo SubsidioCausado no puede ser mayor que 407.02")));
    EXPECT_EQ(ventana->captura.partidaSubCausado(), 0);
    EXPECT_EQ(ventana->captura.partidaOtrosPagos(), 1);
    escribe(ventana, QStringLiteral("TDBSubCausado"), QStringLiteral("407.02"));
    pulsa(ventana, QStringLiteral("CmdAgregarSubsidio"));
    // Subsidy rows show as key|amount, with the amount unformatted.
    EXPECT_EQ(lineas(ventana, QStringLiteral("MSFlexGridSubCausado")),
              QStringList{QStringLiteral("002|407.02")});

    agregaOtroPago(QStringLiteral("004"), QStringLiteral("300"));
    static_cast<QDateEdit*>(control(ventana, QStringLiteral("DTPFechaPago")))
        ->setDate(QDate(2023, 6, 15));
    escribe(ventana, QStringLiteral("TDBAnio"), QStringLiteral("2022"));
    escribe(ventana, QStringLiteral("TDBSalFav"), QStringLiteral("1500"));
    escribe(ventana, QStringLiteral("TDBRemSalFav"), QStringLiteral("250.5"));
    // The compensation row shows the key, the formatted balance, the year and the formatted
    // remainder: 1500 becomes $1,500.00 and 250.5 becomes $250.50.
    pulsa(ventana, QStringLiteral("CmbAgregarCSF"));
    EXPECT_EQ(lineas(ventana, QStringLiteral("MSFlexGridCSF")),
              QStringList{QStringLiteral("004|$1,500.00|2022|$250.50")});
    EXPECT_EQ(
        lineas(ventana, QStringLiteral("MSFlexGridOtrosPagos")),
        (QStringList{
            QStringLiteral("002|002|Subsidio para el empleo|$0.00"),
            QStringLiteral("004|004|Aplicación de saldo a favor por compensación anual|$300.00")}));
    // The other-payment total is 0 + 300 = $300.00. With only these lines, the document total is
    // the same.
    EXPECT_EQ(importe(ventana, QStringLiteral("TDBTOPagos")), QStringLiteral("$300.00"));
    EXPECT_EQ(importe(ventana, QStringLiteral("tdbTotal")), QStringLiteral("$300.00"));

    // Refused lines: 003 of 0 in the dialog; removing the 002 takes its subsidy row.
    prompt.onModal([&](QWidget* d) {
        llenaLinea(d, QStringLiteral("003"), QStringLiteral("TDBImporteOpago"),
                   QStringLiteral("0"));
        prompt.answer(platform::Answer::Ok);
        pulsa(d, QStringLiteral("cmdAceptar"));
        EXPECT_EQ(prompt.last().text,
                  QStringLiteral("El Importe del elemento OtroPago deber ser mayor que cero."));
        return 0;
    });
    // The refused line is not added, so the two earlier lines remain.
    pulsa(ventana, QStringLiteral("CmdAgregarOtrosPagos"));
    EXPECT_EQ(ventana->captura.partidaOtrosPagos(), 2);
    // Removing row 0, the 002 line, also drops its subsidy row and clears the subsidy key. The
    // compensation row stays, since it hangs on 004.
    selecciona(QStringLiteral("MSFlexGridOtrosPagos"), 0);
    pulsa(ventana, QStringLiteral("CmdQuitarOtrosPagos"));
    EXPECT_EQ(ventana->captura.partidaSubCausado(), 0);
    EXPECT_EQ(ventana->captura.valorSub(), QString());
    EXPECT_EQ(ventana->captura.partidaCSF(), 1);

    // The currency: MXN puts the rate at 0, USD keeps it.
    auto* moneda = control<QComboBox>(ventana, QStringLiteral("cmbTipoMoneda"));
    auto* cambio = control<catalogs::forms::NumberBox>(ventana, QStringLiteral("tdbTipoCambio"));
    cambio->setValue(Decimal(20));
    moneda->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
    // window's handler. USD keeps the rate of 20 and writes the amount in words in dollars.
    Q_EMIT moneda->activated(1);
    EXPECT_EQ(cambio->value(), Decimal(20));
    EXPECT_TRUE(
        texto(ventana, QStringLiteral("txtImporteLetra")).endsWith(QStringLiteral("DOLARES")));
    moneda->setCurrentIndex(0);
    Q_EMIT moneda->activated(0);
    // Going back to index 0 resets the rate to an empty Decimal, that is, zero.
    EXPECT_EQ(cambio->value(), Decimal());
}

// The key and concept are checked and kept as the document carries them: without surrounding
// blanks. A key that is short once trimmed is refused; " 002 " is the subsidy.
TEST_F(PruebaCaptura, LaClaveDeOtroPagoSeRevisaYGuardaSinBlancos) {
    abre();
    struct Caso {
        const char* clave;
        const char* importe;
        const char* mensaje;  // empty: accepted
    };
    const Caso casos[] = {
        {"ab ", "10",
         "Clave Otro Pago debe contener Minimo 3 Caracteres y Maximo de 15 Caracteres"},
        {"   ", "10",
         "Clave Otro Pago debe contener Minimo 3 Caracteres y Maximo de 15 Caracteres"},
        {" 002 ", "0", ""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.clave);
        // Clearing the prompt per case lets messages() hold only this case's refusal.
        prompt.clear();
        prompt.onModal([&](QWidget* d) {
            d->activateWindow();
            // llenaLinea first fills key 002. The key box is then overwritten with the case's key,
            // and the concept with padded text.
            llenaLinea(d, QStringLiteral("002"), QStringLiteral("TDBImporteOpago"),
                       QString::fromLatin1(caso.importe));
            escribe(d, QStringLiteral("TxtClaveOpago"), QString::fromLatin1(caso.clave));
            escribe(d, QStringLiteral("TxtConceptoOpago"),
                    QStringLiteral("  Subsidio para el empleo "));
            if (*caso.mensaje) prompt.answer(platform::Answer::Ok);
            pulsa(d, QStringLiteral("cmdAceptar"));
            // After a refusal, focus is back on the key box.
            if (*caso.mensaje)
                EXPECT_TRUE(enfocado(d, control(d, QStringLiteral("TxtClaveOpago"))));
            return 0;
        });
        pulsa(ventana, QStringLiteral("CmdAgregarOtrosPagos"));
        if (*caso.mensaje) {
            // Exactly one message appears, and no line is added.
            EXPECT_EQ(prompt.messages(), QStringList{QString::fromLatin1(caso.mensaje)});
            EXPECT_EQ(ventana->captura.partidaOtrosPagos(), 0);
        } else {
            EXPECT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));
        }
    }
    // Only the " 002 " case is accepted, so a single line remains, stored trimmed.
    ASSERT_EQ(ventana->captura.partidaOtrosPagos(), 1);
    EXPECT_EQ(ventana->captura.ArregloOtrosPagos[0].CLAVE, QStringLiteral("002"));
    EXPECT_EQ(ventana->captura.ArregloOtrosPagos[0].CONCEPTO,
              QStringLiteral("Subsidio para el empleo"));
    EXPECT_EQ(ventana->captura.valorSub(), QStringLiteral("002"));
    EXPECT_EQ(lineas(ventana, QStringLiteral("MSFlexGridOtrosPagos")),
              QStringList{QStringLiteral("002|002|Subsidio para el empleo|$0.00")});
}

// In the main window's client area of a 1366x768 screen, "Datos Otros Pagos" shows three added
// subsidy lines whole without scrolling the form.
TEST_F(PruebaCaptura, TresLineasDeSubsidioSeVenSinDesplazarLaForma) {
    abre();
    // The window is sized and shown, and events are processed, so the layout and the scroll area
    // have real geometry before anything is measured.
    ventana->resize(1360, 600);
    ventana->show();
    QApplication::processEvents();
    auto* pestanas = control<QTabWidget>(ventana, QStringLiteral("SSTab2"));
    // The tab is found by its text rather than by a fixed index.
    for (int i = 0; i < pestanas->count(); ++i)
        if (pestanas->tabText(i) == QStringLiteral("Datos Otros Pagos"))
            pestanas->setCurrentIndex(i);
    // The 002 line and the 31 days are needed before subsidy rows can be added, as in the first
    // test. All three amounts stay under the cap.
    escribe(ventana, QStringLiteral("TDBNumDiasPagados"), QStringLiteral("31"));
    agregaOtroPago(QStringLiteral("002"), QStringLiteral("0"));
    for (const char* importe : {"100", "200", "300"}) {
        escribe(ventana, QStringLiteral("TDBSubCausado"), QString::fromLatin1(importe));
        pulsa(ventana, QStringLiteral("CmdAgregarSubsidio"));
    }
    QApplication::processEvents();
    auto* grid = control<QTableWidget>(ventana, QStringLiteral("MSFlexGridSubCausado"));
    // On failure, any refusal messages are printed to explain the missing rows.
    ASSERT_EQ(grid->rowCount(), 3) << str(prompt.messages().join('\n'));
    auto* desplaza = control<QScrollArea>(ventana, QStringLiteral("desplazaCaptura"));
    ASSERT_TRUE(desplaza);
    EXPECT_EQ(desplaza->verticalScrollBar()->value(), 0);
    // The visible area of the scroll area, mapped into window coordinates, so cells can be
    // compared with it.
    const QRect vista(desplaza->viewport()->mapTo(ventana, QPoint(0, 0)),
                      desplaza->viewport()->size());
    for (int fila = 0; fila < 3; ++fila) {
        const QRect celda = grid->visualRect(grid->model()->index(fila, 0));
        ASSERT_TRUE(celda.isValid()) << fila;
        // Whole within the grid, and the grid's part within the form's visible area.
        EXPECT_TRUE(grid->viewport()->rect().contains(celda)) << fila;
        const QRect enVentana(grid->viewport()->mapTo(ventana, celda.topLeft()), celda.size());
        EXPECT_TRUE(vista.contains(enVentana)) << fila;
    }
    // Nothing else of the form is cut: it still fits the client area whole.
    EXPECT_EQ(desplaza->verticalScrollBar()->maximum(), 0);
}

TEST_F(PruebaCaptura, BorrarDatosDosVecesEsComoUnaYDejaCN01) {
    abre();
    // On opening, the usage box holds a single item, CN01.
    EXPECT_EQ(control<QComboBox>(ventana, QStringLiteral("CmbUCfdi"))->currentText(),
              QStringLiteral("CN01 Nómina"));
    EXPECT_EQ(elementos(ventana, QStringLiteral("CmbUCfdi")).size(), 1);
    agregaPercepcion(QStringLiteral("001"), QStringLiteral("100"));
    agregaOtroPago(QStringLiteral("004"), QStringLiteral("5"));
    control<QCheckBox>(ventana, QStringLiteral("ChkRelacionados"))->click();
    escribe(ventana, QStringLiteral("txtUUID"), QStringLiteral("ABC"));
    pulsa(ventana, QStringLiteral("cmdAgregaRelacionado"));
    const QString letra = texto(ventana, QStringLiteral("txtImporteLetra"));
    QStringList antes;
    // The state is gathered after each of two presses. The second pass must equal the first, so
    // clearing an already cleared form changes nothing.
    for (int vez = 0; vez < 2; ++vez) {
        pulsa(ventana, QStringLiteral("CmdBorrarDatos"));
        QStringList estado;
        for (const char* grid :
             {"MSFlexGridPercepciones", "MSFlexGridDeducciones", "MSFlexGridOtrosPagos",
              "MSFlexGridIncapacidad", "MSFlexGridHorasExtra", "MSFlexGridSubCausado",
              "MSFlexGridCSF", "MSFGrelacionados"})
            estado << lineas(ventana, QLatin1String(grid)).join('/')
                   << encabezados(ventana, QLatin1String(grid)).join('/');
        estado << elementos(ventana, QStringLiteral("cmbSucursal")).join('/')
               << control<QComboBox>(ventana, QStringLiteral("CmbUCfdi"))->currentText()
               << texto(ventana, QStringLiteral("txtImporteLetra"))
               << importe(ventana, QStringLiteral("tdbTotal"));
        if (vez == 1) EXPECT_EQ(estado, antes);
        antes = estado;
    }
    // The branch list keeps its items after clearing, and the usage box keeps CN01.
    EXPECT_TRUE(antes.contains(QStringLiteral("MATRIZ/NORTE")));
    EXPECT_TRUE(antes.contains(QStringLiteral("CN01 Nómina")));
    EXPECT_TRUE(antes.contains(letra));
    // After clearing, no percepcion, other-payment or related line is left.
    EXPECT_EQ(ventana->captura.partidaPercepciones() + ventana->captura.partidaOtrosPagos() +
                  ventana->partidaRelacionados(),
              0);
    EXPECT_EQ(ventana->captura.valorCSF(), QString());
    EXPECT_FALSE(control<QCheckBox>(ventana, QStringLiteral("ChkRelacionados"))->isChecked());
    EXPECT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));
}

TEST_F(PruebaCaptura, DocumentosRelacionadosBuscaAgregaRecuperaYQuita) {
    // Folio 7 has a UUID. Folio 8's UUID is empty, which the search treats as not stamped.
    ejecuta(
        QStringLiteral("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, UUID) VALUES "
                       "('NOM', 7, 'UUID-7'), ('NOM', 8, '')"));
    abre();
    auto* casilla = control<QCheckBox>(ventana, QStringLiteral("ChkRelacionados"));
    auto* pestanas = control<QTabWidget>(ventana, QStringLiteral("SSTab1"));
    casilla->click();
    EXPECT_TRUE(pestanas->isTabVisible(2));
    // The series is forced to uppercase and the folio keeps only its digits.
    escribe(ventana, QStringLiteral("txtSerieRelacionado"), QStringLiteral("nom"));
    escribe(ventana, QStringLiteral("txtFolioRelacionado"), QStringLiteral("7x"));
    EXPECT_EQ(texto(ventana, QStringLiteral("txtSerieRelacionado")), QStringLiteral("NOM"));
    EXPECT_EQ(texto(ventana, QStringLiteral("txtFolioRelacionado")), QStringLiteral("7"));
    pulsa(ventana, QStringLiteral("cmdBuscaRelacionado"));
    EXPECT_EQ(texto(ventana, QStringLiteral("txtUUID")), QStringLiteral("UUID-7"));
    struct Caso {
        const char* serie;
        const char* folio;
        const char* mensaje;
    };
    const Caso casos[] = {
        {"NOM", "8", "Ese documento no está timbrado"},
        {"NOM", "9", "No existe ese documento"},
        {"NOM", "", "Debe Indicar el Folio del documento a Buscar para Relacionar"},
        {"", "", "Debe Indicar la Serie o el Folio a Buscar para Relacionar"}};
    // Each refused search leaves the UUID found earlier in the box.
    for (const Caso& caso : casos) {
        escribe(ventana, QStringLiteral("txtSerieRelacionado"), QLatin1String(caso.serie));
        escribe(ventana, QStringLiteral("txtFolioRelacionado"), QLatin1String(caso.folio));
        prompt.answer(platform::Answer::Ok);
        pulsa(ventana, QStringLiteral("cmdBuscaRelacionado"));
        EXPECT_EQ(prompt.last().text, QString::fromUtf8(caso.mensaje));
        EXPECT_EQ(texto(ventana, QStringLiteral("txtUUID")), QStringLiteral("UUID-7"));
    }
    for (const char* u : {"PRIMERO", "SEGUNDO", "TERCERO"}) {
        escribe(ventana, QStringLiteral("txtUUID"), QLatin1String(u));
        pulsa(ventana, QStringLiteral("cmdAgregaRelacionado"));
    }
    // Modify takes row 1 out of the grid and puts its UUID back in the box. Adding it again
    // appends it at the end.
    selecciona(QStringLiteral("MSFGrelacionados"), 1);
    pulsa(ventana, QStringLiteral("cmdModificaRelacionado"));
    EXPECT_EQ(texto(ventana, QStringLiteral("txtUUID")), QStringLiteral("SEGUNDO"));
    pulsa(ventana, QStringLiteral("cmdAgregaRelacionado"));
    EXPECT_EQ(lineas(ventana, QStringLiteral("MSFGrelacionados")),
              (QStringList{QStringLiteral("PRIMERO"), QStringLiteral("TERCERO"),
                           QStringLiteral("SEGUNDO")}));
    selecciona(QStringLiteral("MSFGrelacionados"), 0);
    pulsa(ventana, QStringLiteral("cmdEliminaRelacionado"));
    EXPECT_EQ(ventana->partidaRelacionados(), 2);
    // Unchecking the box hides the tab and drops every related line, leaving the grid with one
    // empty row.
    casilla->click();
    EXPECT_FALSE(pestanas->isTabVisible(2));
    EXPECT_EQ(ventana->partidaRelacionados(), 0);
    EXPECT_EQ(lineas(ventana, QStringLiteral("MSFGrelacionados")), QStringList{QString()});
}

TEST_F(PruebaCaptura, ElRFCSeCompletaLlenaAlTrabajadorYVaciarloLimpiaAmbos) {
    // The worker's CP and PAIS are NULL, and loading it shows them as "0" and "MEXICO".
    ejecuta(QStringLiteral(
        "UPDATE TRABAJADORES SET CURP = 'LOPA700101MDFXXX01', CP = NULL, PAIS = NULL, "
        "RIESGOPUESTO = '1' WHERE RFC = 'LOPA700101KL1'"));
    // Two workers share one RFC and differ in CURP. One name carries an apostrophe, doubled in the
    // SQL.
    ejecuta(
        QStringLiteral("INSERT INTO TRABAJADORES (RFC, NOMBRE, CURP) VALUES "
                       "('MARS650505ST4', 'MARIA O''HARA', 'PRIMERA'), ('MARS650505ST4', 'MARIO "
                       "SOTO', 'SEGUNDA')"));
    abre();
    auto* rfc = control<QComboBox>(ventana, QStringLiteral("txtRFC"));
    auto* nombre = control<QComboBox>(ventana, QStringLiteral("txtNombreCliente"));
    // Typing "l" completes to the first RFC starting with L and selects the completed tail, so the
    // next key replaces it.
    test::teclea(rfc->lineEdit(), QStringLiteral("l"));
    EXPECT_EQ(rfc->currentText(), QStringLiteral("LOPA700101KL1"));
    EXPECT_EQ(seleccionado(rfc), QStringLiteral("OPA700101KL1"));
    test::teclea(rfc->lineEdit(), QStringLiteral("u"));
    EXPECT_EQ(rfc->currentText(), QStringLiteral("LUPX800303PQ3"));
    EXPECT_EQ(seleccionado(rfc), QStringLiteral("PX800303PQ3"));
    QKeyEvent borra(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    // Backspace removes only the selected tail, leaving the typed "LU".
    QApplication::sendEvent(rfc->lineEdit(), &borra);
    EXPECT_EQ(rfc->currentText(), QStringLiteral("LU"));

    rfc->setEditText(QStringLiteral("LOPA700101KL1"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return on a full RFC loads that worker's name, CURP, address data and risk class.
    QApplication::sendEvent(rfc->lineEdit(), &enter);
    EXPECT_EQ(nombre->currentText(), QStringLiteral("ANA LOPEZ"));
    EXPECT_EQ(texto(ventana, QStringLiteral("TxtCURP")), QStringLiteral("LOPA700101MDFXXX01"));
    EXPECT_EQ(texto(ventana, QStringLiteral("txtCodigoPostal")), QStringLiteral("0"));
    EXPECT_EQ(texto(ventana, QStringLiteral("txtPais")), QStringLiteral("MEXICO"));
    EXPECT_TRUE(control<QComboBox>(ventana, QStringLiteral("TxtRiesgoPuesto"))
                    ->currentText()
                    .startsWith(QStringLiteral("1 ")));

    // Emptying one picker clears both and the worker's data.
    nombre->setEditText(QString());
    EXPECT_EQ(rfc->currentText(), QString());
    EXPECT_EQ(texto(ventana, QStringLiteral("TxtCURP")), QString());

    // Of two workers with one RFC, the chosen item's worker; a name with an apostrophe is found.
    const int segundo = rfc->findText(QStringLiteral("MARS650505ST4"), Qt::MatchExactly) + 1;
    ASSERT_EQ(rfc->itemText(segundo), QStringLiteral("MARS650505ST4"));
    rfc->setCurrentIndex(segundo);
    // activated is emitted by hand so the window loads the worker of that particular item.
    Q_EMIT rfc->activated(segundo);
    EXPECT_EQ(texto(ventana, QStringLiteral("TxtCURP")), QStringLiteral("SEGUNDA"));
    EXPECT_EQ(nombre->currentText(), QStringLiteral("MARIO SOTO"));
    nombre->setEditText(QStringLiteral("MARIA O'HARA"));
    // The apostrophe in the name does not stop the lookup, which finds the first worker.
    QApplication::sendEvent(nombre->lineEdit(), &enter);
    EXPECT_EQ(texto(ventana, QStringLiteral("TxtCURP")), QStringLiteral("PRIMERA"));
    EXPECT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));
}

// After "Cargar Datos Nomina" the reloaded regime, in the SAT's long wording, and the kind of
// payroll are shown from their start, where the key is, as the window's load shows its lists.
TEST_F(PruebaCaptura, CargarDatosNominaMuestraLasListasDesdeSuClave) {
    abre();
    ventana->resize(1360, 600);
    ventana->show();
    QApplication::processEvents();
    const QString regimen = QStringLiteral(
        "02 Sueldos (Incluye ingresos señalados en la fracción I del artículo 94 de LISR)");
    // The long regime text is bound as a parameter. TIPONOMINA 'E' must come back as
    // "Extraordinaria".
    ejecuta(QStringLiteral("INSERT INTO NOMINAS (SUCURSAL, SERIE, FOLIO, RFC, NOMBRE, MONEDA, "
                           "TOTAL, TIPOREGIMEN, TIPONOMINA) VALUES ('MATRIZ', 'NOM', 7, "
                           "'LUPX800303PQ3', 'LUCIA PEREZ', 'P', 1000, ?, 'E')"),
            {regimen});
    control<QComboBox>(ventana, QStringLiteral("txtRFC"))
        ->setEditText(QStringLiteral("LUPX800303PQ3"));
    pulsa(ventana, QStringLiteral("CmdCargarDatosNomina"));
    QApplication::processEvents();
    ASSERT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));
    const struct {
        const char* lista;
        QString texto;
        const char* clave;
    } casos[] = {{"CmbTipoRegimen", regimen, "02"},
                 {"CmbTNomi", QStringLiteral("Extraordinaria"), "Ex"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lista);
        auto* lista = control<QComboBox>(ventana, QLatin1String(c.lista));
        ASSERT_TRUE(lista && lista->lineEdit());
        EXPECT_EQ(lista->currentText(), c.texto);
        // The cursor sits at the start and the text is not scrolled sideways, so the key's first
        // characters are in view.
        EXPECT_EQ(lista->lineEdit()->cursorPosition(), 0);
        // The key is drawn at the box's left edge, where the text starts.
        EXPECT_LT(lista->lineEdit()->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(),
                  lista->lineEdit()->fontMetrics().horizontalAdvance(QLatin1String(c.clave)));
    }
}

TEST_F(PruebaCaptura, CargarDatosNominaTraeElUltimoReciboDelTrabajador) {
    abre();
    auto* rfc = control<QComboBox>(ventana, QStringLiteral("txtRFC"));
    // With no RFC in the box, loading asks for one.
    prompt.answer(platform::Answer::Ok);
    pulsa(ventana, QStringLiteral("CmdCargarDatosNomina"));
    EXPECT_EQ(prompt.last().text, QStringLiteral("Seleccione el RFC de un Trabajador"));

    // No receipt: the cleared form with the RFC, and no message.
    agregaPercepcion(QStringLiteral("001"), QStringLiteral("100"));
    prompt.clear();
    rfc->setEditText(QStringLiteral("LUPX800303PQ3"));
    pulsa(ventana, QStringLiteral("CmdCargarDatosNomina"));
    EXPECT_TRUE(prompt.messages().isEmpty());
    EXPECT_EQ(rfc->currentText(), QStringLiteral("LUPX800303PQ3"));
    EXPECT_EQ(ventana->captura.partidaPercepciones(), 0);

    // Two receipts exist, folios 40000 and 3, and the one with folio 40000 is the one loaded.
    ejecuta(QStringLiteral(
        "INSERT INTO NOMINAS (SUCURSAL, SERIE, FOLIO, RFC, NOMBRE, MONEDA, TOTAL, "
        "COMP_RELACIONADOS) "
        "VALUES ('MATRIZ', 'NOM', 40000, 'LUPX800303PQ3', 'LUCIA PEREZ', 'P', 1500, 1), "
        "('MATRIZ', 'NOM', 3, 'LUPX800303PQ3', 'LUCIA VIEJA', 'P', 1, 0)"));
    // The lines are stored with PARTIDA 2 before 1, the NULL exempt amount shows as $0.00, and the
    // NP2 line of the same folio is left out.
    ejecuta(QStringLiteral(
        "INSERT INTO DETNOMINAPERCEPCIONES (SERIE, FOLIO, PARTIDA, TIPO, CLAVE, CONCEPTO, "
        "IMPORTEGRAVADO, IMPORTEEXENTO) VALUES "
        "('NOM', 40000, 2, '019', '019', 'Horas', 500, NULL), "
        "('NOM', 40000, 1, '001', '001', 'Sueldo', 1000, 0), "
        "('NP2', 40000, 1, '001', '001', 'Otra serie', 9, 0)"));
    ejecuta(QStringLiteral(
        "INSERT INTO COMP_RELACIONADOS (SERIE, FOLIO, UUID) VALUES ('NOM', 40000, 'U-1')"));
    pulsa(ventana, QStringLiteral("CmdCargarDatosNomina"));
    EXPECT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));
    EXPECT_EQ(control<QComboBox>(ventana, QStringLiteral("txtNombreCliente"))->currentText(),
              QStringLiteral("LUCIA PEREZ"));
    EXPECT_EQ(lineas(ventana, QStringLiteral("MSFlexGridPercepciones")),
              (QStringList{QStringLiteral("001|001|Sueldo|$1,000.00|$0.00"),
                           QStringLiteral("019|019|Horas|$500.00|$0.00")}));
    EXPECT_EQ(ventana->captura.valhrs(), QStringLiteral("019"));
    // The total is 1000 + 500 = $1,500.00.
    EXPECT_EQ(importe(ventana, QStringLiteral("tdbTotal")), QStringLiteral("$1,500.00"));
    // COMP_RELACIONADOS set to 1 checks the box, and the stored UUID is listed.
    EXPECT_TRUE(control<QCheckBox>(ventana, QStringLiteral("ChkRelacionados"))->isChecked());
    EXPECT_EQ(lineas(ventana, QStringLiteral("MSFGrelacionados")),
              QStringList{QStringLiteral("U-1")});
}
