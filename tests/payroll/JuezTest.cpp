// The SAT's own tools judge every document the payroll road writes: the schemas validate it, the
// stored original string is the one the SAT's transformation derives from the file, and the seal
// verifies; the same after the stamped rewrite.
#include <QDir>
#include <QFile>

#include "NominaPrueba.h"
#include "SatTools.h"
#include "cfdi/ProdigiaXMLPatch.h"
#include "payroll/GeneraArchivoXML40.h"
#include "payroll/GeneraXMLTimbrado40.h"
#include "platform/PkiCertificate.h"
#include "platform/PkiEncoding.h"
#include "platform/PkiKey.h"
#include "platform/PkiSign.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "shell/Session.h"
#include "support/QuienDonde.h"

namespace {

using namespace nominaprueba;
namespace pki = platform::pki;

// One parameter: the name used in the test's suffix, the factory that builds the receipt from a
// series and folio, and the series to register.
struct Caso {
    const char* nombre;
    Recibo (*recibo)(const QString&, long long);
    const char* serie;
};
// Lets gtest print a parameter by its name instead of its raw bytes in failure messages.
void PrintTo(const Caso& caso, std::ostream* os) { *os << caso.nombre; }

class JuezTest : public BaseNomina, public ::testing::WithParamInterface<Caso> {
protected:
    // The road from the saved receipt to its XML: original string, seal, XML.
    QString generaDocumento(const Recibo& r) {
        registraSerie(r.serie);
        guarda(r);
        // Each step uses EXPECT so later steps still run and report; the returned path is computed
        // by rutaXml, not taken from the XML step's result.
        const auto cadena = seal::GeneraCadenaOriginal40(db, r.serie, r.folio, test::kAutoria);
        EXPECT_TRUE(cadena.ok) << cadena.mensaje.toStdString();
        const auto sello = seal::GeneraSello(db, datos, r.serie, r.folio);
        EXPECT_TRUE(sello.ok) << sello.mensaje.toStdString();
        const auto xml = payroll::GeneraArchivoXML40(db, datos, r.serie, r.folio);
        EXPECT_TRUE(xml.ok) << xml.mensaje.toStdString();
        return rutaXml(r);
    }

    QString cadenaGuardada(const Recibo& r) {
        return uno("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?",
                   {r.serie, r.folio});
    }

    // The four SAT checks in turn, then the copy for inspection, which is made whether or not the
    // checks passed.
    void juzga(const QString& xml, const Recibo& r) {
        SCOPED_TRACE(xml.toStdString());
        ASSERT_TRUE(QFile::exists(xml));
        const auto validacion = satprueba::valida(xml);
        EXPECT_EQ(validacion.codigo, 0) << validacion.texto.toStdString();
        // The string the SAT's transformation derives from the file must equal the one stored
        // before sealing, so the seal covers exactly what the file says.
        EXPECT_EQ(satprueba::cadena(xml), cadenaGuardada(r));
        const auto sello = satprueba::verificaSello(xml);
        EXPECT_EQ(sello.codigo, 0);
        EXPECT_TRUE(sello.texto.contains("Verified OK")) << sello.texto.toStdString();
        const auto reglas = satprueba::reglasNomina(xml);
        EXPECT_EQ(reglas.codigo, 0) << reglas.texto.toStdString();
        copiaMuestra(xml);
    }

    // The documents can be looked at by hand when VELSARIO_SAMPLE_DIR names a folder.
    static void copiaMuestra(const QString& xml) {
        const QString carpeta = qEnvironmentVariable("VELSARIO_SAMPLE_DIR");
        if (carpeta.isEmpty()) return;
        QDir().mkpath(carpeta);
        // Parameterised test names contain '/', e.g. "GeneratedDocumentPassesTheSatChecks/Rico",
        // which becomes "GeneratedDocumentPassesTheSatChecks_Rico_" before the file name.
        const QString destino = QDir(carpeta).filePath(
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name())
                .replace('/', '_') +
            '_' + QFileInfo(xml).fileName());
        // QFile::copy does not overwrite an existing file, so an earlier sample of the same name
        // is removed first.
        QFile::remove(destino);
        QFile::copy(xml, destino);
    }

    // A TimbreFiscalDigital 1.1 as a PAC returns it, sealed with the AAA010101AAA test key.
    struct Timbre {
        QString xml, cadena;
    };
    // The stamp's string is "||1.1|UUID|date|AAA010101AAA|SelloCFD|certificate number||"; SelloSAT
    // is the AAA test key's seal over it, and the date is fixed so the same inputs give the same
    // stamp.
    static Timbre timbra(const QString& uuid, const QString& selloCfd) {
        const auto certificado = pki::readCertificateFile(satprueba::rutaCsd("AAA010101AAA.cer"));
        const auto llave =
            pki::readPrivateKeyFile(satprueba::rutaCsd("AAA010101AAA.key"), kPassword);
        EXPECT_TRUE(certificado && llave);
        const QString fecha = QStringLiteral("2024-03-15T10:06:00");
        Timbre t;
        t.cadena = QStringLiteral("||1.1|%1|%2|AAA010101AAA|%3|%4||")
                       .arg(uuid, fecha, selloCfd, certificado->number);
        t.xml =
            QStringLiteral(
                "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                "xsi:schemaLocation=\"http://www.sat.gob.mx/TimbreFiscalDigital "
                "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/"
                "TimbreFiscalDigitalv11.xsd\" Version=\"1.1\" UUID=\"%1\" FechaTimbrado=\"%2\" "
                "RfcProvCertif=\"AAA010101AAA\" SelloCFD=\"%3\" NoCertificadoSAT=\"%4\" "
                "SelloSAT=\"%5\"/>")
                .arg(uuid, fecha, selloCfd, certificado->number, pki::sealUtf8(*llave, t.cadena));
        return t;
    }

    // What the stamping stores once a PAC returned the stamp.
    Timbre guardaTimbre(const Recibo& r) {
        const QString uuid = QStringLiteral("6F1B1D2A-3C4E-4F50-8A9B-0C1D2E3F4A5B");
        // SelloCFD is the document's stored seal, which ties the stamp to this document.
        const Timbre t = timbra(uuid, uno("SELECT SELLO FROM DATOSELECTRONICA WHERE SERIE = ? "
                                          "AND FOLIO = ?",
                                          {r.serie, r.folio}));
        // Fills UUID and TIMBRADO, the columns the stamped rewrite is tested against.
        ejecuta("UPDATE DATOSELECTRONICA SET UUID = ?, TIMBRADO = ? WHERE SERIE = ? AND FOLIO = ?",
                {uuid, t.xml, r.serie, r.folio});
        return t;
    }

    void juzgaTimbrado(const QString& xml, const Recibo& r, const Timbre& t) {
        juzga(xml, r);
        EXPECT_EQ(satprueba::cadenaTimbre(xml), t.cadena);
        // The stamp stands in the file exactly as it was returned.
        QFile archivo(xml);
        ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
        const QByteArray bytes = archivo.readAll();
        EXPECT_TRUE(QString::fromUtf8(bytes).contains(t.xml));
        // Written in its final form: normalising it again changes nothing.
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\r\n"));
        EXPECT_EQ(cfdi::NormalizaXML(bytes), std::optional<QByteArray>(bytes));
        // No ".part" file may be left beside the document once the rewrite has finished.
        EXPECT_FALSE(QFile::exists(xml + ".part"));
    }
};

TEST_P(JuezTest, GeneratedDocumentPassesTheSatChecks) {
    const Recibo r = GetParam().recibo(GetParam().serie, 1);
    const QString xml = generaDocumento(r);
    juzga(xml, r);
}

TEST_P(JuezTest, StampedRewritePassesTheSatChecksWithTheStampAsReturned) {
    const Recibo r = GetParam().recibo(GetParam().serie, 1);
    const QString xml = generaDocumento(r);
    const Timbre t = guardaTimbre(r);

    // The rewrite writes to the same path, so juzgaTimbrado judges the file generaDocumento
    // returned.
    const auto timbrado = payroll::GeneraXMLTimbrado40(db, datos, r.serie, r.folio);
    ASSERT_TRUE(timbrado.ok) << timbrado.mensaje.toStdString();
    juzgaTimbrado(xml, r, t);

    // Rewritten once more (the browser's export of a stored document) into another folder.
    const QString otra = dir.filePath("exportado");
    ASSERT_TRUE(QDir().mkpath(otra));
    // The extra argument is the output folder; the file keeps the same name there.
    ASSERT_TRUE(payroll::GeneraXMLTimbrado40(db, datos, r.serie, r.folio, otra).ok);
    juzgaTimbrado(QDir(otra).filePath(QFileInfo(xml).fileName()), r, t);
}

// Four receipts, one with an empty series; the lambda names each instance by its Caso name, so
// test names end in e.g. "/Rico".
INSTANTIATE_TEST_SUITE_P(Recibos, JuezTest,
                         ::testing::Values(Caso{"Rico", &reciboRico, "NOM"},
                                           Caso{"JubilacionEnParcialidades",
                                                &reciboJubilacionEnParcialidades, "JUB"},
                                           Caso{"MinimoSinSerie", &reciboMinimo, ""},
                                           Caso{"Centavos", &reciboCentavos, "CEN"}),
                         [](const auto& info) { return std::string(info.param.nombre); });

// Reuses JuezTest's helpers in plain TEST_F tests; GetParam is never called in them.
class TimbradoTest : public JuezTest {};

TEST_F(TimbradoTest, StampingCallbackRewritesTheFileAndMarksNothingItself) {
    const Recibo r = reciboRico("NOM", 7);
    registraSerie(r.serie);
    guarda(r);
    ASSERT_TRUE(seal::GeneraCadenaOriginal40(db, r.serie, r.folio, test::kAutoria).ok);
    ASSERT_TRUE(seal::GeneraSello(db, datos, r.serie, r.folio).ok);
    Timbre t;
    QString rutaTimbrada;
    stamping::ResultadoTimbrado resultado;
    // The callback gets the written path before GeneraArchivoXML40 returns; it checks the seal
    // there, stores the stamp through guardaTimbre and returns true, and resultado must then
    // report the document stamped.
    const auto xml = payroll::GeneraArchivoXML40(
        db, datos, r.serie, r.folio, {},
        [&](const QString& ruta) {
            EXPECT_EQ(satprueba::verificaSello(ruta).codigo, 0);
            rutaTimbrada = ruta;
            t = guardaTimbre(r);
            return true;
        },
        &resultado);
    ASSERT_TRUE(xml.ok) << xml.mensaje.toStdString();
    EXPECT_TRUE(resultado.timbrado());
    EXPECT_EQ(rutaTimbrada, rutaXml(r));
    juzgaTimbrado(rutaXml(r), r, t);
}

TEST_F(TimbradoTest, RewriteKeepsTheDocumentAsSealedAfterTheCompanyDataChanged) {
    const Recibo r = reciboRico("NOM", 8);
    const QString xml = generaDocumento(r);
    const Timbre t = guardaTimbre(r);
    // The company's name and postal code change after sealing; the rewrite must still yield the
    // document as sealed.
    ejecuta("UPDATE VARSIS SET Denominacion = 'Otra Razon Social', CP = '01000'");

    ASSERT_TRUE(payroll::GeneraXMLTimbrado40(db, datos, r.serie, r.folio).ok);
    juzgaTimbrado(xml, r, t);

    // Without the sealed file the document cannot be had as it was sealed: nothing is written.
    ASSERT_TRUE(QFile::remove(xml));
    // With the file gone and the company row changed since sealing, the rewrite fails with a
    // message and writes nothing.
    const auto rehecho = payroll::GeneraXMLTimbrado40(db, datos, r.serie, r.folio);
    EXPECT_FALSE(rehecho.ok);
    EXPECT_FALSE(rehecho.mensaje.isEmpty());
    EXPECT_FALSE(QFile::exists(xml));
}

TEST_F(TimbradoTest, RewriteRebuildsFromTheRowsWhenTheyAreStillWhatWasSealed) {
    const Recibo r = reciboMinimo("A", 9);
    const QString xml = generaDocumento(r);
    const Timbre t = guardaTimbre(r);
    // Here the rows are untouched, so with the file removed the rewrite has only them to build
    // from.
    ASSERT_TRUE(QFile::remove(xml));

    ASSERT_TRUE(payroll::GeneraXMLTimbrado40(db, datos, r.serie, r.folio).ok);
    juzgaTimbrado(xml, r, t);
}

TEST_F(TimbradoTest, RewriteRefusesAMissingOrForeignStamp) {
    const Recibo r = reciboMinimo("A", 10);
    const QString xml = generaDocumento(r);
    // The file is removed, so a file appearing afterwards could only come from the rewrite.
    QFile::remove(xml);
    // In order: no stamp; a truncated stamp; a complete stamp whose SelloCFD is not this
    // document's seal; and a proper stamp stored under a UUID other than the one in its XML.
    const struct {
        const char* uuid;
        QString timbrado;
    } casos[] = {
        {"", ""},  // not stamped: the stamped file would lack its complement
        {"6F1B1D2A-3C4E-4F50-8A9B-0C1D2E3F4A5B", "<tfd:TimbreFiscalDigital UUID="},
        {"6F1B1D2A-3C4E-4F50-8A9B-0C1D2E3F4A5B",
         timbra("6F1B1D2A-3C4E-4F50-8A9B-0C1D2E3F4A5B", "otro sello").xml},
        {"00000000-3C4E-4F50-8A9B-0C1D2E3F4A5B",
         timbra("6F1B1D2A-3C4E-4F50-8A9B-0C1D2E3F4A5B",
                uno("SELECT SELLO FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 10"))
             .xml},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.timbrado.left(60).toStdString());
        // Each case overwrites the same row's UUID and TIMBRADO, so no case's values survive into
        // the next.
        ejecuta(
            "UPDATE DATOSELECTRONICA SET UUID = ?, TIMBRADO = ? WHERE SERIE = 'A' AND FOLIO = 10",
            {caso.uuid, caso.timbrado});
        const auto resultado = payroll::GeneraXMLTimbrado40(db, datos, r.serie, r.folio);
        EXPECT_FALSE(resultado.ok);
        EXPECT_FALSE(QFile::exists(xml));
    }
}

}  // namespace
