// Opening the SAT's encrypted key files, older ciphers included, and matching them with
// certificates.
#include <gtest/gtest.h>

#include "PruebaSat.h"
#include "platform/PkiKey.h"

namespace {

namespace pki = platform::pki;
using pruebasat::csd;
using pruebasat::kPassword;

// The test folder fixture supplies ruta() for the files the legacy-cipher case writes.
class PkiLlave : public pruebasat::CarpetaPrueba {};

TEST_F(PkiLlave, RightPasswordOpensAndEveryOtherCaseSaysWhy) {
    pki::KeyReadError error;
    const auto llave =
        pki::readPrivateKeyFile(csd(QStringLiteral("EKU9003173C9.key")), kPassword, &error);
    ASSERT_TRUE(llave) << error.detail.toStdString();
    EXPECT_EQ(error.code, pki::KeyError::None);
    EXPECT_EQ(llave->sizeBytes(), 256);

    // One error object is reused across the cases, so each call must overwrite its code. A wrong
    // password and an empty one both read as WrongPassword, and no detail may quote the password.
    const struct {
        const char* caso;
        QString ruta;
        QString password;
        pki::KeyError esperado;
    } casos[] = {
        {"wrong password", csd(QStringLiteral("EKU9003173C9.key")), QStringLiteral("12345678b"),
         pki::KeyError::WrongPassword},
        {"empty password", csd(QStringLiteral("EKU9003173C9.key")), QString(),
         pki::KeyError::WrongPassword},
        {"a certificate", csd(QStringLiteral("EKU9003173C9.cer")), kPassword,
         pki::KeyError::NotAKey},
        {"no file", csd(QStringLiteral("NOEXISTE.key")), kPassword, pki::KeyError::FileUnreadable},
    };
    for (const auto& c : casos) {
        EXPECT_FALSE(pki::readPrivateKeyFile(c.ruta, c.password, &error)) << c.caso;
        EXPECT_EQ(error.code, c.esperado) << c.caso;
        EXPECT_FALSE(error.detail.contains(kPassword)) << c.caso;
    }
}

// Each key matches only the certificate of its own pair, and a default-constructed PrivateKey
// matches no certificate.
TEST_F(PkiLlave, KeyBelongsOnlyToItsOwnCertificate) {
    const auto eku = pki::readPrivateKeyFile(csd(QStringLiteral("EKU9003173C9.key")), kPassword);
    const auto aaa = pki::readPrivateKeyFile(csd(QStringLiteral("AAA010101AAA.key")), kPassword);
    const auto certEku = pki::readCertificateFile(csd(QStringLiteral("EKU9003173C9.cer")));
    const auto certAaa = pki::readCertificateFile(csd(QStringLiteral("AAA010101AAA.cer")));
    ASSERT_TRUE(eku && aaa && certEku && certAaa);
    EXPECT_TRUE(pki::keyMatchesCertificate(*eku, *certEku));
    EXPECT_TRUE(pki::keyMatchesCertificate(*aaa, *certAaa));
    EXPECT_FALSE(pki::keyMatchesCertificate(*eku, *certAaa));
    EXPECT_FALSE(pki::keyMatchesCertificate(*aaa, *certEku));
    EXPECT_FALSE(pki::keyMatchesCertificate(pki::PrivateKey(), *certEku));
}

TEST_F(PkiLlave, KeyUnderALegacyCipherOpensThroughTheLegacyProvider) {
    // An older key: PBES1 with MD5 and DES, which OpenSSL 3 only has in its legacy provider.
    const QString pem = ruta(QStringLiteral("eku.pem"));
    const QString antigua = ruta(QStringLiteral("antigua.key"));
    QString salida;
    // The first call decrypts the SAT key into PEM form with the real password. The second
    // encrypts it again under PBE-MD5-DES with the password "otra", loading the legacy provider
    // alongside the default one.
    ASSERT_EQ(pruebasat::openssl({"pkcs8", "-inform", "DER", "-in", csd("EKU9003173C9.key"),
                                  "-passin", "pass:" + kPassword, "-out", pem},
                                 &salida),
              0)
        << salida.toStdString();
    ASSERT_EQ(pruebasat::openssl({"pkcs8", "-topk8", "-in", pem, "-v1", "PBE-MD5-DES", "-passout",
                                  "pass:otra", "-outform", "DER", "-out", antigua, "-provider",
                                  "legacy", "-provider", "default"},
                                 &salida),
              0)
        << salida.toStdString();

    pki::KeyReadError error;
    const auto llave = pki::readPrivateKeyFile(antigua, QStringLiteral("otra"), &error);
    ASSERT_TRUE(llave) << error.detail.toStdString();
    // Reading the key loaded the legacy provider. The re-encrypted key still matches the original
    // certificate, and its old password now reads as WrongPassword.
    EXPECT_TRUE(pki::legacyProviderLoaded());
    const auto cert = pki::readCertificateFile(csd(QStringLiteral("EKU9003173C9.cer")));
    EXPECT_TRUE(pki::keyMatchesCertificate(*llave, *cert));
    EXPECT_FALSE(pki::readPrivateKeyFile(antigua, kPassword, &error));
    EXPECT_EQ(error.code, pki::KeyError::WrongPassword);
}

TEST_F(PkiLlave, KeyUnderAnUnknownCipherIsUnsupportedNotAWrongPassword) {
    QByteArray der = pruebasat::lee(csd(QStringLiteral("EKU9003173C9.key")));
    // The cipher's OID (des-ede3-cbc, 1.2.840.113549.3.7) turned into one nobody knows.
    const QByteArray oid = QByteArray::fromHex("2a864886f70d0307");
    // indexOf answers -1 when the bytes are absent, so the assertion stops the test before it
    // writes outside the array.
    const auto at = der.indexOf(oid);
    ASSERT_GT(at, 0);
    // Only the OID's last byte changes, so the file still parses but names a cipher no one knows.
    // The reader must then report Unsupported with a detail, not WrongPassword.
    der[at + oid.size() - 1] = char(0x7f);

    pki::KeyReadError error;
    EXPECT_FALSE(pki::readPrivateKey(der, kPassword, &error));
    EXPECT_EQ(error.code, pki::KeyError::Unsupported);
    EXPECT_FALSE(error.detail.isEmpty());
}

}  // namespace
