// The report layer on small layouts, judged through poppler's readers of the PDF it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/Qr.h"
#include "platform/Report.h"
#include "support/EnlacePlantado.h"
#include "support/Lectores.h"
#include "support/OtroUsuario.h"

using namespace platform::report;

namespace {

// Builds a two-column table (NOMBRE, IMPORTE) of n rows. Row i holds "prefijo i" and i×1000.5 with
// two decimals, so row 1 is "Fila 1" / "1000.50" and row 2 is "Fila 2" / "2001.00". Counting from
// 1 lets text searches such as "Fila 55" find the last row.
Rows filas(int n, const QString& prefijo = QStringLiteral("Fila")) {
    Rows r;
    r.columns = {QStringLiteral("NOMBRE"), QStringLiteral("IMPORTE")};
    for (int i = 1; i <= n; ++i)
        r.rows.push_back(
            {QStringLiteral("%1 %2").arg(prefijo).arg(i), QString::number(i * 1000.5, 'f', 2)});
    return r;
}

// The sub-report's detail is one 200-twip line whose field binds "nombre" to the upper-case NOMBRE
// column, giving "Renglon 1" … "Renglon n". The differing case works because binding ignores case,
// as the first test shows.
std::shared_ptr<Report> subReporte(int n) {
    auto sub = std::make_shared<Report>();
    sub->data = filas(n, QStringLiteral("Renglon"));
    Section& d = sub->section(SectionType::Detail);
    d.height = 200;
    d.controls.push_back(Control::field("txtNombre", 0, 0, 3000, 200, "nombre"));
    return sub;
}

// Searches pdftotext -bbox output for the first word element whose text is exactly palabra and
// returns its top edge in points. For example, yMin="123.4" …>DEBAJO< gives 123.4. escape() keeps
// characters in the word literal, and -1 means no match, so callers assert a positive value.
double yMin(const QString& bbox, const QString& palabra) {
    const QRegularExpression re(
        QStringLiteral("yMin=\"([0-9.]+)\"[^>]*>%1<").arg(QRegularExpression::escape(palabra)));
    const auto m = re.match(bbox);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

class ReportTest : public ::testing::Test {
protected:
    // r.pages() must already hold a layout, so run() has to succeed first. A failed write is
    // reported with writePdf's error text, but the path is still returned and the readers then
    // fail on their own.
    QString pdf(const Report& r, const QString& nombre = QStringLiteral("r.pdf")) {
        const QString archivo = dir.filePath(nombre);
        QString error;
        EXPECT_TRUE(writePdf(*r.pages(), archivo, &error)) << error.toStdString();
        return archivo;
    }
    // Each test gets a fresh directory. Writing twice under the default name overwrites r.pdf.
    QTemporaryDir dir;
};

TEST_F(ReportTest, EventsComeInOrderAndBoundFieldsReplaceEarlierText) {
    Report r;
    r.data = filas(2);
    // eventos logs the order of the callbacks. vistos logs txtNombre's text each time a section's
    // event runs.
    QStringList eventos;
    QStringList vistos;
    r.onReportStart = [&](Report&) { eventos << "start"; };
    // The end event also records whether pages already exist when it fires.
    r.onReportEnd = [&](Report& rep) { eventos << (rep.pages() ? "end+pages" : "end"); };
    // Gives each section 300 twips and an event that logs the section's name and the field's
    // current text. nombre is captured by value because it points at a string literal.
    const auto seccion = [&](SectionType t, const char* nombre) {
        Section& s = r.section(t);
        s.height = 300;
        s.format = [&eventos, &vistos, nombre](Report& rep) {
            eventos << nombre;
            if (Control* c = rep.control("txtNombre")) vistos << c->text;
        };
    };
    seccion(SectionType::ReportHeader, "reportHeader");
    seccion(SectionType::PageHeader, "pageHeader");
    seccion(SectionType::GroupHeader, "groupHeader");
    seccion(SectionType::Detail, "detail");
    seccion(SectionType::GroupFooter, "groupFooter");
    seccion(SectionType::PageFooter, "pageFooter");
    seccion(SectionType::ReportFooter, "reportFooter");
    // The binding "NoMbRe" differs in case from the column NOMBRE, and the expected "Fila 1|Fila
    // 2" shows the match ignores case. The preset text must be replaced by each row's value.
    Control campo = Control::field("txtNombre", 0, 0, 3000, 250, "NoMbRe");
    campo.text = QStringLiteral("puesto antes");
    r.section(SectionType::Detail).controls.push_back(campo);
    ASSERT_TRUE(r.run());
    // The page footer is expected after the report footer, because the last page closes after the
    // report's final section.
    EXPECT_EQ(eventos.join(','),
              "start,reportHeader,pageHeader,groupHeader,detail,detail,groupFooter,reportFooter,"
              "pageFooter,end+pages");
    // The detail's event sees its row's value, never the text set before.
    EXPECT_EQ(vistos.mid(3, 2).join('|'), "Fila 1|Fila 2");
    const QString texto = lectores::textoPdf(pdf(r));
    EXPECT_TRUE(texto.contains("Fila 2"));
    EXPECT_FALSE(texto.contains("puesto antes"));
}

TEST_F(ReportTest, RowsSpillOntoALetterPageWithPageCountsAndAWholeFooter) {
    Report r;
    // 55 rows of 260 twips (14300) plus a 400-twip header, a 300-twip page footer and a 2400-twip
    // report footer exceed one letter page of 15840 twips, so exactly two pages are expected.
    r.data = filas(55);
    r.section(SectionType::ReportHeader).height = 400;
    r.section(SectionType::ReportHeader)
        .controls.push_back(
            Control::label("lblTitulo", 0, 0, 5000, 300, "ENCABEZADO DEL REPORTE", 12, true));
    Section& d = r.section(SectionType::Detail);
    d.height = 260;
    d.controls.push_back(Control::field("txtNombre", 0, 0, 3000, 250, "NOMBRE"));
    d.controls.push_back(Control::field("txtImporte", 3000, 0, 2000, 250, "IMPORTE", 8, false,
                                        Align::Right, "#,##0.00"));
    Section& pie = r.section(SectionType::PageFooter);
    pie.height = 300;
    Control paginas = Control::field("txtPagina", 4000, 0, 2000, 250, {});
    // "page / pages" needs the total page count, so this field can only be filled after the whole
    // layout is known.
    paginas.summary = Summary::PageOfPages;
    pie.controls.push_back(paginas);
    Section& fin = r.section(SectionType::ReportFooter);
    // Three labels 800 twips apart inside a 2400-twip footer. The test expects all three on page
    // 2, which means the footer is never split across pages.
    fin.height = 2400;
    for (int i = 0; i < 3; ++i)
        fin.controls.push_back(Control::label(QStringLiteral("lblPie%1").arg(i), 0, i * 800, 4000,
                                              250, QStringLiteral("PIE FINAL %1").arg(i + 1)));
    ASSERT_TRUE(r.run());
    ASSERT_EQ(r.pages()->pages.size(), 2u);
    const QString archivo = pdf(r);
    const QString uno = lectores::textoPdf(archivo, 1), dos = lectores::textoPdf(archivo, 2);
    EXPECT_TRUE(uno.contains("1 / 2"));
    EXPECT_TRUE(dos.contains("2 / 2"));
    EXPECT_TRUE(uno.contains("ENCABEZADO DEL REPORTE"));
    // The report header appears only once, on the first page.
    EXPECT_FALSE(dos.contains("ENCABEZADO"));
    EXPECT_TRUE(uno.contains(QRegularExpression("Fila 1\\b")) &&
                dos.contains(QRegularExpression("Fila 55\\b")));
    EXPECT_TRUE(uno.contains("1,000.50"));
    // The report footer moves whole.
    EXPECT_EQ(dos.count(QRegularExpression("PIE FINAL [123]")), 3);
    // Letter size in points is 612×792; pdfinfo reports it as such.
    EXPECT_TRUE(lectores::infoPdf(archivo).contains(
        QRegularExpression("Page size:\\s+612 x 792 pts \\(letter\\)")));
    EXPECT_TRUE(lectores::infoPdf(archivo).contains(QRegularExpression("Pages:\\s+2\\b")));
}

TEST_F(ReportTest, AGrowingSubReportFillsTheGapThenPushesTheControlBelow) {
    // The header holds a 400-twip sub-report box and a label at 600, and each sub-report row is
    // 200 twips. With 1 row (200) the box is not full. With 3 rows (600) the box and the 200-twip
    // gap up to the label are filled exactly, so the label stays put. With 5 rows (1000) the
    // content overruns 600 by 400 twips, which is 20 points.
    const auto corre = [&](int renglones) {
        Report r;
        Section& h = r.section(SectionType::ReportHeader);
        h.height = 1200;
        h.controls.push_back(Control::sub("srLista", 0, 0, 3000, 400, subReporte(renglones)));
        h.controls.push_back(Control::label("lblDebajo", 0, 600, 3000, 200, "DEBAJO"));
        EXPECT_TRUE(r.run());
        const QString archivo = pdf(r, QStringLiteral("sub%1.pdf").arg(renglones));
        const QString bbox = lectores::salida("pdftotext", {"-bbox", archivo, "-"});
        // ">Renglon<" checks that the sub-report's words reached the PDF as separate words.
        EXPECT_TRUE(bbox.contains(QStringLiteral(">Renglon<")));
        return yMin(bbox, "DEBAJO");
    };
    const double quieto = corre(1), lleno = corre(3), crecido = corre(5);
    ASSERT_GT(quieto, 0);
    EXPECT_NEAR(lleno, quieto, 0.5);           // 3 rows fill the box and the gap under it
    EXPECT_NEAR(crecido - quieto, 20.0, 0.5);  // 5 rows push it down by 400 twips
}

TEST_F(ReportTest, TallSectionsBreakBetweenSubReportRows) {
    Report r;
    Section& h = r.section(SectionType::ReportHeader);
    h.height = 600;
    // 80 rows of 200 twips need 16000 twips, more than a letter page's 15840. The header section
    // therefore has to break between sub-report rows, giving two pages.
    h.controls.push_back(Control::sub("srLista", 0, 0, 3000, 200, subReporte(80)));
    ASSERT_TRUE(r.run());
    const auto doc = r.pages();
    ASSERT_EQ(doc->pages.size(), 2u);
    const QString texto = lectores::textoPdf(pdf(r));
    // The trailing newline or space keeps "Renglon 8" from matching inside "Renglon 80".
    for (int i = 1; i <= 80; ++i)
        EXPECT_TRUE(texto.contains(QStringLiteral("Renglon %1\n").arg(i)) ||
                    texto.contains(QStringLiteral("Renglon %1 ").arg(i)))
            << i;
    // No item on page 1 may reach past the bottom margin; 0.5 twip allows for rounding.
    for (const Item& it : doc->pages[0].items)
        EXPECT_LE(it.top + it.height, kLetterHeight - r.marginBottom + 0.5);
}

TEST_F(ReportTest, TextIsExactEmbeddedAndLongSealsWrapWhole) {
    QString sello;
    // 12 copies of a 32-character run make 384 characters with no spaces, so wrapping can only cut
    // between characters. Every character must survive.
    for (int i = 0; i < 12; ++i) sello += QStringLiteral("AbCdEfGhIjKlMnOpQrStUvWxYz0123+/");
    Report r;
    Section& h = r.section(SectionType::ReportHeader);
    h.height = 800;
    // Accents, an ampersand, angle brackets and a typographic apostrophe must come back exactly,
    // with no escaping or substitution.
    h.controls.push_back(Control::label(
        "lblNombre", 0, 0, 6000, 250, QStringLiteral("José Peña Ñandú & <Ávila> O’Neil"), 9, true));
    h.controls.push_back(Control::field("txtSello", 0, 300, 4000, 200, {}, 6));
    h.controls.push_back(Control::label("lblDespues", 0, 600, 3000, 200, "DESPUES DEL SELLO"));
    // The field has no binding ({}), so text set before run() survives. In the first test, by
    // contrast, a bound field's text is replaced.
    r.control("txtSello")->text = sello;
    ASSERT_TRUE(r.run());
    const QString archivo = pdf(r);
    const QString texto = lectores::textoPdf(archivo);
    EXPECT_TRUE(texto.contains(QStringLiteral("José Peña Ñandú & <Ávila> O’Neil")))
        << texto.toStdString();
    // sinEspacios drops the whitespace the reader inserts at wrapped line ends, so the seal can be
    // compared whole.
    EXPECT_TRUE(lectores::sinEspacios(texto).contains(sello));
    // The seal grew its box and pushed the label under it; nothing overlaps.
    const QString bbox = lectores::salida("pdftotext", {"-bbox", archivo, "-"});
    const double despues = yMin(bbox, "DESPUES");
    double ultimo = 0;
    for (const Item& it : r.pages()->pages[0].items)
        if (it.text == sello) ultimo = (it.top + it.height) / 20.0;
    EXPECT_GE(despues, ultimo - 0.5);
    const QString fuentes = lectores::salida("pdffonts", {archivo});
    // pdffonts must list the regular and bold faces of the requested family with a "yes" later on
    // their lines. No other family may appear.
    EXPECT_TRUE(fuentes.contains(QRegularExpression("LiberationSans-Bold\\s.*yes")) &&
                fuentes.contains(QRegularExpression("LiberationSans\\s.*yes")))
        << fuentes.toStdString();
    EXPECT_FALSE(fuentes.contains("DejaVu"));
}

TEST_F(ReportTest, WatermarkOnlyWhenSet) {
    QImage marca(400, 200, QImage::Format_ARGB32);
    // The image is transparent except for a 300×100 red rectangle, so red pixels can appear only
    // through the watermark.
    marca.fill(Qt::transparent);
    {
        QPainter p(&marca);
        p.fillRect(QRect(50, 50, 300, 100), QColor(255, 90, 90));
    }
    for (const bool conMarca : {false, true}) {
        Report r;
        r.section(SectionType::ReportHeader).height = 300;
        r.section(SectionType::ReportHeader)
            .controls.push_back(Control::label("l", 0, 0, 3000, 250, "Texto"));
        if (conMarca) r.watermark = marca;
        ASSERT_TRUE(r.run());
        const QImage pagina = lectores::imagenPdf(pdf(r), 1, 50);
        ASSERT_FALSE(pagina.isNull());
        if (conMarca)
            EXPECT_GT(lectores::pixelesRojos(pagina), 1000);
        else
            EXPECT_EQ(lectores::pixelesRojos(pagina), 0);
    }
}

// A machine-read picture goes in as one bit a pixel, each pixel an exact square, whichever form
// it came in: the QR drawing's own, stored white first, in full colour, or read back from a BMP.
TEST_F(ReportTest, SharpPicturesGoInAsExactOneBitSquares) {
    const QImage simbolo = platform::qr::encode(
        "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=5FB2822E");
    ASSERT_FALSE(simbolo.isNull());
    // invertPixels plus a swapped colour table keep the same look but put white at index 0 instead
    // of black.
    QImage blancoPrimero = simbolo.copy();
    blancoPrimero.invertPixels();
    blancoPrimero.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    QByteArray bmp;
    {
        QBuffer b(&bmp);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(simbolo.save(&b, "BMP"));
    }
    QImage leida;
    ASSERT_TRUE(leida.loadFromData(bmp));
    const struct {
        const char* forma;
        QImage imagen;
    } casos[] = {
        {"drawn", simbolo},
        {"white first", blancoPrimero},
        {"colour", simbolo.convertToFormat(QImage::Format_ARGB32)},
        {"from BMP", leida},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.forma);
        Report r;
        r.section(SectionType::ReportHeader).height = 1500;
        Control img = Control::image(QStringLiteral("img"), 100, 100, 1300, 1300);
        img.picture = c.imagen;
        // Turning smoothing off requests the exact-square, one-bit path that this test checks.
        img.smooth = false;
        r.section(SectionType::ReportHeader).controls.push_back(img);
        ASSERT_TRUE(r.run());
        const QString archivo = pdf(r);
        // In pdfimages -list, the columns after width and height must read gray, one component,
        // one bit per component.
        EXPECT_TRUE(
            lectores::salida(QStringLiteral("pdfimages"), {QStringLiteral("-list"), archivo})
                .contains(QRegularExpression(
                    QStringLiteral("image\\s+\\d+\\s+\\d+\\s+gray\\s+1\\s+1\\s"))));
        const QString base = dir.filePath(QStringLiteral("img"));
        // pdfimages -png names the first image base-000.png.
        lectores::salida(QStringLiteral("pdfimages"), {QStringLiteral("-png"), archivo, base});
        const QImage puesta(base + QStringLiteral("-000.png"));
        ASSERT_FALSE(puesta.isNull());
        // Enlarged by a whole factor, to about 200 pixels an inch.
        const int factor = puesta.width() / simbolo.width();
        ASSERT_GT(factor, 1);
        ASSERT_EQ(puesta.width(), simbolo.width() * factor);
        ASSERT_EQ(puesta.height(), simbolo.height() * factor);
        // Every output pixel is compared, at a gray threshold of 128, with the source pixel it was
        // scaled from (x/factor, y/factor). A single differing pixel fails the test.
        int distintos = 0;
        for (int y = 0; y < puesta.height(); ++y)
            for (int x = 0; x < puesta.width(); ++x)
                if (qGray(puesta.pixel(x, y)) < 128 !=
                    (qGray(simbolo.pixel(x / factor, y / factor)) < 128))
                    ++distintos;
        EXPECT_EQ(distintos, 0);
    }
}

TEST_F(ReportTest, FormatsOfBoundValues) {
    struct Caso {
        QVariant valor;
        const char* formato;
        const char* esperado;
    } casos[] = {
        {QVariant(1234.5), "#,##0.00", "1,234.50"},
        {QStringLiteral("0.125"), "0.00", "0.13"},
        {QStringLiteral("2024-01-31"), "dd/mm/yyyy", "31/01/2024"},
        {QStringLiteral("2024-01-31T08:05:09"), "dd/mm/yyyy hh:mm:ss", "31/01/2024 08:05:09"},
        {QStringLiteral("2024-03-15 10:05:00"), "yyyy-mm-ddThh:mm:ss", "2024-03-15T10:05:00"},
        {QStringLiteral("abc"), "#,##0.00", "abc"},
        {QVariant(), "#,##0.00", ""},
        {QStringLiteral("texto"), "", "texto"},
    };
    // Rounding: "0.125" gives "0.13". In dates, mm means month, but after hh it means minutes.
    // Text that is not a number passes through unchanged, a null value gives "", and an empty
    // format returns the text as it is.
    for (const Caso& c : casos)
        EXPECT_EQ(formatValue(c.valor, QString::fromUtf8(c.formato)), QString::fromUtf8(c.esperado))
            << c.formato;
}

TEST_F(ReportTest, WritersKeepEveryTextOfThePages) {
    Report r;
    // 45 rows of 300 twips under a 300-twip header make two pages.
    r.data = filas(45);
    r.section(SectionType::ReportHeader).height = 300;
    r.section(SectionType::ReportHeader)
        .controls.push_back(Control::label("t", 0, 0, 6000, 250,
                                           QStringLiteral("Título Ñ & <x> {llave}"), 10, true));
    Section& d = r.section(SectionType::Detail);
    d.height = 300;
    d.controls.push_back(Control::field("a", 0, 0, 3000, 250, "NOMBRE"));
    d.controls.push_back(Control::field("b", 3500, 0, 2000, 250, "IMPORTE"));
    ASSERT_TRUE(r.run());
    const Document& doc = *r.pages();
    ASSERT_EQ(doc.pages.size(), 2u);
    QStringList textos;
    // Every item's text is gathered in reading order; each writer's output must contain each one.
    for (const Page& p : doc.pages)
        for (const Item* it : readingOrder(p)) textos << it->text;

    QString error;
    const QString rtf = dir.filePath("r.rtf"), xlsx = dir.filePath("r.xlsx");
    ASSERT_TRUE(writeRtf(doc, rtf, &error)) << error.toStdString();
    // With default options, the workbook has one sheet per page: xlsx2csv -a prints one "--------
    // n" separator per sheet, and two are expected.
    ASSERT_TRUE(writeXlsx(doc, xlsx, {}, &error)) << error.toStdString();
    // unrtf writes the document's code page as it is.
    const QString deRtf = QString::fromLatin1(lectores::bytes("unrtf", {"--text", rtf}));
    const QString hojas = lectores::salida("xlsx2csv", {"-a", xlsx});
    const QString dePdf = lectores::textoPdf(pdf(r));
    for (const QString& t : textos) {
        EXPECT_TRUE(deRtf.contains(t)) << "rtf " << t.toStdString();
        EXPECT_TRUE(hojas.contains(t)) << "xlsx " << t.toStdString();
        EXPECT_TRUE(dePdf.contains(t)) << "pdf " << t.toStdString();
    }
    EXPECT_EQ(hojas.count(QRegularExpression("^-------- \\d", QRegularExpression::MultilineOption)),
              2);
    // One sheet: both pages follow one another, the text in its own row and column.
    ASSERT_TRUE(writeXlsx(doc, xlsx, {false, 1011, 128}, &error)) << error.toStdString();
    const QString una = lectores::salida("xlsx2csv", {xlsx});
    // Row 45's amount is 45×1000.5 = 45022.50, so the cell after its name starts with 4, either
    // directly or after one empty column.
    EXPECT_TRUE(una.contains("Fila 45,4") || una.contains("Fila 45,,4")) << una.toStdString();
    EXPECT_TRUE(una.contains("Fila 1,"));
    lectores::copiaMuestra(xlsx, "excel", "reporte-prueba.xlsx");
}

TEST_F(ReportTest, AFileThatCannotBeWrittenKeepsTheOldOne) {
    Report r;
    r.section(SectionType::ReportHeader).height = 300;
    r.section(SectionType::ReportHeader)
        .controls.push_back(Control::label("l", 0, 0, 3000, 250, "Nuevo"));
    ASSERT_TRUE(r.run());
    // A directory already stands at the target name. The second target sits under folders that do
    // not exist.
    const QString carpeta = dir.filePath("ocupado.pdf");
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const QString falta = dir.filePath("no/existe/r.pdf");
    for (const QString& destino : {carpeta, falta}) {
        QString error;
        // All three writers must fail and leave error text for both targets.
        EXPECT_FALSE(writePdf(*r.pages(), destino, &error));
        EXPECT_FALSE(writeRtf(*r.pages(), destino, &error));
        EXPECT_FALSE(writeXlsx(*r.pages(), destino, {}, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_TRUE(QFileInfo(carpeta).isDir());
    // Afterward the temporary directory holds no files, hidden ones included, so no partial or
    // temporary output is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

// A link at a PDF's name in a folder a group shares, to a file of the writer's own elsewhere
// (or dangling): the PDF replaces the link, the file elsewhere stays as it was. The PDF of a
// shared folder takes the group's bits whatever the umask; one saved where the user chose keeps
// the umask's.
TEST_F(ReportTest, ALinkAtThePdfsNameIsReplacedNeverWrittenThrough) {
    Report r;
    r.section(SectionType::ReportHeader).height = 300;
    r.section(SectionType::ReportHeader)
        .controls.push_back(Control::label("l", 0, 0, 3000, 250, "Recibo"));
    ASSERT_TRUE(r.run());
    // A group the test user can assign. The folder gets that group and setgid 2770, so new files
    // inside it inherit the group.
    const gid_t grupo = test::grupoQuePuedeDar();
    const QString carpeta = dir.filePath("salida"), lejos = dir.filePath("propio");
    ASSERT_TRUE(QDir().mkpath(carpeta) && QDir().mkpath(lejos));
    const QByteArray n = QFile::encodeName(carpeta);
    ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), grupo), 0);
    ASSERT_EQ(::chmod(n.constData(), 02770), 0);
    const struct {
        const char* nombre;
        Sharing sharing;
        bool vivo;
        mode_t modo;
    } casos[] = {
        {"receipt, live link", Sharing::FolderGroup, true, 0660},
        {"receipt, dangling link", Sharing::FolderGroup, false, 0660},
        {"export, live link", Sharing::Umask, true, 0600},
        {"export, dangling link", Sharing::Umask, false, 0600},
    };
    int i = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Plants a link at the PDF's name pointing to a file in the other folder, or to nowhere
        // for the dangling cases. The counter gives each case its own names.
        const test::EnlacePlantado enlace(lejos, QStringLiteral("secreto%1").arg(++i), c.vivo);
        const QString pdf = QDir(carpeta).filePath(QStringLiteral("R%1.pdf").arg(i));
        ASSERT_TRUE(enlace.planta(pdf));
        // umask 077 is set only around the write and restored at once. FolderGroup must still give
        // 0660, while Umask keeps 0600.
        const mode_t antes = ::umask(077);
        QString error;
        const bool escrito = writePdf(*r.pages(), pdf, &error, c.sharing);
        ::umask(antes);
        ASSERT_TRUE(escrito) << error.toStdString();
        // The link's target must be unchanged; the PDF name must now be a regular file with the
        // expected mode and the folder's group.
        EXPECT_EQ(enlace.estado(), enlace.antes());
        EXPECT_EQ(test::entrada(pdf), test::archivo(c.modo, grupo));
        EXPECT_TRUE(lectores::textoPdf(pdf).contains("Recibo"));
    }
    // One PDF per case, with no leftover links or temporary files.
    EXPECT_EQ(QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4);
}

// A page break in the report footer, switched by the rows' event; the footer's event hides the
// page header for the pages after it; a page number field reads its page while its event runs.
TEST_F(ReportTest, ASwitchedOnPageBreakStartsAPageThatTheFooterLeftWithoutPageHeader) {
    for (const bool encendido : {true, false}) {
        SCOPED_TRACE(encendido);
        Report r;
        r.data = filas(3);
        Section& titulos = r.section(SectionType::PageHeader);
        titulos.height = 300;
        titulos.controls.push_back(
            Control::label("lblTitulos", 0, 0, 4000, 250, "TITULOS DE COLUMNA"));
        Section& d = r.section(SectionType::Detail);
        d.height = 260;
        d.controls.push_back(Control::field("txtNombre", 0, 0, 3000, 250, "NOMBRE"));
        // The event reaches a control that lives in the report footer by its name. Its visibility
        // then decides whether the break takes effect.
        d.format = [encendido](Report& rep) { rep.control("PageBreak1")->visible = encendido; };
        Section& pie = r.section(SectionType::PageFooter);
        pie.height = 300;
        Control numero = Control::field("txtPagina", 0, 0, 1000, 250, {});
        numero.summary = Summary::PageNumber;
        pie.controls.push_back(numero);
        QStringList leidas;
        // The page footer's event records the page number field's text each time it runs, once per
        // page.
        pie.format = [&leidas](Report& rep) { leidas << rep.control("txtPagina")->text; };
        Section& fin = r.section(SectionType::ReportFooter);
        fin.height = 900;
        fin.controls.push_back(Control::label("lblArriba", 0, 0, 4000, 250, "ANTES DEL SALTO"));
        // The break sits at 400 twips, between a label at 0 and a label at 500.
        fin.controls.push_back(Control::pageBreak("PageBreak1", 400));
        fin.controls.push_back(Control::label("lblAbajo", 0, 500, 4000, 250, "DESPUES DEL SALTO"));
        // Hiding the page header from inside the footer's event affects only pages that start
        // after it, so page 1 keeps its titles.
        fin.format = [](Report& rep) {
            if (rep.control("PageBreak1")->visible)
                rep.section(SectionType::PageHeader).visible = false;
        };
        ASSERT_TRUE(r.run());
        const QString archivo = pdf(r);
        if (encendido) {
            ASSERT_EQ(r.pages()->pages.size(), 2u);
            const QString uno = lectores::textoPdf(archivo, 1),
                          dos = lectores::textoPdf(archivo, 2);
            EXPECT_TRUE(uno.contains("TITULOS DE COLUMNA") && uno.contains("Fila 3") &&
                        uno.contains("ANTES DEL SALTO"));
            EXPECT_FALSE(uno.contains("DESPUES"));
            EXPECT_TRUE(dos.contains("DESPUES DEL SALTO"));
            EXPECT_FALSE(dos.contains("TITULOS")) << dos.toStdString();
            EXPECT_EQ(leidas.join(','), "1,2");
            // The part after the break starts at the new page's top margin.
            for (const Item& it : r.pages()->pages[1].items)
                if (it.text == "DESPUES DEL SALTO") {
                    // The part after the break starts at the new page's top margin plus 500 − 400
                    // = 100 twips.
                    EXPECT_DOUBLE_EQ(it.top, r.marginTop + 100);
                }
        } else {
            ASSERT_EQ(r.pages()->pages.size(), 1u);
            const QString uno = lectores::textoPdf(archivo, 1);
            EXPECT_TRUE(uno.contains("TITULOS DE COLUMNA") && uno.contains("ANTES DEL SALTO") &&
                        uno.contains("DESPUES DEL SALTO"));
            // With the break invisible, everything fits on one page and the footer event runs
            // once.
            EXPECT_EQ(leidas.join(','), "1");
        }
    }
}

}  // namespace
