// The SAT's signed cancellation request: its texts byte for byte, its file, and xmlsec1's word.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QXmlStreamReader>

#include "CancelacionPrueba.h"
#include "cancellation/XML_MakeSig.h"
#include "payroll/SatTools.h"
#include "platform/Clock.h"
#include "platform/PkiEncoding.h"
#include "platform/PkiKey.h"
#include "platform/PkiSign.h"
#include "seal/Base64SinRelleno.h"

namespace {

using namespace pruebacancelacion;
namespace pki = platform::pki;

// Result of one xmlsec1 run: codigo stays -1 when the process did not finish, and salida holds the
// merged standard output and error, or Qt's error string in that case.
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
    // Waits up to 30 seconds; a process that fails to start or runs longer yields -1 with Qt's
    // error string instead of an exit code.
    if (!p.waitForFinished(30000)) return {-1, p.errorString()};
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

// True when the reader reaches the end of the text without a parse error; used to show that the
// escaped issuer text still yields well-formed XML.
bool bienFormado(const QString& texto) {
    QXmlStreamReader r(texto);
    while (!r.atEnd()) r.readNext();
    return !r.hasError();
}

TEST(TextosCancelacion, RequestAndSignedInfoAreTheCanonicalTextsByteForByte) {
    // Whole seconds only, so the Fecha attribute reads 2024-03-05T17:04:09 with no fraction.
    const QDateTime fecha(QDate(2024, 3, 5), QTime(17, 4, 9));
    const QString inicio = QStringLiteral(
        "<Cancelacion xmlns=\"http://cancelacfd.sat.gob.mx\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" Fecha=\"2024-03-05T17:04:09\" "
        "RfcEmisor=\"EKU9003173C9\"><Folios>");
    // The SAT's 2022 form: one empty Folio per UUID, its attributes in canonical order, the
    // substitute only with reason 01.
    const struct {
        const char* motivo;
        QString sustituye;
        QString folio;
    } casos[] = {
        {"01", kUuidNuevo,
         "<Folio FolioSustitucion=\"" + kUuidNuevo + "\" Motivo=\"01\" UUID=\"" + kUuid +
             "\"></Folio>"},
        {"02", kUuidNuevo, "<Folio Motivo=\"02\" UUID=\"" + kUuid + "\"></Folio>"},
        {"03", {}, "<Folio Motivo=\"03\" UUID=\"" + kUuid + "\"></Folio>"},
        {"04", {}, "<Folio Motivo=\"04\" UUID=\"" + kUuid + "\"></Folio>"},
    };
    // Each reason yields the shared opening plus its own Folio. Case 02 passes a substitute yet
    // expects none to be written, which shows that FolioSustitucion appears only with reason 01.
    for (const auto& c : casos)
        EXPECT_EQ(cancellation::TextoCancelacion(fecha, QStringLiteral("EKU9003173C9"),
                                                 {kUuid, c.motivo, c.sustituye}),
                  inicio + c.folio + QStringLiteral("</Folios></Cancelacion>"))
            << c.motivo;
    // The 02 request, kept for the digest checks below.
    const QString r =
        cancellation::TextoCancelacion(fecha, QStringLiteral("EKU9003173C9"), {kUuid, "02", {}});
    // The digest given is placed verbatim, '+' and '/' included, inside the fixed SignedInfo text,
    // which uses explicit end tags throughout.
    EXPECT_EQ(cancellation::TextoSignedInfo(QStringLiteral("Zm9v+/==")),
              QStringLiteral(
                  "<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\" "
                  "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                  "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><CanonicalizationMethod "
                  "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></"
                  "CanonicalizationMethod>"
                  "<SignatureMethod "
                  "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"></SignatureMethod>"
                  "<Reference URI=\"\"><Transforms><Transform "
                  "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"></Transform>"
                  "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\">"
                  "</DigestMethod><DigestValue>Zm9v+/==</DigestValue></Reference></SignedInfo>"));
    // The digest is SHA-1 over the UTF-8 text, CR LF read as LF.
    EXPECT_EQ(cancellation::DigestoCancelacion(r),
              pki::toBase64(QCryptographicHash::hash(r.toUtf8(), QCryptographicHash::Sha1)));
    // A CR LF pair and a lone LF give the same digest.
    EXPECT_EQ(cancellation::DigestoCancelacion(QStringLiteral("a\r\nb")),
              cancellation::DigestoCancelacion(QStringLiteral("a\nb")));
}

TEST(TextosCancelacion, AReasonTheSatWouldRefuseIsSaid) {
    // One case per MotivoInvalido outcome. The lowercase UUIDs show that substitutes are accepted,
    // and compared with the document's own UUID, regardless of case. A malformed substitute earns
    // the same words as a missing one.
    const struct {
        const char* caso;
        cancellation::FolioCancelacion folio;
        const char* texto;  // empty: accepted
    } casos[] = {
        {"02", {kUuid, "02", {}}, ""},
        {"01 con sustituto", {kUuid, "01", kUuidNuevo.toLower()}, ""},
        {"sin motivo", {kUuid, "", {}}, "no tiene un motivo de cancelación del SAT"},
        {"motivo desconocido", {kUuid, "05", {}}, "no tiene un motivo de cancelación del SAT"},
        {"01 sin sustituto", {kUuid, "01", {}}, "requiere el Folio Fiscal que sustituye"},
        {"01 con un sustituto mal formado",
         {kUuid, "01", "0A1B2C3D"},
         "requiere el Folio Fiscal que sustituye"},
        {"01 sustituido por sí mismo",
         {kUuid, "01", kUuid.toLower()},
         "no puede ser el del mismo documento"},
    };
    // An empty expected text demands no message at all; otherwise the message need only contain
    // the expected fragment.
    for (const auto& c : casos) {
        const QString texto = cancellation::MotivoInvalido(c.folio);
        if (QString(c.texto).isEmpty())
            EXPECT_TRUE(texto.isEmpty()) << c.caso << ": " << texto.toStdString();
        else
            EXPECT_TRUE(texto.contains(QString::fromUtf8(c.texto)))
                << c.caso << ": " << texto.toStdString();
    }
}

TEST(TextosCancelacion, AnRfcAndAnIssuerWithAmpersandAreEscaped) {
    const QString r =
        cancellation::TextoCancelacion(QDateTime(QDate(2024, 3, 5), QTime(17, 4, 9)),
                                       QStringLiteral("K&A010101AB1"), {kUuid, "02", {}});
    // The '&' in the RFC attribute is written as &amp;.
    EXPECT_TRUE(r.contains(QStringLiteral("RfcEmisor=\"K&amp;A010101AB1\""))) << r.toStdString();
    auto certificado = pki::readCertificateFile(satprueba::rutaCsd("EKU9003173C9.cer"));
    auto llave =
        pki::readPrivateKeyFile(satprueba::rutaCsd("EKU9003173C9.key"), nominaprueba::kPassword);
    ASSERT_TRUE(certificado && llave);
    // An extra issuer part with &, <, > and quotes, to see that each of them is escaped in
    // X509IssuerName.
    certificado->issuer.push_back(
        {QStringLiteral("O"), QStringLiteral("Autoridad & <Pruebas> \"SAT\"")});
    const auto firmado = cancellation::FirmaXMLCancelacion(r, *llave, *certificado);
    ASSERT_TRUE(firmado);
    EXPECT_TRUE(bienFormado(*firmado)) << firmado->toStdString();
    // The appended part comes last in the issuer text, and every special character in it is
    // escaped.
    EXPECT_TRUE(firmado->contains(
        QStringLiteral("O=Autoridad &amp; &lt;Pruebas&gt; &quot;SAT&quot;</X509IssuerName>")));
    // Escaping applies to the text as given: an existing entity is escaped again, and the
    // apostrophe becomes &apos;.
    EXPECT_EQ(cancellation::EscapaTextoXML(QStringLiteral("&lt;'\"<>")),
              QStringLiteral("&amp;lt;&apos;&quot;&lt;&gt;"));
}

// Undoes a fixed clock after each test, before the base teardown runs, so that a time set by one
// test never dates another.
class FirmaCancelacion : public BaseCancelacion {
protected:
    void TearDown() override {
        platform::Clock::reset();
        BaseCancelacion::TearDown();
    }
};

TEST_F(FirmaCancelacion, SignedFileIsTheRequestAndItsSignatureAndXmlsecAcceptsIt) {
    // A stamped NOM 7 with its request under reason 02 is all a signed file needs here.
    timbrado("NOM", 7, kUuid);
    solicitud("NOM", 7, "02");
    // Dated when it is signed, not when the receipt was.
    ejecuta("UPDATE NOMINAS SET FECHA = '2023-01-02 08:00:00' WHERE SERIE = 'NOM' AND FOLIO = 7");
    // Signing time is fixed so that Fecha and the whole file are reproducible; the receipt's 2023
    // date set above must not appear.
    platform::Clock::set(QDateTime(QDate(2024, 3, 5), QTime(17, 4, 9)));
    const auto s = muestra(cancellation::GeneraXMLCancelacionFirmado(db, "NOM", 7, "NOMINAS"));
    ASSERT_TRUE(s.ok) << prompt->messages().join('\n').toStdString();
    // The file is named CancelXML plus the series plus the folio, in the output folder.
    EXPECT_EQ(s.ruta, QDir(salida).filePath("CancelXMLNOM7.xml"));
    EXPECT_EQ(QDir(s.carpeta), QDir(salida));
    const QByteArray bytes = lee(s.ruta);
    // A UTF-8 byte order mark, then the declaration, then the request element right away, with no
    // line break between them.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" ?><Cancelacion xmlns="));
    ASSERT_TRUE(bytes.endsWith("</Cancelacion>\r\n"));
    // Together these show that the file has exactly one line break, the closing CR LF; the XML
    // itself is a single line.
    EXPECT_EQ(bytes.count("\r\n"), 1);
    EXPECT_EQ(bytes.count('\n'), 1);

    // The digest covers the request alone; the signature covers the canonical SignedInfo.
    const QString texto = QString::fromUtf8(bytes.mid(3)).trimmed();
    const QString r =
        cancellation::TextoCancelacion(QDateTime(QDate(2024, 3, 5), QTime(17, 4, 9)),
                                       QStringLiteral("EKU9003173C9"), {kUuid, "02", {}});
    // The request text minus its closing tag, then the Signature, so the signature sits inside
    // Cancelacion as its last child, as the enveloped transform expects. Worked: r ends with
    // '</Cancelacion>' (14 characters), so left(size - 14) keeps everything before it.
    EXPECT_TRUE(texto.startsWith(
        QStringLiteral("<?xml version=\"1.0\" ?>") +
        r.left(r.size() - QStringLiteral("</Cancelacion>").size()) +
        QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>")));
    const QString digesto = cancellation::DigestoCancelacion(r);
    EXPECT_TRUE(texto.contains(QStringLiteral("<DigestValue>") + digesto +
                               QStringLiteral("</DigestValue>")));
    // The file writes CanonicalizationMethod self-closed, while the signature is computed over
    // TextoSignedInfo's explicit end-tag form; the verification below uses that canonical text.
    EXPECT_TRUE(texto.contains(
        QStringLiteral("<CanonicalizationMethod "
                       "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />")));
    // 16 is the length of '<SignatureValue>', so i points at the first Base64 character; the value
    // runs up to the next '<'.
    const qsizetype i = texto.indexOf(QStringLiteral("<SignatureValue>")) + 16;
    const auto firma = pki::fromBase64(texto.mid(i, texto.indexOf(u'<', i) - i));
    ASSERT_TRUE(firma);
    auto certificado = pki::readCertificateFile(satprueba::rutaCsd("EKU9003173C9.cer"));
    ASSERT_TRUE(certificado);
    // The signature must verify under the certificate's public key over the UTF-8 of the canonical
    // SignedInfo built from the file's digest.
    EXPECT_TRUE(pki::verifySha1(*pki::publicKeyOf(*certificado),
                                cancellation::TextoSignedInfo(digesto).toUtf8(), *firma));
    // The certificate's serial number, written as decimal digits.
    EXPECT_TRUE(texto.contains(
        QStringLiteral("<X509SerialNumber>30001000000500003416</X509SerialNumber>")));
    // The issuer is its parts joined with ',' and then XML-escaped.
    EXPECT_TRUE(texto.contains(QStringLiteral("<X509IssuerName>") +
                               cancellation::EscapaTextoXML(certificado->issuerText(",")) +
                               QStringLiteral("</X509IssuerName>")));
    EXPECT_TRUE(texto.contains(QStringLiteral("<X509Certificate>") + certificado->base64()));

    // xmlsec1 exits with 0 only when the signature checks out against this certificate.
    const auto juicio = xmlsec(s.ruta, satprueba::rutaCsd("EKU9003173C9.cer"));
    EXPECT_EQ(juicio.codigo, 0) << juicio.salida.toStdString();
    // Another certificate's key does not verify it.
    EXPECT_NE(xmlsec(s.ruta, satprueba::rutaCsd("AAA010101AAA.cer")).codigo, 0);

    // The key never lands in a container file.
    for (const QString& carpeta : {datos, salida, QDir::currentPath()}) {
        // Searches the data folder, the output folder and the working folder, with their
        // subfolders, for PKCS#12 files.
        QDirIterator it(carpeta, {"*.pfx", "*.p12"}, QDir::Files, QDirIterator::Subdirectories);
        EXPECT_FALSE(it.hasNext()) << it.next().toStdString();
    }
    // A successful run shows no box.
    EXPECT_TRUE(prompt->shown().empty());

    // A request made again replaces the file.
    ASSERT_TRUE(muestra(cancellation::GeneraXMLCancelacionFirmado(db, "NOM", 7, "NOMINAS")).ok);
    // Same path, same bytes: the clock is still fixed, so the date, the digest and the signature
    // all recur.
    EXPECT_EQ(lee(s.ruta), bytes) << "PKCS#1 v1.5 is deterministic";
}

// The escaped RFC is digested and written alike. No CSD carries an RFC with "&", so the company's
// request is signed here directly with the test CSD; the program itself refuses that pairing.
TEST_F(FirmaCancelacion, AnIssuerRfcWithAmpersandIsEscapedAndStillVerifies) {
    // The current time serves here; nothing below compares the date.
    const QString r = cancellation::TextoCancelacion(
        platform::Clock::now(), QStringLiteral("K&A010101AB1"), {kUuid, "01", kUuidNuevo});
    auto certificado = pki::readCertificateFile(satprueba::rutaCsd("EKU9003173C9.cer"));
    auto llave =
        pki::readPrivateKeyFile(satprueba::rutaCsd("EKU9003173C9.key"), nominaprueba::kPassword);
    ASSERT_TRUE(certificado && llave);
    // Signed straight from the text, bypassing the program's check of the RFC against the
    // certificate.
    const auto firmado = cancellation::FirmaXMLCancelacion(r, *llave, *certificado);
    ASSERT_TRUE(firmado);
    const QString ruta = QDir(salida).filePath("CancelXMLAmp.xml");
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Written in the same layout the program uses: byte order mark, text, closing CR LF.
    f.write(QByteArray("\xEF\xBB\xBF") + firmado->toUtf8() + "\r\n");
    f.close();
    EXPECT_TRUE(lee(ruta).contains("RfcEmisor=\"K&amp;A010101AB1\""));
    // xmlsec1 accepts the file, so the escaped attribute was digested in the same form in which it
    // was written.
    const auto juicio = xmlsec(ruta, satprueba::rutaCsd("EKU9003173C9.cer"));
    EXPECT_EQ(juicio.codigo, 0) << juicio.salida.toStdString();
}

// Material that would sign for someone else is refused before anything is written.
TEST_F(FirmaCancelacion, AKeyOfAnotherCertificateOrACertificateOfAnotherRfcIsRefused) {
    timbrado("NOM", 7, kUuid);
    solicitud("NOM", 7, "02");
    // The other taxpayer's files are copied into the data folder so that CLAFIEL can name them.
    for (const char* archivo : {"AAA010101AAA.cer", "AAA010101AAA.key"})
        ASSERT_TRUE(QFile::copy(satprueba::rutaCsd(archivo), QDir(datos).filePath(archivo)));
    const struct {
        const char* caso;
        const char* certificado;
        const char* llave;
        const char* texto;
    } casos[] = {
        {"llave de otro certificado", "EKU9003173C9.cer", "AAA010101AAA.key",
         "La llave privada de la serie NOM"},
        {"certificado de otro RFC", "AAA010101AAA.cer", "AAA010101AAA.key",
         "El certificado de la serie NOM es del RFC AAA010101AAA, no del RFC de la empresa "
         "(EKU9003173C9)"},
    };
    for (const auto& c : casos) {
        prompt->clear();
        // Each case points series NOM at its certificate and key names. In the first case the key
        // does not belong to the certificate; the second pairs matching files of another RFC.
        ejecuta("UPDATE CLAFIEL SET ARCHIVOCER = ?, ARCHIVO = ? WHERE SERIE = 'NOM'",
                {c.certificado, c.llave});
        // The box is answered Ok so the run goes on to its failure.
        prompt->answer(platform::Answer::Ok);
        EXPECT_FALSE(muestra(cancellation::GeneraXMLCancelacionFirmado(db, "NOM", 7, "NOMINAS")).ok)
            << c.caso;
        // Exactly one box, carrying the case's words.
        ASSERT_EQ(prompt->messages().size(), 1) << c.caso;
        EXPECT_TRUE(prompt->messages()[0].contains(QString::fromUtf8(c.texto)))
            << prompt->messages()[0].toStdString();
        // Refused before writing: no signed file exists.
        EXPECT_FALSE(QFile::exists(QDir(salida).filePath("CancelXMLNOM7.xml"))) << c.caso;
    }
}

// Without a reason the SAT would refuse the request: nothing is signed.
TEST_F(FirmaCancelacion, ARequestWithoutItsReasonIsNotSigned) {
    timbrado("NOM", 7, kUuid);
    const struct {
        const char* caso;
        const char* motivo;  // nullptr: no request row
        QString sustituye;
    } casos[] = {
        {"sin fila", nullptr, {}}, {"sin motivo", "", {}}, {"01 por sí mismo", "01", kUuid}};
    for (const auto& c : casos) {
        prompt->clear();
        // Requests are cleared in each case, so only the case's own row, if any, exists.
        ejecuta("DELETE FROM CANCELACION");
        // A null reason leaves no request row at all.
        if (c.motivo) solicitud("NOM", 7, c.motivo, c.sustituye);
        prompt->answer(platform::Answer::Ok);
        EXPECT_FALSE(muestra(cancellation::GeneraXMLCancelacionFirmado(db, "NOM", 7, "NOMINAS")).ok)
            << c.caso;
        // Each refusal shows a single box.
        EXPECT_EQ(prompt->messages().size(), 1) << c.caso;
        EXPECT_FALSE(QFile::exists(QDir(salida).filePath("CancelXMLNOM7.xml"))) << c.caso;
    }
}

// The signing material: an active APROBACION row first, else the series' CLAFIEL material.
TEST_F(FirmaCancelacion, ActiveApprovalRowSignsElseTheSeriesOwnMaterial) {
    timbrado("NOM", 7, kUuid);
    solicitud("NOM", 7, "03");
    for (const char* archivo : {"AAA010101AAA.cer", "AAA010101AAA.key"})
        ASSERT_TRUE(QFile::copy(satprueba::rutaCsd(archivo), QDir(datos).filePath(archivo)));
    // The approval row holds AAA010101AAA's CSD: its company is AAA010101AAA then.
    const struct {
        const char* caso;
        int activo;
        const char* certificado;
        const char* rfc;
    } casos[] = {{"sin fila activa: CLAFIEL", 0, "EKU9003173C9.cer", "EKU9003173C9"},
                 {"fila activa de APROBACION", 1, "AAA010101AAA.cer", "AAA010101AAA"}};
    for (const auto& c : casos) {
        // The company's RFC is set to that of the signing certificate, since a certificate of
        // another RFC is refused.
        ejecuta("UPDATE VARSIS SET RFC = ?", {c.rfc});
        // One approval row per case, active or not.
        ejecuta("DELETE FROM APROBACION");
        inserta("APROBACION",
                {{"SERIE", "NOM"},
                 {"ANIOAPROB", 2024},
                 {"NOAPROB", "1"},
                 {"ARCHCERTIFCADO", "AAA010101AAA.cer"},
                 {"SELLO", "AAA010101AAA.key"},
                 // Base64 of the password without its closing "=", with blanks.
                 {"CONTRAS", " " + seal::CodificaBase64SinRelleno(nominaprueba::kPassword) + " "},
                 {"ACTIVO", c.activo}});
        const auto s = muestra(cancellation::GeneraXMLCancelacionFirmado(db, "NOM", 7, "NOMINAS"));
        ASSERT_TRUE(s.ok) << c.caso << prompt->messages().join('\n').toStdString();
        // Verifying with the expected certificate shows which material signed: the series' CLAFIEL
        // pair when the row is inactive, the approval row's pair when it is active.
        const auto juicio = xmlsec(s.ruta, satprueba::rutaCsd(c.certificado));
        EXPECT_EQ(juicio.codigo, 0) << c.caso << juicio.salida.toStdString();
    }
}

TEST_F(FirmaCancelacion, AnUnreadableKeyIsSaidAndNothingIsWritten) {
    timbrado("NOM", 7, kUuid);
    solicitud("NOM", 7, "02");
    const struct {
        const char* caso;
        const char* sql;
        const char* mensaje;
    } casos[] = {
        {"llave ausente", "UPDATE CLAFIEL SET ARCHIVO = 'falta.key'",
         "No se pudo abrir la llave privada"},
        {"contraseña equivocada",
         "UPDATE CLAFIEL SET ARCHIVO = 'EKU9003173C9.key', CLAVE = 'b3RyYQ'",
         "la contraseña no corresponde al archivo key"},
        {"certificado ausente", "UPDATE CLAFIEL SET CLAVE = ?, ARCHIVOCER = 'falta.cer'",
         "No se pudo leer el certificado"},
    };
    for (const auto& c : casos) {
        prompt->clear();
        // The cases build on one another. The second restores the key name left missing by the
        // first and breaks the password. The third binds the right password back and breaks the
        // certificate name, so each case shows one fault only.
        if (QString(c.sql).contains('?'))
            ejecuta(c.sql, {seal::CodificaBase64SinRelleno(nominaprueba::kPassword)});
        else
            ejecuta(c.sql);
        prompt->answer(platform::Answer::Ok);
        EXPECT_FALSE(muestra(cancellation::GeneraXMLCancelacionFirmado(db, "NOM", 7, "NOMINAS")).ok)
            << c.caso;
        ASSERT_EQ(prompt->messages().size(), 1) << c.caso;
        EXPECT_TRUE(prompt->messages()[0].contains(c.mensaje))
            << prompt->messages()[0].toStdString();
        // The password itself never appears in the message.
        EXPECT_FALSE(prompt->messages()[0].contains(nominaprueba::kPassword));
        EXPECT_FALSE(QFile::exists(QDir(salida).filePath("CancelXMLNOM7.xml"))) << c.caso;
    }
}

}  // namespace
