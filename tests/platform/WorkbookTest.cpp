// The workbook layer: what it writes reads back cell for cell (and xlsx2csv agrees), the .xls
// fixture reads as its .xlsx twin, and damaged files give an error instead of a crash.
#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/Workbook.h"
#include "platform/WorkbookReaders.h"

using platform::workbook::Cell;
using platform::workbook::Workbook;
using platform::workbook::Writer;

namespace {

// T, N and D build text, number and date cells, so each table row below fits on one line. T reads
// its literal as UTF-8, which keeps the accented characters.
Cell T(const char* s) { return Cell::ofText(QString::fromUtf8(s)); }
Cell N(double v) { return Cell::ofNumber(v); }
Cell D(int y, int m, int d) { return Cell::ofDate(QDate(y, m, d)); }
// E is a default Cell. expectCatalogo compares it through show, so a position never written must
// read back with the same type and text as this default.
const Cell E;

// The cells of the sheet "Catálogo", as fixtures/libro_xls.py writes them too.
const std::vector<std::vector<Cell>> kCatalogo = {
    {T("Clave"), T("Descripción"), T("Importe"), T("Fecha")},
    {T("01"), T("Niño ñandú\nsegunda línea"), N(12.5), D(2024, 3, 1)},
    {N(1), T("ÁÉÍÓÚ Ü"), E, D(1999, 12, 31)},
    {E, E, E, E},
    {N(123456789012), T("último"), N(-0.35), E},
};

// Joins a fixture's name, read as UTF-8, to the directory the VELSARIO_TEST_FIXTURES macro names.
QString fixture(const char* name) {
    return QDir(QStringLiteral(VELSARIO_TEST_FIXTURES)).filePath(QString::fromUtf8(name));
}

// Prints the cell's type code, a colon and its text. One string comparison then checks the kind
// and the value together: a text "1" and a number 1 differ in the prefix.
std::string show(const Cell& c) {
    return std::to_string(static_cast<int>(c.type)) + ":" + c.toText().toStdString();
}

// Row indexes given to writeRow are zero-based, so kCatalogo row r is later read back as sheet row
// r + 1. The second sheet holds only a header row, so it reads with no data rows.
void writeCatalogo(Writer& w) {
    ASSERT_TRUE(w.addSheet(QStringLiteral("Catálogo")));
    for (size_t r = 0; r < kCatalogo.size(); ++r)
        ASSERT_TRUE(w.writeRow(static_cast<int>(r), kCatalogo[r]));
    ASSERT_TRUE(w.addSheet(QStringLiteral("c_Vacia")));
    ASSERT_TRUE(w.writeRow(0, {T("C_CLAVE"), T("Descripcion")}));
}

// Row 0 of kCatalogo becomes the header, and the other four rows become data. The all-empty row
// {E,E,E,E} still counts, which is why rows.size() must equal kCatalogo.size() - 1.
void expectCatalogo(Workbook& wb) {
    QString error;
    // The name is looked up lowercase and with a trailing "$", the spelling tables() lists.
    // sheet() must therefore ignore case and accept that suffix.
    const auto sheet = wb.sheet(QStringLiteral("catálogo$"), &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    ASSERT_EQ(sheet->header.size(), 4u);
    EXPECT_EQ(sheet->header[1], QStringLiteral("Descripción"));
    // Data row r - 1 must carry number r + 1. For example, kCatalogo row 1 is rows[0], numbered 2
    // as in the sheet.
    ASSERT_EQ(sheet->rows.size(), kCatalogo.size() - 1);
    for (size_t r = 1; r < kCatalogo.size(); ++r) {
        const auto& row = sheet->rows[r - 1];
        EXPECT_EQ(row.number, static_cast<int>(r) + 1);
        for (size_t c = 0; c < kCatalogo[r].size(); ++c)
            EXPECT_EQ(show(sheet->cell(row, static_cast<int>(c))), show(kCatalogo[r][c]))
                << "row " << r << " column " << c;
    }
    // column() trims blanks and ignores case, so " descripción " finds index 1. A header that is
    // absent gives -1.
    EXPECT_EQ(sheet->column(QStringLiteral(" descripción ")), 1);
    EXPECT_EQ(sheet->column(QStringLiteral("Nada")), -1);
    // A sheet with only a header still opens. Its rows are simply empty.
    const auto vacia = wb.sheet(QStringLiteral("c_Vacia"), &error);
    ASSERT_TRUE(vacia);
    EXPECT_TRUE(vacia->rows.empty());
    // columns() joins every sheet's headers in sheet order. The first six are Catálogo's four and
    // then c_Vacia's two. mid limits the check to those six, so a later sheet such as Tipos does
    // not change the result.
    EXPECT_EQ(wb.columns(&error).mid(0, 6).join('|').toStdString(),
              "Clave|Descripción|Importe|Fecha|C_CLAVE|Descripcion");
}

// xlsx2csv's view of one sheet, one list of values per line.
std::vector<QStringList> xlsx2csv(const QString& file, int sheet) {
    // -s picks the sheet by number, with 1 meaning the first. -f prints dates as day/month/year,
    // the same form toText gives date cells. Tab separators and --no-line-breaks keep each row on
    // one output line.
    QProcess p;
    p.start(QStringLiteral("xlsx2csv"),
            {QStringLiteral("-s"), QString::number(sheet), QStringLiteral("-f"),
             QStringLiteral("%d/%m/%Y"), QStringLiteral("-d"), QStringLiteral("tab"),
             QStringLiteral("--no-line-breaks"), file});
    // Waits at most 30 seconds. On a timeout the expectation fails, but whatever output there is
    // still gets parsed.
    EXPECT_TRUE(p.waitForFinished(30000));
    std::vector<QStringList> lines;
    // Blank lines are dropped, so a row with no values yields no line at all. Each remaining line
    // splits on tabs into one value per column.
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!l.isEmpty()) lines.push_back(l.split(QLatin1Char('\t')));
    return lines;
}

// Rewrites one part of a zip package.
void replacePart(const QString& file, const char* part, const QByteArray& content) {
    // The package is opened in place, and ZIP_FL_OVERWRITE replaces an entry of the same name. A
    // part name not yet present is added.
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(file).constData(), 0, &err);
    ASSERT_TRUE(z);
    // zip_source_buffer with freep 0 neither copies nor frees the buffer, and libzip reads it when
    // zip_close writes the archive. keep holds the bytes in storage this function owns. Each call
    // overwrites keep.
    static QByteArray keep;
    keep = content;
    zip_source_t* src =
        zip_source_buffer(z, keep.constData(), static_cast<zip_uint64_t>(keep.size()), 0);
    // ZIP_FL_ENC_UTF_8 marks the entry name as UTF-8.
    ASSERT_GE(zip_file_add(z, part, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(z), 0);
}

// Reads one entry whole. An empty array comes back when the file doesn't open or the entry is
// absent.
QByteArray part(const QString& file, const char* name) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &err);
    if (!z) return {};
    zip_stat_t st;
    QByteArray data;
    if (zip_stat(z, name, 0, &st) == 0) {
        // The buffer is sized from zip_stat's uncompressed size and then filled by a single
        // zip_fread.
        data.resize(static_cast<qsizetype>(st.size));
        zip_file_t* f = zip_fopen(z, name, 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
    }
    // zip_discard closes the read-only archive without writing anything back.
    zip_discard(z);
    return data;
}

// Each test gets its own QTemporaryDir, and path() names files inside it. Files written by one
// test never meet another's, and the directory is removed with the fixture.
class WorkbookTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Writes Catálogo and c_Vacia, then Tipos with booleans, a large number and a numeric-looking
    // text. Claves is a defined name over Catálogo's key column, and tables() lists it after the
    // sheets. The tests below rewrite xl/worksheets/sheet1.xml and then read Catálogo, which
    // relies on Catálogo being sheet1.
    QString writeBook(const char* name) {
        Writer w;
        writeCatalogo(w);
        w.addSheet(QStringLiteral("Tipos"));
        w.writeRow(0, {T("A"), T("B")});
        w.writeRow(1, {Cell::ofBoolean(true), Cell::ofBoolean(false)});
        // The number must read back as "1.23456789012346E+17", while "1.5" stays a text cell
        // rather than becoming a number.
        w.writeRow(2, {N(1.23456789012346e17), T("1.5")});
        w.defineName(QStringLiteral("Claves"), QStringLiteral("='Catálogo'!$A$1:$A$5"));
        QString error;
        EXPECT_TRUE(w.save(path(name), &error)) << error.toStdString();
        return path(name);
    }
    // Cell B2 of a sheet whose text, as the part spells it, is `xml`, held as `form`: a formula's
    // ("str"), inline ("inlineStr") or shared ("s").
    Cell cellSpelt(const QByteArray& xml, const char* form) {
        // Each call writes a fresh book and replaces its first sheet with two rows. The header
        // uses inline strings, so it needs no shared table. For "s", B2 points at shared item 0,
        // which is why the table is replaced with xml as its only item.
        const QString libro = writeBook("texto.xlsx");
        QByteArray celda;
        if (std::strcmp(form, "str") == 0)
            celda = "<c r=\"B2\" t=\"str\"><f>A1</f><v>" + xml + "</v></c>";
        else if (std::strcmp(form, "inlineStr") == 0)
            celda = "<c r=\"B2\" t=\"inlineStr\"><is><t>" + xml + "</t></is></c>";
        else
            celda = "<c r=\"B2\" t=\"s\"><v>0</v></c>";
        // A2 holds the number 1 and B2 holds the cell built above. That makes row 2 the single
        // data row.
        replacePart(
            libro, "xl/worksheets/sheet1.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Clave</t></is></c><c r=\"B1\" "
            "t=\"inlineStr\"><is><t>Texto</t></is></c></row><row r=\"2\"><c "
            "r=\"A2\"><v>1</v></c>" +
                celda + "</row></sheetData></worksheet>");
        // Only the shared form touches sharedStrings.xml. The other two forms carry their text
        // inside the sheet itself.
        if (std::strcmp(form, "s") == 0)
            replacePart(libro, "xl/sharedStrings.xml",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst "
                        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                        "count=\"1\" "
                        "uniqueCount=\"1\"><si><t>" +
                            xml + "</t></si></sst>");
        QString error;
        auto wb = Workbook::open(libro, &error);
        EXPECT_TRUE(wb) << error.toStdString();
        // After recording the failure, a default Cell is returned. The caller's comparison then
        // fails as well, instead of reading through a null book.
        if (!wb) return {};
        const auto hoja = wb->sheet(QStringLiteral("Catálogo"), &error);
        EXPECT_TRUE(hoja) << error.toStdString();
        // rows[0] is sheet row 2, and column 1 is B, so the returned cell is B2.
        if (!hoja || hoja->rows.size() != 1u) {
            ADD_FAILURE() << "the sheet should hold one data row";
            return {};
        }
        return hoja->cell(hoja->rows[0], 1);
    }
    // The directory lives as long as the fixture, so a path returned by writeBook stays valid for
    // the whole test.
    QTemporaryDir dir;
};

TEST_F(WorkbookTest, WrittenBookReadsBackCellForCellAndXlsx2csvAgrees) {
    const QString file = writeBook("libro.xlsx");
    // When VELSARIO_SAMPLE_DIR is set, the book is also copied to excel/libro.xlsx there.
    // QFile::copy does not overwrite, so any earlier copy is removed first.
    if (const QByteArray samples = qgetenv("VELSARIO_SAMPLE_DIR"); !samples.isEmpty()) {
        QDir(QString::fromLocal8Bit(samples)).mkpath(QStringLiteral("excel"));
        const QString copy =
            QDir(QString::fromLocal8Bit(samples)).filePath(QStringLiteral("excel/libro.xlsx"));
        QFile::remove(copy);
        QFile::copy(file, copy);
    }
    QString error;
    auto wb = Workbook::open(file, &error);
    ASSERT_TRUE(wb) << error.toStdString();
    // Sheets appear in write order with a trailing "$". The defined name comes last, without one.
    EXPECT_EQ(wb->tables().join('|').toStdString(), "Catálogo$|c_Vacia$|Tipos$|Claves");
    expectCatalogo(*wb);
    // "TIPOS" finds the sheet written as "Tipos", again ignoring case.
    const auto tipos = wb->sheet(QStringLiteral("TIPOS"), &error);
    ASSERT_TRUE(tipos);
    EXPECT_EQ(show(tipos->cell(tipos->rows[0], 0)), show(Cell::ofBoolean(true)));
    // A false boolean reads as the text "False".
    EXPECT_EQ(tipos->cell(tipos->rows[0], 1).toText(), QStringLiteral("False"));
    EXPECT_EQ(tipos->cell(tipos->rows[1], 0).toText(), QStringLiteral("1.23456789012346E+17"));
    EXPECT_EQ(show(tipos->cell(tipos->rows[1], 1)), show(T("1.5")));

    // The independent reader sees the same values (line breaks as blanks, numbers its way).
    const auto lines = xlsx2csv(file, 1);
    // rowOf maps each output line to its kCatalogo row and skips index 3, the all-empty row.
    ASSERT_EQ(lines.size(), 4u) << "xlsx2csv skips the empty row";
    const std::vector<size_t> rowOf = {0, 1, 2, 4};
    for (size_t l = 0; l < lines.size(); ++l) {
        for (size_t c = 0; c < kCatalogo[rowOf[l]].size(); ++c) {
            const Cell& cell = kCatalogo[rowOf[l]][c];
            // Line breaks become spaces on both sides. When a line is shorter than the row, the
            // missing trailing values count as empty text, which matches an E cell.
            QString expected = cell.toText().replace(QLatin1Char('\n'), QLatin1Char(' '));
            QString seen = c < static_cast<size_t>(lines[l].size())
                               ? lines[l][static_cast<qsizetype>(c)]
                               : QString();
            // Numbers are compared as doubles because xlsx2csv may spell them differently, for
            // example 123456789012. "01" is text, so it is compared as a string and must keep its
            // leading zero.
            if (cell.type == Cell::Type::Number) {
                EXPECT_DOUBLE_EQ(seen.toDouble(), cell.number) << seen.toStdString();
                continue;
            }
            EXPECT_EQ(seen, expected) << "line " << l << " column " << c;
        }
    }
}

// The .xls fixture must list only its two sheets and pass the same checks as a written book.
TEST_F(WorkbookTest, XlsFixtureReadsAsItsXlsxTwin) {
    QString error;
    auto xls = Workbook::open(fixture("libro.xls"), &error);
    ASSERT_TRUE(xls) << error.toStdString();
    EXPECT_EQ(xls->tables().join('|').toStdString(), "Catálogo$|c_Vacia$");
    expectCatalogo(*xls);

    // A book written from the same data must match the .xls cell for cell, type included, through
    // show.
    Writer w;
    writeCatalogo(w);
    ASSERT_TRUE(w.save(path("gemelo.xlsx"), &error));
    auto xlsx = Workbook::open(path("gemelo.xlsx"), &error);
    ASSERT_TRUE(xlsx);
    const auto a = xls->sheet(QStringLiteral("Catálogo"), &error);
    const auto b = xlsx->sheet(QStringLiteral("Catálogo"), &error);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->rows.size(), b->rows.size());
    // Four is the width of every kCatalogo row.
    for (size_t r = 0; r < a->rows.size(); ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(show(a->cell(a->rows[r], c)), show(b->cell(b->rows[r], c)));
}

TEST_F(WorkbookTest, DamagedFilesGiveAnErrorNotACrash) {
    // A valid book and the .xls fixture supply the bytes that are damaged below.
    const QString good = writeBook("bueno.xlsx");
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QFile xlsIn(fixture("libro.xls"));
    ASSERT_TRUE(xlsIn.open(QIODevice::ReadOnly));
    const QByteArray xlsBytes = xlsIn.readAll();

    auto save = [&](const char* name, const QByteArray& data) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path(name);
    };
    auto copy = [&](const char* name) {
        QFile::copy(good, path(name));
        return path(name);
    };
    // noXml keeps a valid package but replaces the first sheet with text that does not parse as
    // XML.
    const QString noXml = copy("noxml.xlsx");
    replacePart(noXml, "xl/worksheets/sheet1.xml", "esto no es <xml");
    const QString badIndex = copy("indice.xlsx");
    // Finds the first shared-string cell and replaces the first character of its value with
    // "9999". For example, <v>0</v> becomes <v>9999</v>, far past the few strings writeBook
    // stores.
    QByteArray sheet = part(badIndex, "xl/worksheets/sheet1.xml");
    const qsizetype v = sheet.indexOf("t=\"s\"><v>");
    ASSERT_GE(v, 0);
    // The "<v>" search starts at the t="s" match, and + 3 lands on the first character of that
    // cell's value.
    sheet.replace(sheet.indexOf("<v>", v) + 3, 1, "9999");
    replacePart(badIndex, "xl/worksheets/sheet1.xml", sheet);

    // opens false means open itself must fail with a message. opens true means open succeeds and
    // the damage only surfaces when Catálogo is read.
    struct Case {
        const char* what;
        QString file;
        bool opens;  // the damage shows only when the sheet is read
    };
    // Half of a zip lacks the central directory kept at its end, so that case must fail at open.
    // Half of the .xls must fail at open as well.
    const Case cases[] = {
        {"text named .xlsx", save("texto.xlsx", "Clave,Descripcion\n01,Efectivo\n"), false},
        {"truncated zip", save("corto.xlsx", bytes.left(bytes.size() / 2)), false},
        {"sheet that is not XML", noXml, true},
        {"bad shared-string index", badIndex, true},
        {".xls cut in half", save("mitad.xls", xlsBytes.left(xlsBytes.size() / 2)), false},
    };
    // Whichever call fails, error must not be empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        auto wb = Workbook::open(c.file, &error);
        if (!c.opens) {
            EXPECT_FALSE(wb);
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        ASSERT_TRUE(wb) << error.toStdString();
        EXPECT_FALSE(wb->sheet(QStringLiteral("Catálogo"), &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(WorkbookTest, ExcelsLastCellReadsAndRowsOutOfOrderAreMerged) {
    Writer w;
    ASSERT_TRUE(w.addSheet(QStringLiteral("Borde")));
    ASSERT_TRUE(w.writeRow(0, {T("Clave")}));
    // write takes a zero-based row and column. 1048575 and 16383 address the last cell a sheet
    // allows, XFD1048576.
    ASSERT_TRUE(w.write(1048575, 16383, N(7)));
    QString error;
    ASSERT_TRUE(w.save(path("borde.xlsx"), &error)) << error.toStdString();
    auto wb = Workbook::open(path("borde.xlsx"), &error);
    ASSERT_TRUE(wb) << error.toStdString();
    const auto borde = wb->sheet(QStringLiteral("Borde"), &error);
    ASSERT_TRUE(borde) << error.toStdString();
    // Every row between the header and the last cell is present, numbered 2 through 1048576, so
    // rows.size() is 1048575.
    ASSERT_EQ(borde->rows.size(), 1048575u);
    EXPECT_EQ(borde->rows.back().number, 1048576);
    EXPECT_EQ(show(borde->cell(borde->rows.back(), 16383)), show(N(7)));
    // cellName takes the zero-based column and then the 1-based row.
    EXPECT_EQ(platform::workbook::cellName(16383, 1048576), QStringLiteral("XFD1048576"));

    // Rows and cells given out of order read in order; a cell given twice keeps the later one.
    const QString desorden = writeBook("desorden.xlsx");
    // Row 3 comes before row 1, with B3 before A3. Row 3 then appears again carrying only A3 = 9.
    replacePart(
        desorden, "xl/worksheets/sheet1.xml",
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"3\"><c r=\"B3\"><v>2</v></c><c r=\"A3\"><v>1</v></c></row>"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Clave</t></is></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>9</v></c></row>"
        "</sheetData></worksheet>");
    wb = Workbook::open(desorden, &error);
    ASSERT_TRUE(wb) << error.toStdString();
    const auto hoja = wb->sheet(QStringLiteral("Catálogo"), &error);
    ASSERT_TRUE(hoja) << error.toStdString();
    // Two rows result: the gap row 2, and a single row 3. In row 3, A3 takes the later 9 and B3
    // keeps the 2 from its first appearance.
    ASSERT_EQ(hoja->rows.size(), 2u);
    EXPECT_EQ(hoja->header.front(), QStringLiteral("Clave"));
    EXPECT_EQ(show(hoja->cell(hoja->rows[1], 0)), show(N(9)));
    EXPECT_EQ(show(hoja->cell(hoja->rows[1], 1)), show(N(2)));
}

// A sheet in the plain form writers give and the same sheet in forms that only the full XML
// reading takes (blanks with carriage returns, comments between the rows) read alike, cell for
// cell: formulas with and without a value, empty values, cells and rows without a reference,
// rows out of order and given twice.
TEST_F(WorkbookTest, EveryFormOfASheetReadsAlike) {
    // Row 1 is the header, spelt through a shared item and two formula texts. The third row has no
    // reference, so it follows as row 3 and its cells fill A, B and C in turn. D3 holds a formula
    // with no value. The last piece repeats row 2 with a new C2.
    const char* const piezas[] = {
        "<row r=\"1\" spans=\"1:3\" x14ac:dyDescent=\"0.25\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
        "<c r=\"B1\" t=\"str\"><v>Nombre</v></c><c r=\"C1\" t=\"str\"><v>Valor</v></c></row>",
        "<row r=\"2\"><c r=\"A2\" s=\"0\"><v>1000</v></c><c r=\"B2\" t=\"str\"><v> con blancos "
        "</v></c>"
        "<c r=\"C2\"><f>1+1</f><v>2</v></c></row>",
        "<row><c><v>7</v></c><c t=\"b\"><v>1</v></c><c t=\"e\"><v>#N/A</v></c><c "
        "r=\"D3\"><f>A1</f></c></row>",
        "<row r=\"6\"/>",
        "<row r=\"5\"><c r=\"B5\"><v/></c><c r=\"C5\" t=\"str\"><v>ñandú</v></c><c "
        "r=\"A5\"><v>1E+18</v></c></row>",
        "<row r=\"2\"><c r=\"C2\"><v>3</v></c></row>",
    };
    // Flattens the header, each row number and each cell's column and show string into one string.
    // An unreadable cell also adds its reason. One comparison between forms then covers everything
    // that was read.
    auto dump = [](const platform::workbook::Sheet& hoja) {
        std::string out;
        for (const QString& h : hoja.header) out += h.toStdString() + "|";
        for (const auto& row : hoja.rows) {
            out += "\n" + std::to_string(row.number) + ":";
            for (const auto& [column, cell] : row.cells)
                out += " " + std::to_string(column) + "=" + show(cell) +
                       (cell.type == Cell::Type::Unreadable ? "(" + cell.text.toStdString() + ")"
                                                            : "");
        }
        return out;
    };
    std::vector<std::string> lecturas;
    // Each separator goes before every piece and before </sheetData>. The empty separator yields
    // the plain form.
    for (const char* entre : {"", "\n  ", "\r\n", "<!-- -->"}) {
        QByteArray xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<dimension ref=\"A1:D6\"/><sheetData>";
        for (const char* pieza : piezas) xml += QByteArray(entre) + pieza;
        xml +=
            QByteArray(entre) + "</sheetData><pageMargins left=\"0.7\" right=\"0.7\"/></worksheet>";
        const QString libro = writeBook("formas.xlsx");
        replacePart(libro, "xl/worksheets/sheet1.xml", xml);
        QString error;
        auto wb = Workbook::open(libro, &error);
        ASSERT_TRUE(wb) << error.toStdString();
        const auto hoja = wb->sheet(QStringLiteral("Catálogo"), &error);
        ASSERT_TRUE(hoja) << error.toStdString();
        lecturas.push_back(dump(*hoja));
        ASSERT_EQ(hoja->header.size(), 3u);
        EXPECT_EQ(hoja->header[1], QStringLiteral("Nombre"));
        // The missing row 4 is present as an empty row, and the trailing empty row 6 is dropped.
        ASSERT_EQ(hoja->rows.size(), 4u);  // 2 to 5: the empty row 6 holds nothing
        EXPECT_EQ(show(hoja->cell(hoja->rows[0], 1)), show(T(" con blancos ")));
        EXPECT_EQ(show(hoja->cell(hoja->rows[0], 2)), show(N(3)));
        // D3 has a formula and no value, so it reads as unreadable.
        EXPECT_EQ(hoja->cell(hoja->rows[1], 3).type, Cell::Type::Unreadable);
        EXPECT_EQ(show(hoja->cell(hoja->rows[1], 1)), show(Cell::ofBoolean(true)));
        // C3 holds the error value #N/A, which reads as an empty cell.
        EXPECT_TRUE(hoja->cell(hoja->rows[1], 2).isEmpty());
        EXPECT_TRUE(hoja->rows[2].cells.empty());
        EXPECT_EQ(show(hoja->cell(hoja->rows[3], 0)), show(N(1e18)));
        EXPECT_EQ(show(hoja->cell(hoja->rows[3], 2)), show(T("ñandú")));
    }
    // Every later form must dump exactly as the first, the plain form, does.
    for (size_t k = 1; k < lecturas.size(); ++k)
        EXPECT_EQ(lecturas[k], lecturas[0]) << "form " << k;
}

// Shared strings are built a piece of the list at a time: a list of several megabytes, cut
// between items wherever it falls, reads as written, and as the whole list read as one tree
// (which a comment between items asks for).
TEST_F(WorkbookTest, ALongListOfSharedStringsReadsAsWrittenWhereverItIsCut) {
    // Three text patterns cycle, carrying XML-escaped characters, edge blanks, a line break and
    // non-ASCII characters. Each text includes k, so all 60000 are distinct.
    constexpr int kTextos = 60000;
    std::vector<QString> textos;
    Writer w;
    ASSERT_TRUE(w.addSheet(QStringLiteral("Nombres")));
    ASSERT_TRUE(w.writeRow(0, {T("NOMBRE"), T("CLAVE")}));
    for (int k = 0; k < kTextos; ++k) {
        textos.push_back(k % 3 == 0 ? QStringLiteral("  Peña & Hijos <%1> \"núm\" ").arg(k)
                         : k % 3 == 1
                             ? QStringLiteral("TRABAJADOR, NÚMERO (%1)\nsegunda línea").arg(k)
                             : QStringLiteral("ÁÉÍÓÚ %1 '€'").arg(k));
        ASSERT_TRUE(w.writeRow(k + 1, {Cell::ofText(textos.back()), N(k)}));
    }
    QString error;
    const QString libro = path("textos.xlsx");
    ASSERT_TRUE(w.save(libro, &error)) << error.toStdString();
    const QByteArray escrita = part(libro, "xl/sharedStrings.xml");
    // 2 << 20 is 2 MiB, and the written table must exceed it.
    ASSERT_GT(escrita.size(), 2 << 20);  // several pieces
    // mitad is the start of the first item at or after the middle. The comment is therefore
    // inserted between two items rather than inside one.
    const qsizetype mitad = escrita.indexOf("<si>", escrita.size() / 2);
    ASSERT_GT(mitad, 0);
    const struct {
        const char* forma;
        QByteArray xml;
    } formas[] = {
        {"as written", escrita},
        {"a comment between two items", escrita.left(mitad) + "<!-- nota -->" + escrita.mid(mitad)},
    };
    for (const auto& f : formas) {
        SCOPED_TRACE(f.forma);
        replacePart(libro, "xl/sharedStrings.xml", f.xml);
        auto wb = Workbook::open(libro, &error);
        ASSERT_TRUE(wb) << error.toStdString();
        const auto hoja = wb->sheet(QStringLiteral("Nombres"), &error);
        ASSERT_TRUE(hoja) << error.toStdString();
        ASSERT_EQ(hoja->rows.size(), static_cast<size_t>(kTextos));
        int distintos = 0;
        // Mismatches are counted rather than expected one by one, so a bad read gives a single
        // failure. The number column also checks that row k holds the value k.
        for (int k = 0; k < kTextos; ++k)
            if (hoja->cell(hoja->rows[static_cast<size_t>(k)], 0).text !=
                    textos[static_cast<size_t>(k)] ||
                hoja->cell(hoja->rows[static_cast<size_t>(k)], 1).number != k)
                ++distintos;
        EXPECT_EQ(distintos, 0);
        // The last item is compared through show, which also checks that it read as text.
        EXPECT_EQ(show(hoja->cell(hoja->rows[kTextos - 1], 0)), show(Cell::ofText(textos.back())));
    }
}

// A character reference to NUL would end a text where it stands: each spelling makes the cell
// unreadable, naming U+0000, whether the text is a formula's, inline or shared. Other references,
// an escaped ampersand and a CDATA section read as they always did.
TEST_F(WorkbookTest, AReferenceToNulMakesTheCellUnreadableInsteadOfCuttingIt) {
    // "&#65;" and "&#x41;" are ordinary references. "&amp;#0;" is an escaped ampersand, so the
    // reference text reads literally, and CDATA keeps its content unparsed.
    const struct {
        const char* xml;   // the cell's text as the part spells it
        const char* read;  // nullptr: unreadable, naming U+0000
    } cases[] = {
        {"A&#0;U", nullptr},       {"A&#x0;U", nullptr},
        {"A&#0000;U", nullptr},    {"A&#x00000000;U", nullptr},
        {"A_x0041_&#0;", nullptr}, {"A&#65;U&#x41;", "AAUA"},
        {"A&amp;#0;U", "A&#0;U"},  {"<![CDATA[A&#0;U]]>", "A&#0;U"},
        {"A&#0U", "A&#0U"},  // no reference without its semicolon
    };
    for (const auto& c : cases) {
        for (const char* form : {"str", "inlineStr", "s"}) {
            SCOPED_TRACE(std::string(c.xml) + " as " + form);
            // cellSpelt writes a fresh book for every case and form, so the cases cannot affect
            // one another.
            const Cell leida = cellSpelt(c.xml, form);
            if (c.read) {
                EXPECT_EQ(show(leida), show(T(c.read)));
            } else {
                EXPECT_EQ(leida.type, Cell::Type::Unreadable) << show(leida);
                EXPECT_TRUE(leida.text.contains(QStringLiteral("U+0000")))
                    << leida.text.toStdString();
            }
        }
    }
}

// A reference past U+10FFFF names no character: the XML reader would wrap its sum to another one
// ("&#4294967361;" is "A") or write bytes that are not UTF-8, or that are another character.
// Each one makes the cell unreadable for that reason, as a reference to a surrogate does naming
// it; the last character of Unicode and one past U+FFFF still read.
TEST_F(WorkbookTest, AReferenceBeyondUnicodeIsRefusedForWhatItIsNeverWrapped) {
    // Every refusal of a code point past U+10FFFF must contain this text.
    const char* const kMasAlla = "más allá de U+10FFFF";
    // Decimal and hexadecimal values above U+10FFFF must all give the same reason, even past 32
    // bits or at 26 digits. Leading zeros alone do not make a reference too large:
    // &#x000000000000041; reads as the same character as &#65; above. A surrogate's reason names
    // its code point instead.
    const struct {
        const char* xml;
        const char* why;   // what the unreadable cell's reason names; nullptr: read as `read`
        const char* read;  // UTF-8
    } cases[] = {
        {"A&#4294967361;GU", kMasAlla, nullptr},
        {"AU&#4294967296;", kMasAlla, nullptr},
        {"A&#x110000;U", kMasAlla, nullptr},
        {"A&#xFFFFFFFF;U", kMasAlla, nullptr},
        {"A&#x4010000;U", kMasAlla, nullptr},
        {"A&#1114112;U", kMasAlla, nullptr},
        {"A&#99999999999999999999999999;U", kMasAlla, nullptr},
        {"A&#x000000000000041;U", nullptr, "AAU"},
        {"A&#xD800;U", "U+D800", nullptr},
        {"A&#57343;U", "U+DFFF", nullptr},
        {"A&#x10FFFF;U&#65536;", nullptr, "A\xF4\x8F\xBF\xBFU\xF0\x90\x80\x80"},
        {"A&#x110000U", nullptr, "A&#x110000U"},  // no reference without its semicolon
        {"<![CDATA[A&#x110000;U]]>", nullptr, "A&#x110000;U"},
    };
    for (const auto& c : cases) {
        for (const char* form : {"str", "inlineStr", "s"}) {
            SCOPED_TRACE(std::string(c.xml) + " as " + form);
            const Cell leida = cellSpelt(c.xml, form);
            if (c.read) {
                EXPECT_EQ(show(leida), show(T(c.read)));
            } else {
                EXPECT_EQ(leida.type, Cell::Type::Unreadable) << show(leida);
                EXPECT_TRUE(leida.text.contains(QString::fromUtf8(c.why)))
                    << leida.text.toStdString();
                // Besides the code point, every unreadable reason must also carry this fixed
                // phrase.
                EXPECT_TRUE(leida.text.contains(QStringLiteral("que un CFDI no puede llevar")))
                    << leida.text.toStdString();
            }
        }
    }
}

TEST(WorkbookCells, NumbersAndDatesReadAsTheProviderGaveThem) {
    using platform::workbook::numberText;
    // numberText keeps at most 15 significant digits. 0.1 + 0.2 prints as 0.3, and
    // 99999.99999999999 rounds to 100000. From 1e15 upward the exponent form is used, while
    // 123456789012345, with 15 digits, stays plain and 0.00001 is written out in full.
    const std::pair<double, const char*> numbers[] = {
        {1, "1"},
        {0.1 + 0.2, "0.3"},
        {-2.5, "-2.5"},
        {0.35, "0.35"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345, "123456789012345"},
        {1e15, "1E+15"},
        {1.23456789012346e17, "1.23456789012346E+17"},
        {0, "0"},
        {0.00001, "0.00001"},
        {-0.0125, "-0.0125"},
        {999999999999999.4, "999999999999999"},
        {99999.99999999999, "100000"},
        {2.675, "2.675"},
        {1234.5678, "1234.5678"},
        {0.999999999999999, "0.999999999999999"},
        {10.5, "10.5"},
    };
    for (const auto& [v, text] : numbers) EXPECT_EQ(numberText(v), QString::fromLatin1(text)) << v;

    using platform::workbook::detail::dateCell;
    // The flag selects the 1904 date system. In the 1900 system, serial 60 reads as 29/02/1900,
    // between 59 and 61. The fraction .75 is dropped. 43538 in the 1904 system and 45000 in the
    // 1900 system are 1462 apart and give the same day.
    const std::tuple<double, bool, const char*> dates[] = {
        {59, false, "28/02/1900"},       {60, false, "29/02/1900"}, {61, false, "01/03/1900"},
        {45000.75, false, "15/03/2023"}, {0, true, "01/01/1904"},   {43538, true, "15/03/2023"},
    };
    for (const auto& [serial, s1904, text] : dates)
        EXPECT_EQ(dateCell(serial, s1904).toText(), QString::fromLatin1(text)) << serial;
}

}  // namespace
