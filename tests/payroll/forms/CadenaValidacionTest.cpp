// The checks of "Generar Documento" and "Vista Previa" as a table: each refusal names its box,
// marks and focuses it, keeps the capture and saves nothing; the preview's own order and words;
// seniority, RFC shapes and the retirement amounts a key excludes.
#include <QCheckBox>
#include <QPushButton>
#include <QSignalBlocker>

#include "PruebaGeneracion.h"
#include "catalogs/forms/CheckableDateEdit.h"
#include "catalogs/forms/NumberBox.h"
#include "payroll/ValidacionCaptura.h"

using namespace pruebageneracion;
using platform::Decimal;

namespace {

// Looks up a combo box of the window by its object name.
QComboBox* combo(QWidget* v, const char* nombre) {
    return control<QComboBox>(v, QLatin1String(nombre));
}

}  // namespace

// Every case starts from a freshly opened window with a complete capture and applies one change.
// It then asserts that the exact message and title, and any marked box, appear with nothing saved.
// vista picks "Vista Previa" over "Generar Documento".
TEST_F(PruebaGeneracion, CadenaDeRevisionesComoTabla) {
    struct Caso {
        const char* nombre;
        bool vista;
        std::function<void(FrmNomina*)> cambia;
        const char* mensaje;
        const char* titulo;
        const char* marcada;  // "" when nothing is marked or focused
    };
    // Builds a change that writes text into a combo's edit text or into a line edit. The
    // QSignalBlocker keeps the box from emitting while the text is set, so handlers attached to
    // its edits do not run.
    const auto texto = [](const char* caja, const char* valor) {
        return [=](FrmNomina* v) {
            QWidget* w = control(v, QLatin1String(caja));
            const QSignalBlocker b(w);
            // Boxes that are not combos are taken to be QLineEdit through static_cast, with no
            // check.
            if (auto* c = qobject_cast<QComboBox*>(w))
                c->setEditText(QString::fromUtf8(valor));
            else
                static_cast<QLineEdit*>(w)->setText(QString::fromUtf8(valor));
        };
    };
    const Caso casos[] = {
        {"sucursal vacía", false,
         [](FrmNomina* v) {
             // The blocker keeps the index change to -1 from reaching the window's slots, so only
             // the emptied branch is under test.
             const QSignalBlocker b(combo(v, "cmbSucursal"));
             combo(v, "cmbSucursal")->setCurrentIndex(-1);
         },
         "El campo Sucursal es requerido", "TOLVEXFAC (Validando  el campo Sucursal)",
         "cmbSucursal"},
        {"serie ajena", false, texto("txtSerie", "NTE"),
         "No ha ingresado la Serie en Formato de Impresion para NOMINAS en los Datos de "
         "Contribuyente.",
         "TOLVEXCFDI (validando folios)", ""},
        {"sin dirección", false, texto("txtDireccion", "  "), "El campo Direccion es requerido",
         "TOLVEXFAC (Validando  el campo Direccion)", "txtDireccion"},
        {"sin nombre", false, texto("txtNombreCliente", " "),
         "El Nombre/Razón Social es requerido,", "TOLVEXFAC", "txtNombreCliente"},
        {"sin nombre, vista", true, texto("txtNombreCliente", " "),
         "El Nombre/Razón Social es requerido,", "VELSARIO", "txtNombreCliente"},
        {"RFC con blanco", false, texto("txtRFC", "PEAA800101AB "),
         "Configuracíon del RFC no valida", "TOLVEXFAC (validando RFC)", "txtRFC"},
        {"moneda sin cambio", false,
         [](FrmNomina* v) { combo(v, "cmbTipoMoneda")->setCurrentIndex(1); },
         "Si Factura en Moneda Diferente a Pesos debe de Ingresar el Tipo de Cambio", "VELSARIO",
         ""},
        {"moneda sin cambio y sin uso, vista", true,
         [](FrmNomina* v) {
             // Generating with only the currency changed reports the missing rate, as in the case
             // above. With the usage also emptied, the preview reports the usage first, which
             // shows that the preview checks in its own order.
             combo(v, "cmbTipoMoneda")->setCurrentIndex(1);
             combo(v, "CmbUCfdi")->setEditText(QString());
         },
         "Es requerido el Uso del CFDI", "TOLVEXFAC", "CmbUCfdi"},
        {"tipo de nómina y método vacíos", false,
         [](FrmNomina* v) {
             // With "ordinaria" in lowercase and no payment method, generating complains about the
             // method, while the preview below complains about the kind of payroll instead.
             combo(v, "CmbTNomi")->setEditText("ordinaria");
             combo(v, "txtMetodoPago")->setEditText(QString());
         },
         "El Metodo de PAgo es requerido,", "TOLVEXFAC", "txtMetodoPago"},
        {"tipo de nómina y método vacíos, vista", true,
         [](FrmNomina* v) {
             combo(v, "CmbTNomi")->setEditText("ordinaria");
             combo(v, "txtMetodoPago")->setEditText(QString());
         },
         "Debe indicar 'Ordinaria' si es un pago Ordinario o 'Extraordinaria' si es "
         "Extraordinario,",
         "VELSARIO", "CmbTNomi"},
        {"RFC labora sin porcentaje", false, texto("txtRfcLabora", "EKU9003173C9"),
         "Debe ingresar el PorcentajeTiempo,", "TOLVEXFAC", "TDBPorTiempo"},
        {"sindicalizado de tres", false, texto("CmbSindicalizado", "No "),
         "Solo es aceptable \"Sí o No\" caracteres,", "TOLVEXFAC", "CmbSindicalizado"},
        {"entidad de cuatro", false, texto("CmbEntFed", "CDMX"), "Solo es aceptable 3 caracteres,",
         "TOLVEXFAC", "CmbEntFed"},
        {"días pagados 0", false,
         [](FrmNomina* v) {
             // An empty Decimal sets the paid days to zero.
             control<catalogs::forms::NumberBox>(v, "TDBNumDiasPagados")->setValue(Decimal());
         },
         "Num de Dias Pagados es requerido,", "VELSARIO", "TDBNumDiasPagados"},
        {"registro patronal largo", false, texto("TxtRegistroPatronal", "123456789012345678901"),
         "Registro Patronal No debe ser Mayor a 20 Caracteres,", "VELSARIO", "TxtRegistroPatronal"},
        {"régimen fuera del catálogo", false, texto("CmbTipoRegimen", "77 Otro"),
         "No Corresponde TIPOREGIMEN con el Catalogo del SAT,", "VELSARIO", "CmbTipoRegimen"},
        {"CLABE de 17", false, texto("TxtCLABE", "00218070012345678"),
         "El tamaño de la CLABE acepta solo 10,11,16 o 18 digitos", "VELSARIO", "TxtCLABE"},
        {"banco desconocido", false, texto("TxtBanco", "999 Ninguno"),
         "No Corresponde la Clave de BANCO con el Catalogo del SAT,", "VELSARIO", "TxtBanco"},
        {"riesgo desconocido", false, texto("TxtRiesgoPuesto", "9 Ninguno"),
         "No Corresponde la Clave de RIESGOPUESTO con el Catalogo del SAT,", "VELSARIO",
         "TxtRiesgoPuesto"},
        {"contrato vacío, vista", true, texto("CmbTipoContrato", ""),
         "Debe Indicar el tipo de contrato para el trabajador,", "VELSARIO", "CmbTipoContrato"},
        {"relacionados sin UUID", false,
         [](FrmNomina* v) { control<QCheckBox>(v, "ChkRelacionados")->setChecked(true); },
         "Debes ingresar el UUID del recibo relacionados", "VELSARIO", ""},
        {"relacionados sin UUID, vista", true,
         [](FrmNomina* v) { control<QCheckBox>(v, "ChkRelacionados")->setChecked(true); },
         "Debes agregar el UUID del documento", "VELSARIO", ""},
        {"sin percepciones", false, [](FrmNomina* v) { v->captura.ArregloPercepciones.clear(); },
         "Debe insertar partidas en la Percepciones", "VELSARIO (validando partidas)", ""},
        {"sueldos sin 002", false,
         [](FrmNomina* v) {
             // With the subsidy key replaced and the subsidy rows gone, no 002, 007 or 008 line
             // remains for the regime-02 check to find.
             v->captura.ArregloOtrosPagos[0].CLAVE = "001";
             v->captura.ArregloSubsidioCausado.clear();
         },
         "Para el Tipo de Regimen 02 Sueldos, debe existir una Clave ya sea 002, 007 o 008 en "
         "Otros Pagos.",
         "VELSARIO", ""},
        {"subsidio sin su renglón", false,
         [](FrmNomina* v) { v->captura.ArregloSubsidioCausado.clear(); },
         "Debes indicar Subsidios Causados ya que se registro una clave con Subsidios al Empleo",
         "TOLVEXFAC", ""},
        {"indemnización sin total", false,
         [](FrmNomina* v) {
             // Adding a line with key 023 while the total paid stays unset triggers the refusal
             // that points at TDBTotPagado.
             v->captura.AgregaPercepcion(payroll::CapturaNomina::NuevaPercepcion(
                 23, "023", "Separación", Decimal(100), Decimal()));
         },
         "Debes indicar el Total Pagado ya que se indico la una clave de tipo Separación "
         "Indemnización",
         "TOLVEXFAC", "TDBTotPagado"},
        {"fechas invertidas", false,
         [](FrmNomina* v) {
             // The start of the work relation is set after the pay period, so the date-order check
             // refuses it. No box is expected to be marked.
             control<catalogs::forms::CheckableDateEdit>(v, "DTPFechaInicioRelLaboral")
                 ->setDate(QDate(2025, 7, 1));
         },
         "Verifique los datos del campo Fecha Inicio Rel Labora y la fecha final de pago",
         "TOLVEXFAC", ""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        abre();
        capturaRecibo();
        caso.cambia(ventana);
        // The refusal's message box is answered Ok in advance. The prompt is cleared first so that
        // last() can only be this case's message.
        prompt.clear();
        prompt.answer(platform::Answer::Ok);
        caso.vista ? previa() : genera();
        EXPECT_EQ(prompt.last().text, QString::fromUtf8(caso.mensaje));
        EXPECT_EQ(prompt.last().title, QString::fromUtf8(caso.titulo));
        // An empty marcada string skips the check for a yellow, focused box.
        if (*caso.marcada) {
            QWidget* caja = control(ventana, QLatin1String(caso.marcada));
            EXPECT_TRUE(amarilla(caja));
            EXPECT_TRUE(enfocado(ventana, caja));
        }
        // No generation result and no saved rows: the refusal stopped before anything was written.
        EXPECT_FALSE(ventana->UltimaGeneracion);
        EXPECT_EQ(filas(1), 0);
        // The RFC box keeps the captured RFC, except in the one case that changed it, where the
        // text with its trailing blank stays as typed.
        EXPECT_EQ(
            combo(ventana, "txtRFC")->currentText(),
            caso.nombre == std::string("RFC con blanco") ? QStringLiteral("PEAA800101AB ") : kRfc);
        EXPECT_TRUE(control<QPushButton>(ventana, QStringLiteral("cmdGenerar"))->isEnabled());
        // Closing the window and flushing deferred deletes frees it before the next case opens a
        // new one.
        ventana->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Missing deductions only raise a question. Answering No stops generation without saving, and the
// percepcion line and the button stay as they were.
TEST_F(PruebaGeneracion, SinDeduccionesPreguntaYNoDetiene) {
    abre();
    capturaRecibo();
    ventana->captura.ArregloDeducciones.clear();
    ventana->PintaPartidas();
    prompt.answer(platform::Answer::No);
    genera();
    EXPECT_EQ(prompt.last().text, QStringLiteral("No ha ingresado Deducciones. ¿Desea continuar?"));
    EXPECT_EQ(prompt.last().title, QStringLiteral("VELSARIO (validando partidas)"));
    EXPECT_FALSE(ventana->UltimaGeneracion);
    EXPECT_EQ(filas(1), 0);
    EXPECT_EQ(ventana->captura.partidaPercepciones(), 1);
    EXPECT_TRUE(control<QPushButton>(ventana, QStringLiteral("cmdGenerar"))->isEnabled());
}

// The day count includes both ends. 0 days apart gives P1D and 6 gives P7D. From 8 counted days
// on, only whole weeks are shown: 7 apart is 8 days, P1W; 13 apart is 14 days, P2W; 364 apart is
// 365 days, 52 whole weeks.
TEST(CalculaAntiguedad, DiasHastaSieteYSemanasCompletasDespues) {
    const QDate inicio(2024, 1, 1);
    const std::pair<int, const char*> casos[] = {
        {0, "P1D"}, {6, "P7D"}, {7, "P1W"}, {12, "P1W"}, {13, "P2W"}, {364, "P52W"}, {370, "P53W"}};
    for (const auto& [dias, esperado] : casos)
        EXPECT_EQ(payroll::CalculaAntiguedad(inicio, inicio.addDays(dias)), QLatin1String(esperado))
            << dias;
}

// The accepted shapes are 13 characters, with &, Z or a leading Ñ allowed, and 12 characters. A
// blank, '-', a trailing Ñ, lowercase, 11 or 14 characters, a leading blank, a digit among the
// leading letters and a letter among the digits are refused.
TEST_F(PruebaGeneracion, FormasDelRfcComoTabla) {
    abre();
    const std::pair<const char*, bool> casos[] = {
        {"PEAA800101AB1", true},  {"PEAA800101AB&", true},   {"PEAA800101ABZ", true},
        {"ÑEAA800101AB1", true},  {"EKU9003173C9", true},    {"PEAA800101AB ", false},
        {"PEAA800101AB-", false}, {"PEAA800101ABÑ", false},  {"eKU9003173C9", false},
        {"EKU900317C9", false},   {"PEAA800101AB12", false}, {" EKU9003173C9", false},
        {"PEA1800101AB1", false}, {"PEAA80010AAB1", false}};
    for (const auto& [rfc, valido] : casos) {
        const QString t = QString::fromUtf8(rfc);
        EXPECT_EQ(payroll::FormaRfcValida(t), valido) << rfc;
        // An invalid RFC raises two messages, one from ConfiguraRFC and one from ConfiguraRFCLab,
        // so two Ok answers are queued.
        if (!valido) prompt.answer(platform::Answer::Ok).answer(platform::Answer::Ok);
        // ConfiguraRFC returns true when it refuses the RFC, so its result is the negation of
        // valido.
        EXPECT_EQ(ventana->ConfiguraRFC(t), !valido) << rfc;
        EXPECT_EQ(amarilla(control(ventana, "txtRFC")), !valido) << rfc;
        EXPECT_EQ(ventana->ConfiguraRFCLab(t), !valido) << rfc;
        if (!valido) {
            EXPECT_EQ(prompt.last().text, QStringLiteral("Configuracíon del RFC Labora no valida"));
            EXPECT_EQ(prompt.last().title, QStringLiteral("TOLVEXFAC (validando RFC Labora)"));
            EXPECT_TRUE(enfocado(ventana, control(ventana, "txtRfcLabora")));
        }
    }
}

// Key 044 zeroes the one-payment total, and 039 zeroes the partial total and the daily amount,
// before the remaining boxes are checked. An empty key changes nothing and passes.
TEST_F(PruebaGeneracion, ValidaJubilacionAnulaLoQueLaClaveExcluye) {
    abre();
    auto caja = [&](const char* n) {
        return control<catalogs::forms::NumberBox>(ventana, QLatin1String(n));
    };
    struct Caso {
        const char* clave;
        std::array<int, 5> antes;  // TotExhib, TotParcial, MontDiario, JubAcum, JubNoAcum
        std::array<int, 5> despues;
        const char* mensaje;  // "" passes
        const char* marcada;
    };
    const Caso casos[] = {
        {"044",
         {100, 0, 0, 5, 5},
         {0, 0, 0, 5, 5},
         "Debes indicar el Total Parcial ya que se indico una clave con parcialidades",
         "TDBTotParcial"},
        {"039",
         {0, 300, 20, 5, 5},
         {0, 0, 0, 5, 5},
         "Debes indicar el Total de Exhibicion ya que se indico una clave con sin parcialidades",
         "TDBTotExhib"},
        {"044",
         {0, 300, 0, 5, 5},
         {0, 300, 0, 5, 5},
         "Debes Indicar el Monto Diario ya que se indico una clave con parcialidades",
         "TDBMontDiario"},
        {"039",
         {600, 0, 0, 5, 0},
         {600, 0, 0, 5, 0},
         "Debes Indicar el Ingreso no Acumulable",
         "TDBJubNoAcum"},
        {"039", {600, 9, 0, 5, 1}, {600, 0, 0, 5, 1}, "", ""},
        {"", {1, 2, 3, 0, 0}, {1, 2, 3, 0, 0}, "", ""},
    };
    const char* nombres[] = {"TDBTotExhib", "TDBTotParcial", "TDBMontDiario", "TDBJubAcum",
                             "TDBJubNoAcum"};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.clave);
        // All five boxes are filled with the case's starting amounts before the check runs.
        for (int i = 0; i < 5; ++i) caja(nombres[i])->setValue(Decimal(c.antes[i]));
        // Ok is queued only when a refusal is expected, so the passing cases leave no answer
        // unused.
        if (*c.mensaje) prompt.answer(platform::Answer::Ok);
        // ValidaJubilacion returns true when it refuses, which is exactly when a message is
        // expected.
        EXPECT_EQ(ventana->ValidaJubilacion(QLatin1String(c.clave)), *c.mensaje != 0);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(caja(nombres[i])->value().value_or(Decimal()), Decimal(c.despues[i]))
                << nombres[i];
        if (*c.mensaje) {
            EXPECT_EQ(prompt.last().text, QString::fromUtf8(c.mensaje));
            EXPECT_TRUE(enfocado(ventana, caja(c.marcada)));
            EXPECT_TRUE(amarilla(caja(c.marcada)));
        }
    }
}
