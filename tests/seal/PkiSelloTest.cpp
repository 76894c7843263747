// RSA-SHA256 seals and RSA-SHA1 signatures checked by the openssl tool, digest recovery, and
// PKCS#12 containers.
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "PruebaSat.h"
#include "platform/PkiEncoding.h"
#include "platform/PkiPkcs12.h"
#include "platform/PkiSign.h"

namespace {

namespace pki = platform::pki;
using pruebasat::csd;
using pruebasat::kPassword;

// Loads the test CSD's private key with its password and its certificate before each test. A
// failed ASSERT in SetUp stops the test before its body runs, so the bodies can dereference all
// three optionals without checking.
class PkiSello : public pruebasat::CarpetaPrueba {
protected:
    void SetUp() override {
        // The base SetUp runs first so that the temporary folder used by `ruta` and the settings
        // file exist before anything is read.
        CarpetaPrueba::SetUp();
        llave = pki::readPrivateKeyFile(csd(QStringLiteral("EKU9003173C9.key")), kPassword);
        certificado = pki::readCertificateFile(csd(QStringLiteral("EKU9003173C9.cer")));
        ASSERT_TRUE(llave && certificado);
        // The public key is taken from the certificate, not from the private key, so each
        // verification also shows that the key file belongs to that certificate.
        publica = pki::publicKeyOf(*certificado);
        ASSERT_TRUE(publica);
    }
    std::optional<pki::PrivateKey> llave;
    std::optional<pki::Certificate> certificado;
    std::optional<pki::PublicKey> publica;
};

// An original string with a letter outside ASCII, which is signed as its UTF-8 bytes.
const QString kCadena =
    QStringLiteral("||4.0|A|15|2025-06-01T10:00:00|Pago de nómina|EKU9003173C9||");

TEST_F(PkiSello, SealVerifiesWithTheOpensslToolAndTheCertificatesKey) {
    const QString sello = pki::sealUtf8(*llave, kCadena);
    // 344 Base64 characters are 4·⌈256/3⌉ = 4·86, so the seal is a 256-byte signature, the size of
    // a 2048-bit modulus.
    ASSERT_EQ(sello.size(), 344);
    // Sealing the same text again must give the same characters, because this padding has no
    // random part.
    EXPECT_EQ(pki::sealUtf8(*llave, kCadena), sello) << "PKCS#1 v1.5 is deterministic";

    const QString datos = ruta(QStringLiteral("cadena.txt"));
    const QString firma = ruta(QStringLiteral("sello.bin"));
    const QString clavePublica = ruta(QStringLiteral("publica.pem"));
    ASSERT_TRUE(pruebasat::escribe(datos, kCadena.toUtf8()));
    // The tool verifies raw signature bytes, so the Base64 seal is decoded before it is written.
    ASSERT_TRUE(pruebasat::escribe(firma, *pki::fromBase64(sello)));
    QString salida;
    // Extracts the public key from the DER certificate as PEM, which `dgst -verify` takes as its
    // key.
    ASSERT_EQ(pruebasat::openssl({"x509", "-inform", "DER", "-in", csd("EKU9003173C9.cer"),
                                  "-noout", "-pubkey", "-out", clavePublica},
                                 &salida),
              0)
        << salida.toStdString();
    EXPECT_EQ(
        pruebasat::openssl({"dgst", "-sha256", "-verify", clavePublica, "-signature", firma, datos},
                           &salida),
        0)
        << salida.toStdString();
    // The exit code alone would pass on other zero-exit outputs, so the tool's own success line is
    // checked too.
    EXPECT_TRUE(salida.contains(QStringLiteral("Verified OK")));

    // The same tool refuses it over the text signed as single bytes.
    ASSERT_TRUE(pruebasat::escribe(datos, kCadena.toLatin1()));
    EXPECT_NE(pruebasat::openssl(
                  {"dgst", "-sha256", "-verify", clavePublica, "-signature", firma, datos}),
              0);
}

// The SAT's cancellation request is signed with SHA-1: the raw private-key operation over the
// EMSA-PKCS1-v1_5 block 00 01 FF..FF 00, SHA-1's DigestInfo prefix and the 20-byte digest.
TEST_F(PkiSello, Sha1SignatureIsTheRawOperationOverThePkcs1Block) {
    const QByteArray mensaje = kCadena.toUtf8();
    const auto firma = pki::signSha1(*llave, mensaje);
    ASSERT_TRUE(firma);
    // The raw RSA result is always as long as the modulus, so the signature has exactly
    // `sizeBytes()` bytes.
    ASSERT_EQ(firma->size(), llave->sizeBytes());
    EXPECT_EQ(pki::sha1(mensaje), QCryptographicHash::hash(mensaje, QCryptographicHash::Sha1));
    EXPECT_TRUE(pki::verifySha1(*publica, mensaje, *firma));
    EXPECT_FALSE(pki::verifySha1(*publica, mensaje + "x", *firma));
    // A SHA-1 signature must not pass as SHA-256: the digest algorithm and its DigestInfo prefix
    // both differ.
    EXPECT_FALSE(pki::verifySha256(*publica, mensaje, *firma));

    // 30 hex digits, so the prefix is 15 bytes.
    const QByteArray prefijo = QByteArray::fromHex("3021300906052b0e03021a05000414");
    // The FF run fills what the 00 01 head, the 00 separator, the prefix and the digest leave.
    // With a 256-byte modulus that is 256 − 3 − 15 − 20 = 218 bytes.
    const QByteArray bloque = QByteArray::fromHex("0001") +
                              QByteArray(llave->sizeBytes() - 3 - prefijo.size() - 20, '\xff') +
                              QByteArray(1, '\0') + prefijo + pki::sha1(mensaje);
    const QString firmaArchivo = ruta(QStringLiteral("firma1.bin"));
    const QString clavePublica = ruta(QStringLiteral("publica1.pem"));
    const QString recuperado = ruta(QStringLiteral("bloque.bin"));
    const QString datos = ruta(QStringLiteral("datos1.txt"));
    ASSERT_TRUE(pruebasat::escribe(firmaArchivo, *firma));
    ASSERT_TRUE(pruebasat::escribe(datos, mensaje));
    QString salida;
    ASSERT_EQ(pruebasat::openssl({"x509", "-inform", "DER", "-in", csd("EKU9003173C9.cer"),
                                  "-noout", "-pubkey", "-out", clavePublica},
                                 &salida),
              0)
        << salida.toStdString();
    // With padding mode none, `-verifyrecover` returns the whole block after the public-key
    // operation, padding included. The test can then compare every byte with the block it built.
    ASSERT_EQ(pruebasat::openssl(
                  {"pkeyutl", "-verifyrecover", "-pubin", "-inkey", clavePublica, "-pkeyopt",
                   "rsa_padding_mode:none", "-in", firmaArchivo, "-out", recuperado},
                  &salida),
              0)
        << salida.toStdString();
    // Comparing hex strings makes a mismatch readable in the failure message.
    EXPECT_EQ(pruebasat::lee(recuperado).toHex(), bloque.toHex());
    // The independent `dgst -sha1` check confirms that the tool accepts the signature as an
    // ordinary SHA-1 signature.
    EXPECT_EQ(
        pruebasat::openssl(
            {"dgst", "-sha1", "-verify", clavePublica, "-signature", firmaArchivo, datos}, &salida),
        0)
        << salida.toStdString();
}

TEST_F(PkiSello, VerificationAndDigestRecovery) {
    const QByteArray mensaje = kCadena.toUtf8();
    const auto firma = pki::signSha256(*llave, mensaje);
    ASSERT_TRUE(firma);
    EXPECT_TRUE(pki::verifySha256(*publica, mensaje, *firma));
    EXPECT_FALSE(pki::verifySha256(*publica, mensaje + "x", *firma));

    // Opens the signature with the public key and takes the SHA-256 digest out of the recovered
    // block, so the digest can be checked without the message.
    const auto digesto = pki::recoverSha256Digest(*publica, *firma);
    EXPECT_EQ(digesto.status, pki::RecoverStatus::Ok);
    EXPECT_EQ(digesto.digest, QCryptographicHash::hash(mensaje, QCryptographicHash::Sha256));

    // 128 bytes is half the signature; the length is refused before any block is examined.
    EXPECT_EQ(pki::recoverSha256Digest(*publica, firma->left(128)).status,
              pki::RecoverStatus::KeyLengthMismatch);
    // Another key's seal does not open into a signature block.
    const auto otra = pki::readPrivateKeyFile(csd(QStringLiteral("AAA010101AAA.key")), kPassword);
    ASSERT_TRUE(otra);
    const auto ajena = pki::signSha256(*otra, mensaje);
    // The public operation on a signature made by another key yields bytes without the block
    // layout, which is reported differently from a length error.
    EXPECT_EQ(pki::recoverSha256Digest(*publica, *ajena).status,
              pki::RecoverStatus::NotASignatureBlock);
    EXPECT_FALSE(pki::verifySha256(*publica, mensaje, *ajena));
}

TEST_F(PkiSello, Pkcs12HoldsKeyAndCertificateUnderItsPassword) {
    const auto p12 = pki::makePkcs12(*llave, *certificado, QStringLiteral("clave p12"),
                                     QStringLiteral("EKU9003173C9"));
    ASSERT_TRUE(p12);
    const QString archivo = ruta(QStringLiteral("csd.pfx"));
    ASSERT_TRUE(pruebasat::escribe(archivo, *p12));
    QString salida;
    // `-nokeys -clcerts` prints only the holder's certificate, and `pass:` passes the container's
    // password inline.
    EXPECT_EQ(pruebasat::openssl(
                  {"pkcs12", "-in", archivo, "-passin", "pass:clave p12", "-nokeys", "-clcerts"},
                  &salida),
              0)
        << salida.toStdString();
    // The holder's name in the printed certificate shows that the container carries the CSD's
    // certificate.
    EXPECT_TRUE(salida.contains(QStringLiteral("ESCUELA KEMPER URGATE")));

    const auto leido = pki::readPkcs12(*p12, QStringLiteral("clave p12"));
    ASSERT_TRUE(leido);
    EXPECT_EQ(leido->certificate.number, QStringLiteral("30001000000500003416"));
    EXPECT_TRUE(pki::keyMatchesCertificate(leido->key, *certificado));
    // A wrong password yields no contents instead of a partly read container.
    EXPECT_FALSE(pki::readPkcs12(*p12, QStringLiteral("otra")));

    const auto otra = pki::readPrivateKeyFile(csd(QStringLiteral("AAA010101AAA.key")), kPassword);
    // A key that does not belong to the certificate is refused when the container is built.
    EXPECT_FALSE(pki::makePkcs12(*otra, *certificado, QStringLiteral("x")));
}

}  // namespace
