// The CFDI 4.0 XML file of a sealed receipt: its layout, its escaping, and the steps that stop
// it rather than write a document the SAT would refuse.
#include <QDir>
#include <QFile>
#include <functional>

#include "NominaPrueba.h"
#include "SatTools.h"
#include "cfdi/GeneraComplementoNomina12.h"
#include "payroll/GeneraArchivoXML40.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "shell/Session.h"
#include "support/QuienDonde.h"

namespace {

using namespace nominaprueba;

class ArchivoXmlTest : public BaseNomina {
protected:
    // The series is registered, the full receipt saved, the original string stored, then the seal
    // generated, which is the order every test here runs before GeneraArchivoXML40. EXPECT is used
    // because fatal assertions need a void function.
    Recibo sellado(const QString& serie, long long folio) {
        registraSerie(serie);
        Recibo r = reciboRico(serie, folio);
        guarda(r);
        EXPECT_TRUE(seal::GeneraCadenaOriginal40(db, serie, folio, test::kAutoria).ok);
        EXPECT_TRUE(seal::GeneraSello(db, datos, serie, folio).ok);
        return r;
    }
    // A missing file reads as empty bytes, so a comparison against it fails instead of stopping
    // the test.
    static QByteArray lee(const QString& ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ArchivoXmlTest, WritesUtf8WithMarkAndCrLfAndEscapesEveryAttribute) {
    const Recibo r = sellado("NOM", 1);
    ASSERT_TRUE(payroll::GeneraArchivoXML40(db, datos, "NOM", 1).ok);
    const QByteArray bytes = lee(rutaXml(r));
    // The UTF-8 byte-order mark, then the declaration, ended by CRLF.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // Equal counts mean every LF belongs to a CRLF, so no bare LF was written.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    const QString texto = QString::fromUtf8(bytes);
    // The &, < and " characters are escaped while >, ’ and “ are written as they are.
    EXPECT_TRUE(texto.contains(
        "Nombre=\"ESCUELA KEMPER URGATE &amp; HIJOS &lt;ÑANDÚ> &quot;ÁVILA&quot; O’NEIL\""));
    EXPECT_TRUE(texto.contains("Nombre=\"José Ñúñez &amp; “Hijos” &lt;Pérez> O’Brien\""));
    EXPECT_TRUE(texto.contains("Puesto=\"Jefe &lt;A> &quot;B&quot;\""));
    EXPECT_TRUE(texto.contains("ClaveProdServ=\"84111505\""));
    EXPECT_FALSE(texto.contains("ClaveVivuServ"));
    EXPECT_TRUE(texto.contains("RegimenFiscal=\"622\""));
}

TEST_F(ArchivoXmlTest, CurrencyOtherThanPesosCarriesItsExchangeRate) {
    registraSerie("A");
    Recibo r = reciboMinimo("A", 1);
    pon(r.nomina, "MONEDA", "USD");
    pon(r.nomina, "TIPOCAMBIO", "17.5");
    guarda(r);
    ASSERT_TRUE(seal::GeneraCadenaOriginal40(db, "A", 1, test::kAutoria).ok);
    ASSERT_TRUE(seal::GeneraSello(db, datos, "A", 1).ok);
    ASSERT_TRUE(payroll::GeneraArchivoXML40(db, datos, "A", 1).ok);
    // The rate 17.5 is written with two decimals.
    EXPECT_TRUE(QString::fromUtf8(lee(rutaXml(r))).contains("Moneda=\"USD\" TipoCambio=\"17.50\""));
    // A code of 0 from satprueba::verificaSello is taken as the seal checking out against the
    // written file.
    EXPECT_EQ(satprueba::verificaSello(rutaXml(r)).codigo, 0);
}

// Each case seals a fresh receipt and then breaks one thing. Generation must fail with a message,
// leave the series folder without files, and never call the stamping callback.
TEST_F(ArchivoXmlTest, AStepThatFailsWritesNoFile) {
    const struct {
        const char* caso;
        std::function<void()> prepara;
    } casos[] = {
        {"the receipt changed after it was sealed",
         [this] { ejecuta("UPDATE NOMINAS SET NOMBRE = 'Otro Nombre'"); }},
        {"the issuer changed after it was sealed",
         [this] { ejecuta("UPDATE VARSIS SET Denominacion = 'Otra'"); }},
        {"the series' certificate cannot be read",
         [this] { ejecuta("UPDATE CLAFIEL SET archivocer = 'falta.cer'"); }},
        {"the stored seal is not this string's",
         [this] {
             // This rotates the seal text by four characters: it keeps the same length and
             // characters, so only checking it against the string exposes it.
             ejecuta("UPDATE DATOSELECTRONICA SET SELLO = SUBSTR(SELLO, 5) || SUBSTR(SELLO, 1, 4)");
         }},
        {"the document is not sealed",
         [this] { ejecuta("UPDATE DATOSELECTRONICA SET SELLO = ''"); }},
        {"the original string was never stored",
         [this] { ejecuta("DELETE FROM DATOSELECTRONICA"); }},
        {"the series' folder is gone", [this] { ASSERT_TRUE(QDir(salida).removeRecursively()); }},
    };
    // Each case gets its own series and folio, for example the third case uses series "S3" and
    // folio 3.
    long long folio = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        ++folio;
        // Certificates, electronic data, the issuer's name and the output folder are reset because
        // an earlier case may have changed or removed them.
        ejecuta("DELETE FROM CLAFIEL");
        ejecuta("DELETE FROM DATOSELECTRONICA");
        ejecuta(
            "UPDATE VARSIS SET Denominacion = 'Escuela Kemper  Urgate & Hijos <Ñandú> \"Ávila\" "
            "O’Neil'");
        ASSERT_TRUE(QDir().mkpath(salida));
        const Recibo r = sellado(QStringLiteral("S%1").arg(folio), folio);
        caso.prepara();
        // The callback records that it ran; its assignment expression returns true.
        bool timbrado = false;
        stamping::ResultadoTimbrado timbrado40;
        const auto resultado = payroll::GeneraArchivoXML40(
            db, datos, r.serie, r.folio, {}, [&](const QString&) { return timbrado = true; },
            &timbrado40);
        EXPECT_FALSE(resultado.ok);
        EXPECT_FALSE(resultado.mensaje.isEmpty());
        EXPECT_FALSE(QFile::exists(rutaXml(r)));
        EXPECT_EQ(QDir(salida).entryList(QDir::Files), QStringList());
        EXPECT_FALSE(timbrado) << "nothing goes to a PAC";
        EXPECT_FALSE(timbrado40.timbrado());
    }
}

TEST_F(ArchivoXmlTest, ANameThatWouldLeaveTheSeriesFolderWritesNoFile) {
    // A series of "../.." would put the series' folder two levels above the output folder.
    const Recibo r = sellado("../..", 1);
    // Only files of this document count: the folder above is shared with whatever else runs.
    const QDir arriba(salida + "/../..");
    QString rfc;
    for (const auto& [columna, v] : r.nomina)
        if (columna == "RFC") rfc = v.toString();
    ASSERT_FALSE(rfc.isEmpty());
    // Filtering by the receiver's RFC limits the before/after comparison to this document's files.
    const QStringList suyos = {"*" + rfc + "*"};
    const QStringList antes = arriba.entryList(suyos, QDir::Files);
    const auto resultado = payroll::GeneraArchivoXML40(db, datos, r.serie, r.folio);
    EXPECT_FALSE(resultado.ok);
    EXPECT_TRUE(resultado.mensaje.contains("no es válido")) << resultado.mensaje.toStdString();
    EXPECT_EQ(arriba.entryList(suyos, QDir::Files), antes);
    EXPECT_EQ(QDir(salida).entryList(QDir::Files), QStringList());
}

// A callback returning false still lets generation succeed, writing the document without a stamp.
TEST_F(ArchivoXmlTest, UnstampedDocumentStaysWhenTheProvidersRefuseIt) {
    const Recibo r = sellado("NOM", 1);
    stamping::ResultadoTimbrado timbrado;
    const auto resultado = payroll::GeneraArchivoXML40(
        db, datos, "NOM", 1, {}, [](const QString&) { return false; }, &timbrado);
    ASSERT_TRUE(resultado.ok);
    EXPECT_FALSE(timbrado.timbrado());
    EXPECT_FALSE(QString::fromUtf8(lee(rutaXml(r))).contains("TimbreFiscalDigital"));

    // Into a folder of the caller's choice instead of the series' folder.
    const QString otra = dir.filePath("otra");
    ASSERT_TRUE(QDir().mkpath(otra));
    // The folder argument ends in "/". The file written there has the same name and bytes as the
    // one in the series' folder.
    ASSERT_TRUE(payroll::GeneraArchivoXML40(db, datos, "NOM", 1, otra + "/").ok);
    EXPECT_EQ(lee(QDir(otra).filePath(QFileInfo(rutaXml(r)).fileName())), lee(rutaXml(r)));
}

TEST_F(ArchivoXmlTest, ComplementFragmentDeclaresNoNamespace) {
    registraSerie("A");
    guarda(reciboMinimo("A", 1));
    // The kind argument "NOMINA" yields the fragment, while "Nomina" yields an empty string.
    const QString fragmento = cfdi::GeneraComplementoNomina12(db, "A", 1, "NOMINA");
    EXPECT_TRUE(fragmento.startsWith("<nomina12:Nomina Version=\"1.2\" TipoNomina=\"O\""));
    EXPECT_TRUE(fragmento.endsWith("</nomina12:Nomina>\r\n"));
    EXPECT_FALSE(fragmento.contains("xmlns"));
    EXPECT_EQ(cfdi::GeneraComplementoNomina12(db, "A", 1, "Nomina"), QString());
}

}  // namespace
