// Reading the SAT's test seal certificates.
#include <gtest/gtest.h>

#include "PruebaSat.h"
#include "platform/Pki.h"
#include "platform/PkiCertificate.h"
#include "platform/PkiEncoding.h"

namespace {

namespace pki = platform::pki;
using pruebasat::csd;

// Each entry names one test certificate file with its expected number, RFC and end of validity in
// UTC.
struct CasoCertificado {
    const char* archivo;
    const char* numero;
    const char* rfc;
    QDateTime hasta;
};

TEST(PkiCertificado, ReadsNumberRfcAndValidityOfTheSatCertificates) {
    // The last certificate has already expired, so reading a certificate must not depend on
    // whether it is still valid.
    const CasoCertificado casos[] = {
        {"EKU9003173C9.cer", "30001000000500003416", "EKU9003173C9",
         QDateTime(QDate(2027, 5, 18), QTime(11, 43, 51), Qt::UTC)},
        {"AAA010101AAA.cer", "30001000000300023708", "AAA010101AAA",
         QDateTime(QDate(2028, 12, 7), QTime(0, 0, 1), Qt::UTC)},
        {"JES900109Q90-expired.cer", "30001000000400002436", "JES900109Q90",
         QDateTime(QDate(2023, 6, 17), QTime(19, 54, 2), Qt::UTC)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.archivo);
        QString error;
        const auto cert = pki::readCertificateFile(csd(QString::fromLatin1(c.archivo)), &error);
        ASSERT_TRUE(cert) << error.toStdString();
        EXPECT_EQ(cert->number, QString::fromLatin1(c.numero));
        EXPECT_EQ(cert->rfc, QString::fromLatin1(c.rfc));
        EXPECT_EQ(cert->notAfter, c.hasta);
        EXPECT_LT(cert->notBefore, cert->notAfter);
        // Each certificate's key usage must be exactly digital signature plus non-repudiation,
        // with no other bit set.
        EXPECT_EQ(cert->keyUsage, unsigned(pki::DigitalSignature | pki::NonRepudiation));
        // The number agrees with the one the schema step reads.
        EXPECT_EQ(pki::certificateNumber(cert->der), std::optional<QString>(cert->number));
        // The independent tool prints the same serial.
        QString salida;
        // The openssl command line must exit with 0 before its output is compared. It prints
        // "serial=" followed by hex, which is checked against serialHex.
        ASSERT_EQ(pruebasat::openssl({"x509", "-inform", "DER", "-noout", "-serial", "-in",
                                      csd(QString::fromLatin1(c.archivo))},
                                     &salida),
                  0);
        EXPECT_EQ(salida.trimmed(), QStringLiteral("serial=") + cert->serialHex);
    }
}

TEST(PkiCertificado, NamesAndBase64OfTheDocument) {
    // The error argument can be left out.
    const auto cert = pki::readCertificateFile(csd(QStringLiteral("EKU9003173C9.cer")));
    ASSERT_TRUE(cert);
    EXPECT_EQ(cert->commonName(), QStringLiteral("ESCUELA KEMPER URGATE SA DE CV"));
    // subjectText joins the subject's entries with the given separator and puts the common name
    // first.
    const QString sujeto = cert->subjectText(QStringLiteral(","));
    EXPECT_TRUE(sujeto.startsWith(QStringLiteral("CN=ESCUELA KEMPER URGATE SA DE CV,")))
        << sujeto.toStdString();
    EXPECT_TRUE(
        sujeto.contains(QStringLiteral("x500UniqueIdentifier=EKU9003173C9 / VADA800927DJ3")));
    // With ";" as the separator, the organization entry is surrounded by separators, so it is
    // neither the first nor the last issuer entry.
    EXPECT_TRUE(cert->issuerText(QStringLiteral(";"))
                    .contains(QStringLiteral(";O=SERVICIO DE ADMINISTRACION TRIBUTARIA;")));
    EXPECT_EQ(cert->issuer.size(), 11);
    // base64() must decode back to the file's exact bytes and must stay on a single line.
    EXPECT_EQ(pki::fromBase64(cert->base64()),
              std::optional<QByteArray>(pruebasat::lee(csd(QStringLiteral("EKU9003173C9.cer")))));
    EXPECT_FALSE(cert->base64().contains(QLatin1Char('\n')));
}

TEST(PkiCertificado, RefusesWhatIsNotACertificate) {
    QString error;
    // A key file read as a certificate fails and fills the error, and a missing file fails as
    // well.
    EXPECT_FALSE(pki::readCertificateFile(csd(QStringLiteral("EKU9003173C9.key")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(pki::readCertificateFile(csd(QStringLiteral("NOEXISTE.cer")), &error));
    // A certificate followed by other bytes is not taken.
    EXPECT_FALSE(
        pki::readCertificate(pruebasat::lee(csd(QStringLiteral("EKU9003173C9.cer"))) + "x"));
    // Empty input is refused too.
    EXPECT_FALSE(pki::readCertificate(QByteArray()));
}

}  // namespace
