// Damaged and hostile workbooks given to the catalogue import: each gives its message, nothing
// crashes, and every catalogue table stays byte for byte as it was.
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>

#include "platform/CollectingPrompt.h"
#include "platform/Db.h"
#include "platform/Settings.h"
#include "satcatalogs/LibroSat.h"
#include "satcatalogs/Mod_Tablas_Catalogos_33.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"
#include "support/ProcesoPropio.h"
#include "support/ScriptedPrompt.h"

using namespace librosat;
using Mod_Tablas_Catalogos_33::ImportaCatalogo33;

namespace {

// Turns a Qt string into the std::string that gtest messages print.
std::string str(const QString& s) { return s.toStdString(); }

// One entry of a zip written by hand: what no zip library would write (a declared size that
// lies, a bomb deflated once and repeated, a cut stream) is written as given.
struct Entrada {
    QByteArray datos;     // as stored in the file
    uint16_t metodo = 0;  // 0 stored, 8 deflated
    // The CRC-32 of the unpacked bytes is copied into both headers as given, with no check against
    // `datos`.
    uint32_t crc = 0;
    uint32_t tamano = 0;  // the unpacked size the entry declares
};

// Builds a stored entry whose CRC and size match its bytes. Every case starts from such entries,
// so only what a case damages is inconsistent.
Entrada guardada(const QByteArray& plano) {
    return {plano, 0,
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(plano.constData()),
                                        static_cast<uInt>(plano.size()))),
            static_cast<uint32_t>(plano.size())};
}

// A sheet part whose `megas` MB of blanks stand before its first row, deflated: each megabyte
// of blanks deflates to the same block after a full flush, so the block is made once. `declarado`
// is the unpacked size the entry claims (0: the true one).
Entrada bomba(const QByteArray& hoja, int megas, uint32_t declarado = 0) {
    // `corte` falls just after the opening sheetData tag, so the blanks sit between it and the
    // first row.
    const qsizetype corte =
        hoja.indexOf("<sheetData>") + static_cast<qsizetype>(std::strlen("<sheetData>"));
    const QByteArray antes = hoja.left(corte), despues = hoja.mid(corte);
    const QByteArray mega(1 << 20, ' ');
    z_stream z{};
    // Window bits of -15 give a raw deflate stream with no zlib header, which is what a zip entry
    // holds.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    auto comprime = [&](const QByteArray& entrada, int modo) {
        // One deflate call must take all the input. deflateBound plus 64 bytes of slack makes the
        // buffer big enough, and the buffer is then cut to what was written.
        QByteArray salida(
            static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(entrada.size())) + 64),
            '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entrada.constData()));
        z.avail_in = static_cast<uInt>(entrada.size());
        z.next_out = reinterpret_cast<Bytef*>(salida.data());
        z.avail_out = static_cast<uInt>(salida.size());
        deflate(&z, modo);
        salida.truncate(salida.size() - static_cast<qsizetype>(z.avail_out));
        return salida;
    };
    // Flushing fully after the prefix aligns the output to a byte and empties the history, so the
    // megabytes that follow compress without referring back to it.
    QByteArray datos = comprime(antes, Z_FULL_FLUSH);
    const QByteArray bloque = comprime(mega, Z_FULL_FLUSH);
    // The same megabyte, compressed again after a full flush, must give identical bytes; otherwise
    // copying `bloque` would not be a valid stream.
    EXPECT_EQ(comprime(mega, Z_FULL_FLUSH), bloque)
        << "the repeated block is not what deflate gives";
    for (int i = 1; i < megas; ++i) datos += bloque;
    // Z_FINISH closes the stream after the rows and the closing tags.
    datos += comprime(despues, Z_FINISH);
    deflateEnd(&z);
    // The CRC is built piece by piece, with crc32_combine standing in for the repeated megabytes,
    // so the whole unpacked text is never built in memory.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(antes.constData()),
                      static_cast<uInt>(antes.size()));
    const uLong crcMega =
        crc32(0, reinterpret_cast<const Bytef*>(mega.constData()), static_cast<uInt>(mega.size()));
    for (int i = 0; i < megas; ++i) crc = crc32_combine(crc, crcMega, mega.size());
    crc = crc32_combine(crc,
                        crc32(0, reinterpret_cast<const Bytef*>(despues.constData()),
                              static_cast<uInt>(despues.size())),
                        despues.size());
    // The size is added up in 64 bits and then truncated to the 32 bits a zip header holds. For
    // 1024 MB the blanks alone come to 2^30 bytes.
    const uint64_t real = static_cast<uint64_t>(antes.size()) +
                          (static_cast<uint64_t>(megas) << 20) +
                          static_cast<uint64_t>(despues.size());
    // A nonzero `declarado`, such as 4096, replaces the size the entry claims; the CRC stays that
    // of the full content.
    return {datos, 8, static_cast<uint32_t>(crc),
            declarado ? declarado : static_cast<uint32_t>(real)};
}

// A part deflated whole.
Entrada desinflada(const QByteArray& plano, int nivel = 9) {
    // compressBound plus 64 bytes is enough for one Z_FINISH call to finish.
    QByteArray datos(static_cast<qsizetype>(compressBound(static_cast<uLong>(plano.size()))) + 64,
                     '\0');
    z_stream z{};
    deflateInit2(&z, nivel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plano.constData()));
    z.avail_in = static_cast<uInt>(plano.size());
    z.next_out = reinterpret_cast<Bytef*>(datos.data());
    z.avail_out = static_cast<uInt>(datos.size());
    deflate(&z, Z_FINISH);
    datos.truncate(datos.size() - static_cast<qsizetype>(z.avail_out));
    deflateEnd(&z);
    // The CRC and size come from the plain bytes; then only the method and the data are switched
    // to the deflated form.
    Entrada e = guardada(plano);
    e.metodo = 8;
    e.datos = datos;
    return e;
}

// A part deflated whole, then its compressed stream cut in half.
Entrada deflateCortado(const QByteArray& plano) {
    Entrada e = desinflada(plano);
    // The headers still give the full text's CRC and size. For 1000 compressed bytes, only the
    // first 500 are kept.
    e.datos = e.datos.left(e.datos.size() / 2);
    return e;
}

using Partes = std::map<QByteArray, Entrada>;

// Zip header fields are little-endian, low byte first.
void le16(QByteArray& b, uint16_t v) {
    b.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
}
void le32(QByteArray& b, uint32_t v) {
    le16(b, static_cast<uint16_t>(v & 0xFFFF));
    le16(b, static_cast<uint16_t>(v >> 16));
}

// Parts are written in name order, because std::map sorts them. No data descriptors are written,
// so the sizes and CRCs in the headers are the only ones a reader gets.
QByteArray zipDe(const Partes& partes) {
    QByteArray archivo, central;
    for (const auto& [nombre, e] : partes) {
        const uint32_t desde = static_cast<uint32_t>(archivo.size());
        // The local file header: its signature, version 20, the UTF-8 name flag 0x0800, the method
        // and fixed time and date fields.
        le32(archivo, 0x04034b50);
        for (uint16_t v : {uint16_t(20), uint16_t(0x0800), e.metodo, uint16_t(0), uint16_t(0x21)})
            le16(archivo, v);
        le32(archivo, e.crc);
        // The stored length is always the true length of `datos`; only the unpacked size can
        // differ from the truth.
        le32(archivo, static_cast<uint32_t>(e.datos.size()));
        le32(archivo, e.tamano);
        le16(archivo, static_cast<uint16_t>(nombre.size()));
        le16(archivo, 0);
        archivo += nombre;
        archivo += e.datos;

        // The central directory entry repeats the local header's fields, with a "version made by"
        // in front.
        le32(central, 0x02014b50);
        for (uint16_t v :
             {uint16_t(20), uint16_t(20), uint16_t(0x0800), e.metodo, uint16_t(0), uint16_t(0x21)})
            le16(central, v);
        le32(central, e.crc);
        le32(central, static_cast<uint32_t>(e.datos.size()));
        le32(central, e.tamano);
        le16(central, static_cast<uint16_t>(nombre.size()));
        // These are the extra field length, comment length, starting disk and internal attributes,
        // all zero, followed by external attributes of zero.
        for (int i = 0; i < 4; ++i) le16(central, 0);
        le32(central, 0);
        // This is the offset of this part's local header, which readers use to find the part.
        le32(central, desde);
        central += nombre;
    }
    // The central directory starts right after the last part's data.
    const uint32_t inicio = static_cast<uint32_t>(archivo.size());
    archivo += central;
    // The end-of-central-directory record: two disk numbers of 0, the entry count twice, the
    // directory size and offset, and no comment.
    le32(archivo, 0x06054b50);
    le16(archivo, 0);
    le16(archivo, 0);
    le16(archivo, static_cast<uint16_t>(partes.size()));
    le16(archivo, static_cast<uint16_t>(partes.size()));
    le32(archivo, static_cast<uint32_t>(central.size()));
    le32(archivo, inicio);
    le16(archivo, 0);
    return archivo;
}

// Every part of a workbook, unpacked.
std::map<QByteArray, QByteArray> partesDe(const QString& ruta) {
    std::map<QByteArray, QByteArray> r;
    int err = 0;
    // Reads with libzip, which takes the path in the file system's encoding.
    zip_t* z = zip_open(QFile::encodeName(ruta).constData(), ZIP_RDONLY, &err);
    EXPECT_TRUE(z);
    if (!z) return r;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        // Each entry is read in full at the unpacked size libzip reports, keyed by its name in the
        // archive.
        QByteArray datos(static_cast<qsizetype>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, datos.data(), st.size);
        zip_fclose(f);
        r[QByteArray(st.name)] = datos;
    }
    // The archive was opened read-only; zip_discard closes it without writing anything.
    zip_discard(z);
    return r;
}

// Replaces the first `de` in `texto`, which must hold it.
QByteArray cambia(QByteArray texto, const QByteArray& de, const QByteArray& a) {
    // Only the first occurrence is replaced. If `de` is missing, the test fails and the text is
    // returned unchanged.
    const qsizetype i = texto.indexOf(de);
    EXPECT_GE(i, 0) << de.toStdString();
    if (i >= 0) texto.replace(i, de.size(), a);
    return texto;
}

// In the child: imports the postal-code catalogue of a workbook into the company database of a
// folder, and answers "importado" or "rechazado", the process's peak memory in kB, then the
// boxes shown, one a line.
[[maybe_unused]] const bool kImportaAparte =
    test::registraTrabajoPropio("catalogo-aparte", [](const QByteArray& e) {
        const QStringList entrada = QString::fromUtf8(e).split(QLatin1Char('\n'));
        platform::Settings::useFile(entrada[0]);
        platform::db::Connection db(QStringLiteral("hijo"));
        db.setDataFolder(entrada[1]);
        // This answer is neither "importado" nor "rechazado", so the parent's check of the first
        // line fails.
        if (!db.open(schema::kMasterDatabase)) return QByteArray("sin base de datos");
        platform::CollectingPrompt cajas;
        // Boxes shown during the import are collected here instead of being shown; the prompt is
        // removed again before the database closes.
        platform::installPrompt(&cajas);
        const bool importado = ImportaCatalogo33(db, entrada[2], QStringLiteral("CodigoPostal"));
        platform::installPrompt(nullptr);
        db.close();
        // "-1" is reported when /proc/self/status cannot be read, as on systems without Linux's
        // proc file system.
        QByteArray pico = "-1";
        QFile estado(QStringLiteral("/proc/self/status"));
        if (estado.open(QIODevice::ReadOnly))
            for (const QByteArray& l : estado.readAll().split('\n'))
                if (l.startsWith("VmHWM:")) pico = l.mid(6).trimmed().split(' ').first();
        QByteArray r = (importado ? "importado\n" : "rechazado\n") + pico;
        // Each box is collapsed to one line, so the parent can split the answer on newlines.
        for (const auto& c : cajas.take()) r += '\n' + c.text.simplified().toUtf8();
        return r;
    });

// These are part names inside the good workbook; the tests assert that they exist before using
// them.
const char* const kHoja1 = "xl/worksheets/sheet1.xml";
const char* const kHoja2 = "xl/worksheets/sheet2.xml";
const char* const kTextos = "xl/sharedStrings.xml";

class LibrosDanadosTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings, database and workbooks all live in the temporary folder, so each test starts
        // empty.
        platform::Settings::useFile(dir.filePath(QStringLiteral("ajustes.ini")));
        db.setDataFolder(dir.path());
        ASSERT_TRUE(schema::CreaBaseDeDatos(db).ok());
        ASSERT_TRUE(db.open(schema::kMasterDatabase));
        {
            test::ScriptedPrompt p;
            // The ScriptedPrompt in this inner block is alive only while the company database is
            // brought up to date.
            schema::ActualizaBaseDatosEmpresa(db, {});
        }
        // The good workbook, imported once: the rows every damaged one must leave alone.
        const std::vector<Cell> cp = {T("c_CodigoPostal"), T("c_Estado"), T("c_Municipio"),
                                      T("c_Localidad")};
        // The two postal-code parts hold two rows each, including a blank c_Localidad and a text
        // "Ñ" in that column.
        bueno = dir.filePath(QStringLiteral("bueno.xlsx"));
        ASSERT_TRUE(escribe(
            bueno,
            {{QStringLiteral("c_CodigoPostal_Parte_1"),
              {cp, {N(1000), T("DIF"), N(10), Cell()}, {N(20000), T("AGU"), N(1), N(1)}}},
             {QStringLiteral("c_CodigoPostal_Parte_2"),
              {cp, {N(99998), T("ZAC"), N(58), N(1)}, {N(99999), T("ZAC"), N(58), T("Ñ")}}}}));
        test::ScriptedPrompt p;
        ASSERT_TRUE(ImportaCatalogo33(db, bueno, QStringLiteral("CodigoPostal")))
            << str(p.messages().join('\n'));
        // 4 is the total of the two parts' rows, which shows that both parts were imported.
        ASSERT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CAT_CODIGOPOSTAL"))->toInt(), 4);
    }

    // Every table's rows, each value with the type it is read as and its text (bytes as hex),
    // in storage order.
    QString volcado() {
        QString r;
        // Each table's name is followed by its rows in rowid order, so a changed value, storage
        // type or row order all change the dump.
        for (const QString& tabla : db.tables()) {
            auto cur = db.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(tabla));
            EXPECT_TRUE(cur.ok()) << str(tabla) << ": " << str(cur.error());
            r += tabla + QLatin1Char('\n');
            while (cur.next()) {
                QStringList valores;
                for (int i = 0; i < cur.columnCount(); ++i) {
                    const QVariant v = cur.value(i);
                    // A value is written as its type name and text, with byte arrays as hex, and
                    // NULL stands for a missing value.
                    valores << (v.isNull() ? QStringLiteral("NULL")
                                           : QString::fromLatin1(v.typeName()) + QLatin1Char(':') +
                                                 (v.typeId() == QMetaType::QByteArray
                                                      ? QString::fromLatin1(v.toByteArray().toHex())
                                                      : cur.text(i)));
                }
                r += valores.join(QLatin1Char('|')) + QLatin1Char('\n');
            }
        }
        return r;
    }

    QString guarda(const char* nombre, const QByteArray& bytes) {
        // Writes the bytes into the temporary folder and returns their path; a failed open fails
        // the test.
        const QString ruta = dir.filePath(QString::fromUtf8(nombre));
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return ruta;
    }

    // The folder is deleted with the fixture, and everything written by the tests goes into it.
    QTemporaryDir dir;
    platform::db::Connection db{QStringLiteral("librosdanados")};
    QString bueno;
};

TEST_F(LibrosDanadosTest, EachGivesItsMessageAndNoTableChanges) {
    const auto plano = partesDe(bueno);
    ASSERT_TRUE(plano.count(kHoja1) && plano.count(kTextos));
    const QByteArray hoja1 = plano.at(kHoja1);
    // The cases below edit cells and rows by these references, so the good sheet must hold them.
    ASSERT_TRUE(hoja1.contains("<c r=\"A3\"")) << hoja1.toStdString();

    struct Caso {
        const char* que;
        std::function<void(Partes&)> dana;
        QStringList dice;  // what the boxes must say between them
    };
    const Caso casos[] = {
        {"long column reference",
         [&](Partes& p) {
             // ZZZZZZZZ is far past the 16384 columns a sheet can have.
             p[kHoja1] = guardada(cambia(hoja1, "<c r=\"A3\"", "<c r=\"ZZZZZZZZ3\""));
         },
         {"Hoja c_CodigoPostal_Parte_1, celda ZZZZZZZZ3", "16384 columnas"}},
        {"column past XFD",
         [&](Partes& p) { p[kHoja1] = guardada(cambia(hoja1, "<c r=\"A3\"", "<c r=\"XFE3\"")); },
         {"celda XFE3", "fuera de los límites"}},
        {"huge row number",
         [&](Partes& p) {
             // 2147483647 is the largest signed 32-bit integer.
             p[kHoja1] = guardada(cambia(hoja1, "<row r=\"3\"", "<row r=\"2147483647\""));
         },
         {"Hoja c_CodigoPostal_Parte_1: el renglón 2147483647", "1048576"}},
        {"row just past Excel's last",
         [&](Partes& p) {
             // 1048577 is one more than the 1048576 rows a sheet can have.
             p[kHoja1] = guardada(cambia(hoja1, "<row r=\"3\"", "<row r=\"1048577\""));
         },
         {"el renglón 1048577"}},
        {"128 MB of blanks in 136 KB",
         [&](Partes& p) { p[kHoja1] = bomba(hoja1, 128); },
         {"ocupa 128 MB al descomprimirse", "hasta 100 MB"}},
        {"1 GB of blanks in 1 MB",
         [&](Partes& p) { p[kHoja1] = bomba(hoja1, 1024); },
         {"ocupa 1024 MB al descomprimirse"}},
        {"128 MB of blanks declared as 4 KB",
         [&](Partes& p) { p[kHoja1] = bomba(hoja1, 128, 4096); },
         {"ocupa más de 100 MB al descomprimirse"}},
        {"1 GB of blanks declared as 4 KB",
         [&](Partes& p) { p[kHoja1] = bomba(hoja1, 1024, 4096); },
         {"ocupa más de 100 MB al descomprimirse"}},
        {"sheet part cut in half",
         [&](Partes& p) { p[kHoja1] = guardada(hoja1.left(hoja1.size() / 2)); },
         {"La hoja c_CodigoPostal_Parte_1 está dañada", "termina a la mitad"}},
        {"compressed stream cut in half",
         [&](Partes& p) { p[kHoja1] = deflateCortado(hoja1); },
         {"La parte xl/worksheets/sheet1.xml del libro está dañada"}},
        {"missing part",
         [&](Partes& p) { p.erase(kHoja1); },
         {"Falta la parte xl/worksheets/sheet1.xml"}},
        {"shared-string index out of range",
         [&](Partes& p) {
             // Digits are put in front of B3's index, so an index of 1 becomes 99991.
             p[kHoja1] =
                 guardada(cambia(hoja1, "<c r=\"B3\" t=\"s\"><v>", "<c r=\"B3\" t=\"s\"><v>9999"));
         },
         {"Hoja c_CodigoPostal_Parte_1, celda B3", "índice de texto compartido"}},
        {"formula without value",
         [&](Partes& p) {
             // `b` ends just after B3's closing tag, so the whole cell is replaced by a formula
             // cell with no value.
             const qsizetype a = hoja1.indexOf("<c r=\"B3\"");
             const qsizetype b = hoja1.indexOf("</c>", a) + 4;
             p[kHoja1] = guardada(QByteArray(hoja1).replace(
                 a, b - a, "<c r=\"B3\" t=\"str\"><f>\"AG\"&amp;\"U\"</f></c>"));
         },
         {"Hoja c_CodigoPostal_Parte_1, renglón 3, columna c_Estado (celda B3)",
          "fórmula sin valor calculado"}},
        {"text that is not UTF-8",
         [&](Partes& p) {
             p[kTextos] = guardada(cambia(plano.at(kTextos), "<t>AGU</t>", "<t>AG\xC3\x28</t>"));
         },
         {"columna c_Estado (celda B3)", "no es UTF-8 válido"}},
        // A reference to NUL would end the text there: refused, never cut to "A".
        {"a reference to NUL in a shared text",
         [&](Partes& p) {
             p[kTextos] = guardada(cambia(plano.at(kTextos), "<t>AGU</t>", "<t>A&#0;U</t>"));
         },
         {"columna c_Estado (celda B3)", "U+0000"}},
        {"a hexadecimal reference to NUL with leading zeros",
         [&](Partes& p) {
             p[kTextos] = guardada(cambia(plano.at(kTextos), "<t>AGU</t>", "<t>AG&#x0000;U</t>"));
         },
         {"columna c_Estado (celda B3)", "U+0000"}},
        // A reference past U+10FFFF names no character: refused for that, never wrapped to
        // another one ("&#4294967361;" would be "A") nor called text that is not UTF-8.
        {"a decimal reference that would wrap to NUL",
         [&](Partes& p) {
             p[kTextos] =
                 guardada(cambia(plano.at(kTextos), "<t>AGU</t>", "<t>AGU&#4294967296;</t>"));
         },
         {"columna c_Estado (celda B3)", "más allá de U+10FFFF", "que un CFDI no puede llevar"}},
        {"a decimal reference that would wrap to a letter",
         [&](Partes& p) {
             p[kTextos] =
                 guardada(cambia(plano.at(kTextos), "<t>AGU</t>", "<t>A&#4294967361;GU</t>"));
         },
         {"columna c_Estado (celda B3)", "más allá de U+10FFFF", "que un CFDI no puede llevar"}},
        {"a reference to the first value past Unicode",
         [&](Partes& p) {
             p[kTextos] = guardada(cambia(plano.at(kTextos), "<t>AGU</t>", "<t>AG&#x110000;U</t>"));
         },
         {"columna c_Estado (celda B3)", "más allá de U+10FFFF", "que un CFDI no puede llevar"}},
        {"a reference to NUL right after an escape",
         [&](Partes& p) {
             p[kTextos] =
                 guardada(cambia(plano.at(kTextos), "<t>AGU</t>", "<t>AG_x0055_&#x00;</t>"));
         },
         {"columna c_Estado (celda B3)", "U+0000"}},
        {"a reference to NUL in an inline text",
         [&](Partes& p) {
             const qsizetype a = hoja1.indexOf("<c r=\"B3\"");
             const qsizetype b = hoja1.indexOf("</c>", a) + 4;
             p[kHoja1] = guardada(QByteArray(hoja1).replace(
                 a, b - a, "<c r=\"B3\" t=\"inlineStr\"><is><t>AG&#00;U</t></is></c>"));
         },
         {"Hoja c_CodigoPostal_Parte_1, renglón 3, columna c_Estado (celda B3)", "U+0000"}},
        {"number that is not one",
         [&](Partes& p) { p[kHoja1] = guardada(cambia(hoja1, "<v>20000</v>", "<v>2e0x</v>")); },
         {"celda A3", "el valor numérico \"2e0x\" no es válido"}},
        {"empty first postal-code part",
         [&](Partes& p) {
             // Everything from row 2 up to the close of sheetData is removed, leaving only the
             // header row.
             const qsizetype a = hoja1.indexOf("<row r=\"2\"");
             const qsizetype b = hoja1.indexOf("</sheetData>");
             p[kHoja1] = guardada(QByteArray(hoja1).remove(a, b - a));
         },
         {"No Existen registros ", "La hoja c_CodigoPostal_Parte_1 no tiene renglones de datos",
          "no se cambió"}},
        {"misspelt header",
         [&](Partes& p) {
             // Only the first shared text holding c_Localidad is renamed.
             p[kTextos] = guardada(cambia(plano.at(kTextos), "c_Localidad", "c_Localida"));
         },
         {"El archivo Excel no tiene las columnas del Catálogo.", "Falta la columna C_LOCALIDAD",
          "\"c_Localida\""}},
        {"missing header",
         [&](Partes& p) {
             p[kTextos] = guardada(cambia(plano.at(kTextos), "c_Municipio", "Municipio del SAT"));
         },
         {"Falta la columna C_MUNICIPIO: ninguna hoja del libro la tiene"}},
    };
    // One dump taken before the loop: every case must leave the database exactly like this.
    const QString antes = volcado();
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Partes partes;
        // Each case starts from every good part, stored and consistent, so the parts a case does
        // not touch are valid.
        for (const auto& [nombre, datos] : plano) partes[nombre] = guardada(datos);
        c.dana(partes);
        const QString ruta =
            guarda(qPrintable(QStringLiteral("danado%1.xlsx").arg(++n)), zipDe(partes));
        test::ScriptedPrompt prompt;
        // The single box is answered with Ok.
        prompt.answer(platform::Answer::Ok);
        EXPECT_FALSE(ImportaCatalogo33(db, ruta, QStringLiteral("CodigoPostal")));
        const QString dicho = prompt.messages().join('\n');
        // The damage must be reported in exactly one box.
        EXPECT_EQ(prompt.shown().size(), 1u) << str(dicho);
        for (const QString& d : c.dice)
            EXPECT_TRUE(dicho.contains(d)) << "missing: " << str(d) << "\nshown: " << str(dicho);
        EXPECT_EQ(str(volcado()), str(antes));
    }
    // After all the failed imports, SQLite must still find the file sound.
    EXPECT_EQ(db.integrityCheck(), QStringLiteral("ok"));
}

// Excel keeps 15 significant digits, so the SAT's maximum 999999999999999999.999999 reaches the
// workbook as 1E+18: as a number it is taken as the maximum it stands for, as the text is.
TEST_F(LibrosDanadosTest, ALimitStoredAs1E18ReadsAsTheSatsMaximum) {
    const std::vector<Cell> enc = {T("c_TipoDeComprobante"), T("Descripcion"), T("ValorMaximo"),
                                   T("ValorMaximoNDS")};
    const QString ruta = dir.filePath(QStringLiteral("maximos.xlsx"));
    ASSERT_TRUE(
        escribe(ruta, {{QStringLiteral("c_TipoDeComprobante"),
                        {enc,
                         {T("I"), T("Ingreso"), N(1e18), N(-1e18)},
                         {T("E"), T("Egreso"), T("999999999999999999.999999"), N(400000000)},
                         {T("T"), T("Traslado"), N(0), N(0.1 + 0.2)}}}}));
    // This confirms that the writer reduced 1e18 to 1E+18, as Excel does.
    ASSERT_TRUE(partesDe(ruta).at(kHoja1).contains("<v>1E+18</v>"));
    test::ScriptedPrompt prompt;
    ASSERT_TRUE(ImportaCatalogo33(db, ruta, QStringLiteral("TipoDeComprobante")))
        << str(prompt.messages().join('\n'));
    auto cur = db.query(QStringLiteral(
        "SELECT C_TIPODECOMPROBANTE, VALORMAXIMO, VALORMAXIMONDS FROM CAT_TIPODECOMPROBANTE "
        "ORDER BY rowid"));
    QStringList filas;
    while (cur.next()) filas << cur.text(0) + '|' + cur.text(1) + '|' + cur.text(2);
    // Both the number 1E+18 and the text read as the SAT's maximum, and -1E+18 as its negative.
    // 0.1 + 0.2 is stored as 0.3.
    EXPECT_EQ(str(filas.join(' ')),
              "I|999999999999999999.999999|-999999999999999999.999999 "
              "E|999999999999999999.999999|400000000 T|0|0.3");

    // A number that is no rounded maximum still does not fit.
    const QString grande = dir.filePath(QStringLiteral("grande.xlsx"));
    ASSERT_TRUE(escribe(grande, {{QStringLiteral("c_TipoDeComprobante"),
                                  {enc, {T("I"), T("Ingreso"), N(2e18), N(0)}}}}));
    // The single refusal box is answered with Ok.
    prompt.answer(platform::Answer::Ok);
    EXPECT_FALSE(ImportaCatalogo33(db, grande, QStringLiteral("TipoDeComprobante")));
    EXPECT_TRUE(prompt.last().text.contains(QStringLiteral("2E+18 no cabe en la columna")))
        << str(prompt.last().text);
    // Still the 3 rows of the first import: the refused workbook changed nothing.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CAT_TIPODECOMPROBANTE"))->toInt(), 3);
}

// A postal-code catalogue in two parts of 550,000 rows each, as the writer gives them: each part
// alone is read within the bound of a workbook read, but what the import keeps of the first
// counts while the second is read. It is refused in words naming the bound, in a process that
// stays under 400 MB, and no table changes.
TEST_F(LibrosDanadosTest, ACatalogueInPartsIsBoundedAsOneRead) {
    const auto plano = partesDe(bueno);
    ASSERT_TRUE(plano.count(kHoja1) && plano.count(kHoja2) && plano.count(kTextos));
    const QByteArray textos = plano.at(kTextos);
    const qsizetype agu = textos.indexOf("<t>AGU</t>");
    ASSERT_GE(agu, 0) << textos.toStdString();
    // This is the zero-based shared-string index of "AGU". Each `<si>` before it counts, and so
    // does its own: if AGU is the third text, the count is 3 and the index is 2.
    const QByteArray estado = QByteArray::number(textos.left(agu).count("<si>") - 1);
    constexpr int kFilas = 550000;
    // The part's header row and its close as written, the rows between them made here.
    const auto grande = [&](const QByteArray& modelo, int primera) {
        // `encabezado` ends just after the first row, the header. The check against 6 fails when
        // no `</row>` is found, since -1 + 6 is 5.
        const qsizetype encabezado = modelo.indexOf("</row>") + 6;
        const qsizetype cierre = modelo.indexOf("</sheetData>");
        EXPECT_GT(encabezado, 6);
        EXPECT_GT(cierre, encabezado);
        QByteArray hoja = modelo.left(encabezado);
        hoja.reserve(kFilas * 140LL);
        for (int n = 2; n <= kFilas + 1; ++n) {
            const QByteArray r = QByteArray::number(n);
            // Part 1 uses keys 2 to 550001 and part 2 uses 550002 to 1100001. Column A keeps five
            // digits, so 550002 gives 50002, and column D holds the whole key.
            const int clave = primera + n;
            hoja += "<row r=\"" + r + "\" spans=\"1:4\"><c r=\"A" + r + "\"><v>" +
                    QByteArray::number(clave % 100000) + "</v></c><c r=\"B" + r + "\" t=\"s\"><v>" +
                    estado + "</v></c><c r=\"C" + r + "\"><v>1</v></c><c r=\"D" + r + "\"><v>" +
                    QByteArray::number(clave) + "</v></c></row>";
        }
        hoja += modelo.mid(cierre);
        // The dimension ref is made to cover the generated rows, so it reads A1:D550001.
        if (const qsizetype d = hoja.indexOf("<dimension ref=\""); d >= 0) {
            const qsizetype desde = d + 16;
            hoja.replace(desde, hoja.indexOf('"', desde) - desde,
                         "A1:D" + QByteArray::number(kFilas + 1));
        }
        // Compressed at level 1 and consistent, so only the size and not a damaged stream can make
        // the read fail.
        return desinflada(hoja, 1);
    };
    Partes partes;
    for (const auto& [nombre, datos] : plano) partes[nombre] = guardada(datos);
    partes[kHoja1] = grande(plano.at(kHoja1), 0);
    partes[kHoja2] = grande(plano.at(kHoja2), kFilas);
    const QString ruta = guarda("en_partes.xlsx", zipDe(partes));
    // Frees the compressed parts in this process before the child runs.
    partes.clear();
    const QString antes = volcado();

    const auto salida = test::correEnProcesoPropio(
        "catalogo-aparte", (dir.filePath(QStringLiteral("ajustes.ini")) + QLatin1Char('\n') +
                            dir.path() + QLatin1Char('\n') + ruta)
                               .toUtf8());
    ASSERT_TRUE(salida);
    const QStringList lineas = QString::fromUtf8(*salida).split(QLatin1Char('\n'));
    ASSERT_GE(lineas.size(), 2) << salida->toStdString();
    // VmHWM is given in kB; dividing by 1024 gives MB. A failed read gives -1, which becomes 0.
    const long long megas = lineas[1].toLongLong() / 1024;
    const QStringList cajas = lineas.mid(2);
    std::printf("  peak %lld MB: %s\n", megas, qPrintable(cajas.join('\n')));
    EXPECT_EQ(str(lineas[0]), "rechazado");
    EXPECT_EQ(cajas.size(), 1) << str(cajas.join('\n'));
    // The message must name the second part, the bound in MB taken from kMaxWorkbookBytes, and the
    // read limit.
    for (const QString& d :
         {QStringLiteral("c_CodigoPostal_Parte_2"),
          QStringLiteral("%1 MB").arg(platform::workbook::kMaxWorkbookBytes / (1024 * 1024)),
          QStringLiteral("el límite de la lectura de un libro")})
        EXPECT_TRUE(cajas.join('\n').contains(d))
            << "missing: " << str(d) << "\nshown: " << str(cajas.join('\n'));
    EXPECT_LT(megas, 400);
    // Still the 4 rows of the good workbook.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CAT_CODIGOPOSTAL"))->toInt(), 4);
    EXPECT_TRUE(volcado() == antes) << "a table changed";
}

}  // namespace
