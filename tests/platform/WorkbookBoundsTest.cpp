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
#include <cctype>
#include <functional>

#include "platform/Workbook.h"
#include "support/ProcesoPropio.h"

using platform::workbook::Workbook;

namespace {

// In the child: opens the workbook and reads it as the imports do: "hojas" every sheet whole
// (and the headers of all), "filas" the named sheet a row at a time. Answers "ok <data rows>" or
// "refused <message>", then the process's peak memory in kB on a line of its own.
[[maybe_unused]] const bool kLectura =
    test::registraTrabajoPropio("libro-acotado", [](const QByteArray& e) {
        // The request is three lines, in the order the test joins them: the workbook's path, the
        // mode ("hojas" or "filas"), and the sheet name that only "filas" reads.
        const QStringList partes = QString::fromUtf8(e).split(QLatin1Char('\n'));
        QString error, respuesta;
        long long filas = 0;
        // A null result means the open itself was refused, with the reason left in `error`.
        auto libro = Workbook::open(partes[0], &error);
        bool ok = static_cast<bool>(libro);
        if (ok && partes[1] == QLatin1String("hojas")) {
            // Every sheet's headers are read first, as the imports do. Success is judged by
            // `error` staying empty, not by the returned value, which is dropped.
            libro->columns(&error);
            ok = error.isEmpty();
            // Stops at the first sheet refused, leaving its message in `error`; each sheet read
            // whole adds its data rows to the count.
            for (const QString& t : libro->tables()) {
                if (!ok) break;
                const auto hoja = libro->sheet(t, &error);
                ok = static_cast<bool>(hoja);
                if (ok) filas += static_cast<long long>(hoja->rows.size());
            }
        } else if (ok) {
            // The first callback accepts every sheet and the second counts each row and asks for
            // more; the result says whether the read reached the end without a refusal.
            ok = libro->eachRow(
                partes[2], [](const platform::workbook::Sheet&) { return true; },
                [&](const platform::workbook::Row&) {
                    ++filas;
                    return true;
                },
                &error);
        }
        // The answer is "ok" with the count, or "refused" followed by the reader's own message.
        respuesta = ok ? QStringLiteral("ok %1").arg(filas) : QStringLiteral("refused ") + error;
        // This process's own peak (VmHWM); getrusage would carry the parent's from before the exec.
        QByteArray pico = "-1";
        QFile estado(QStringLiteral("/proc/self/status"));
        if (estado.open(QIODevice::ReadOnly))
            for (const QByteArray& l : estado.readAll().split('\n'))
                if (l.startsWith("VmHWM:")) pico = l.mid(6).trimmed().split(' ').first();
        // simplified() turns any line breaks inside a refusal into spaces, so the answer is always
        // exactly two lines, which the parent asserts.
        return (respuesta.simplified() + QLatin1Char('\n')).toUtf8() + pico;
    });

// Appends whole copies of `pieza` until there are at least `bytes` bytes, so the result overshoots
// by less than one piece; the reservation covers that overshoot, so the loop never reallocates.
// Example: "<row/>" (6 bytes) asked for 15 bytes gives three copies, 18 bytes.
QByteArray repite(const QByteArray& pieza, long long bytes) {
    QByteArray r;
    r.reserve(bytes + pieza.size());
    while (r.size() < bytes) r += pieza;
    return r;
}

// 99 MiB, 103,809,024 bytes: the unpacked size most bombs below are built to, just short of 100
// MB.
constexpr long long kCasi100MB = 99LL * 1024 * 1024;

// An .xlsx of the given parts besides the workbook's skeleton; `hojas` names the sheets, each
// pointing at the part its relationship gives.
void escribeXlsx(const QString& ruta, const std::map<QString, QByteArray>& partes,
                 const std::vector<std::pair<QString, QString>>& hojas = {
                     {"Hoja1", "worksheets/sheet1.xml"}}) {
    // workbook.xml names each sheet, numbering sheetId and r:id from 1. The relationships file
    // maps those same ids to the targets in `hojas`, so sheet i + 1 reaches its part through rId(i
    // + 1).
    QByteArray libro =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
        "xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships\"><sheets>";
    QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats."
        "org/package/2006/relationships\">";
    for (size_t i = 0; i < hojas.size(); ++i) {
        libro += "<sheet name=\"" + hojas[i].first.toUtf8() + "\" sheetId=\"" +
                 QByteArray::number(i + 1) + "\" r:id=\"rId" + QByteArray::number(i + 1) + "\"/>";
        rels += "<Relationship Id=\"rId" + QByteArray::number(i + 1) +
                "\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "worksheet\" Target=\"" +
                hojas[i].second.toUtf8() + "\"/>";
    }
    libro += "</sheets></workbook>";
    rels += "</Relationships>";
    // emplace leaves an entry already in `partes` untouched, so a case can supply its own
    // xl/workbook.xml, as the 19-million-attribute root case does, in place of the one built here.
    std::map<QString, QByteArray> todas = partes;
    todas.emplace("xl/workbook.xml", libro);
    todas.emplace("xl/_rels/workbook.xml.rels", rels);
    todas.emplace("_rels/.rels",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                  "xmlns=\"http://schemas.openxmlformats.org/"
                  "package/2006/relationships\"><Relationship Id=\"rId1\" "
                  "Type=\"http://schemas.openxmlformats.org/"
                  "officeDocument/2006/relationships/officeDocument\" "
                  "Target=\"xl/workbook.xml\"/></Relationships>");
    QFile::remove(ruta);
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(ruta).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // An ASSERT here only returns from this helper; the test body checks HasFatalFailure
    // afterwards.
    ASSERT_TRUE(z);
    for (const auto& [nombre, datos] : todas) {
        // With its last argument 0 the buffer stays owned by `todas`, which lives until after
        // zip_close, where libzip reads the data.
        zip_source_t* s =
            zip_source_buffer(z, datos.constData(), static_cast<zip_uint64_t>(datos.size()), 0);
        const zip_int64_t i = zip_file_add(z, nombre.toUtf8().constData(), s, ZIP_FL_OVERWRITE);
        ASSERT_GE(i, 0);
        // Deflate at level 9 packs each repeated pattern to little, which keeps the bombs under
        // the 700 KB the test checks.
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 9);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// The sheet's opening and closing, kept apart so cases can put any rows between them.
const QByteArray kHojaAbre =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas."
    "openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
const QByteArray kHojaCierra = "</sheetData></worksheet>";
const QByteArray kHojaSencilla =
    kHojaAbre + "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>" + kHojaCierra;

// An element's worth of attributes: 19 million of the shortest, 95 MB unpacked.
const QByteArray& atributos() {
    // Static, so it is built once per process and shared by every case that uses it: 19,000,000
    // copies of the 5-byte ` a=""` make 95,000,000 bytes.
    static const QByteArray a = repite(" a=\"\"", 19000000LL * 5);
    return a;
}

// A sheet the plain reading leaves to the tree: a comment before its root.
QByteArray hojaConComentario(const QByteArray& filas) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- escrita a mano --><worksheet "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           filas + kHojaCierra;
}

// A first row whose one cell shows shared string 0.
const QByteArray kFilaCompartida = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";

// Rows of 16,380 empty cells each, inside Excel's grid: 16,381 elements and nodes a row. 488 of
// them leave a sheet just under the element limit of a sheet read straight, 183 one read as a
// tree just under its node limit.
QByteArray filasDeCeldasVacias(int filas) {
    // Each row is 5 + 16,380 × 4 + 6 = 65,531 bytes. Asking repite for `filas` times that size
    // gives exactly `filas` rows, so 488 rows come to 31,979,128 bytes.
    const QByteArray fila = "<row>" + repite("<c/>", 16380LL * 4) + "</row>";
    return repite(fila, static_cast<long long>(filas) * fila.size());
}

// Shared strings whose first item is a letter and whose second, which no cell shows, is 99 MB
// of another.
const QByteArray& textoGrandeSinUso() {
    // Static, so the 99 MB string is built once however many cases use it. Only item 0 ("a") is
    // meant to be shown.
    static const QByteArray t =
        "<sst><si><t>a</t></si><si><t>" + repite("b", kCasi100MB) + "</t></si></sst>";
    return t;
}

// How the refusal names the bound of a whole read.
QString limiteDelLibro() {
    // Integer division by MiB: a bound of 104,857,600 bytes reads as "100 MB", the text the
    // refusal must contain.
    return QStringLiteral("%1 MB").arg(platform::workbook::kMaxWorkbookBytes / (1024 * 1024));
}

// The root tag is left open so attributes can be inserted before kLibroHojas closes it. It names
// the one sheet with r:id rId1, matching the relationship escribeXlsx writes for Hoja1.
const QByteArray kLibroAbre =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas."
    "openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"http://schemas."
    "openxmlformats.org/officeDocument/2006/relationships\"";
const QByteArray kLibroHojas =
    "><sheets><sheet name=\"Hoja1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

// Little-endian reads, the byte order of the zip headers parsed below.
quint32 lee32(const QByteArray& d, qsizetype at) {
    return static_cast<quint32>(static_cast<uchar>(d[at])) |
           static_cast<quint32>(static_cast<uchar>(d[at + 1])) << 8 |
           static_cast<quint32>(static_cast<uchar>(d[at + 2])) << 16 |
           static_cast<quint32>(static_cast<uchar>(d[at + 3])) << 24;
}
quint16 lee16(const QByteArray& d, qsizetype at) {
    return static_cast<quint16>(static_cast<uchar>(d[at]) | static_cast<uchar>(d[at + 1]) << 8);
}

// Points the central directory's entries named in `copias` at the data of entry `fuente` (its
// offset, method, CRC and sizes), as a zip whose names share one bomb's bytes.
void comparteDatos(const QString& ruta, const QString& fuente, const QStringList& copias) {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray d = f.readAll();
    f.close();
    // Searching from the end finds the end-of-central-directory record, which holds the entry
    // count at offset 10 and the central directory's start at offset 16.
    const qsizetype fin = d.lastIndexOf(QByteArray("PK\x05\x06", 4));
    ASSERT_GE(fin, 0);
    const int cuantas = lee16(d, fin + 10);
    std::map<QString, qsizetype> registros;
    qsizetype at = lee32(d, fin + 16);
    for (int k = 0; k < cuantas; ++k) {
        // Each central entry is a 46-byte fixed part followed by its name, extra field and
        // comment; their lengths sit at offsets 28, 30 and 32, and the sum gives the next entry's
        // start.
        ASSERT_EQ(d.mid(at, 4), QByteArray("PK\x01\x02", 4));
        const int nombre = lee16(d, at + 28), extra = lee16(d, at + 30),
                  comentario = lee16(d, at + 32);
        registros[QString::fromUtf8(d.mid(at + 46, nombre))] = at;
        at += 46 + nombre + extra + comentario;
    }
    ASSERT_TRUE(registros.count(fuente));
    const qsizetype origen = registros[fuente];
    for (const QString& c : copias) {
        ASSERT_TRUE(registros.count(c)) << c.toStdString();
        // The 18 bytes at offset 10 are the method, time, date, CRC and both sizes, and the 4 at
        // offset 42 are the local header's offset. Copying both makes each listed name resolve to
        // the source entry's compressed bytes.
        d.replace(registros[c] + 10, 18, d.mid(origen + 10, 18));
        d.replace(registros[c] + 42, 4, d.mid(origen + 42, 4));
    }
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(d);
}

// An Excel 97-2003 file whose sheets each claim `filas` by `columnas` in their DIMENSIONS: a
// compound file holding a workbook stream of the globals (BOF, one BOUNDSHEET per sheet, EOF)
// and each sheet's BOF, DIMENSIONS and EOF.
void escribeXlsDeHojas(const QString& ruta, int hojas, quint32 filas, quint16 columnas) {
    // u16 and u32 write little-endian; registro writes one record as its type, its data length and
    // then the data.
    const auto u16 = [](QByteArray& b, quint32 v) {
        b.append(char(v & 0xff)).append(char(v >> 8 & 0xff));
    };
    const auto u32 = [&](QByteArray& b, quint32 v) {
        u16(b, v & 0xffff);
        u16(b, v >> 16);
    };
    const auto registro = [&](QByteArray& b, quint16 tipo, const QByteArray& datos) {
        u16(b, tipo);
        u16(b, static_cast<quint32>(datos.size()));
        b += datos;
    };
    // The same BOF body serves the globals and each sheet; only the type passed in differs.
    const auto bof = [&](quint16 tipo) {
        QByteArray r;
        u16(r, 0x0600);
        u16(r, tipo);
        u16(r, 0x0DBB);
        u16(r, 0x07CC);
        u32(r, 0);
        u32(r, 0x06);
        return r;
    };
    QByteArray globales;
    registro(globales, 0x0809, bof(0x0005));
    std::vector<qsizetype> posiciones;
    for (int h = 0; h < hojas; ++h) {
        const QByteArray nombre = "Hoja" + QByteArray::number(h + 1);
        QByteArray r;
        // Marks where this BOUNDSHEET's 4-byte stream position lands: just past the record's
        // 4-byte header. It is written as 0 now and patched once the sheet's offset is known.
        posiciones.push_back(globales.size() + 4);
        u32(r, 0);  // filled below
        r.append('\0').append('\0').append(char(nombre.size())).append('\0') += nombre;
        registro(globales, 0x0085, r);
    }
    registro(globales, 0x000A, {});
    // libro starts as a copy of the globals, so the offsets kept in `posiciones` are still valid
    // in it.
    QByteArray libro = globales;
    for (int h = 0; h < hojas; ++h) {
        // Each sheet's offset is where its BOF is about to begin; writing it into the matching
        // BOUNDSHEET is how a reader finds the sheet.
        const quint32 inicio = static_cast<quint32>(libro.size());
        for (int k = 0; k < 4; ++k)
            libro[posiciones[static_cast<size_t>(h)] + k] = char(inicio >> (8 * k) & 0xff);
        registro(libro, 0x0809, bof(0x0010));
        // DIMENSIONS data is first row 0, row bound `filas`, first column 0, column bound
        // `columnas`, then two zero bytes: 14 bytes. Counting the 4-byte header, the row bound
        // sits at record offset 8 and the column bound at 14, the places the .xls case patches.
        QByteArray dim;
        u32(dim, 0);
        u32(dim, filas);
        u16(dim, 0);
        u16(dim, columnas);
        u16(dim, 0);
        registro(libro, 0x0200, dim);
        registro(libro, 0x000A, {});
    }
    // Past the small-stream cut-off, so that the stream lies in ordinary sectors.
    const quint32 tamano = static_cast<quint32>(std::max<qsizetype>(libro.size(), 4096));
    // Rounded up to whole 512-byte sectors. A few sheets' records fall short of 4,096 bytes, so
    // the stream is padded to 4,096, eight sectors.
    libro.resize(((tamano + 511) / 512) * 512, '\0');
    const quint32 sectores = static_cast<quint32>(libro.size() / 512);
    QByteArray cabecera;
    cabecera += QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(16, '\0');
    u16(cabecera, 0x003E);
    u16(cabecera, 0x0003);
    u16(cabecera, 0xFFFE);
    u16(cabecera, 9);
    u16(cabecera, 6);
    cabecera += QByteArray(10, '\0');
    u32(cabecera, 1);  // allocation table sectors
    u32(cabecera, 1);  // directory
    u32(cabecera, 0);
    u32(cabecera, 4096);        // small-stream cut-off
    u32(cabecera, 0xFFFFFFFE);  // no small-stream table
    u32(cabecera, 0);
    u32(cabecera, 0xFFFFFFFE);
    u32(cabecera, 0);
    u32(cabecera, 0);  // the allocation table in sector 0
    while (cabecera.size() < 512) u32(cabecera, 0xFFFFFFFF);
    // The table occupies sector 0 and the directory sector 1, so the stream starts at sector 2.
    // Entry 2 + k points to sector 3 + k, and the last sector's entry ends the chain.
    QByteArray tabla;
    u32(tabla, 0xFFFFFFFD);
    u32(tabla, 0xFFFFFFFE);
    for (quint32 k = 0; k < sectores; ++k) u32(tabla, k + 1 < sectores ? 3 + k : 0xFFFFFFFE);
    while (tabla.size() < 512) u32(tabla, 0xFFFFFFFF);
    // Builds one 128-byte directory entry: the UTF-16 name padded to 64 bytes, its byte length
    // counting the terminator, the type, the sibling and child links, 36 zero bytes, the starting
    // sector and the stream size.
    const auto entrada = [&](const QString& nombre, quint8 tipo, quint32 hijo, quint32 inicio,
                             quint32 bytes) {
        QByteArray e;
        for (const QChar c : nombre) u16(e, c.unicode());
        e += QByteArray(64 - e.size(), '\0');
        u16(e, static_cast<quint32>(2 * (nombre.size() + 1)));
        e.append(char(tipo)).append('\1');
        u32(e, 0xFFFFFFFF);
        u32(e, 0xFFFFFFFF);
        u32(e, hijo);
        e += QByteArray(36, '\0');
        u32(e, inicio);
        u32(e, bytes);
        u32(e, 0);
        return e;
    };
    // The root's child link 1 makes the Workbook entry, at index 1, its only child. Workbook
    // starts at sector 2 with `tamano` bytes, so the reader sees the padded size.
    QByteArray directorio = entrada(QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFE, 0) +
                            entrada(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 2, tamano);
    directorio += QByteArray(512 - directorio.size(), '\0');
    QFile o(ruta);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Header, table, directory and stream, in that order, so each 512-byte block after the header
    // is the sector the table numbers.
    o.write(cabecera + tabla + directorio + libro);
}

// One workbook shape: how to write it, which reading the child does, and what the child must
// answer.
struct Caso {
    const char* nombre;
    std::function<void(const QString& ruta)> escribe;
    const char* extension;
    const char* modo;    // "hojas" or "filas"
    QStringList avisos;  // empty: read; else what the refusal names (its part and limit)
    long long filas;     // data rows read when it is read
    long long megas;     // the bound on the child's peak memory
};

// Formats a count with the es-MX locale's digit grouping, so the expected text matches the limit
// as the refusal prints it.
QString limite(long long n) { return QLocale(QLocale::Spanish, QLocale::Mexico).toString(n); }

// Rebuilt on each call. The instantiation calls it for the count and for each name, and the test
// once per run, so an index must pick the same case each time.
std::vector<Caso> casos() {
    return {
        {"shared strings: 99 MB of one-letter items",
         [](const QString& r) {
             // At 17 bytes an item, about 6.1 million items fill 99 MiB, and the refusal must name
             // the tree element limit.
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", kHojaSencilla},
                             {"xl/sharedStrings.xml",
                              "<sst>" + repite("<si><t>a</t></si>", kCasi100MB) + "</sst>"}});
         },
         "xlsx",
         "hojas",
         {"xl/sharedStrings.xml", limite(platform::workbook::kMaxTreeElements)},
         0,
         150},
        {"styles: 99 MB of cell formats, read at every open",
         [](const QString& r) {
             // At 5 bytes each, about 20.8 million cell formats.
             escribeXlsx(r,
                         {{"xl/worksheets/sheet1.xml", kHojaSencilla},
                          {"xl/styles.xml", "<styleSheet><cellXfs>" + repite("<xf/>", kCasi100MB) +
                                                "</cellXfs></styleSheet>"}});
         },
         "xlsx",
         "hojas",
         {"xl/styles.xml", limite(platform::workbook::kMaxSmallPartElements)},
         0,
         150},
        {"sheet: 99 MB of empty rows, read whole",
         [](const QString& r) {
             // About 17.3 million 6-byte rows; read whole they are refused at the tree node limit.
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml",
                              kHojaAbre + repite("<row/>", kCasi100MB) + kHojaCierra}});
         },
         "xlsx",
         "hojas",
         {"xl/worksheets/sheet1.xml", limite(platform::workbook::kMaxTreeNodes)},
         0,
         150},
        {"sheet: 99 MB of empty rows, read a row at a time",
         [](const QString& r) {
             // The same part read a row at a time is refused at the sheet element limit instead.
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml",
                              kHojaAbre + repite("<row/>", kCasi100MB) + kHojaCierra}});
         },
         "xlsx",
         "filas",
         {"xl/worksheets/sheet1.xml", limite(platform::workbook::kMaxSheetElements)},
         0,
         150},
        {"one part named by 200 sheets",
         [](const QString& r) {
             // All 200 sheets point at one part, so reading each whole would parse one 99 MB part
             // 200 times. The refusal names the part and the first two sheets.
             std::vector<std::pair<QString, QString>> hojas;
             for (int i = 0; i < 200; ++i)
                 hojas.emplace_back(QStringLiteral("H%1").arg(i), "worksheets/sheet1.xml");
             escribeXlsx(
                 r,
                 {{"xl/worksheets/sheet1.xml", kHojaAbre + repite(" ", kCasi100MB) + kHojaCierra}},
                 hojas);
         },
         "xlsx",
         "hojas",
         {"xl/worksheets/sheet1.xml", "H0", "H1"},
         0,
         150},
        {"a DOCTYPE declaring an entity in the shared strings",
         [](const QString& r) {
             // The entity is tiny; the declaration alone must be refused, with the word DOCTYPE in
             // the message.
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", kHojaSencilla},
                             {"xl/sharedStrings.xml",
                              "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY e \"x\">]>"
                              "<sst><si><t>&e;</t></si></sst>"}});
         },
         "xlsx",
         "hojas",
         {"xl/sharedStrings.xml", "DOCTYPE"},
         0,
         150},
        {".xls whose DIMENSIONS claim 65,536 rows by 256 columns",
         [](const QString& r) {
             QFile f(QStringLiteral(VELSARIO_TEST_FIXTURES "/libro.xls"));
             ASSERT_TRUE(f.open(QIODevice::ReadOnly));
             QByteArray d = f.readAll();
             int cambiadas = 0;
             // Each sheet's DIMENSIONS record (type 0x0200, 14 bytes): last row and column claimed.
             for (qsizetype i = d.indexOf(QByteArray("\x00\x02\x0e\x00", 4)); i >= 0;
                  i = d.indexOf(QByteArray("\x00\x02\x0e\x00", 4), i + 1)) {
                 // The row bound at offset 8 becomes 65,536, written as little-endian bytes, and
                 // the column bound at offset 14 becomes 256.
                 d.replace(i + 8, 4, QByteArray("\x00\x00\x01\x00", 4));
                 d.replace(i + 14, 2, QByteArray("\x00\x01", 2));
                 ++cambiadas;
             }
             // Exactly two records must match, so a stray match elsewhere or a different fixture
             // fails here instead of testing another shape.
             ASSERT_EQ(cambiadas, 2);
             QFile o(r);
             ASSERT_TRUE(o.open(QIODevice::WriteOnly));
             o.write(d);
         },
         "xls",
         "hojas",
         {"65536", "256", limite(platform::workbook::kMaxXlsCells)},
         0,
         150},
        {"a payroll-sized sheet of 100,000 rows by 98 columns (157 MB unpacked), a row at a time",
         [](const QString& r) {
             // 98 cells of 15 bytes make 1,470 bytes of cells a row; 100,001 rows with their tags
             // come to the 157 MB in the case's name.
             QByteArray fila;
             for (int c = 0; c < 98; ++c) fila += "<c><v>1</v></c>";
             QByteArray hoja = kHojaAbre;
             // 165 MiB reserved up front so the string is not regrown as it grows to that size.
             hoja.reserve(165 << 20);
             // Row 1 counts as the header, so 100,001 written rows answer "ok 100000".
             for (int n = 1; n <= 100001; ++n)
                 hoja += "<row r=\"" + QByteArray::number(n) + "\">" + fila + "</row>";
             hoja += kHojaCierra;
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", hoja}});
         },
         "xlsx",
         "filas",
         {},
         100000,
         150},
        {"the same sheet read whole stays refused by the part bound",
         [](const QString& r) {
             // The same sheet read whole must be refused, naming the part and the 100 MB bound,
             // within the same 150 MB of memory.
             QByteArray fila;
             for (int c = 0; c < 98; ++c) fila += "<c><v>1</v></c>";
             QByteArray hoja = kHojaAbre;
             hoja.reserve(165 << 20);
             for (int n = 1; n <= 100001; ++n)
                 hoja += "<row r=\"" + QByteArray::number(n) + "\">" + fila + "</row>";
             hoja += kHojaCierra;
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", hoja}});
         },
         "xlsx",
         "hojas",
         {"xl/worksheets/sheet1.xml", "100 MB"},
         0,
         150},
        {"a catalogue sheet as large as the SAT's largest: 96,000 rows of 18 texts and numbers",
         [](const QString& r) {
             QByteArray hoja = kHojaAbre, sst = "<sst>";
             for (int k = 0; k < 100000; ++k)
                 sst += "<si><t>Texto " + QByteArray::number(k) + "</t></si>";
             sst += "</sst>";
             for (int n = 1; n <= 96001; ++n) {
                 hoja += "<row r=\"" + QByteArray::number(n) + "\">";
                 // Odd columns show shared strings by index (n + c) mod 100,000, always inside the
                 // 100,000 items; even columns hold numbers.
                 for (int c = 0; c < 18; ++c)
                     hoja += c % 2 ? "<c t=\"s\"><v>" + QByteArray::number((n + c) % 100000) +
                                         "</v></c>"
                                   : "<c><v>" + QByteArray::number(n * 18 + c) + "</v></c>";
                 hoja += "</row>";
             }
             hoja += kHojaCierra;
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", hoja}, {"xl/sharedStrings.xml", sst}});
         },
         "xlsx",
         "hojas",
         {},
         96000,
         400},
        {"styles: 19 million attributes on one cell format",
         [](const QString& r) {
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", kHojaSencilla},
                             {"xl/styles.xml", "<styleSheet><cellXfs><xf" + atributos() +
                                                   "/></cellXfs></styleSheet>"}});
         },
         "xlsx",
         "hojas",
         {"xl/styles.xml", limite(platform::workbook::kMaxTreeNodes)},
         0,
         150},
        {"shared strings: 19 million attributes on one item",
         [](const QString& r) {
             escribeXlsx(
                 r, {{"xl/worksheets/sheet1.xml", kHojaSencilla},
                     {"xl/sharedStrings.xml", "<sst><si" + atributos() + "><t>a</t></si></sst>"}});
         },
         "xlsx",
         "hojas",
         {"xl/sharedStrings.xml", limite(platform::workbook::kMaxTreeNodes)},
         0,
         150},
        {"shared strings: 19 million attributes on the list",
         [](const QString& r) {
             escribeXlsx(
                 r, {{"xl/worksheets/sheet1.xml", kHojaSencilla},
                     {"xl/sharedStrings.xml", "<sst" + atributos() + "><si><t>a</t></si></sst>"}});
         },
         "xlsx",
         "hojas",
         {"xl/sharedStrings.xml", limite(platform::workbook::kMaxTreeNodes)},
         0,
         150},
        {"workbook: 19 million attributes on its root",
         [](const QString& r) {
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", kHojaSencilla},
                             {"xl/workbook.xml", kLibroAbre + atributos() + kLibroHojas}});
         },
         "xlsx",
         "hojas",
         {"xl/workbook.xml", limite(platform::workbook::kMaxTreeNodes)},
         0,
         150},
        {"sheet read as a tree: 19 million attributes on its first cell",
         [](const QString& r) {
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml",
                              hojaConComentario("<row r=\"1\"><c r=\"A1\"" + atributos() +
                                                "><v>1</v></c></row>")}});
         },
         "xlsx",
         "hojas",
         {"xl/worksheets/sheet1.xml", limite(platform::workbook::kMaxTreeNodes)},
         0,
         150},
        {"sheet read as a tree, a row at a time: 19 million attributes on its first cell",
         [](const QString& r) {
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml",
                              hojaConComentario("<row r=\"1\"><c r=\"A1\"" + atributos() +
                                                "><v>1</v></c></row>")}});
         },
         "xlsx",
         "filas",
         {"xl/worksheets/sheet1.xml", limite(platform::workbook::kMaxTreeNodes)},
         0,
         150},
        {"styles: 8 million empty CDATA sections",
         [](const QString& r) {
             escribeXlsx(
                 r, {{"xl/worksheets/sheet1.xml", kHojaSencilla},
                     {"xl/styles.xml",
                      "<styleSheet>" + repite("<![CDATA[]]>", 8000000LL * 12) + "</styleSheet>"}});
         },
         "xlsx",
         "hojas",
         {"xl/styles.xml", limite(platform::workbook::kMaxTreeNodes)},
         0,
         150},
        {"shared strings: 1,999,994 one-letter items, just under their element limit",
         [](const QString& r) {
             // 1,999,994 items of 17 bytes each must be read, within 400 MB.
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", kHojaSencilla},
                             {"xl/sharedStrings.xml",
                              "<sst>" + repite("<si><t>a</t></si>", 1999994LL * 17) + "</sst>"}});
         },
         "xlsx",
         "hojas",
         {},
         0,
         400},
        {"shared strings of a large payroll: a million distinct names, read",
         [](const QString& r) {
             // A million items, each with a two-byte Ú and an &amp; entity. Rows show items (n −
             // 1) × 999, from 0 to 999,000, so every index stays inside the list.
             QByteArray sst =
                 "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst "
                 "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                 "count=\"1000000\" "
                 "uniqueCount=\"1000000\">";
             for (int k = 0; k < 1000000; ++k)
                 sst += "<si><t>TRABAJADOR, N\xC3\x9AMERO (" + QByteArray::number(k) +
                        ") &amp; CIA</t></si>";
             sst += "</sst>";
             QByteArray hoja = kHojaAbre;
             for (int n = 1; n <= 1001; ++n)
                 hoja += "<row r=\"" + QByteArray::number(n) + "\"><c r=\"A" +
                         QByteArray::number(n) + "\" t=\"s\"><v>" +
                         QByteArray::number((n - 1) * 999) + "</v></c></row>";
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", hoja + kHojaCierra},
                             {"xl/sharedStrings.xml", sst}});
         },
         "xlsx",
         "hojas",
         {},
         1000,
         400},
        {"sheet read as a tree a row at a time, just under the element limit of a sheet read "
         "straight",
         [](const QString& r) {
             // 7,999,990 empty 6-byte rows behind a comment, so the tree path is taken; read a row
             // at a time it is refused at the tree element limit.
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml",
                              hojaConComentario(repite("<row/>", 7999990LL * 6))}});
         },
         "xlsx",
         "filas",
         {"xl/worksheets/sheet1.xml", limite(platform::workbook::kMaxTreeElements)},
         0,
         150},
        {"sheet read as a tree whole, just under the element limit of a sheet read straight",
         [](const QString& r) {
             // A header row with an inline string, then 7,999,980 empty rows; read whole, the tree
             // path must also refuse at its element limit.
             escribeXlsx(r,
                         {{"xl/worksheets/sheet1.xml",
                           hojaConComentario(
                               "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Clave</t></is></c>"
                               "</row>" +
                               repite("<row/>", 7999980LL * 6))}});
         },
         "xlsx",
         "hojas",
         {"xl/worksheets/sheet1.xml", limite(platform::workbook::kMaxTreeElements)},
         0,
         150},
        {".xls of 16 sheets each just under the cell limit of a sheet",
         [](const QString& r) { escribeXlsDeHojas(r, 16, 65536, 122); },
         "xls",
         "hojas",
         {"16", limite(16LL * 65536 * 122), limite(platform::workbook::kMaxXlsCells)},
         0,
         150},
        // Parts each under their own limits whose costs add up: one shared string of 99 MB that
        // no cell shows, alone and beside sheets as large as they may be, is refused by the
        // bound of the whole read.
        {"one unused shared string of 99 MB",
         [](const QString& r) {
             // The sheet shows only item 0, so the 99 MB item alone must push the read past the
             // whole-workbook bound.
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", kHojaSencilla},
                             {"xl/sharedStrings.xml", textoGrandeSinUso()}});
         },
         "xlsx",
         "hojas",
         {"xl/sharedStrings.xml", limiteDelLibro()},
         0,
         400},
        {"one unused shared string of 99 MB beside a sheet just under its element limit",
         [](const QString& r) {
             // 488 rows of empty cells keep the sheet under its element limit, yet the refusal
             // still names the shared strings and the whole-read bound.
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml",
                              kHojaAbre + kFilaCompartida + filasDeCeldasVacias(488) + kHojaCierra},
                             {"xl/sharedStrings.xml", textoGrandeSinUso()}});
         },
         "xlsx",
         "hojas",
         {"xl/sharedStrings.xml", limiteDelLibro()},
         0,
         400},
        {"one unused shared string of 99 MB beside a sheet read as a tree under its node limit",
         [](const QString& r) {
             // 183 rows behind a comment keep the tree read under its node limit.
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml",
                              hojaConComentario(kFilaCompartida + filasDeCeldasVacias(183))},
                             {"xl/sharedStrings.xml", textoGrandeSinUso()}});
         },
         "xlsx",
         "hojas",
         {"xl/sharedStrings.xml", limiteDelLibro()},
         0,
         400},
        {"one unused shared string of 99 MB beside a payroll of two rows, a row at a time",
         [](const QString& r) {
             // Three rows, the first a header; every string cell shows item 0 only.
             QByteArray hoja = kHojaAbre;
             for (int n = 1; n <= 3; ++n)
                 hoja += "<row r=\"" + QByteArray::number(n) +
                         "\"><c t=\"s\"><v>0</v></c><c><v>1</v></c></row>";
             escribeXlsx(r, {{"xl/worksheets/sheet1.xml", hoja + kHojaCierra},
                             {"xl/sharedStrings.xml", textoGrandeSinUso()}});
         },
         "xlsx",
         "filas",
         {"xl/sharedStrings.xml", limiteDelLibro()},
         0,
         400},
        // Each part alone within the bound, both together past it: the sheet read second is
        // refused.
        {"60 MB of shared strings beside a sheet read as a tree under its node limit",
         [](const QString& r) {
             // Items of 30,016 bytes filling 60 MiB come to 2,097 items. Here the refusal names
             // the sheet, not the shared strings.
             escribeXlsx(
                 r, {{"xl/worksheets/sheet1.xml",
                      hojaConComentario(kFilaCompartida + filasDeCeldasVacias(183))},
                     {"xl/sharedStrings.xml",
                      "<sst>" +
                          repite("<si><t>" + repite("c", 30000) + "</t></si>", 60LL * 1024 * 1024) +
                          "</sst>"}});
         },
         "xlsx",
         "hojas",
         {"xl/worksheets/sheet1.xml", limiteDelLibro()},
         0,
         400},
        {"200 sheets whose zip entries share one 99 MB blank bomb's data",
         [](const QString& r) {
             std::vector<std::pair<QString, QString>> hojas;
             std::map<QString, QByteArray> partes;
             QStringList copias;
             // Sheet 1 holds the 99 MB of blanks; the other 199 are one-row sheets, listed as
             // copies.
             for (int i = 0; i < 200; ++i) {
                 const QString parte = QStringLiteral("worksheets/sheet%1.xml").arg(i + 1);
                 hojas.emplace_back(QStringLiteral("H%1").arg(i), parte);
                 partes[QStringLiteral("xl/") + parte] =
                     i == 0 ? kHojaAbre + repite(" ", kCasi100MB) + kHojaCierra : kHojaSencilla;
                 if (i > 0) copias << QStringLiteral("xl/") + parte;
             }
             escribeXlsx(r, partes, hojas);
             // Afterwards every copy's central entry points at sheet 1's compressed bytes. The
             // file stays small while 200 names would each unpack to 99 MB, and the refusal must
             // say the entries share their data.
             comparteDatos(r, QStringLiteral("xl/worksheets/sheet1.xml"), copias);
         },
         "xlsx",
         "hojas",
         {"xl/worksheets/sheet1.xml", "comparten sus datos"},
         0,
         150},
    };
}

// One test per shape, so that the shapes run side by side.
class WorkbookBoundsTest : public ::testing::TestWithParam<size_t> {};

TEST_P(WorkbookBoundsTest, EachShapeIsRefusedNamingItsPartOrReadWithinItsMemoryAndTime) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A copy, since the vector casos() returns is gone at the end of this statement.
    const Caso c = casos()[GetParam()];
    SCOPED_TRACE(c.nombre);
    const QString ruta = dir.filePath(QStringLiteral("caso.%1").arg(QLatin1String(c.extension)));
    c.escribe(ruta);
    // An ASSERT failing inside a writer only returned from it; this stops the test before a
    // half-written file is read.
    if (::testing::Test::HasFatalFailure()) return;
    // What is checked in nowhere: each bomb packs to a few hundred KB.
    if (!c.avisos.isEmpty()) EXPECT_LT(QFileInfo(ruta).size(), 700 * 1024);
    QElapsedTimer reloj;
    reloj.start();
    // The child gets path, mode and sheet name, one per line, in the order its job splits them.
    // The clock spans the whole child, start-up included.
    const auto salida = test::correEnProcesoPropio(
        "libro-acotado",
        (ruta + QLatin1Char('\n') + QLatin1String(c.modo) + QStringLiteral("\nHoja1")).toUtf8());
    const qint64 ms = reloj.elapsed();
    ASSERT_TRUE(salida);
    const QStringList lineas = QString::fromUtf8(*salida).split(QLatin1Char('\n'));
    // Exactly an answer line and a peak line, as the job sends them.
    ASSERT_EQ(lineas.size(), 2) << salida->toStdString();
    // VmHWM is in kB, and integer division gives whole MB: 153,600 kB is 150, which fails a bound
    // of 150.
    const long long megas = lineas[1].toLongLong() / 1024;
    // One line per case with its peak, its time and the start of the answer, printed whether the
    // case passes or not.
    std::printf("  %-90s %6lld MB %7lld ms  %s\n", c.nombre, megas, static_cast<long long>(ms),
                qPrintable(lineas[0].left(160)));
    if (!c.avisos.isEmpty()) {
        EXPECT_TRUE(lineas[0].startsWith(QLatin1String("refused "))) << lineas[0].toStdString();
        // Every expected piece, such as a part name, limit or sheet name, must appear in the
        // refusal.
        for (const QString& a : c.avisos) EXPECT_TRUE(lineas[0].contains(a)) << a.toStdString();
    } else {
        // A read must report exactly the expected count of data rows.
        EXPECT_EQ(lineas[0], QStringLiteral("ok %1").arg(c.filas));
    }
    EXPECT_LT(megas, c.megas);
    // Loose for a machine building and testing beside this run.
    EXPECT_LT(ms, 120000);
}

// One test per case index, so the shapes run as separate tests; the generator gives each a name
// gtest accepts.
INSTANTIATE_TEST_SUITE_P(Formas, WorkbookBoundsTest, ::testing::Range<size_t>(0, casos().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // The index prefix keeps names unique. Any character that is not a
                             // letter or digit becomes '_', and copying stops once the name
                             // reaches 60 characters, so "shared strings: 99" begins
                             // "0_shared_strings__99".
                             std::string nombre = std::to_string(info.param) + "_";
                             for (const char* p = casos()[info.param].nombre;
                                  *p && nombre.size() < 60; ++p)
                                 nombre += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return nombre;
                         });

}  // namespace
