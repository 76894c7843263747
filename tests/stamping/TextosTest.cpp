// The codecs and text checks of stamping: standard Base64, the answer clean-up, the request's
// payload and the test-stamp warning.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "stamping/LimpiaTextoXML.h"
#include "stamping/ModBase64.h"
#include "stamping/ModValidaPruebaTimbrado.h"
#include "stamping/TimbraDfacture.h"

namespace {

using namespace stamping;

TEST(Base64Test, EncodesAndDecodesStrictly) {
    using namespace ModBase64;
    // One, two and three input bytes show the padding rule: a full group has no '=', and one or
    // two missing bytes add two or one '='.
    EXPECT_EQ(CodificaBase64("abc"), "YWJj");
    EXPECT_EQ(CodificaBase64("ab"), "YWI=");
    EXPECT_EQ(CodificaBase64("a"), "YQ==");
    EXPECT_EQ(CodificaBase64(""), "");
    // Characters that do not fit in one byte are replaced by '?' before encoding, while U+00E9 is
    // encoded as a single byte.
    EXPECT_EQ(CodificaBase64(QString::fromUtf8("€")), "Pw==");  // "?"
    EXPECT_EQ(CodificaBase64(QString(QChar(0xE9))), "6Q==");
    EXPECT_EQ(DecodificaBase64(""), "");
    EXPECT_EQ(DecodificaBase64("YWI="), "ab");
    EXPECT_EQ(DecodificaBase64("6Q=="), QString(QChar(0xE9)));
    const struct {
        const char* entrada;
        const char* error;
    } fallas[] = {{"YWI", kErrorLongitud},         {"YW=I", kErrorCaracter},
                  {"YW*j", kErrorCaracter},        {"YWJjZA===", kErrorLongitud},
                  {"QUJDRA=====", kErrorLongitud}, {"QUJDR===", kErrorCaracter}};
    for (const auto& f : fallas) {
        SCOPED_TRACE(f.entrada);
        try {
            DecodificaBase64Bytes(f.entrada);
            ADD_FAILURE() << "no error";
        } catch (const ErrorBase64& e) {
            EXPECT_STREQ(e.what(), f.error);
            // Every failure carries the same numeric code, whatever its message.
            EXPECT_EQ(e.numero(), -2147221504L);
        }
    }
}

TEST(LimpiaTextoXMLTest, ModeTwoDropsTheMarkOnlyOtherModesEscapeToo) {
    // The three characters before '<' are the mark that both modes remove.
    const QString texto = QStringLiteral("\u00EF\u00BB\u00BF<a b='c'>&\t\"</a>");
    EXPECT_EQ(LimpiaTextoXML(texto, 2), "<a b='c'>&\t\"</a>");
    // Mode 1 also escapes <, >, & and the apostrophe and drops the tab, but it leaves the double
    // quote as it is.
    EXPECT_EQ(LimpiaTextoXML(texto, 1), "&lt;a b=&apos;c&apos;&gt;&amp;\"&lt;/a&gt;");
}

TEST(SobreDfactureTest, PayloadIsTheFileWithoutLineBreaksUnpadded) {
    CuentaPac c;
    c.espacio = "http://tempuri.org/";
    c.usuario = "U&1";
    c.password = "p<'>";
    // "AB\r\nC" loses its CR and LF and encodes as "ABC". "AB" shows the '=' stripped from "QUI=".
    // In the third case, the three leading bytes are kept and only the newline is dropped.
    for (const auto& [archivo, carga] :
         {std::pair{QByteArray("AB\r\nC"), "QUJD"}, std::pair{QByteArray("AB"), "QUI"},
          std::pair{QByteArray("\xEF\xBB\xBFx\n"), "77u/eA"}}) {
        pugi::xml_document sobre;
        const QByteArray bytes = SobreDfacture(c, archivo);
        ASSERT_TRUE(sobre.load_buffer(bytes.constData(), bytes.size()));
        const pugi::xml_node op = sobre.first_element_by_path("s:Envelope/s:Body/TimbrarCFDI33");
        EXPECT_STREQ(op.attribute("xmlns").value(), "http://tempuri.org/");
        // The credentials contain XML specials, so reading them back as element text shows they
        // were escaped in the envelope.
        EXPECT_STREQ(op.child("user").text().get(), "U&1");
        EXPECT_STREQ(op.child("password").text().get(), "p<'>");
        EXPECT_STREQ(op.child("xml").text().get(), carga);
    }
}

TEST(TimbrePruebaTest, WarnsOnlyForTheExactMarks) {
    const QString aviso = QStringLiteral(
        "El Comprobante se ha timbrado correctamente pero se ha detectado que ha sido en modo "
        "pruebas por lo que el comprobante posiblemente no sea válido, si es usted cliente final "
        "contacte a soporte técnico TOLVEX");
    const struct {
        const char* timbre;
        bool avisa;
    } timbres[] = {{"<tfd:TimbreFiscalDigital Leyenda=\"Timbre de prueba\"/>", true},
                   {"<tfd:TimbreFiscalDigital Leyenda=\"Timbre de Prueba\"/>", false},
                   {"<tfd:TimbreFiscalDigital Leyenda=\"Otra\"/>", false},
                   {"<tfd:TimbreFiscalDigital UUID=\"x\"/>", false},
                   {"no es XML", false}};
    for (const auto& t : timbres) {
        SCOPED_TRACE(t.timbre);
        platform::Cajas cajas;
        ValidaTimbrePrueba(QString::fromUtf8(t.timbre), cajas);
        ASSERT_EQ(cajas.size(), t.avisa ? 1u : 0u);
        if (t.avisa) {
            EXPECT_EQ(cajas[0].texto, aviso);
            EXPECT_EQ(cajas[0].titulo, "Alerta De Timbrado");
            EXPECT_EQ(cajas[0].tono, platform::Tono::Error);
        }
    }
    const struct {
        const char* respuesta;
        bool avisa;
    } respuestas[] = {{"<servicioTimbrado><mensaje>  *** generado en modo de pruebas ***  "
                       "</mensaje></servicioTimbrado>",
                       true},
                      {"<servicioTimbrado><mensaje>Timbrado</mensaje></servicioTimbrado>", false},
                      {"<servicioTimbrado/>", false}};
    for (const auto& r : respuestas) {
        SCOPED_TRACE(r.respuesta);
        platform::Cajas cajas;
        pugi::xml_document d;
        d.load_string(r.respuesta);
        ValidaMensajePrueba(d, cajas);
        ASSERT_EQ(cajas.size(), r.avisa ? 1u : 0u);
        if (r.avisa) {
            EXPECT_EQ(cajas[0].texto, aviso);
        }
    }
}

}  // namespace
