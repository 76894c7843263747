// The payroll report window: the worker boxes, the pick-lists and the report as an operator
// makes it.
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "ReportesPrueba.h"
#include "reports/ArreglosReporte.h"
#include "reports/forms/ModMSFlexGrid.h"
#include "reports/forms/frmReporteNomina.h"
#include "shell/forms/CajasTrabajador.h"
#include "support/Controles.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace reportesprueba;
using platform::Answer;
using test::control;

// Fixture for the tests below: SetUp seeds the two catalogues that feed the incapacity and
// other-payment pick-lists, abre opens the window on demand, and TearDown deletes whatever abre
// left in ventana.
class VentanaReporteTest : public BaseReportes {
protected:
    void SetUp() override {
        BaseReportes::SetUp();
        // The table is emptied before inserting so the incapacity pick-list holds exactly keys 1
        // and 2, whatever BaseReportes left there; the tests click "2" and "1" by key.
        ejecuta("DELETE FROM TIPOINCAPACIDAD");
        inserta("TIPOINCAPACIDAD", {{"CLAVE", 1}, {"DESCRIPCION", "Riesgo de trabajo"}});
        inserta("TIPOINCAPACIDAD", {{"CLAVE", 2}, {"DESCRIPCION", "Enfermedad en general"}});
        ejecuta("DELETE FROM TIPOOTROPAGO");
        // Other-payment keys are text with leading zeros ("001", "002"), matched as text by
        // filaDe, and a ticked one surfaces as the O002 column of the exported sheet.
        inserta("TIPOOTROPAGO", {{"CLAVE", "001"}, {"DESCRIPCION", "Reintegro de ISR"}});
        inserta("TIPOOTROPAGO", {{"CLAVE", "002"}, {"DESCRIPCION", "Subsidio para el empleo"}});
    }
    void TearDown() override {
        // ventana stays null in any test that never calls abre, and deleting null does nothing, so
        // those tests tear down without a window.
        delete ventana;
        BaseReportes::TearDown();
    }

    // Form_Load runs before show, so the boxes and grids are already filled when a test reads
    // them; each test calls this at most once, as TearDown deletes only the last window.
    frmReporteNomina* abre() {
        ventana = new frmReporteNomina;
        ventana->Form_Load();
        ventana->show();
        return ventana;
    }
    QComboBox* rfc() { return control<QComboBox>(ventana, "txtRFC"); }
    QComboBox* nombre() { return control<QComboBox>(ventana, "txtNombreCliente"); }
    QTableWidget* grid(const char* n) { return control<QTableWidget>(ventana, n); }

    // Linear search on column 0's text; a missing key records a failure but still returns row 0,
    // so the test goes on against the first row rather than stopping.
    static int filaDe(QTableWidget* g, const QString& clave) {
        for (int i = 0; i < g->rowCount(); ++i)
            if (ModMSFlexGrid::Texto(g, i, 0) == clave) return i;
        ADD_FAILURE() << "no row " << clave.toStdString();
        return 0;
    }
    // A click on the tick cell of the row of that key.
    static void pulsaMarca(QTableWidget* g, const QString& clave,
                           Qt::MouseButton boton = Qt::LeftButton) {
        const int fila = filaDe(g, clave);
        // Scrolling first keeps the cell inside the viewport; visualItemRect of an item scrolled
        // out of view gives a point the click would miss.
        g->scrollToItem(g->item(fila, 2));
        QTest::mouseClick(g->viewport(), boton, {}, g->visualItemRect(g->item(fila, 2)).center());
    }
    // Keys come out top to bottom, so expected lists follow grid order and not the order rows were
    // clicked.
    static QStringList marcadas(QTableWidget* g) {
        QStringList l;
        for (int i = 0; i < g->rowCount(); ++i)
            if (ModMSFlexGrid::Marca(g, i) == ModMSFlexGrid::kMarcado)
                l << ModMSFlexGrid::Texto(g, i, 0);
        return l;
    }
    // sendEvent delivers the press straight to the box without going through focus, so the box's
    // own key handling runs as for an operator's Enter; only a press is sent, no release.
    static void enter(QWidget* caja) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(caja, &e);
    }
    static void borra(QWidget* caja) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(caja, &e);
    }

    // Set by abre and deleted in TearDown.
    frmReporteNomina* ventana = nullptr;
};

TEST_F(VentanaReporteTest, AReportAsANewUserMakesIt) {
    dosTrabajadores();
    abre();
    EXPECT_EQ(ventana->windowTitle(), "Reporte de Nomina");
    EXPECT_EQ(rfc()->currentText(), "Todos");
    EXPECT_EQ(nombre()->currentText(), "Todos");
    QLineEdit* caja = rfc()->lineEdit();
    caja->setFocus();
    caja->clear();
    EXPECT_EQ(nombre()->currentText(), "");  // emptying one box empties both
    test::teclea(caja, "t");
    EXPECT_EQ(caja->text(), "Todos");
    EXPECT_EQ(caja->selectedText(), "odos");
    enter(caja);
    EXPECT_EQ(nombre()->currentText(), "Todos");
    // The range 10 to 31 March 2024 keeps the receipts dated 10/03 and 11/03 seen in rows 7 and 8.
    control<QCheckBox>(ventana, "chkConsiderarFecha")->setChecked(true);
    control<QDateEdit>(ventana, "dtpfecha")->setDate(QDate(2024, 3, 10));
    control<QDateEdit>(ventana, "dtpfechafin")->setDate(QDate(2024, 3, 31));
    // Ticking incapacity 2 and other payment 002 adds the I2 and O002 columns to the header in row
    // 6.
    pulsaMarca(grid("MSFGIncapacidad"), "2");
    pulsaMarca(grid("MSFGOtrosPagos"), "002");
    EXPECT_EQ(marcadas(grid("MSFGIncapacidad")), QStringList{"2"});

    const QString ruta = dir.filePath(QStringLiteral("ReporteNomina.xlsx"));
    test::ScriptedPrompt prompt;
    // The scripted prompt answers the save dialog with ruta and the closing message with Ok; the
    // dialog it shows suggests the .xlsx name and filter despite the button's name.
    prompt.answerFile(ruta).answer(Answer::Ok);
    test::pulsa(ventana, "CmdExportarPDF");
    EXPECT_TRUE(prompt.shown()[0].directory.endsWith("ReporteNomina.xlsx"));
    EXPECT_EQ(prompt.shown()[0].filter, "*.xlsx");
    EXPECT_EQ(prompt.last().text, "Reporte Exportado...");
    lectores::copiaMuestra(ruta, QStringLiteral("excel"));
    const auto filas = leeLibro(ruta);
    // Ten rows: title lines at 0 and 2, the column header at 6 and three receipts at 7 to 9.
    ASSERT_EQ(filas.size(), 10u);
    EXPECT_EQ(filas[0][0], "Escuela Kemper Urgate");
    EXPECT_EQ(filas[2][0], "REPORTE DE NOMINAS");
    EXPECT_EQ(filas[6], (QStringList{"RFC", "SERIE", "FOLIO", "UUID", "FECHA", "P001", "D002", "I2",
                                     "O002"}));
    // Amounts are written without trailing zeros (1000.5, 2200), and a receipt with no amount for
    // a key gets an empty cell.
    EXPECT_EQ(filas[7], (QStringList{"NUPJ800101AB1", "N", "1", "U-1", "10/03/2024 08:00:00",
                                     "1000.5", "100.25", "", "125.1"}));
    EXPECT_EQ(filas[8], (QStringList{"OEAA800101AB1", "N", "2", "U-2", "11/03/2024 00:00:00",
                                     "2200", "200", "40", ""}));
    EXPECT_EQ(filas[9][2], "3");
    // The April receipt is outside the range.
}

TEST_F(VentanaReporteTest, NoReceiptOrACancelledDialogWritesNoFile) {
    dosTrabajadores();
    abre();
    const QString ruta = dir.filePath(QStringLiteral("ReporteNomina.xlsx"));
    {
        test::ScriptedPrompt prompt;
        // An empty file name is taken as cancel: an Information message titled TOLVEXPOS and no
        // export.
        prompt.answerFile(QString()).answer(Answer::Ok);
        test::pulsa(ventana, "CmdExportarPDF");
        EXPECT_EQ(prompt.last().text, " Se presionó cancelar ");
        EXPECT_EQ(prompt.last().title, "TOLVEXPOS");
        EXPECT_EQ(prompt.last().icon, platform::Icon::Information);
    }
    // An RFC with no stored receipt makes the second export stop at "No existen registros", so
    // neither attempt writes ruta.
    rfc()->setEditText("XAXX010101000");
    {
        test::ScriptedPrompt prompt;
        prompt.answerFile(ruta).answer(Answer::Ok);
        test::pulsa(ventana, "CmdExportarPDF");
        EXPECT_EQ(prompt.last().text, "No existen registros en el Catalogo...");
    }
    EXPECT_FALSE(QFile::exists(ruta));
}

// The cases run in order against one window, each starting from what the previous left: the
// unknown-RFC case expects the name José Ñúñez set by the case before it, and the "a" case builds
// on "OE".
TEST_F(VentanaReporteTest, WorkerBoxesEdgeCases) {
    dosTrabajadores();
    abre();
    QLineEdit* r = rfc()->lineEdit();
    QLineEdit* n = nombre()->lineEdit();
    struct Caso {
        const char* que;
        std::function<void()> haz;
        QString rfc, nombre, seleccion;  // seleccion: the RFC box's selection unless empty
    };
    const std::vector<Caso> casos = {
        {"t completes Todos in the RFC box",
         [&] {
             r->clear();
             test::teclea(r, "t");
         },
         "Todos", "", "odos"},
        {"t completes Todos in the name box",
         [&] {
             // Clearing the RFC box empties the name box too, so typing in the name box leaves the
             // RFC box empty.
             r->clear();
             test::teclea(n, "t");
         },
         "", "Todos", ""},
        {"a small name completes to the listed one",
         [&] {
             n->clear();
             // Completion ignores case: "ana" completes to "Ana O'Neil".
             test::teclea(n, "ana");
         },
         "", "Ana O'Neil", ""},
        {"Enter on a name with an apostrophe finds its RFC",
         [&] {
             // The apostrophe in the name does not break the lookup; Enter finds OEAA800101AB1.
             n->setText("Ana O'Neil");
             enter(n);
         },
         "OEAA800101AB1", "Ana O'Neil", ""},
        {"Enter on an RFC fills the name",
         [&] {
             r->setText("NUPJ800101AB1");
             enter(r);
         },
         "NUPJ800101AB1", "José Ñúñez", ""},
        {"Enter on an unknown RFC changes nothing",
         [&] {
             r->setText("ZZZZ800101AB1");
             enter(r);
         },
         "ZZZZ800101AB1", "José Ñúñez", ""},
        {"Backspace removes the tail and does not complete it again",
         [&] {
             r->clear();
             test::teclea(r, "oe");
             // "oe" is shown as "OE" and completed to OEAA800101AB1 with the tail selected;
             // Backspace drops that selected tail, leaving "OE" with no new completion, while the
             // next case's "a" completes again with "A800101AB1" selected.
             borra(r);
         },
         "OE", "", ""},
        {"the next key completes again", [&] { test::teclea(r, "a"); }, "OEAA800101AB1", "",
         "A800101AB1"},
        {"emptying the name box empties both",
         [&] {
             // Setting "x" first makes the move to "" a real change of text, since the box was
             // already empty.
             n->setText("x");
             n->setText("");
         },
         "", "", ""},
        {"Todos chosen in the name box sets the RFC box",
         [&] {
             n->setText("Todos");
             enter(n);
         },
         "Todos", "Todos", ""},
        {"Todos in the RFC box sets the name box",
         [&] {
             n->setText("Ana O'Neil");
             r->setText("Todos");
             enter(r);
         },
         "Todos", "Todos", ""},
        {"ñ stays Ñ in the RFC box and an apostrophe is refused",
         [&] {
             r->clear();
             // ñ is shown as Ñ and the apostrophe is refused in the RFC box, though the name box
             // accepts one.
             test::teclea(r, "ñ'");
         },
         "Ñ", "", ""},
    };
    for (const auto& c : casos) {
        c.haz();
        EXPECT_EQ(r->text(), c.rfc) << c.que;
        EXPECT_EQ(n->text(), c.nombre) << c.que;
        // The selection is checked only when a case gives one.
        if (!c.seleccion.isEmpty()) EXPECT_EQ(r->selectedText(), c.seleccion) << c.que;
    }
}

TEST_F(VentanaReporteTest, NoStoredReceiptLeavesBothBoxesEmpty) {
    abre();
    EXPECT_EQ(rfc()->count(), 0);
    EXPECT_EQ(nombre()->count(), 0);
    test::teclea(rfc()->lineEdit(), "t");
    EXPECT_EQ(rfc()->currentText(), "T");
}

TEST_F(VentanaReporteTest, PickListsTicksAndColours) {
    dosTrabajadores();
    ejecuta("DELETE FROM TIPOOTROPAGO");
    abre();
    auto* generales = grid("MSFGDatosGenerales");
    // 16 general fields, five of them ticked from the start; marcadas lists them in grid order.
    EXPECT_EQ(generales->rowCount(), 16);
    EXPECT_EQ(marcadas(generales), (QStringList{"FECHA", "UUID", "FOLIO", "SERIE", "RFC"}));
    // Fixed rows refuse a click; others toggle; the right button does nothing.
    pulsaMarca(generales, "RFC");
    pulsaMarca(generales, "NOMBRE");
    pulsaMarca(generales, "CORREO", Qt::RightButton);
    EXPECT_EQ(marcadas(generales),
              (QStringList{"FECHA", "UUID", "FOLIO", "SERIE", "NOMBRE", "RFC"}));
    auto* percepciones = grid("MSFGPercepciones");
    pulsaMarca(percepciones, "001");
    EXPECT_EQ(marcadas(percepciones), QStringList{"001"});
    // Tick-all and untick-all spare the fixed rows.
    auto* todas = control<QCheckBox>(ventana, "chkDeduccion");
    // chkDeduccion ticks every row; its second click unticks all but the fixed 002.
    todas->click();
    EXPECT_EQ(marcadas(grid("MSFGDeducciones")).size(), grid("MSFGDeducciones")->rowCount());
    todas->click();
    EXPECT_EQ(marcadas(grid("MSFGDeducciones")), QStringList{"002"});
    // Two clicks on the general select-all also untick NOMBRE, leaving only the five fixed rows.
    control<QCheckBox>(ventana, "chkDatosGenerales")->click();
    control<QCheckBox>(ventana, "chkDatosGenerales")->click();
    EXPECT_EQ(marcadas(generales), (QStringList{"FECHA", "UUID", "FOLIO", "SERIE", "RFC"}));
    // Zebra rows from the first: A, B, A, ...
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(generales->item(i, 1)->background().color(),
                  i % 2 == 0 ? ModMSFlexGrid::kColorA : ModMSFlexGrid::kColorB);
    // An empty catalogue leaves one empty row, which its select-all box leaves alone.
    auto* otros = grid("MSFGOtrosPagos");
    // With TIPOOTROPAGO emptied the grid keeps one blank row, and its select-all leaves that row's
    // tick cell empty.
    EXPECT_EQ(otros->rowCount(), 1);
    control<QCheckBox>(ventana, "ChkOtrosPagos")->click();
    EXPECT_EQ(ModMSFlexGrid::Marca(otros, 0), "");

    // The lists come from the last row up; a second report replaces the first one's.
    ventana->LlenaArreglosReporte();
    const auto& a = reports::Arreglos();
    QStringList claves;
    for (const auto& c : a.ArregloRepDatosGenerales) claves << c.clave;
    EXPECT_EQ(claves, (QStringList{"RFC", "SERIE", "FOLIO", "UUID", "FECHA"}));
    // Only 001, ticked by the earlier click, is a perception; the single deduction is the fixed
    // 002.
    EXPECT_EQ(a.NumRepPercepciones(), 1);
    EXPECT_EQ(a.ArregloRepPercepciones[0].descripcion, "Sueldos, Salarios Rayas y Jornales");
    EXPECT_EQ(a.NumRepDeducciones(), 1);
    pulsaMarca(grid("MSFGIncapacidad"), "1");
    // Reset before the second fill, which picks up the newly ticked incapacity 1 and nothing from
    // the blank other-payments row.
    reports::CreaArreglosReporte();
    ventana->LlenaArreglosReporte();
    EXPECT_EQ(reports::Arreglos().NumRepIncapacidades(), 1);
    EXPECT_EQ(reports::Arreglos().NumRepOtrosPagos(), 0);
}

}  // namespace
