// Hostile workbooks whose parts stay inside the part size bound but would build far more than
// they weigh, and honest ones as large as the program must read: each is read in a process of
// its own, whose peak memory and time are measured, and is refused naming its part and limit or
// read whole.
#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <functional>

#include "platform/Workbook.h"
#include "support/ProcesoPropio.h"

using platform::workbook::Workbook;

namespace {

// In the child: opens the workbook and reads it as the imports do: "hojas" every sheet whole
// (and the headers of all), "filas" the named sheet a row at a time. Answers "ok <data rows>" or
// "refused <message>", then the process's peak memory in kB on a line of its own.
[[maybe_unused]] const bool kLectura = test::registraTrabajoPropio("libro-acotado", [](const QByteArray& e) {
    const QStringList partes = QString::fromUtf8(e).split(QLatin1Char('\n'));
    QString error, respuesta;
    long long filas = 0;
    auto libro = Workbook::open(partes[0], &error);
    bool ok = static_cast<bool>(libro);
    if (ok && partes[1] == QLatin1String("hojas")) {
        libro->columns(&error);
        ok = error.isEmpty();
        for (const QString& t : libro->tables()) {
            if (!ok) break;
            const auto hoja = libro->sheet(t, &error);
            ok = static_cast<bool>(hoja);
            if (ok) filas += static_cast<long long>(hoja->rows.size());
        }
    } else if (ok) {
        ok = libro->eachRow(
            partes[2], [](const platform::workbook::Sheet&) { return true; },
            [&](const platform::workbook::Row&) {
                ++filas;
                return true;
            },
            &error);
    }
    respuesta = ok ? QStringLiteral("ok %1").arg(filas) : QStringLiteral("refused ") + error;
    // This process's own peak (VmHWM); getrusage would carry the parent's from before the exec.
    QByteArray pico = "-1";
    QFile estado(QStringLiteral("/proc/self/status"));
    if (estado.open(QIODevice::ReadOnly))
        for (const QByteArray& l : estado.readAll().split('\n'))
            if (l.startsWith("VmHWM:")) pico = l.mid(6).trimmed().split(' ').first();
    return (respuesta.simplified() + QLatin1Char('\n')).toUtf8() + pico;
});

QByteArray repite(const QByteArray& pieza, long long bytes) {
    QByteArray r;
    r.reserve(bytes + pieza.size());
    while (r.size() < bytes) r += pieza;
    return r;
}

constexpr long long kCasi100MB = 99LL * 1024 * 1024;

// An .xlsx of the given parts besides the workbook's skeleton; `hojas` names the sheets, each
// pointing at the part its relationship gives.
void escribeXlsx(const QString& ruta, const std::map<QString, QByteArray>& partes,
                 const std::vector<std::pair<QString, QString>>& hojas = {{"Hoja1", "worksheets/sheet1.xml"}}) {
    QByteArray libro = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/"
                       "spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                       "relationships\"><sheets>";
    QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats."
                      "org/package/2006/relationships\">";
    for (size_t i = 0; i < hojas.size(); ++i) {
        libro += "<sheet name=\"" + hojas[i].first.toUtf8() + "\" sheetId=\"" + QByteArray::number(i + 1) +
                 "\" r:id=\"rId" + QByteArray::number(i + 1) + "\"/>";
        rels += "<Relationship Id=\"rId" + QByteArray::number(i + 1) +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"" +
                hojas[i].second.toUtf8() + "\"/>";
    }
    libro += "</sheets></workbook>";
    rels += "</Relationships>";
    std::map<QString, QByteArray> todas = partes;
    todas.emplace("xl/workbook.xml", libro);
    todas.emplace("xl/_rels/workbook.xml.rels", rels);
    todas.emplace("_rels/.rels",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
                  "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                  "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    QFile::remove(ruta);
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(ruta).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_TRUE(z);
    for (const auto& [nombre, datos] : todas) {
        zip_source_t* s = zip_source_buffer(z, datos.constData(), static_cast<zip_uint64_t>(datos.size()), 0);
        const zip_int64_t i = zip_file_add(z, nombre.toUtf8().constData(), s, ZIP_FL_OVERWRITE);
        ASSERT_GE(i, 0);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 9);
    }
    ASSERT_EQ(zip_close(z), 0);
}

const QByteArray kHojaAbre = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas."
                             "openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
const QByteArray kHojaCierra = "</sheetData></worksheet>";
const QByteArray kHojaSencilla = kHojaAbre + "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>" + kHojaCierra;

struct Caso {
    const char* nombre;
    std::function<void(const QString& ruta)> escribe;
    const char* extension;
    const char* modo;   // "hojas" or "filas"
    QStringList avisos;  // empty: read; else what the refusal names (its part and limit)
    long long filas;    // data rows read when it is read
    long long megas;    // the bound on the child's peak memory
};

QString limite(long long n) { return QLocale(QLocale::Spanish, QLocale::Mexico).toString(n); }

std::vector<Caso> casos() {
    return {
        {"shared strings: 99 MB of one-letter items",
         [](const QString& r) {
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", kHojaSencilla},
                             {"xl/sharedStrings.xml", "<sst>" + repite("<si><t>a</t></si>", kCasi100MB) + "</sst>"}});
         },
         "xlsx", "hojas", {"xl/sharedStrings.xml", limite(platform::workbook::kMaxTreeElements)}, 0, 150},
        {"styles: 99 MB of cell formats, read at every open",
         [](const QString& r) {
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", kHojaSencilla},
                             {"xl/styles.xml", "<styleSheet><cellXfs>" + repite("<xf/>", kCasi100MB) +
                                                   "</cellXfs></styleSheet>"}});
         },
         "xlsx", "hojas", {"xl/styles.xml", limite(platform::workbook::kMaxSmallPartElements)}, 0, 150},
        {"sheet: 99 MB of empty rows, read whole",
         [](const QString& r) {
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", kHojaAbre + repite("<row/>", kCasi100MB) + kHojaCierra}});
         },
         "xlsx", "hojas", {"xl/worksheets/sheet1.xml", limite(platform::workbook::kMaxTreeElements)}, 0, 150},
        {"sheet: 99 MB of empty rows, read a row at a time",
         [](const QString& r) {
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", kHojaAbre + repite("<row/>", kCasi100MB) + kHojaCierra}});
         },
         "xlsx", "filas", {"xl/worksheets/sheet1.xml", limite(platform::workbook::kMaxSheetElements)}, 0, 150},
        {"one part named by 200 sheets",
         [](const QString& r) {
             std::vector<std::pair<QString, QString>> hojas;
             for (int i = 0; i < 200; ++i) hojas.emplace_back(QStringLiteral("H%1").arg(i), "worksheets/sheet1.xml");
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", kHojaAbre + repite(" ", kCasi100MB) + kHojaCierra}},
                         hojas);
         },
         "xlsx", "hojas", {"xl/worksheets/sheet1.xml", "H0", "H1"}, 0, 150},
        {"a DOCTYPE declaring an entity in the shared strings",
         [](const QString& r) {
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", kHojaSencilla},
                             {"xl/sharedStrings.xml", "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY e \"x\">]>"
                                                      "<sst><si><t>&e;</t></si></sst>"}});
         },
         "xlsx", "hojas", {"xl/sharedStrings.xml", "DOCTYPE"}, 0, 150},
        {".xls whose DIMENSIONS claim 65,536 rows by 256 columns",
         [](const QString& r) {
             QFile f(QStringLiteral(VELSARIO_TEST_FIXTURES "/libro.xls"));
             ASSERT_TRUE(f.open(QIODevice::ReadOnly));
             QByteArray d = f.readAll();
             int cambiadas = 0;
             // Each sheet's DIMENSIONS record (type 0x0200, 14 bytes): last row and column claimed.
             for (qsizetype i = d.indexOf(QByteArray("\x00\x02\x0e\x00", 4)); i >= 0;
                  i = d.indexOf(QByteArray("\x00\x02\x0e\x00", 4), i + 1)) {
                 d.replace(i + 8, 4, QByteArray("\x00\x00\x01\x00", 4));
                 d.replace(i + 14, 2, QByteArray("\x00\x01", 2));
                 ++cambiadas;
             }
             ASSERT_EQ(cambiadas, 2);
             QFile o(r);
             ASSERT_TRUE(o.open(QIODevice::WriteOnly));
             o.write(d);
         },
         "xls", "hojas", {"65536", "256", limite(platform::workbook::kMaxXlsCells)}, 0, 150},
        {"a payroll-sized sheet of 100,000 rows by 98 columns (157 MB unpacked), a row at a time",
         [](const QString& r) {
             QByteArray fila;
             for (int c = 0; c < 98; ++c) fila += "<c><v>1</v></c>";
             QByteArray hoja = kHojaAbre;
             hoja.reserve(165 << 20);
             for (int n = 1; n <= 100001; ++n) hoja += "<row r=\"" + QByteArray::number(n) + "\">" + fila + "</row>";
             hoja += kHojaCierra;
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", hoja}});
         },
         "xlsx", "filas", {}, 100000, 150},
        {"the same sheet read whole stays refused by the part bound",
         [](const QString& r) {
             QByteArray fila;
             for (int c = 0; c < 98; ++c) fila += "<c><v>1</v></c>";
             QByteArray hoja = kHojaAbre;
             hoja.reserve(165 << 20);
             for (int n = 1; n <= 100001; ++n) hoja += "<row r=\"" + QByteArray::number(n) + "\">" + fila + "</row>";
             hoja += kHojaCierra;
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", hoja}});
         },
         "xlsx", "hojas", {"xl/worksheets/sheet1.xml", "100 MB"}, 0, 150},
        {"a catalogue sheet as large as the SAT's largest: 96,000 rows of 18 texts and numbers",
         [](const QString& r) {
             QByteArray hoja = kHojaAbre, sst = "<sst>";
             for (int k = 0; k < 100000; ++k) sst += "<si><t>Texto " + QByteArray::number(k) + "</t></si>";
             sst += "</sst>";
             for (int n = 1; n <= 96001; ++n) {
                 hoja += "<row r=\"" + QByteArray::number(n) + "\">";
                 for (int c = 0; c < 18; ++c)
                     hoja += c % 2 ? "<c t=\"s\"><v>" + QByteArray::number((n + c) % 100000) + "</v></c>"
                                   : "<c><v>" + QByteArray::number(n * 18 + c) + "</v></c>";
                 hoja += "</row>";
             }
             hoja += kHojaCierra;
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", hoja}, {"xl/sharedStrings.xml", sst}});
         },
         "xlsx", "hojas", {}, 96000, 400},
    };
}

TEST(WorkbookBoundsTest, EachShapeIsRefusedNamingItsPartOrReadWithinItsMemoryAndTime) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.nombre);
        const QString ruta = dir.filePath(QStringLiteral("caso%1.%2").arg(++n).arg(QLatin1String(c.extension)));
        c.escribe(ruta);
        if (::testing::Test::HasFatalFailure()) return;
        // What is checked in nowhere: each bomb packs to a few hundred KB.
        if (!c.avisos.isEmpty()) EXPECT_LT(QFileInfo(ruta).size(), 700 * 1024);
        QElapsedTimer reloj;
        reloj.start();
        const auto salida = test::correEnProcesoPropio(
            "libro-acotado", (ruta + QLatin1Char('\n') + QLatin1String(c.modo) + QStringLiteral("\nHoja1")).toUtf8());
        const qint64 ms = reloj.elapsed();
        ASSERT_TRUE(salida);
        const QStringList lineas = QString::fromUtf8(*salida).split(QLatin1Char('\n'));
        ASSERT_EQ(lineas.size(), 2) << salida->toStdString();
        const long long megas = lineas[1].toLongLong() / 1024;
        std::printf("  %-90s %6lld MB %7lld ms  %s\n", c.nombre, megas, static_cast<long long>(ms),
                    qPrintable(lineas[0].left(160)));
        if (!c.avisos.isEmpty()) {
            EXPECT_TRUE(lineas[0].startsWith(QLatin1String("refused "))) << lineas[0].toStdString();
            for (const QString& a : c.avisos) EXPECT_TRUE(lineas[0].contains(a)) << a.toStdString();
        } else {
            EXPECT_EQ(lineas[0], QStringLiteral("ok %1").arg(c.filas));
        }
        EXPECT_LT(megas, c.megas);
        // Loose for a machine building and testing beside this run.
        EXPECT_LT(ms, 120000);
        QFile::remove(ruta);
    }
}

}  // namespace
