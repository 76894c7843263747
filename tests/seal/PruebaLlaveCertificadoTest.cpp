// The key test of a key file, its password and a certificate file, with the messages of each
// failed step.
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "PruebaSat.h"
#include "seal/PruebaLlaveCertificado.h"
#include "seal/SelloArchivo.h"
#include "support/ScriptedPrompt.h"

namespace {

using platform::Icon;
using pruebasat::csd;
using pruebasat::kPassword;

// This message and kErrorDigesto differ only by the space after the comma. Because the tests
// compare exact text, that space tells which step produced the box.
const QString kErrorSello =
    QStringLiteral("A ocurrido un error en su certificado, archivo key o contraseña");
const QString kErrorDigesto =
    QStringLiteral("A ocurrido un error en su certificado,archivo key o contraseña");

class PruebaLlave : public pruebasat::CarpetaPrueba {
protected:
    struct Resultado {
        bool ok;
        std::vector<test::ScriptedPrompt::Shown> mensajes;
    };
    // Queues one Ok answer for each box the check is expected to show, runs the check, and returns
    // its result with the boxes recorded, in the order they were shown.
    Resultado prueba(const QString& cer, const QString& key, const QString& password,
                     int mensajes) {
        test::ScriptedPrompt prompt;
        for (int i = 0; i < mensajes; ++i) prompt.answer(platform::Answer::Ok);
        const bool ok = seal::PruebaLlaveCertificado(cer, key, password);
        return {ok, prompt.shown()};
    }
    // An encrypted PKCS#8 DER key of the given size, under the SAT's test password.
    QString llaveDeBits(int bits) {
        const QString pem = ruta(QStringLiteral("k%1.pem").arg(bits));
        const QString der = ruta(QStringLiteral("k%1.key").arg(bits));
        EXPECT_EQ(pruebasat::openssl({"genpkey", "-algorithm", "RSA", "-pkeyopt",
                                      QStringLiteral("rsa_keygen_bits:%1").arg(bits), "-out", pem}),
                  0);
        EXPECT_EQ(
            pruebasat::openssl({"pkcs8", "-topk8", "-in", pem, "-v2", "aes-256-cbc", "-passout",
                                "pass:" + kPassword, "-outform", "DER", "-out", der}),
            0);
        return der;
    }
};

TEST_F(PruebaLlave, MatchingKeyPasswordAndCertificatePassSilently) {
    // Both test CSD pairs must pass with zero boxes queued and none shown.
    for (const char* rfc : {"EKU9003173C9", "AAA010101AAA"}) {
        const QString base = QString::fromLatin1(rfc);
        const auto r = prueba(csd(base + ".cer"), csd(base + ".key"), kPassword, 0);
        EXPECT_TRUE(r.ok) << rfc;
        EXPECT_TRUE(r.mensajes.empty()) << rfc;
    }
}

// A wrong password gives two boxes in order: an information box naming the key file, then the
// plain generic error.
TEST_F(PruebaLlave, WrongPasswordNamesTheKeyAndThenTheMissingSeal) {
    const auto r =
        prueba(csd("EKU9003173C9.cer"), csd("EKU9003173C9.key"), QStringLiteral("12345678"), 2);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.mensajes.size(), 2u);
    EXPECT_EQ(r.mensajes[0].text, QStringLiteral("La contraseña no corresponde al archivo key"));
    EXPECT_EQ(r.mensajes[0].title, QStringLiteral("Generador de Sello"));
    EXPECT_EQ(r.mensajes[0].icon, Icon::Information);
    EXPECT_EQ(r.mensajes[1].text, kErrorSello);
    EXPECT_EQ(r.mensajes[1].icon, Icon::None);
}

TEST_F(PruebaLlave, KeyOfAnotherCertificateIsRefused) {
    const struct {
        const char* caso;
        QString cer;
        QString key;
        QString mensaje;
        Icon icono;
    } casos[] = {
        {"same size, other key", csd("EKU9003173C9.cer"), csd("AAA010101AAA.key"), kErrorDigesto,
         Icon::None},
        {"no certificate", csd("NOEXISTE.cer"), csd("EKU9003173C9.key"),
         QStringLiteral("El certificado no corresponde a la llave proporcionada"),
         Icon::Information},
        {"certificate that is no certificate", csd("EKU9003173C9.key"), csd("EKU9003173C9.key"),
         QStringLiteral("El certificado no corresponde a la llave proporcionada"),
         Icon::Information},
        {"shorter key", csd("EKU9003173C9.cer"), llaveDeBits(1024),
         QStringLiteral("Key length does not match length of signature block"), Icon::Critical},
    };
    // Each case expects exactly one box, so a single Ok answer is queued.
    for (const auto& c : casos) {
        const auto r = prueba(c.cer, c.key, kPassword, 1);
        EXPECT_FALSE(r.ok) << c.caso;
        ASSERT_EQ(r.mensajes.size(), 1u) << c.caso;
        EXPECT_EQ(r.mensajes[0].text, c.mensaje) << c.caso;
        EXPECT_EQ(r.mensajes[0].icon, c.icono) << c.caso;
    }
}

TEST_F(PruebaLlave, KeyUnderACipherThatCannotBeReadSaysSo) {
    QByteArray der = pruebasat::lee(csd(QStringLiteral("EKU9003173C9.key")));
    // The last byte of the first occurrence of this byte sequence becomes 0x7f, so the key file
    // names an encryption algorithm that cannot be read.
    const QByteArray oid = QByteArray::fromHex("2a864886f70d0307");
    der[der.indexOf(oid) + oid.size() - 1] = char(0x7f);
    const QString key = ruta(QStringLiteral("rara.key"));
    ASSERT_TRUE(pruebasat::escribe(key, der));

    const auto r = prueba(csd("EKU9003173C9.cer"), key, kPassword, 2);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.mensajes.size(), 2u);
    // Only the start of the message is fixed, so the text that follows it is not pinned down.
    EXPECT_TRUE(r.mensajes[0].text.startsWith(QStringLiteral(
        "El archivo key está cifrado con un algoritmo que este equipo no puede leer")))
        << r.mensajes[0].text.toStdString();
    EXPECT_EQ(r.mensajes[1].text, kErrorSello);
}

// Seals the fixed check text with the key and verifies the seal with the certificate. The
// recovered digest must be the uppercase hex SHA-256 of the text's UTF-8 bytes.
TEST_F(PruebaLlave, CheckerGivesTheDigestOfTheFixedText) {
    test::ScriptedPrompt prompt;
    const QString sello =
        seal::GeneraSelloArchivo(seal::kTextoPruebaLlave, kPassword, csd("EKU9003173C9.key"));
    const QString digesto = seal::VerificaSelloArchivo(sello, csd("EKU9003173C9.cer"));
    EXPECT_EQ(digesto,
              QString::fromLatin1(QCryptographicHash::hash(seal::kTextoPruebaLlave.toUtf8(),
                                                           QCryptographicHash::Sha256)
                                      .toHex()
                                      .toUpper()));
}

}  // namespace
