// The seal of a stored original string: made with the series' key, kept only when it verifies
// against the series' certificate that the document names.
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <functional>

#include "NominaPrueba.h"
#include "SatTools.h"
#include "seal/Base64SinRelleno.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "support/MotorPrueba.h"
#include "support/OtroUsuario.h"
#include "support/QuienDonde.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace nominaprueba;

// Each test starts from series "A" registered with the issuer's test certificate and key, and
// folio 1 saved with its original string already generated, since a seal is made over that stored
// string.
class GeneraSelloTest : public BaseNomina {
protected:
    void SetUp() override {
        BaseNomina::SetUp();
        registraSerie("A");
        guarda(reciboMinimo("A", 1));
        ASSERT_TRUE(seal::GeneraCadenaOriginal40(db, "A", 1, test::kAutoria).ok);
    }
    // Reads SELLO and CERTIFICADO of folio 1 as one value joined by '|', so a test can split them
    // or compare both at once; when neither column holds text the result is just "|".
    QString sello(const QString& serie = "A") {
        return uno(
            "SELECT SELLO || '|' || CERTIFICADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = "
            "1",
            {serie});
    }
};

TEST_F(GeneraSelloTest, StoresTheSealOfTheUtf8StringAndTheDigestItCarries) {
    ASSERT_TRUE(seal::GeneraSello(db, datos, "A", 1).ok);
    const QString cadena =
        uno("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 1");
    ASSERT_TRUE(cadena.contains(QStringLiteral("Pago de nómina")));
    const QStringList guardado = sello().split('|');
    ASSERT_EQ(guardado.size(), 2);
    // A 2048-bit signature is 256 bytes, and Base64 writes each 3 bytes as 4 characters: 4 ×
    // ceil(256 / 3) = 4 × 86 = 344.
    EXPECT_EQ(guardado[0].size(), 344) << "a 2048-bit key's signature in Base64";
    // The second field is compared with the hex SHA-256 of the string's UTF-8 bytes, lower-cased,
    // so the stored digest may be written in either case.
    EXPECT_EQ(guardado[1].toLower(),
              QString::fromLatin1(
                  QCryptographicHash::hash(cadena.toUtf8(), QCryptographicHash::Sha256).toHex()));

    // The scheme is deterministic: sealing again stores the same seal.
    ASSERT_TRUE(seal::GeneraSello(db, datos, "A", 1).ok);
    EXPECT_EQ(sello().split('|')[0], guardado[0]);
}

// Each case registers its own series and damages only that one, so one case's damage cannot reach
// the next; in every case the seal must stay unstored.
TEST_F(GeneraSelloTest, ASealThatDoesNotVerifyIsNotStored) {
    // Each case has a label for the trace, a step that damages one series' settings, and the box
    // texts the result must carry.
    const struct {
        const char* caso;
        std::function<void(const QString& serie)> prepara;
        QStringList mensajes;
    } casos[] = {
        {"the password does not open the key",
         [this](const QString& serie) {
             // The stored clave is replaced by the unpadded Base64 of another word, the same form
             // in which registraSerie stores the real password.
             ejecuta("UPDATE CLAFIEL SET clave = ? WHERE serie = ?",
                     {seal::CodificaBase64SinRelleno("otra"), serie});
         },
         {"La contraseña no corresponde al archivo key",
          "A ocurrido un error en su certificado, archivo key o contraseña"}},
        {"the certificate is another taxpayer's",
         [this](const QString& serie) {
             // The other taxpayer's certificate is copied into the data folder, so the file exists
             // and only its owner is wrong.
             QFile::copy(satprueba::rutaCsd("AAA010101AAA.cer"),
                         QDir(datos).filePath("AAA010101AAA.cer"));
             ejecuta("UPDATE CLAFIEL SET archivocer = 'AAA010101AAA.cer' WHERE serie = ?", {serie});
         },
         {"A ocurrido un error en su certificado,archivo key o contraseña"}},
        {"the certificate file is missing",
         [this](const QString& serie) {
             // No file of that name is put in the data folder.
             ejecuta("UPDATE CLAFIEL SET archivocer = 'falta.cer' WHERE serie = ?", {serie});
         },
         {"El certificado no corresponde a la llave proporcionada"}},
        {"the document names another certificate number",
         [this](const QString& serie) {
             // The document row names a certificate number other than the one CLAFIEL holds for
             // the series.
             ejecuta(
                 "UPDATE DATOSELECTRONICA SET NOCERTIFICADO = '00001000000000000001' WHERE SERIE = "
                 "?",
                 {serie});
         },
         {}},
    };
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        // Series names run F1 to F4 in the order of the cases, e.g. the first case uses "F1".
        const QString serie = QStringLiteral("F%1").arg(++n);
        registraSerie(serie);
        guarda(reciboMinimo(serie, 1));
        ASSERT_TRUE(seal::GeneraCadenaOriginal40(db, serie, 1, test::kAutoria).ok);
        test::ScriptedPrompt prompt;  // nothing shown: the boxes travel in the result
        // The damage comes after the original string exists, so the failure comes from the key,
        // certificate or number alone.
        caso.prepara(serie);
        const auto resultado = seal::GeneraSello(db, datos, serie, 1);
        EXPECT_FALSE(resultado.ok);
        EXPECT_FALSE(resultado.mensaje.isEmpty());
        QStringList textos;
        for (const auto& c : resultado.cajas) textos << c.texto;
        // The box texts are compared exactly and in order, spacing included; the
        // certificate-number case expects no box, only a non-empty message.
        EXPECT_EQ(textos, caso.mensajes);
        EXPECT_EQ(sello(serie), "|");
    }
}

// Folio 2 was never saved, so it has no original string: GeneraSello reports this in one
// informational box inside the result and shows nothing on the prompt.
TEST_F(GeneraSelloTest, ADocumentWithoutItsStringIsNotSealed) {
    test::ScriptedPrompt prompt;
    const auto resultado = seal::GeneraSello(db, datos, "A", 2);
    EXPECT_FALSE(resultado.ok);
    EXPECT_TRUE(prompt.shown().empty());
    ASSERT_EQ(resultado.cajas.size(), 1u);
    EXPECT_EQ(resultado.cajas[0].texto, "Aun no se genera la Cadena Original del documento");
    EXPECT_EQ(resultado.cajas[0].titulo, "Generador de Sellos");
    EXPECT_EQ(resultado.cajas[0].tono, platform::Tono::Informacion);
}

// The series' files that an older build copied owner-only, in their maker's group, are opened
// to the company's users as its database is when their owner seals with them.
TEST_F(GeneraSelloTest, SealingOpensTheSeriesFilesAsTheDatabaseIsOpened) {
    SOLO_MOTOR_EMBEBIDO("la base es un archivo de la carpeta de datos");
    // Only root can chown the files to an arbitrary group as below.
    if (::geteuid() != 0) GTEST_SKIP() << "Solo como root: da cualquier grupo";
    const QByteArray base = QFile::encodeName(db.fileFor(db.databaseName()));
    // The database file gets owner root, the office group and mode 0660; the sealing is expected
    // to give the series' files that same group and mode.
    ASSERT_EQ(::chown(base.constData(), 0, test::kGrupoOficina), 0);
    ASSERT_EQ(::chmod(base.constData(), 0660), 0);
    const QStringList archivos{"EKU9003173C9.key", "EKU9003173C9.cer"};
    for (const QString& a : archivos) {
        const QByteArray ruta = QFile::encodeName(QDir(datos).filePath(a));
        // The key and certificate start as root's own, group 0, mode 0600, so any change seen
        // afterwards comes from GeneraSello.
        ASSERT_EQ(::chown(ruta.constData(), 0, 0), 0);
        ASSERT_EQ(::chmod(ruta.constData(), 0600), 0);
    }
    ASSERT_TRUE(seal::GeneraSello(db, datos, "A", 1).ok);
    for (const QString& a : archivos) {
        SCOPED_TRACE(a.toStdString());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(QDir(datos).filePath(a)).constData(), &st), 0);
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 07777, 0660u);
        EXPECT_EQ(st.st_gid, test::kGrupoOficina);
    }
}

}  // namespace
