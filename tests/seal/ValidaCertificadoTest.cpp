// The seal certificate check: validity by the full time, key usage, issuer, subject and RFC,
// with the messages in their order.
#include <gtest/gtest.h>

#include "PruebaSat.h"
#include "platform/Clock.h"
#include "seal/RfcsPrueba.h"
#include "seal/ValidaCertificado.h"
#include "support/ScriptedPrompt.h"

namespace {

using pruebasat::csd;

// The company name the tests pass with the test certificate; the check compares it, trimmed,
// against the certificate's subject.
const QString kEku = QStringLiteral("ESCUELA KEMPER URGATE SA DE CV");
// Texts of the boxes the check shows, compared exactly with what the scripted prompt recorded;
// each test lists them in the order it expects them.
const QString kExpiro = QStringLiteral("EL CERTIFICADO YA EXPIRO");
const QString kNoValido = QStringLiteral("EL CERTIFICADO NO ES VALIDO");
const QString kNoContribuyente = QStringLiteral("EL CERTIFICADO NO PERTENECE AL CONTRIBUYENTE");
const QString kNoSat = QStringLiteral("EL CERTIFICADO NO PERTENECE AL SAT");
const QString kNoSellos = QStringLiteral("EL CERTIFICADO ES VALIDO PERO NO PARA FIRMAR SELLOS");
const QString kNoRfc = QStringLiteral("EL CERTIFICADO NO PERTENECE AL RFC DEL CONTRIBUYENTE");

// Builds a UTC moment, noon by default, so the validity cases do not depend on the local time
// zone; for example, utc(2027, 5, 18, 11, 44) is 11:44 UTC.
QDateTime utc(int y, int m, int d, int h = 12, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// Fixture on a test folder whose paths come from ruta(): valida runs the check under a scripted
// prompt, and genera makes custom certificates with openssl for the key-usage and issuer cases.
class ValidaCertificadoTest : public pruebasat::CarpetaPrueba {
protected:
    // Runs the check and answers each message it shows; gives the result and the messages.
    std::pair<bool, QStringList> valida(const QString& ruta, const QString& nombre,
                                        const QString& rfc, int mensajes) {
        // Queues one OK per expected box, so the count a test passes is how many messages it
        // expects the check to show.
        test::ScriptedPrompt prompt;
        for (int i = 0; i < mensajes; ++i) prompt.answer(platform::Answer::Ok);
        const bool r = seal::ValidaCertificado(ruta, nombre, rfc);
        // Every box the check shows, whatever its text, must have an empty title and no icon.
        for (const auto& m : prompt.shown()) {
            EXPECT_EQ(m.title, QString());
            EXPECT_EQ(m.icon, platform::Icon::None);
        }
        return {r, prompt.messages()};
    }

    // A self-signed certificate with the EKU key, the given subject (which is also its issuer)
    // and key usage, valid for ten years from today.
    QString genera(const QString& nombre, const QString& sujeto, const QString& uso) {
        // The password-protected DER key is converted once per test folder into a PEM key,
        // decrypted with kPassword; later calls reuse that file.
        const QString pem = ruta(QStringLiteral("eku.pem"));
        if (!QFile::exists(pem)) {
            EXPECT_EQ(pruebasat::openssl({"pkcs8", "-inform", "DER", "-in", csd("EKU9003173C9.key"),
                                          "-passin", "pass:" + pruebasat::kPassword, "-out", pem}),
                      0);
        }
        // The config leaves the distinguished name empty, because -subj supplies it, and writes
        // keyUsage as a critical extension with the given list, for example "digitalSignature,
        // nonRepudiation".
        const QString config = ruta(nombre + QStringLiteral(".cnf"));
        pruebasat::escribe(config,
                           QStringLiteral("[req]\ndistinguished_name = dn\nx509_extensions = ext\n"
                                          "[dn]\n[ext]\nkeyUsage = critical, %1\n")
                               .arg(uso)
                               .toUtf8());
        const QString salidaCer = ruta(nombre + QStringLiteral(".cer"));
        QString salida;
        // With -x509 the certificate is self-signed, so its issuer equals the subject; the serial
        // is fixed and openssl's own output is printed when it fails.
        EXPECT_EQ(pruebasat::openssl(
                      {"req", "-x509", "-utf8", "-config", config, "-key", pem, "-subj", sujeto,
                       "-days", "3650", "-set_serial", "0x3330303031303030303030393939393939393939",
                       "-outform", "DER", "-out", salidaCer},
                      &salida),
                  0)
            << salida.toStdString();
        return salidaCer;
    }
};

TEST_F(ValidaCertificadoTest, SatTestCertificatePassesSilentlyWhileValid) {
    // The clock is pinned inside the test certificate's validity, so the check shows no box.
    platform::Clock::set(utc(2025, 6, 1));
    EXPECT_EQ(valida(csd("EKU9003173C9.cer"), kEku, QStringLiteral("EKU9003173C9"), 0),
              std::make_pair(true, QStringList()));
    // The name is compared trimmed, the RFC is only reported alongside another failure.
    EXPECT_EQ(valida(csd("EKU9003173C9.cer"), QStringLiteral("  KEMPER URGATE "),
                     QStringLiteral("EKU9003173C9"), 0),
              std::make_pair(true, QStringList()));
}

// From the cases below: at 2027-05-18 11:43 the certificate still holds, and a minute later it has
// expired; at 2023-05-18 11:43 it is not yet in force, and at 11:44 it is. The check therefore
// uses the whole UTC time, not only the date.
TEST_F(ValidaCertificadoTest, ValidityIsTheFullNotBeforeAndNotAfterTime) {
    const struct {
        QDateTime ahora;
        bool valido;
        QStringList mensajes;
    } casos[] = {
        {utc(2027, 5, 18, 11, 43), true, {}},
        // Expired earlier the same day and month.
        {utc(2027, 5, 18, 11, 44), false, {kExpiro}},
        {utc(2027, 5, 31), false, {kExpiro}},
        {utc(2028, 1, 1), false, {kExpiro}},
        // Not yet valid.
        {utc(2023, 5, 18, 11, 43), false, {QStringLiteral("EL CERTIFICADO AUN NO ES VIGENTE")}},
        {utc(2023, 5, 18, 11, 44), true, {}},
    };
    // Each case queues exactly as many answers as messages it expects, and its ISO time labels any
    // failure.
    for (const auto& c : casos) {
        platform::Clock::set(c.ahora);
        const auto r = valida(csd("EKU9003173C9.cer"), kEku, QStringLiteral("EKU9003173C9"),
                              int(c.mensajes.size()));
        EXPECT_EQ(r.first, c.valido) << c.ahora.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(r.second, c.mensajes) << c.ahora.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(ValidaCertificadoTest, ExpiredCertificateOfAnotherTaxpayerShowsEachFailureInOrder) {
    platform::Clock::set(utc(2025, 6, 1));
    // This certificate belongs to another RFC and has expired, so three boxes appear: expiry
    // first, then the name, then the RFC.
    const auto r = valida(csd("JES900109Q90-expired.cer"), kEku, QStringLiteral("EKU9003173C9"), 3);
    EXPECT_FALSE(r.first);
    // The issuer passes for the test RFC, which is the company's, not the certificate's.
    EXPECT_EQ(r.second, (QStringList{kExpiro, kNoContribuyente, kNoRfc}));
}

TEST_F(ValidaCertificadoTest, IssuerOfTheTestAuthorityPassesOnlyForTheTestRfcsOfTheSetting) {
    platform::Clock::set(utc(2025, 6, 1));
    // Setting the first test-RFC setting to another value makes the test authority's issuer fail
    // for EKU9003173C9, so only the issuer message shows.
    platform::Settings::setValue(seal::kSeccionAjustes, seal::kAjusteRfcPrueba1,
                                 QStringLiteral("XAXX010101000"));
    const auto r = valida(csd("EKU9003173C9.cer"), kEku, QStringLiteral("EKU9003173C9"), 1);
    EXPECT_FALSE(r.first);
    EXPECT_EQ(r.second, QStringList{kNoSat});
    // The test RFC is compared exactly, untrimmed.
    EXPECT_FALSE(
        valida(csd("AAA010101AAA.cer"), QStringLiteral("ACCEM"), QStringLiteral("AAA010101AAA "), 1)
            .first);
    // The exact RFC passes with no box, unlike the same RFC with a trailing space above.
    EXPECT_TRUE(
        valida(csd("AAA010101AAA.cer"), QStringLiteral("ACCEM"), QStringLiteral("AAA010101AAA"), 0)
            .first);
}

TEST_F(ValidaCertificadoTest, KeyUsageOfASealCertificate) {
    // One day past now, so the generated certificates, valid from today, are in force.
    platform::Clock::set(QDateTime::currentDateTimeUtc().addDays(1));
    // The unique identifier holds two RFCs separated by an escaped slash for -subj; the check is
    // given the first one.
    const QString sujeto = QStringLiteral(
        "/CN=EMPRESA DE PRUEBA SA/x500UniqueIdentifier=EPR010101AB1 \\/ ABCD010101XX1"
        "/O=AC DEL SERVICIO DE ADMINISTRACION TRIBUTARIA");
    // digitalSignature with nonRepudiation passes, alone or with one of keyAgreement or
    // dataEncipherment. Both extras together, a missing digitalSignature or nonRepudiation, or
    // keyEncipherment each give two boxes: general invalidity, then the seal-specific message.
    const struct {
        const char* uso;
        QStringList mensajes;
    } casos[] = {
        {"digitalSignature, nonRepudiation", {}},
        {"digitalSignature, nonRepudiation, keyAgreement", {}},
        {"digitalSignature, nonRepudiation, dataEncipherment", {}},
        {"digitalSignature, nonRepudiation, dataEncipherment, keyAgreement",
         {kNoValido, kNoSellos}},
        {"digitalSignature", {kNoValido, kNoSellos}},
        {"nonRepudiation, keyEncipherment", {kNoValido, kNoSellos}},
    };
    // n numbers each certificate's files, so one case does not overwrite another's config or
    // output.
    int n = 0;
    for (const auto& c : casos) {
        const QString cer =
            genera(QStringLiteral("uso%1").arg(n++), sujeto, QString::fromLatin1(c.uso));
        const auto r = valida(cer, QStringLiteral("EMPRESA DE PRUEBA"),
                              QStringLiteral("EPR010101AB1"), int(c.mensajes.size()));
        // A case passes exactly when it expects no message.
        EXPECT_EQ(r.first, c.mensajes.isEmpty()) << c.uso;
        EXPECT_EQ(r.second, c.mensajes) << c.uso;
    }
}

TEST_F(ValidaCertificadoTest, IssuerNamesOfTheSatAndTheCompanyNameInCapitals) {
    platform::Clock::set(QDateTime::currentDateTimeUtc().addDays(1));
    const QString uso = QStringLiteral("digitalSignature, nonRepudiation");
    // The issuer, mixed case and accented, is accepted; the all lower-case, unaccented form below
    // fails with only the issuer message.
    const QString cer =
        genera(QStringLiteral("sat"),
               QStringLiteral("/CN=Empresa Tres SA/x500UniqueIdentifier=ETR010101AB1"
                              "/O=Servicio de Administración Tributaria"),
               uso);
    EXPECT_TRUE(
        valida(cer, QStringLiteral("EMPRESA TRES"), QStringLiteral("ETR010101AB1"), 0).first);
    // Only the subject is put in capitals: a name with a small letter never matches.
    EXPECT_EQ(valida(cer, QStringLiteral("Empresa Tres"), QStringLiteral("ETR010101AB1"), 1).second,
              QStringList{kNoContribuyente});

    const QString ajeno =
        genera(QStringLiteral("ajeno"),
               QStringLiteral("/CN=EMPRESA TRES SA/x500UniqueIdentifier=ETR010101AB1"
                              "/O=servicio de administracion tributaria"),
               uso);
    EXPECT_EQ(
        valida(ajeno, QStringLiteral("EMPRESA TRES"), QStringLiteral("ETR010101AB1"), 1).second,
        QStringList{kNoSat});
}

TEST_F(ValidaCertificadoTest, NoPathOrNoCertificateIsRefusedWithoutMessages) {
    platform::Clock::set(utc(2025, 6, 1));
    // An empty path and a key file both return false without a box, so no answer is queued.
    EXPECT_EQ(valida(QString(), kEku, QStringLiteral("EKU9003173C9"), 0),
              std::make_pair(false, QStringList()));
    EXPECT_EQ(valida(csd("EKU9003173C9.key"), kEku, QStringLiteral("EKU9003173C9"), 0),
              std::make_pair(false, QStringList()));
}

}  // namespace
