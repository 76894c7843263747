// The SAT's signed cancellation request: its texts byte for byte, its file, and xmlsec1's word.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QXmlStreamReader>

#include "CancelacionPrueba.h"
#include "cancellation/XML_MakeSig.h"
#include "payroll/SatTools.h"
#include "platform/PkiEncoding.h"
#include "platform/PkiKey.h"
#include "platform/PkiSign.h"
#include "seal/Base64SinRelleno.h"

namespace {

using namespace pruebacancelacion;
namespace pki = platform::pki;

struct Xmlsec {
    int codigo = -1;
    QString salida;
};

// xmlsec1 verifies the enveloped signature with the certificate's key and no other.
Xmlsec xmlsec(const QString& archivo, const QString& certificado) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmlsec1"), {"--verify", "--pubkey-cert-der", certificado,
                                       "--enabled-key-data", "key-name", archivo});
    if (!p.waitForFinished(30000)) return {-1, p.errorString()};
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

bool bienFormado(const QString& texto) {
    QXmlStreamReader r(texto);
    while (!r.atEnd()) r.readNext();
    return !r.hasError();
}

TEST(TextosCancelacion, RequestAndSignedInfoAreTheCanonicalTextsByteForByte) {
    const QString r = cancellation::TextoCancelacion(QDateTime(QDate(2024, 3, 5), QTime(17, 4, 9)),
                                                     QStringLiteral("EKU9003173C9"), kUuid);
    EXPECT_EQ(r, QStringLiteral(
                     "<Cancelacion xmlns=\"http://cancelacfd.sat.gob.mx\" "
                     "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" Fecha=\"2024-03-05T17:04:09\" "
                     "RfcEmisor=\"EKU9003173C9\"><Folios><UUID>6F0B8C1A-3D2E-4F5A-9B7C-1E2D3C4B5A69</UUID>"
                     "</Folios></Cancelacion>"));
    EXPECT_EQ(cancellation::TextoSignedInfo(QStringLiteral("Zm9v+/==")),
              QStringLiteral(
                  "<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\" "
                  "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                  "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><CanonicalizationMethod "
                  "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></CanonicalizationMethod>"
                  "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"></SignatureMethod>"
                  "<Reference URI=\"\"><Transforms><Transform "
                  "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"></Transform>"
                  "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\">"
                  "</DigestMethod><DigestValue>Zm9v+/==</DigestValue></Reference></SignedInfo>"));
    // The digest is SHA-1 over the UTF-8 text, CR LF read as LF.
    EXPECT_EQ(cancellation::DigestoCancelacion(r),
              pki::toBase64(QCryptographicHash::hash(r.toUtf8(), QCryptographicHash::Sha1)));
    EXPECT_EQ(cancellation::DigestoCancelacion(QStringLiteral("a\r\nb")),
              cancellation::DigestoCancelacion(QStringLiteral("a\nb")));
}

TEST(TextosCancelacion, AnRfcAndAnIssuerWithAmpersandAreEscaped) {
    const QString r = cancellation::TextoCancelacion(QDateTime(QDate(2024, 3, 5), QTime(17, 4, 9)),
                                                     QStringLiteral("K&A010101AB1"), kUuid);
    EXPECT_TRUE(r.contains(QStringLiteral("RfcEmisor=\"K&amp;A010101AB1\""))) << r.toStdString();
    auto certificado = pki::readCertificateFile(satprueba::rutaCsd("EKU9003173C9.cer"));
    auto llave = pki::readPrivateKeyFile(satprueba::rutaCsd("EKU9003173C9.key"), nominaprueba::kPassword);
    ASSERT_TRUE(certificado && llave);
    certificado->issuer.push_back({QStringLiteral("O"), QStringLiteral("Autoridad & <Pruebas> \"SAT\"")});
    const auto firmado = cancellation::FirmaXMLCancelacion(r, *llave, *certificado);
    ASSERT_TRUE(firmado);
    EXPECT_TRUE(bienFormado(*firmado)) << firmado->toStdString();
    EXPECT_TRUE(firmado->contains(QStringLiteral("O=Autoridad &amp; &lt;Pruebas&gt; &quot;SAT&quot;</X509IssuerName>")));
    EXPECT_EQ(cancellation::EscapaTextoXML(QStringLiteral("&lt;'\"<>")),
              QStringLiteral("&amp;lt;&apos;&quot;&lt;&gt;"));
}

class FirmaCancelacion : public BaseCancelacion {};

TEST_F(FirmaCancelacion, SignedFileIsTheRequestAndItsSignatureAndXmlsecAcceptsIt) {
    timbrado("NOM", 7, kUuid);
    ejecuta("UPDATE NOMINAS SET FECHA = '2024-03-05 17:04:09' WHERE SERIE = 'NOM' AND FOLIO = 7");
    const auto s = cancellation::GeneraXMLCancelacionFirmado(db, "NOM", 7, "NOMINAS");
    ASSERT_TRUE(s.ok) << prompt->messages().join('\n').toStdString();
    EXPECT_EQ(s.ruta, QDir(salida).filePath("CancelXMLNOM7.xml"));
    EXPECT_EQ(QDir(s.carpeta), QDir(salida));
    const QByteArray bytes = lee(s.ruta);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" ?><Cancelacion xmlns="));
    ASSERT_TRUE(bytes.endsWith("</Cancelacion>\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 1);
    EXPECT_EQ(bytes.count('\n'), 1);

    // The digest covers the request alone; the signature covers the canonical SignedInfo.
    const QString texto = QString::fromUtf8(bytes.mid(3)).trimmed();
    const QString r = cancellation::TextoCancelacion(QDateTime(QDate(2024, 3, 5), QTime(17, 4, 9)),
                                                     QStringLiteral("EKU9003173C9"), kUuid);
    EXPECT_TRUE(texto.startsWith(QStringLiteral("<?xml version=\"1.0\" ?>") +
                                 r.left(r.size() - QStringLiteral("</Cancelacion>").size()) +
                                 QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>")));
    const QString digesto = cancellation::DigestoCancelacion(r);
    EXPECT_TRUE(texto.contains(QStringLiteral("<DigestValue>") + digesto + QStringLiteral("</DigestValue>")));
    EXPECT_TRUE(texto.contains(QStringLiteral("<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />")));
    const qsizetype i = texto.indexOf(QStringLiteral("<SignatureValue>")) + 16;
    const auto firma = pki::fromBase64(texto.mid(i, texto.indexOf(u'<', i) - i));
    ASSERT_TRUE(firma);
    auto certificado = pki::readCertificateFile(satprueba::rutaCsd("EKU9003173C9.cer"));
    ASSERT_TRUE(certificado);
    EXPECT_TRUE(pki::verifySha1(*pki::publicKeyOf(*certificado),
                                cancellation::TextoSignedInfo(digesto).toUtf8(), *firma));
    EXPECT_TRUE(texto.contains(QStringLiteral("<X509SerialNumber>30001000000500003416</X509SerialNumber>")));
    EXPECT_TRUE(texto.contains(QStringLiteral("<X509IssuerName>") +
                               cancellation::EscapaTextoXML(certificado->issuerText(",")) +
                               QStringLiteral("</X509IssuerName>")));
    EXPECT_TRUE(texto.contains(QStringLiteral("<X509Certificate>") + certificado->base64()));

    const auto juicio = xmlsec(s.ruta, satprueba::rutaCsd("EKU9003173C9.cer"));
    EXPECT_EQ(juicio.codigo, 0) << juicio.salida.toStdString();
    // Another certificate's key does not verify it.
    EXPECT_NE(xmlsec(s.ruta, satprueba::rutaCsd("AAA010101AAA.cer")).codigo, 0);

    // The key never lands in a container file.
    for (const QString& carpeta : {datos, salida, QDir::currentPath()}) {
        QDirIterator it(carpeta, {"*.pfx", "*.p12"}, QDir::Files, QDirIterator::Subdirectories);
        EXPECT_FALSE(it.hasNext()) << it.next().toStdString();
    }
    EXPECT_TRUE(prompt->shown().empty());

    // A request made again replaces the file.
    ASSERT_TRUE(cancellation::GeneraXMLCancelacionFirmado(db, "NOM", 7, "NOMINAS").ok);
    EXPECT_EQ(lee(s.ruta), bytes) << "PKCS#1 v1.5 is deterministic";
}

TEST_F(FirmaCancelacion, AnIssuerRfcWithAmpersandIsEscapedAndStillVerifies) {
    timbrado("NOM", 7, kUuid);
    ejecuta("UPDATE VARSIS SET RFC = 'K&A010101AB1'");
    const auto s = cancellation::GeneraXMLCancelacionFirmado(db, "NOM", 7, "NOMINAS");
    ASSERT_TRUE(s.ok);
    const QByteArray bytes = lee(s.ruta);
    EXPECT_TRUE(bytes.contains("RfcEmisor=\"K&amp;A010101AB1\""));
    const auto juicio = xmlsec(s.ruta, satprueba::rutaCsd("EKU9003173C9.cer"));
    EXPECT_EQ(juicio.codigo, 0) << juicio.salida.toStdString();
}

// The signing material: an active APROBACION row first, else the series' CLAFIEL material.
TEST_F(FirmaCancelacion, ActiveApprovalRowSignsElseTheSeriesOwnMaterial) {
    timbrado("NOM", 7, kUuid);
    for (const char* archivo : {"AAA010101AAA.cer", "AAA010101AAA.key"})
        ASSERT_TRUE(QFile::copy(satprueba::rutaCsd(archivo), QDir(datos).filePath(archivo)));
    const struct {
        const char* caso;
        int activo;
        const char* certificado;
    } casos[] = {{"sin fila activa: CLAFIEL", 0, "EKU9003173C9.cer"},
                 {"fila activa de APROBACION", 1, "AAA010101AAA.cer"}};
    for (const auto& c : casos) {
        ejecuta("DELETE FROM APROBACION");
        inserta("APROBACION", {{"SERIE", "NOM"}, {"ANIOAPROB", 2024}, {"NOAPROB", "1"},
                               {"ARCHCERTIFCADO", "AAA010101AAA.cer"}, {"SELLO", "AAA010101AAA.key"},
                               // Base64 of the password without its closing "=", with blanks.
                               {"CONTRAS", " " + seal::CodificaBase64SinRelleno(nominaprueba::kPassword) + " "},
                               {"ACTIVO", c.activo}});
        const auto s = cancellation::GeneraXMLCancelacionFirmado(db, "NOM", 7, "NOMINAS");
        ASSERT_TRUE(s.ok) << c.caso << prompt->messages().join('\n').toStdString();
        const auto juicio = xmlsec(s.ruta, satprueba::rutaCsd(c.certificado));
        EXPECT_EQ(juicio.codigo, 0) << c.caso << juicio.salida.toStdString();
    }
}

TEST_F(FirmaCancelacion, AnUnreadableKeyIsSaidAndNothingIsWritten) {
    timbrado("NOM", 7, kUuid);
    const struct {
        const char* caso;
        const char* sql;
        const char* mensaje;
    } casos[] = {
        {"llave ausente", "UPDATE CLAFIEL SET ARCHIVO = 'falta.key'", "No se pudo abrir la llave privada"},
        {"contraseña equivocada", "UPDATE CLAFIEL SET ARCHIVO = 'EKU9003173C9.key', CLAVE = 'b3RyYQ'",
         "la contraseña no corresponde al archivo key"},
        {"certificado ausente", "UPDATE CLAFIEL SET CLAVE = ?, ARCHIVOCER = 'falta.cer'",
         "No se pudo leer el certificado"},
    };
    for (const auto& c : casos) {
        prompt->clear();
        if (QString(c.sql).contains('?'))
            ejecuta(c.sql, {seal::CodificaBase64SinRelleno(nominaprueba::kPassword)});
        else
            ejecuta(c.sql);
        prompt->answer(platform::Answer::Ok);
        EXPECT_FALSE(cancellation::GeneraXMLCancelacionFirmado(db, "NOM", 7, "NOMINAS").ok) << c.caso;
        ASSERT_EQ(prompt->messages().size(), 1) << c.caso;
        EXPECT_TRUE(prompt->messages()[0].contains(c.mensaje)) << prompt->messages()[0].toStdString();
        EXPECT_FALSE(prompt->messages()[0].contains(nominaprueba::kPassword));
        EXPECT_FALSE(QFile::exists(QDir(salida).filePath("CancelXMLNOM7.xml"))) << c.caso;
    }
}

}  // namespace
