// The staged-receipt editors: the worker data window with its related CFDI, and the line
// dialogs with their sub-record checks.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "ImportacionPrueba.h"
#include "catalogs/forms/NumberBox.h"
#include "import/NominaMasiva.h"
#include "import/forms/FrmMasivoLinea.h"
#include "import/forms/FrmMasivoPersonales.h"
#include "platform/Clock.h"
#include "shell/Ventanas.h"

namespace importprueba {
namespace {

namespace masivo = import::masivo;
using catalogs::forms::NumberBox;

// Both receipts share folio 5 but differ in series, so every check can show that reads and writes
// stay inside one series; kSerie is flagged with related CFDI, and OTRA is not.
class EditoresMasivosTest : public ImportacionPrueba {
protected:
    void SetUp() override {
        ImportacionPrueba::SetUp();
        for (const auto& [serie, relacionados] :
             {std::pair{kSerie, QVariant(1)}, std::pair{QString("OTRA"), QVariant(0)}})
            ASSERT_TRUE(
                db.exec("INSERT INTO TEMPNOMINAS (SUCURSAL, SERIE, FOLIO, NOMBRE, BANCO, USOCFDI, "
                        "COMP_RELACIONADOS, FECHAINICIORELLABORAL, PORCENTAJETIEMPO) "
                        "VALUES (?, ?, 5, 'JUAN', '002', NULL, ?, '2023-03-17', 10)",
                        {kSucursal, serie, relacionados}));
        // Two related UUIDs go to kSerie, and OTRA also gets UUID-A, so a change to kSerie's
        // UUID-A can be told apart from OTRA's.
        for (const auto& [serie, uuid] : {std::pair{kSerie, "UUID-A"}, std::pair{kSerie, "UUID-B"},
                                          std::pair{QString("OTRA"), "UUID-A"}})
            ASSERT_TRUE(masivo::AgregaRelacionado(db, serie, 5, QString::fromLatin1(uuid)));
    }
    void TearDown() override {
        // Resets the clock so that a time fixed by one test does not carry into the next.
        platform::Clock::reset();
        ImportacionPrueba::TearDown();
    }
    // Finds a child widget by its object name; when none is found it records a non-fatal failure
    // naming the widget and returns null.
    template <class T>
    T* de(QWidget* w, const char* nombre) {
        auto* c = w->findChild<T*>(QString::fromLatin1(nombre));
        EXPECT_TRUE(c) << nombre;
        return c;
    }
    void pulsa(QWidget* w, const char* boton) { de<QPushButton>(w, boton)->click(); }
    // Reads column 0 of the related-UUID grid, giving an empty string for a cell with no item.
    QStringList rejilla(FrmMasivoPersonales* f) {
        QStringList r;
        auto* t = de<QTableWidget>(f, "MSFGrelacionados");
        for (int i = 0; i < t->rowCount(); ++i)
            r << (t->item(i, 0) ? t->item(i, 0)->text() : QString());
        return r;
    }
    // The related-CFDI tab is counted as shown when the tab widget holds two tabs.
    bool pestanaVisible(FrmMasivoPersonales* f) {
        return de<QTabWidget>(f, "SSTab1")->count() == 2;
    }
};

TEST_F(EditoresMasivosTest, LoadsTheReceiptOfItsSeriesAndFolio) {
    test::ScriptedPrompt p;
    // ScriptedPrompt records every message the window shows, and it answers them in the order they
    // were queued.
    auto* f = FrmMasivoPersonales::Muestra(kSerie, 5);
    EXPECT_TRUE(de<QCheckBox>(f, "ChkRelacionados")->isChecked());
    EXPECT_TRUE(pestanaVisible(f));
    EXPECT_EQ(rejilla(f), QStringList({"UUID-A", "UUID-B"}));
    // A NULL USOCFDI leaves the use-of-CFDI combo blank.
    EXPECT_EQ(de<QComboBox>(f, "CmbUCfdi")->currentText(), "");
    EXPECT_EQ(de<QLineEdit>(f, "TxtNombre")->text(), "JUAN");
    EXPECT_EQ(f->windowTitle(), "Datos Personales");

    // OTRA has COMP_RELACIONADOS 0, so the box is unticked, the tab is hidden and the grid is
    // empty, even though OTRA has its own UUID-A row.
    f = FrmMasivoPersonales::Muestra("OTRA", 5);
    EXPECT_FALSE(de<QCheckBox>(f, "ChkRelacionados")->isChecked());
    EXPECT_FALSE(pestanaVisible(f));
    EXPECT_TRUE(rejilla(f).isEmpty());
    // A NULL flag also loads as unticked.
    ASSERT_TRUE(db.exec("UPDATE TEMPNOMINAS SET COMP_RELACIONADOS = NULL WHERE SERIE = 'OTRA'"));
    delete f;
    f = FrmMasivoPersonales::Muestra("OTRA", 5);
    EXPECT_FALSE(de<QCheckBox>(f, "ChkRelacionados")->isChecked());
    delete f;
}

TEST_F(EditoresMasivosTest, SavesThatSeriesAndFolioOnly) {
    test::ScriptedPrompt p;
    auto* f = FrmMasivoPersonales::Muestra(kSerie, 5);
    // Only the bank code before the blank is stored ("014").
    de<QComboBox>(f, "CmbBANCO")->setCurrentText("014 SANTANDER");
    de<QDateEdit>(f, "fechalabora")->setDate(QDate(2020, 1, 31));
    // A negative percentage is saved as 0, and an empty base as 0; OTRA's untouched base stays
    // NULL and prints as empty.
    de<NumberBox>(f, "TDBPTiempo")->setText("-5");
    de<NumberBox>(f, "TDBSBase")->setText("");
    de<QLineEdit>(f, "TxtNombre")->setText("O'HARA");
    // Unticking saves COMP_RELACIONADOS as 0 but leaves the related rows in place, as checked
    // below.
    de<QCheckBox>(f, "ChkRelacionados")->click();
    pulsa(f, "cmdGuardar");
    EXPECT_TRUE(p.messages().isEmpty()) << p.messages().join('\n').toStdString();
    // RFCPORIEMI is filled only on the saved row; OTRA's row is unchanged.
    EXPECT_EQ(filas("SELECT SERIE, NOMBRE, BANCO, FECHAINICIORELLABORAL, PORCENTAJETIEMPO, "
                    "SALARIOBASECOTAPOR, "
                    "USOCFDI, COMP_RELACIONADOS, RFCPORIEMI FROM TEMPNOMINAS ORDER BY SERIE"),
              QStringList({"NOM|O'HARA|014|2020-01-31|0|0||0|RFCORIGEN",
                           "OTRA|JUAN|002|2023-03-17|10|||0|"}));
    EXPECT_EQ(cuenta("TEMPCOMP_RELACIONADOS"), 3) << "unticking keeps the related rows";
}

TEST_F(EditoresMasivosTest, SearchesAStoredDocument) {
    ASSERT_TRUE(
        db.exec("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, UUID) VALUES ('A', 1, ''), ('A', 2, "
                "'ABC-123')"));
    test::ScriptedPrompt p;
    // Three Ok answers are queued, one for each warning the three failed searches raise.
    p.answer(platform::Answer::Ok).answer(platform::Answer::Ok).answer(platform::Answer::Ok);
    auto* f = FrmMasivoPersonales::Muestra(kSerie, 5);
    const auto busca = [&](const char* serie, const char* folio) {
        de<QLineEdit>(f, "txtSerieRelacionado")->setText(QString::fromLatin1(serie));
        de<QLineEdit>(f, "txtFolioRelacionado")->setText(QString::fromLatin1(folio));
        pulsa(f, "cmdBuscaRelacionado");
    };
    // Folio 9 does not exist; folio 1 exists but has an empty UUID, so it counts as not stamped; a
    // series with an apostrophe and a non-numeric folio is just "not found".
    busca("A", "9");
    busca("A", "1");
    busca("A'", "x");
    EXPECT_EQ(p.messages(),
              QStringList({"No existe ese documento", "Ese documento no está timbrado",
                           "No existe ese documento"}));
    // Blanks around the series and folio are trimmed, and the stored UUID is copied into the text
    // box.
    busca(" A ", " 2 ");
    EXPECT_EQ(de<QLineEdit>(f, "txtUUID")->text(), "ABC-123");
    delete f;
}

TEST_F(EditoresMasivosTest, RelatedUuidsChangeOnThisReceiptOnly) {
    test::ScriptedPrompt p;
    auto* f = FrmMasivoPersonales::Muestra(kSerie, 5);
    auto* grid = de<QTableWidget>(f, "MSFGrelacionados");
    // Deleting the selected row removes UUID-A for kSerie only; OTRA's UUID-A stays.
    grid->setCurrentCell(0, 0);
    pulsa(f, "cmdEliminaRelacionado");
    EXPECT_EQ(filas("SELECT SERIE, UUID FROM TEMPCOMP_RELACIONADOS ORDER BY SERIE, UUID"),
              QStringList({"NOM|UUID-B", "OTRA|UUID-A"}));
    grid->setCurrentCell(0, 0);
    p.answer(platform::Answer::Ok);
    // Modify copies the selected UUID-B into the text box and drops it from the table, which is
    // why UUID-B is gone below; it also shows this titled message.
    pulsa(f, "cmdModificaRelacionado");
    EXPECT_EQ(p.last().text, "No existen partidas de Comprobantes Relacionados");
    EXPECT_EQ(p.last().title, "TOLVEXFAC (validando partidas)");
    EXPECT_EQ(de<QLineEdit>(f, "txtUUID")->text(), "UUID-B");
    de<QLineEdit>(f, "txtUUID")->setText("UUID-C");
    pulsa(f, "cmdAgregaRelacionado");
    de<QLineEdit>(f, "txtUUID")->setText("UUID-D");
    pulsa(f, "cmdAgregaRelacionado");
    EXPECT_EQ(filas("SELECT SERIE, UUID FROM TEMPCOMP_RELACIONADOS ORDER BY SERIE, UUID"),
              QStringList({"NOM|UUID-C", "NOM|UUID-D", "OTRA|UUID-A"}));
    EXPECT_EQ(rejilla(f), QStringList({"UUID-C", "UUID-D"}));
    // A blank UUID raises a prompt, answered here, and adds no row.
    p.answer(platform::Answer::Ok);
    de<QLineEdit>(f, "txtUUID")->setText("  ");
    pulsa(f, "cmdAgregaRelacionado");
    EXPECT_EQ(rejilla(f).size(), 2) << "a blank UUID adds nothing";
    // With the grid emptied, delete warns and leaves all three table rows in place.
    grid->setRowCount(0);
    p.answer(platform::Answer::Ok);
    pulsa(f, "cmdEliminaRelacionado");
    EXPECT_EQ(p.last().text, "No existen partidas de Comprobantes Relacionados");
    EXPECT_EQ(cuenta("TEMPCOMP_RELACIONADOS"), 3);
    delete f;
}

// The sub-record checks: a refused sub-record removes the line just written, and nothing else.
struct SubRegistro {
    // The kind of line, which picks its table through TablaLinea.
    masivo::Linea linea;
    // The type text as the combo shows it: code, blank, description.
    const char* tipo;
    // Fills the sub-record fields of the line under test.
    std::function<void(masivo::DatosLinea&)> llena;
    // Expected return of GuardaLinea.
    const char* aviso;  // empty: written
    const char* tabla;  // the sub-record's table
};

// Lets gtest print the parameter as its type and expected message when a case fails.
void PrintTo(const SubRegistro& s, std::ostream* os) { *os << s.tipo << " " << s.aviso; }

class SubRegistroTest : public EditoresMasivosTest,
                        public ::testing::WithParamInterface<SubRegistro> {};

TEST_P(SubRegistroTest, WritesOrRemovesTheLine) {
    const SubRegistro& s = GetParam();
    const QString tabla = masivo::TablaLinea(s.linea);
    // A line of this receipt and one of another series with the same folio, both kept.
    const QString columnas = s.linea == masivo::Linea::OtroPago
                                 ? "FOLIO, SERIE, PARTIDA, TIPOOTROPAGO"
                                 : "FOLIO, SERIE, PARTIDA, TIPO";
    // Lines already exist at number 1 for NOM and 2 for OTRA, so a new NOM line takes number 3,
    // since numbering counts only its own series.
    ASSERT_TRUE(
        db.exec(QString("INSERT INTO %1 (%2) VALUES (5, 'NOM', 1, 'X'), (5, 'OTRA', 2, 'X')")
                    .arg(tabla, columnas)));
    masivo::DatosLinea d;
    d.tipo = QString::fromUtf8(s.tipo);
    // Gravado and importe are set so the line's own check passes and only the sub-record check
    // decides.
    d.gravado = d.importe = platform::Decimal(100);
    s.llena(d);
    // 2026 is passed as the current year, which the compensation cases depend on.
    EXPECT_EQ(masivo::GuardaLinea(db, s.linea, kSerie, 5, d, 2026), QString::fromUtf8(s.aviso));
    const bool escrito = QString::fromUtf8(s.aviso).isEmpty();
    // A written line appears as NOM|3; a refused one is removed again, and both seeded lines
    // survive.
    EXPECT_EQ(
        filas(QString("SELECT SERIE, PARTIDA FROM %1 ORDER BY SERIE, PARTIDA").arg(tabla)),
        escrito ? QStringList({"NOM|1", "NOM|3", "OTRA|2"}) : QStringList({"NOM|1", "OTRA|2"}));
    EXPECT_EQ(cuenta(QString::fromLatin1(s.tabla)), escrito ? 1 : 0);
}

const auto incapacidad = [](masivo::DatosLinea& d) {
    d.dias = platform::Decimal(2);
    d.tipoSub = "02 - Enfermedad en General";
    d.importeSub = platform::Decimal(50);
};
const auto horas = [](masivo::DatosLinea& d) {
    d.dias = platform::Decimal(1);
    d.tipoSub = "01 Dobles";
    d.horas = platform::Decimal(3);
    d.importeSub = platform::Decimal(150);
};
const auto separacion = [](masivo::DatosLinea& d) {
    d.totalPagado = d.anios = d.ultimoSueldo = d.acumulable = d.noAcumulable = platform::Decimal(5);
};
const auto jubilacion = [](masivo::DatosLinea& d) {
    d.unaExhibicion = d.parcialidad = d.montoDiario = d.acumulable = d.noAcumulable =
        platform::Decimal(5);
};
// Builds a filler with the given year; with current year 2026, the cases show 2016 accepted and
// both 2015 and 2027 refused.
const auto saldo = [](int anio) {
    return [anio](masivo::DatosLinea& d) {
        d.saldoFavor = d.remanente = platform::Decimal(5);
        d.anio = anio;
    };
};

INSTANTIATE_TEST_SUITE_P(
    Lineas, SubRegistroTest,
    ::testing::Values(
        SubRegistro{masivo::Linea::Percepcion, "014 Subsidios por incapacidad", incapacidad, "",
                    "TEMPDETNOMINAINCAPACIDAD"},
        SubRegistro{masivo::Linea::Percepcion, "014 Subsidios por incapacidad",
                    [](masivo::DatosLinea& d) {
                        d.tipoSub = "02";
                        d.importeSub = platform::Decimal(1);
                    },
                    "Verifique los datos de Incapacidad", "TEMPDETNOMINAINCAPACIDAD"},
        SubRegistro{masivo::Linea::Percepcion, "019 Horas extra", horas, "",
                    "TEMPDETNOMINAHORASEXTRA"},
        SubRegistro{masivo::Linea::Percepcion, "019 Horas extra",
                    [](masivo::DatosLinea& d) {
                        horas(d);
                        d.importeSub = {};
                    },
                    "Verifique los datos de Horas Extras", "TEMPDETNOMINAHORASEXTRA"},
        SubRegistro{masivo::Linea::Percepcion, "022 Prima por Antigüedad", separacion, "",
                    "TEMPDETNOMINAINDEMNIZACION"},
        SubRegistro{masivo::Linea::Percepcion, "025 Indemnizaciones",
                    [](masivo::DatosLinea& d) {
                        separacion(d);
                        d.anios = {};
                    },
                    "Verifique los datos de Indemnizacion", "TEMPDETNOMINAINDEMNIZACION"},
        SubRegistro{masivo::Linea::Percepcion, "039 Jubilaciones", jubilacion, "",
                    "TEMPDETNOMINAJUBILACION"},
        SubRegistro{masivo::Linea::Percepcion, "044 Jubilaciones en parcialidades",
                    [](masivo::DatosLinea& d) {
                        jubilacion(d);
                        d.montoDiario = {};
                    },
                    "Verifique los datos de Jubilacion", "TEMPDETNOMINAJUBILACION"},
        SubRegistro{masivo::Linea::Percepcion, "045 Ingresos en acciones",
                    [](masivo::DatosLinea& d) { d.valorMercado = platform::Decimal(1); },
                    "Verifique los datos de Acciones o Titulos", "TEMPDETNOMINAACCIONESOTITULOS"},
        SubRegistro{masivo::Linea::Deduccion, "006 Descuento por incapacidad", incapacidad, "",
                    "TEMPDETNOMINAINCAPACIDAD"},
        SubRegistro{masivo::Linea::Deduccion, "006 Descuento por incapacidad",
                    [](masivo::DatosLinea& d) {
                        incapacidad(d);
                        d.importeSub = {};
                    },
                    "Verifique los datos de Incapacidad", "TEMPDETNOMINAINCAPACIDAD"},
        SubRegistro{masivo::Linea::OtroPago, "002 Subsidio para el empleo",
                    [](masivo::DatosLinea& d) { d.subsidio = platform::Decimal(9); }, "",
                    "TEMPDETNOMINASUBSIDIOALEMPLEO"},
        SubRegistro{masivo::Linea::OtroPago, "002 Subsidio para el empleo",
                    [](masivo::DatosLinea&) {}, "Verifique los datos de Subsidio al Empleo",
                    "TEMPDETNOMINASUBSIDIOALEMPLEO"},
        SubRegistro{masivo::Linea::OtroPago, "004 Compensación", saldo(2015),
                    "Verifique los datos de Compensaciones", "TEMPDETNOMINACOMPENSACIONES"},
        SubRegistro{masivo::Linea::OtroPago, "004 Compensación", saldo(2016), "",
                    "TEMPDETNOMINACOMPENSACIONES"},
        SubRegistro{masivo::Linea::OtroPago, "004 Compensación", saldo(2027),
                    "Verifique los datos de Compensaciones", "TEMPDETNOMINACOMPENSACIONES"}),
    [](const auto& info) {
        // Case names join the three-character type code and the case index, which keeps every name
        // unique and made only of characters gtest accepts.
        return std::string(info.param.tipo).substr(0, 3) + "_" + std::to_string(info.index);
    });

TEST_F(EditoresMasivosTest, LineChecksWriteNothing) {
    // A line with a type but no amounts is refused for each of the three kinds, with a message for
    // each kind.
    masivo::DatosLinea d;
    d.tipo = "001 Sueldos";
    EXPECT_EQ(masivo::GuardaLinea(db, masivo::Linea::Percepcion, kSerie, 5, d, 2026),
              "Verifique los datos de sus Percepciones");
    EXPECT_EQ(masivo::GuardaLinea(db, masivo::Linea::Deduccion, kSerie, 5, d, 2026),
              "Verifique los datos de Deduccioens");
    EXPECT_EQ(masivo::GuardaLinea(db, masivo::Linea::OtroPago, kSerie, 5, d, 2026),
              "Verifique los datos de Otros Pagos");
    // One exempt unit is enough for a perception to pass.
    d.exento = platform::Decimal(1);
    EXPECT_EQ(masivo::GuardaLinea(db, masivo::Linea::Percepcion, kSerie, 5, d, 2026), "");
    // TIPO and CLAVE both take the code "001", and CONCEPTO takes the text after it; the unset
    // gravado is stored as 0.
    EXPECT_EQ(
        filas("SELECT SERIE, PARTIDA, TIPO, CLAVE, CONCEPTO, IMPORTEGRAVADO, IMPORTEEXENTO FROM "
              "TEMPDETNOMINAPERCEPCIONES"),
        QStringList({"NOM|1|001|001|Sueldos|0|1"}));
    EXPECT_EQ(cuenta("TEMPDETNOMINADEDUCCIONES") + cuenta("TEMPDETNOMINAOTROSPAGOS"), 0);
    EXPECT_EQ(masivo::traepartida(db, "TEMPDETNOMINAPERCEPCIONES", 5), 2);
    EXPECT_EQ(masivo::traepartida(db, "TEMPDETNOMINAPERCEPCIONES", 6), 1);
}

TEST_F(EditoresMasivosTest, RetirementKeepsOnlyItsKindOfPayment) {
    masivo::DatosLinea d;
    d.tipo = "039 Jubilaciones";
    d.exento = platform::Decimal(1);
    jubilacion(d);
    ASSERT_EQ(masivo::GuardaLinea(db, masivo::Linea::Percepcion, kSerie, 5, d, 2026), "");
    // The same data under type 044 keeps the installment and daily amount and zeroes the lump sum;
    // under 039 only the lump sum was kept.
    d.tipo = "044 Jubilaciones en parcialidades";
    ASSERT_EQ(masivo::GuardaLinea(db, masivo::Linea::Percepcion, kSerie, 5, d, 2026), "");
    EXPECT_EQ(filas("SELECT TOTALUNAEXHIBICION, TOTALPARCIALIDAD, MONTODIARIO FROM "
                    "TEMPDETNOMINAJUBILACION ORDER BY PARTIDA"),
              QStringList({"5|0|0", "0|5|5"}));
    // Resets every field so that nothing from the retirement lines leaks into the deduction.
    d = {};
    d.tipo = "006 Incapacidad";
    d.importe = platform::Decimal(300);
    incapacidad(d);
    // For a deduction, DESCUENTO takes the line amount 300, not importeSub 50, and the incapacity
    // type is stored as its code "02".
    ASSERT_EQ(masivo::GuardaLinea(db, masivo::Linea::Deduccion, kSerie, 5, d, 2026), "");
    EXPECT_EQ(
        filas("SELECT DIASINCAPACIDAD, TIPOINCAPACIDAD, DESCUENTO FROM TEMPDETNOMINAINCAPACIDAD"),
        QStringList({"2|02|300"}));
}

TEST_F(EditoresMasivosTest, TheOtherPaymentDialogWritesItsOwnReceiptThroughItsFrames) {
    // The clock is fixed in 2026, so the year 2027 entered below is refused.
    platform::Clock::set(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
    ASSERT_TRUE(
        db.exec("INSERT INTO TIPOOTROPAGO (CLAVE, DESCRIPCION) VALUES ('004', 'Compensación')"));
    test::ScriptedPrompt p;
    auto* f = FrmMasivoOtrosPagos::Muestra("OTRA", 5);
    auto* tipo = de<QComboBox>(f, "Cmbotropago");
    // The balance frame starts disabled and only turns on after a type is chosen and tipo_Click
    // runs.
    EXPECT_FALSE(de<QGroupBox>(f, "FrameSAldo")->isEnabled());
    const int i = tipo->findText("004", Qt::MatchStartsWith);
    ASSERT_GE(i, 0);
    tipo->setCurrentIndex(i);
    // The test calls tipo_Click itself after changing the index, and that call updates the frames.
    f->tipo_Click();
    EXPECT_TRUE(de<QGroupBox>(f, "FrameSAldo")->isEnabled());
    EXPECT_FALSE(de<QGroupBox>(f, "Framesubsidio")->isEnabled());
    de<NumberBox>(f, "TDBImporte")->setText("10");
    de<NumberBox>(f, "TDBSFavor")->setText("5");
    de<NumberBox>(f, "TDBRSFavor")->setText("2");
    de<NumberBox>(f, "TDBAnio")->setText("2027");
    p.answer(platform::Answer::Ok);
    pulsa(f, "cmdAceptar");
    // The refusal comes as a warning, and no other-payment row is written.
    EXPECT_EQ(p.last().text, "Verifique los datos de Compensaciones");
    EXPECT_EQ(p.last().icon, platform::Icon::Warning);
    EXPECT_EQ(cuenta("TEMPDETNOMINAOTROSPAGOS"), 0);
    de<NumberBox>(f, "TDBAnio")->setText("2026");
    pulsa(f, "cmdAceptar");
    EXPECT_EQ(
        filas("SELECT SERIE, FOLIO, PARTIDA, TIPOOTROPAGO, IMPORTE FROM TEMPDETNOMINAOTROSPAGOS"),
        QStringList({"OTRA|5|1|004|10"}));
    EXPECT_EQ(filas("SELECT SERIE, PARTIDAPADRE, SALDOAFAVOR, ANIO, REMANENTESALFAV FROM "
                    "TEMPDETNOMINACOMPENSACIONES"),
              QStringList({"OTRA|1|5|2026|2"}));
    delete f;
}

TEST_F(EditoresMasivosTest, TypingTheIncapacityCodeDoesNotEnableItsFrame) {
    test::ScriptedPrompt p;
    auto* f = FrmMasivoPercepcion::Muestra(kSerie, 5);
    auto* tipo = de<QComboBox>(f, "CmbPercepcion");
    // Typing "014 ..." does not enable the incapacity frame, while typing "019 ..." enables the
    // hours frame.
    tipo->setEditText("014 Subsidios");
    EXPECT_FALSE(de<QGroupBox>(f, "Frameincapacidad")->isEnabled());
    tipo->setEditText("019 Horas");
    EXPECT_TRUE(de<QGroupBox>(f, "FrameHoras")->isEnabled());
    // Typing another type leaves the hours frame enabled.
    tipo->setEditText("001");
    EXPECT_TRUE(de<QGroupBox>(f, "FrameHoras")->isEnabled()) << "frames stay enabled";
    EXPECT_EQ(f->windowTitle(), "Captura de Percepción");
    delete f;
}

TEST_F(EditoresMasivosTest, TheEditorsAreRegisteredByName) {
    // The program registers them at start-up; the test registers them as it does.
    shell::Ventanas::registra("FrmMasivoDeduccion", shell::Ventanas::Tipo::Superior,
                              [] { return FrmMasivoDeduccion::Muestra(); });
    test::ScriptedPrompt p;
    EXPECT_TRUE(shell::Ventanas::abre("FrmMasivoDeduccion"));
    // activeWindow may be null when no window has focus, so the fallback searches the top-level
    // widgets by object name.
    auto* f = qobject_cast<FrmMasivoDeduccion*>(QApplication::activeWindow());
    if (!f) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "FrmMasivoDeduccion") f = qobject_cast<FrmMasivoDeduccion*>(w);
    }
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), "Deducciones");
    EXPECT_FALSE(de<QGroupBox>(f, "Frameincapacidad")->isEnabled());
    // Clears the registry so the name registered here does not reach other tests.
    shell::Ventanas::olvidaTodas();
    delete f;
}

}  // namespace
}  // namespace importprueba
