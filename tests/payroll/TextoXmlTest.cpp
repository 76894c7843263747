// The XML text helpers: attribute escaping, the UTF-8 re-save, and the provider's RFC read from a
// stored stamp.
#include <QFile>

#include "NominaPrueba.h"
#include "cfdi/EscapaCaracteresXML.h"
#include "cfdi/ObtenRfcProvCertif.h"
#include "payroll/GuardaArchivoUTF8.h"

namespace {

using namespace nominaprueba;

// Each case escapes the ampersand, the angle brackets and both quote signs. An entity already in
// the input is not recognized: "&lt;" comes out as "&amp;lt;". Accented letters and the leading
// and trailing blanks pass through unchanged.
TEST(EscapaCaracteresXML, EscapesTheFiveSignsAndNothingElse) {
    const struct {
        QString texto, esperado;
    } casos[] = {
        {"A&B <C> \"D\" 'E'", "A&amp;B &lt;C&gt; &quot;D&quot; &apos;E&apos;"},
        {"&lt;", "&amp;lt;"},  // an entity already written is escaped again
        {"  Ñandú, sin signos  ", "  Ñandú, sin signos  "},
    };
    for (const auto& c : casos) EXPECT_EQ(cfdi::EscapaCaracteresXML(c.texto), c.esperado);
}

class TextoXmlTest : public BaseNomina {
protected:
    QString ruta(const char* nombre) const { return dir.filePath(nombre); }
    // ASSERT_TRUE in this void helper returns from the helper only, not from the test, so a failed
    // open still lets the calling test run on and fail at its later checks.
    static void escribe(const QString& ruta, const QByteArray& bytes) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // An unreadable or missing file reads as the marker "<sin archivo>", so a failed comparison
    // prints that marker rather than an empty value.
    static QByteArray lee(const QString& ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sin archivo>");
    }
};

TEST_F(TextoXmlTest, GuardaArchivoUTF8WritesTheLinesAsUtf8WithCrLf) {
    const struct {
        const char* caso;
        QByteArray origen, destino;
    } casos[] = {
        {"two lines, the last without its end", "uno\r\nd\xC3\xB3s",
         "\xEF\xBB\xBFuno\r\nd\xC3\xB3s\r\n"},
        {"a lone CR ends a line, a lone LF stays inside it", "a\rb\nc\r\n",
         "\xEF\xBB\xBF"
         "a\r\nb\nc\r\n"},
        {"single-byte text of the older files", "d\xF3s\r\n",
         "\xEF\xBB\xBF"
         "d\xC3\xB3s\r\n"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        escribe(ruta("Temp.xml"), caso.origen);
        // The destination already holds other bytes, so the check below shows that they are
        // replaced whole, not appended to.
        escribe(ruta("final.xml"), "lo que había");
        ASSERT_TRUE(payroll::GuardaArchivoUTF8(ruta("Temp.xml"), ruta("final.xml")).ok);
        EXPECT_EQ(lee(ruta("final.xml")), caso.destino);
        // After a successful re-save the source file is gone.
        EXPECT_FALSE(QFile::exists(ruta("Temp.xml")));
    }

    // The source is missing, so the call fails and must leave "final.xml" untouched. The file
    // still holds the third case's output, the prefix followed by "d\xC3\xB3s\r\n".
    const auto falla = payroll::GuardaArchivoUTF8(ruta("no existe.xml"), ruta("final.xml"));
    EXPECT_FALSE(falla.ok);
    EXPECT_EQ(lee(ruta("final.xml")), QByteArray("\xEF\xBB\xBF"
                                                 "d\xC3\xB3s\r\n"))
        << "left as it was";
}

// Missing data gives an engaged but empty QString: no row, an empty stamp, a NULL stamp or an
// unparsable stamp. A stamp that parses but lacks the attribute, or has another root element,
// gives std::nullopt.
TEST_F(TextoXmlTest, ObtenRfcProvCertifReadsTheStoredStamp) {
    const QString timbre = QStringLiteral(
        "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
        "Version=\"1.1\" RfcProvCertif=\"SPR190613I52\"/>");
    const struct {
        const char* caso;
        bool fila;
        std::optional<QString> timbrado;  // nullopt: the column left NULL
        std::optional<QString> esperado;
    } casos[] = {
        {"no electronic data", false, "", QString()},
        {"not stamped yet", true, "", QString()},
        {"NULL stamp", true, std::nullopt, QString()},
        {"stamped", true, timbre, QString("SPR190613I52")},
        {"a stamp that does not parse", true, "<tfd:Timbre", QString()},
        {"a stamp without the provider", true, "<tfd:TimbreFiscalDigital Version=\"1.1\"/>",
         std::nullopt},
        {"another element", true, "<otro RfcProvCertif=\"X\"/>", std::nullopt},
    };
    long long folio = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        // Each case gets its own folio. Rows from earlier cases stay in the table, and the folio
        // keeps them from answering for later cases; case one, folio 1, has no row at all.
        ++folio;
        Fila fila{{"FOLIO", folio}, {"SERIE", "A"}};
        // When timbrado is nullopt, the TIMBRADO column is left out of the row so it stays NULL.
        if (caso.timbrado) fila.emplace_back("TIMBRADO", *caso.timbrado);
        if (caso.fila) inserta("DATOSELECTRONICA", fila);
        EXPECT_EQ(cfdi::ObtenRfcProvCertif(db, "A", folio), caso.esperado);
    }
}

}  // namespace
