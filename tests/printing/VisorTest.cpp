// The report viewer, its toolbar and the export dialog, driven as the operator would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/Report.h"
#include "printing/DestinoExportar.h"
#include "printing/HerramientasVisor.h"
#include "printing/forms/FrmVisorReporte.h"
#include "printing/forms/frmDestinoExportar.h"
#include "support/EnlacePlantado.h"
#include "support/Lectores.h"
#include "support/OtroUsuario.h"
#include "support/ScriptedPrompt.h"

using namespace platform::report;

namespace {

std::shared_ptr<Report> reporte(int filas, const QString& caption = QStringLiteral("A  15")) {
    auto r = std::make_shared<Report>();
    r->caption = caption;
    for (int i = 1; i <= filas; ++i)
        r->data.rows.push_back({QStringLiteral("Empleado %1 Peña & Núñez").arg(i),
                                QStringLiteral("%1.50").arg(i * 100)});
    // The columns are set after the rows, and the detail fields bind to them by the names NOMBRE
    // and IMPORTE. Row i holds "Empleado i Peña & Núñez" and i*100 followed by ".50", so row 3 has
    // "300.50". The accented letters and the ampersand must survive every export format that is
    // checked later.
    r->data.columns = {QStringLiteral("NOMBRE"), QStringLiteral("IMPORTE")};
    Section& h = r->section(SectionType::ReportHeader);
    h.height = 500;
    h.controls.push_back(
        Control::label("lblTitulo", 0, 0, 8000, 400, "RECIBO DE NÓMINA", 14, true));
    Section& d = r->section(SectionType::Detail);
    d.height = 280;
    d.controls.push_back(Control::field("txtNombre", 0, 0, 5000, 250, "NOMBRE"));
    // The amount is right-aligned and formatted with "#,##0.00", so the text a reader finds in an
    // export is the formatted value.
    d.controls.push_back(Control::field("txtImporte", 5200, 0, 2000, 250, "IMPORTE", 8, false,
                                        Align::Right, "#,##0.00"));
    Section& pie = r->section(SectionType::PageFooter);
    pie.height = 300;
    // The page-number field binds to no column. Its PageOfPages summary supplies the "n / total"
    // text that the tests look for, such as "3 / 3".
    Control n = Control::field("txtPagina", 8000, 0, 1500, 250, {});
    n.summary = Summary::PageOfPages;
    pie.controls.push_back(n);
    return r;
}

// Closes any viewer or export dialog a test left open. It then flushes posted events and pending
// deleteLater requests so those widgets are destroyed before the next test starts.
void cierraTodo() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<FrmVisorReporte*>(w) || qobject_cast<frmDestinoExportar*>(w)) w->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class VisorTest : public ::testing::Test {
protected:
    // Runs even after a failed ASSERT, so a test that stops early still leaves no windows behind.
    void TearDown() override { cierraTodo(); }
    // A fresh temporary directory for each test, removed with the fixture. Every file a test
    // writes goes under it.
    QTemporaryDir dir;
};

// Checks that ConfiguraVisorReporte arranges the standard toolbar by position. Only the tools at
// 5, 8, 17 and 20 carry an id equal to their position, and every other tool must have an id of at
// least 1000.
TEST_F(VisorTest, ConfiguredToolbarByPosition) {
    Report r;
    r.rulerVisible = true;
    auto h = printing::HerramientasVisor::estandar();
    ModEstandar::ConfiguraVisorReporte(h, r);
    struct Esperada {
        int posicion;
        // A null caption below means the caption is not checked. An empty string means the caption
        // must be empty.
        int id;  // 0: a standard tool
        const char* caption;
        const char* tooltip;
    } tabla[] = {
        {0, 0, nullptr, "Tabla de Contenido"},
        {2, 0, "", "Imprimir el Reporte"},
        {4, 0, nullptr, "Copiar al Portapapeles"},
        {5, 5, "Exportar", "Exportar a Excel, PDF, RTF, HTML, TIFF o Texto"},
        {7, 0, nullptr, "Buscar"},
        {8, 8, "", "Ver/Ocultar la regla"},
        {10, 0, nullptr, "Una Página"},
        {11, 0, nullptr, "Múltiples Páginas"},
        {13, 0, nullptr, "Alejar"},
        {14, 0, nullptr, "Acercar"},
        {15, 0, nullptr, "Tamaño"},
        {17, 17, "", "Ir al Inicio del Reporte"},
        {18, 0, nullptr, "Página Anterior"},
        {19, 0, nullptr, "Página Siguiente"},
        {20, 20, "", "Ir al Final del Reporte"},
        {21, 0, nullptr, "Ir a la página"},
        {23, 0, "Atrás", "Atrás"},
        {24, 0, "Adelante", "Adelante"},
    };
    // The 18 checked positions plus the 7 separators tested below account for all 25 items.
    ASSERT_EQ(h.count(), 25);
    for (const Esperada& e : tabla) {
        const printing::Herramienta& t = h.item(e.posicion);
        EXPECT_EQ(t.tooltip, QString::fromUtf8(e.tooltip)) << e.posicion;
        if (e.caption) EXPECT_EQ(t.caption, QString::fromUtf8(e.caption)) << e.posicion;
        if (e.id)
            EXPECT_EQ(t.id, e.id);
        else
            EXPECT_GE(t.id, 1000) << e.posicion;
    }
    for (int sep : {1, 3, 6, 9, 12, 16, 22}) EXPECT_TRUE(h.item(sep).separator) << sep;
    // Item 8 starts checked because the report was configured with rulerVisible true.
    EXPECT_TRUE(h.item(8).checked);
    // Configuring the toolbar also leaves the report's page range at -1 to -1.
    EXPECT_EQ(r.fromPage, -1);
    EXPECT_EQ(r.toPage, -1);
}

TEST_F(VisorTest, ViewerToolsKeysAndPrinting) {
    QPointer<FrmVisorReporte> visor = FrmVisorReporte::Muestra(reporte(100));
    EXPECT_EQ(visor->windowTitle(), "A  15");
    EXPECT_TRUE(visor->isMaximized() || visor->windowState().testFlag(Qt::WindowMaximized));
    // The page indexes checked below (2 for the end) depend on these 100 rows laying out as
    // exactly 3 pages.
    ASSERT_EQ(visor->reporte()->pages()->pages.size(), 3u);
    // Ruler twice: back where it was.
    EXPECT_FALSE(visor->reglaVisible());
    // The ruler click toggles both the ruler and the checked state of toolbar item 8, so two
    // clicks restore both.
    visor->ActiveReport_ToolbarClick(printing::kRegla);
    EXPECT_TRUE(visor->reglaVisible());
    EXPECT_TRUE(visor->herramientas().item(8).checked);
    visor->ActiveReport_ToolbarClick(printing::kRegla);
    EXPECT_FALSE(visor->reglaVisible());
    EXPECT_FALSE(visor->herramientas().item(8).checked);
    // Pages are zero-based, so the end of a 3-page report is page 2.
    visor->ActiveReport_ToolbarClick(printing::kFin);
    EXPECT_EQ(visor->paginaActual(), 2);
    visor->ActiveReport_ToolbarClick(printing::kInicio);
    EXPECT_EQ(visor->paginaActual(), 0);
    visor->ActiveReport_ToolbarClick(printing::kSiguiente);
    EXPECT_EQ(visor->paginaActual(), 1);

    // Printing to a PDF file prints every page.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString impreso = dir.filePath("impreso.pdf");
    printer.setOutputFileName(impreso);
    // imprime must lay out every page to the printer. The PDF is then inspected with external
    // readers.
    ASSERT_TRUE(visor->imprime(printer));
    EXPECT_TRUE(lectores::infoPdf(impreso).contains(QRegularExpression("Pages:\\s+3\\b")));
    // The last page's footer must show "3 / 3", which proves the page-of-pages total was filled.
    EXPECT_TRUE(lectores::textoPdf(impreso, 3).contains("3 / 3"));

    // Another key leaves it open; Esc closes it.
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(visor, &a);
    // sendEvent is synchronous. Flushing deferred deletes makes the QPointer show whether the key
    // destroyed the viewer.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // ASSERT stops the test before dereferencing a viewer that was deleted.
    ASSERT_TRUE(visor);
    EXPECT_TRUE(visor->isVisible());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(visor, &esc);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Esc must close the viewer and get it deleted, which leaves the QPointer null.
    EXPECT_FALSE(visor);
}

TEST_F(VisorTest, EndOfAOnePageReportIsTheFirstPage) {
    QPointer<FrmVisorReporte> visor = FrmVisorReporte::Muestra(reporte(3));
    // Three rows fit on one page, so the end must stay at page 0 rather than move past it.
    visor->ActiveReport_ToolbarClick(printing::kFin);
    EXPECT_EQ(visor->paginaActual(), 0);
}

TEST_F(VisorTest, ExportInTwoViewersLeavesOneDialogOnTheLastReport) {
    QPointer<FrmVisorReporte> uno = FrmVisorReporte::Muestra(reporte(3, "A  1"));
    QPointer<FrmVisorReporte> dos = FrmVisorReporte::Muestra(reporte(3, "A  2"));
    // Export from the first viewer opens the dialog. Export from the second must reuse that same
    // instance, not open another.
    uno->ActiveReport_ToolbarClick(printing::kExportar);
    frmDestinoExportar* dialogo = frmDestinoExportar::Instancia();
    ASSERT_TRUE(dialogo);
    dialogo->findChild<QLineEdit*>("txtFilename1")->setText(dir.filePath("x"));
    dos->ActiveReport_ToolbarClick(printing::kExportar);
    EXPECT_EQ(frmDestinoExportar::Instancia(), dialogo);
    // The dialog now points at the second viewer's report, while the file name typed earlier is
    // kept.
    EXPECT_EQ(dialogo->Reporte.lock(), dos->reporte());
    EXPECT_EQ(dialogo->findChild<QLineEdit*>("txtFilename1")->text(), dir.filePath("x"));
    int dialogos = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmDestinoExportar*>(w)) ++dialogos;
    EXPECT_EQ(dialogos, 1);
    // A closed viewer's report counts as absent: "&Aceptar" does nothing.
    dos->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialogo->Reporte.expired());
    // Any message is answered by the scripted prompt instead of blocking. The test checks that no
    // PDF is written and the dialog stays open.
    test::ScriptedPrompt callado;
    dialogo->findChild<QComboBox*>("cboExportFormat")->setCurrentIndex(1);
    dialogo->btnOK_Click();
    EXPECT_TRUE(frmDestinoExportar::Instancia());
    EXPECT_FALSE(QFile::exists(dir.filePath("x.pdf")));
}

// ChangeFileExtension replaces only the extension of the last path component. Dots in directory
// names, with either kind of slash, are left alone. A name with no extension gets one only when
// agrega is true, so "recibo" with false stays "recibo". A trailing dot counts as an empty
// extension.
TEST_F(VisorTest, FileExtensionsAndNumbers) {
    struct Caso {
        const char* nombre;
        bool agrega;
        const char* esperado;
    } casos[] = {
        {"recibo", true, "recibo.pdf"},
        {"recibo.txt", true, "recibo.pdf"},
        {"recibo.", true, "recibo.pdf"},
        {"C:\\datos.old\\recibo", true, "C:\\datos.old\\recibo.pdf"},
        {"/datos.old/recibo", true, "/datos.old/recibo.pdf"},
        {"C:recibo", true, "C:recibo.pdf"},
        {"recibo", false, "recibo"},
        {"/tmp/a.b/recibo.x", false, "/tmp/a.b/recibo.pdf"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(frmDestinoExportar::ChangeFileExtension(c.nombre, "pdf", c.agrega), c.esperado)
            << c.nombre;
    // ValorEntero skips leading spaces and reads the leading number, and gives 0 when there is
    // none. The halves round to the even neighbour: 59.5 gives 60, 58.5 gives 58, 1.5 gives 2 and
    // .5 gives 0.
    const std::pair<const char*, long long> numeros[] = {
        {"59.5", 60},  {"58.5", 58}, {"abc", 0}, {"  1011", 1011},
        {"12abc", 12}, {"", 0},      {".5", 0},  {"1.5", 2}};
    for (const auto& [texto, valor] : numeros)
        EXPECT_EQ(printing::ValorEntero(texto), valor) << texto;
}

TEST_F(VisorTest, ExportDialogWritesEachFormatAndKeepsItsSettingsOnRefusal) {
    auto r = reporte(100);
    ASSERT_TRUE(r->run());
    QStringList textos;
    // Every item's text, in reading order, becomes the content that each exported file must
    // contain.
    for (const Page& p : r->pages()->pages)
        for (const Item* it : readingOrder(p)) textos << it->text;

    test::ScriptedPrompt prompt;
    frmDestinoExportar* d = frmDestinoExportar::Muestra(r);
    auto* formato = d->findChild<QComboBox*>("cboExportFormat");
    // No format is preselected. The format-specific combos and boxes start at the defaults checked
    // below.
    EXPECT_EQ(formato->currentIndex(), -1);
    EXPECT_EQ(d->findChild<QComboBox*>("cboAcrobatVersion")->currentText(), "1 - Acrobat 3.x");
    EXPECT_EQ(d->findChild<QComboBox*>("cboPDFJPGQuality")->currentText(), "75");
    EXPECT_EQ(d->findChild<QComboBox*>("cboXLSVersion")->currentText(), "8.x");
    EXPECT_EQ(d->findChild<QLineEdit*>("txtXLSMinColWidth")->text(), "1011");

    // No format, then an empty box: nothing happens and nothing is said.
    d->btnOK_Click();
    formato->setCurrentIndex(1);
    d->btnOK_Click();
    EXPECT_TRUE(prompt.shown().empty());
    ASSERT_TRUE(frmDestinoExportar::Instancia());

    // The PDF name survives a trip to Excel and back.
    d->findChild<QLineEdit*>("txtFilename1")->setText(dir.filePath("recibo.txt"));
    // Index 3 is Excel. Each format has its own name box, txtFilename followed by the index, so
    // switching formats leaves the PDF name alone.
    formato->setCurrentIndex(3);
    formato->setCurrentIndex(1);
    EXPECT_EQ(d->findChild<QLineEdit*>("txtFilename1")->text(), dir.filePath("recibo.txt"));

    // HTML, TIF and Text are not available: the dialog says so and stays.
    for (int i : {2, 4, 5}) {
        formato->setCurrentIndex(i);
        d->findChild<QLineEdit*>(QStringLiteral("txtFilename%1").arg(i))
            ->setText(dir.filePath("otro"));
        // An Ok answer is queued for the notice that the format is not available.
        prompt.answer(platform::Answer::Ok);
        d->btnOK_Click();
        EXPECT_TRUE(prompt.last().text.contains("no está disponible")) << i;
        ASSERT_TRUE(frmDestinoExportar::Instancia());
    }
    // None of the refused formats left a file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);

    // A file that cannot be written: the error, the dialog stays with its settings.
    formato->setCurrentIndex(1);
    d->findChild<QLineEdit*>("txtFilename1")->setText(dir.filePath("no/existe/recibo"));
    prompt.answer(platform::Answer::Ok);
    d->btnOK_Click();
    EXPECT_EQ(prompt.last().title, "Error al Exportar el Documento");
    // The error text names the file with .pdf already substituted. This shows the extension is
    // changed before the write is attempted.
    EXPECT_TRUE(prompt.last().text.startsWith("75 - ") &&
                prompt.last().text.contains("recibo.pdf"));
    ASSERT_TRUE(frmDestinoExportar::Instancia());
    // After the failure the dialog keeps the chosen format.
    EXPECT_EQ(formato->currentIndex(), 1);

    // A successful export closes the dialog, so each export opens a new one with Muestra. A
    // QPointer detects the deletion after deferred deletes are flushed.
    const auto exporta = [&](int indice, const QString& escrito) {
        frmDestinoExportar* e = frmDestinoExportar::Muestra(r);
        e->findChild<QComboBox*>("cboExportFormat")->setCurrentIndex(indice);
        e->findChild<QLineEdit*>(QStringLiteral("txtFilename%1").arg(indice))->setText(escrito);
        QPointer<frmDestinoExportar> vivo = e;
        e->btnOK_Click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(vivo) << "closes after a successful export";
    };
    // "recibo.txt" exported as PDF becomes recibo.pdf. Index 0 writes recibo.rtf, and "recibo.xls"
    // exported as Excel becomes recibo.xlsx.
    exporta(1, dir.filePath("recibo.txt"));
    exporta(0, dir.filePath("recibo"));
    exporta(3, dir.filePath("recibo.xls"));
    const QString pdf = lectores::textoPdf(dir.filePath("recibo.pdf"));
    const QString rtf =
        QString::fromLatin1(lectores::bytes("unrtf", {"--text", dir.filePath("recibo.rtf")}));
    const QString xlsx = lectores::salida("xlsx2csv", {"-a", dir.filePath("recibo.xlsx")});
    for (const QString& t : textos) {
        EXPECT_TRUE(pdf.contains(t)) << "pdf " << t.toStdString();
        EXPECT_TRUE(rtf.contains(t)) << "rtf " << t.toStdString();
        EXPECT_TRUE(xlsx.contains(t)) << "xlsx " << t.toStdString();
    }
    // The three page footers appear in the RTF text. xlsx2csv -a begins each sheet with a
    // "-------- n" line, so three such lines mean one sheet per page.
    EXPECT_EQ(rtf.count(QRegularExpression("\\d / 3")), 3);
    EXPECT_EQ(xlsx.count(QRegularExpression("^-------- \\d", QRegularExpression::MultilineOption)),
              3);
    lectores::copiaMuestra(dir.filePath("recibo.xlsx"), "excel", "reporte-tres-paginas.xlsx");
}

TEST_F(VisorTest, BrowseOpensOnTheLastPathChosen) {
    auto r = reporte(3);
    ASSERT_TRUE(r->run());
    test::ScriptedPrompt prompt;
    frmDestinoExportar* d = frmDestinoExportar::Muestra(r);
    prompt.answerFile(dir.filePath("elegido.pdf"));
    // The scripted file answer fills the PDF name box, and the file filter offered includes *.pdf.
    d->btnBrowse_Click(1);
    EXPECT_EQ(d->findChild<QLineEdit*>("txtFilename1")->text(), dir.filePath("elegido.pdf"));
    EXPECT_TRUE(prompt.last().filter.contains("*.pdf"));
    prompt.answerFile(QString());
    // An empty answer stands for a cancelled browse. It leaves the Excel box empty, and that
    // browse must open at the path chosen in the first one.
    d->btnBrowse_Click(3);
    EXPECT_EQ(prompt.last().directory, dir.filePath("elegido.pdf"));
    EXPECT_TRUE(prompt.last().filter.contains("(*.xlsx)"));
    EXPECT_TRUE(d->findChild<QLineEdit*>("txtFilename3")->text().isEmpty());
}

}  // namespace

namespace {

// A PDF exported from the viewer (how a receipt's missing PDF is written again) into a series'
// folder the office's group shares is the group's whatever the umask; in a folder of one user it
// keeps the umask's bits.
TEST_F(VisorTest, APdfExportedIntoAGroupsFolderOpensToTheGroup) {
    auto r = reporte(3);
    ASSERT_TRUE(r->run());
    // The group must be one the test user can chown a folder to, so that the group case can run.
    const gid_t grupo = test::grupoQuePuedeDar();
    struct Caso {
        const char* carpeta;
        mode_t bits;
        mode_t esperado;
        gid_t grupoEsperado;
    };
    for (const Caso& c :
         {Caso{"del grupo", 02770, 0660, grupo}, Caso{"propia", 0700, 0600, ::getegid()}}) {
        SCOPED_TRACE(c.carpeta);
        const QString carpeta = dir.filePath(QString::fromUtf8(c.carpeta));
        ASSERT_TRUE(QDir().mkpath(carpeta));
        const QByteArray n = QFile::encodeName(carpeta);
        if (c.grupoEsperado == grupo)
            ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), grupo), 0);
        ASSERT_EQ(::chmod(n.constData(), c.bits), 0);
        const QString pdf = QDir(carpeta).filePath("A15.pdf");
        // Umask 077 would strip every group bit. The old mask is restored right after the call,
        // before the ASSERT, so a failure cannot leave the mask changed.
        const mode_t antes = ::umask(077);
        QString error;
        const bool escrito =
            printing::ExportaPaginas(*r->pages(), printing::FormatoExportar::Pdf, pdf, {}, &error);
        ::umask(antes);
        ASSERT_TRUE(escrito) << error.toStdString();
        EXPECT_EQ(test::entrada(pdf), test::archivo(c.esperado, c.grupoEsperado));
    }
}

}  // namespace

namespace {

// Printing to a file chosen in a folder the office's group shares: a link planted at the name,
// to a file of the printer's own or to nowhere, is replaced by the printed PDF, the group's; the
// link's target stays as it was. A name whose folder is not there is refused in words naming it.
TEST_F(VisorTest, PrintingToAFileReplacesALinkAtItsName) {
    QPointer<FrmVisorReporte> visor = FrmVisorReporte::Muestra(reporte(100));
    ASSERT_EQ(visor->reporte()->pages()->pages.size(), 3u);
    const gid_t grupo = test::grupoQuePuedeDar();
    const QString carpeta = dir.filePath("compartida"), lejos = dir.filePath("propia");
    ASSERT_TRUE(QDir().mkpath(carpeta) && QDir().mkpath(lejos));
    const QByteArray n = QFile::encodeName(carpeta);
    // The shared folder is given the test group and the setgid bit with mode 02770, as a folder
    // the office group shares.
    ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), grupo), 0);
    ASSERT_EQ(::chmod(n.constData(), 02770), 0);
    struct Caso {
        const char* nombre;
        bool enlace, vivo;
    };
    int i = 0;
    for (const Caso& c : {Caso{"no link", false, false}, Caso{"live link", true, true},
                          Caso{"dangling link", true, false}}) {
        SCOPED_TRACE(c.nombre);
        // Each case gets its own target, secreto1 to secreto3, in the other folder, live or
        // dangling. Only the link cases plant a link at the print name.
        const test::EnlacePlantado enlace(lejos, QStringLiteral("secreto%1").arg(++i), c.vivo);
        const QString impreso = QDir(carpeta).filePath(QStringLiteral("impreso%1.pdf").arg(i));
        if (c.enlace) {
            ASSERT_TRUE(enlace.planta(impreso));
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(impreso);
        const mode_t antes = ::umask(077);
        const bool impresa = visor->imprime(printer);
        ::umask(antes);
        ASSERT_TRUE(impresa);
        // imprime must keep the chosen file name rather than redirect the output elsewhere.
        EXPECT_EQ(printer.outputFileName(), impreso);
        // An empty cambios() means the link's target was not touched.
        EXPECT_EQ(enlace.cambios(), QString());
        // The printed file replaces the link and belongs to the group with mode 0660, despite
        // umask 077.
        EXPECT_EQ(test::entrada(impreso), test::archivo(0660, grupo));
        EXPECT_TRUE(lectores::infoPdf(impreso).contains(QRegularExpression("Pages:\\s+3\\b")));
        EXPECT_TRUE(lectores::textoPdf(impreso, 3).contains("3 / 3"));
        lectores::copiaMuestra(impreso, QStringLiteral("impresion"));
    }
    // Hidden and system entries are listed as well. Exactly the three PDFs remain, so no link or
    // leftover file survives.
    EXPECT_EQ(QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot),
              (QStringList{"impreso1.pdf", "impreso2.pdf", "impreso3.pdf"}));

    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    const QString falta = dir.filePath("no/existe/impreso.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(falta);
    // A name whose folder does not exist is refused. The critical message names the full path, and
    // no file appears.
    EXPECT_FALSE(visor->imprime(printer));
    EXPECT_TRUE(prompt.last().text.contains(falta)) << prompt.last().text.toStdString();
    EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
    EXPECT_FALSE(QFileInfo::exists(falta));
}

}  // namespace
