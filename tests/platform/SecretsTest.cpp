// Password hashes and encrypted secrets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "platform/SharedFolderFile.h"
#include "support/EnlacePlantado.h"
#include "support/OtroUsuario.h"
#include "support/TuboVigilado.h"

using namespace platform::secrets;

namespace {

class SecretsTest : public ::testing::Test {
protected:
    // Each test points the key file into its own directory, under a keys folder that does not
    // exist yet. TearDown clears the key file and the shared keys, which live outside the fixture,
    // so no state carries into the next test.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setKeyFile(dir.filePath("keys/secret.key"));
    }
    void TearDown() override {
        setKeyFile({});
        forgetSharedKeys();
    }

    QTemporaryDir dir;
};

TEST_F(SecretsTest, PasswordHashChecksCaseBlindAndRejectsOthers) {
    const QString stored = hashPassword(QStringLiteral("Contraseña1"));
    EXPECT_TRUE(isPasswordHash(stored));
    // The stored form is scheme$iterations$salt$hash.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$120000$")));
    // The password must not appear in the stored text in any letter case.
    EXPECT_FALSE(stored.contains(QStringLiteral("CONTRASEÑA1"), Qt::CaseInsensitive));

    EXPECT_TRUE(verifyPassword(QStringLiteral("Contraseña1"), stored));
    EXPECT_TRUE(verifyPassword(QStringLiteral("CONTRASEÑA1"), stored));
    EXPECT_TRUE(verifyPassword(QStringLiteral("contraseña1"), stored));
    // Case folding does not remove accents: ñ and n stay different, and a dropped character fails.
    EXPECT_FALSE(verifyPassword(QStringLiteral("Contrasena1"), stored));
    EXPECT_FALSE(verifyPassword(QStringLiteral("Contraseña"), stored));
    EXPECT_FALSE(verifyPassword(QString(), stored));
}

TEST_F(SecretsTest, SamePasswordHashesDifferentlyEachTime) {
    const QString a = hashPassword(QStringLiteral("ADMIN"));
    const QString b = hashPassword(QStringLiteral("ADMIN"));
    // A fresh salt per call makes two hashes of the same password differ, yet both verify.
    EXPECT_NE(a, b);
    EXPECT_TRUE(verifyPassword(QStringLiteral("admin"), a));
    EXPECT_TRUE(verifyPassword(QStringLiteral("admin"), b));
}

TEST_F(SecretsTest, EmptyPasswordStillHashes) {
    const QString stored = hashPassword(QString());
    EXPECT_TRUE(verifyPassword(QString(), stored));
    // An empty password gets a real hash, and a single space does not match it.
    EXPECT_FALSE(verifyPassword(QStringLiteral(" "), stored));
}

TEST_F(SecretsTest, MalformedStoredHashNeverVerifies) {
    // Takes a real salt and hash (fields 2 and 3) and breaks one part at a time. Each variant must
    // be refused both as a hash and for verification.
    const QStringList parts = hashPassword(QStringLiteral("x")).split('$');
    const QString salt = parts[2];
    const QString hash = parts[3];
    const struct {
        const char* why;
        QString stored;
    } cases[] = {
        {"empty", QString()},
        {"plain password from the old table", QStringLiteral("x")},
        {"upper-cased plain password", QStringLiteral("X")},
        {"other scheme", QStringLiteral("pbkdf2-sha1$120000$%1$%2").arg(salt, hash)},
        {"missing part", QStringLiteral("pbkdf2-sha256$120000$%1").arg(salt)},
        {"extra part", QStringLiteral("pbkdf2-sha256$120000$%1$%2$").arg(salt, hash)},
        {"zero iterations", QStringLiteral("pbkdf2-sha256$0$%1$%2").arg(salt, hash)},
        {"negative iterations", QStringLiteral("pbkdf2-sha256$-5$%1$%2").arg(salt, hash)},
        {"text iterations", QStringLiteral("pbkdf2-sha256$many$%1$%2").arg(salt, hash)},
        {"absurd iterations", QStringLiteral("pbkdf2-sha256$99999999999$%1$%2").arg(salt, hash)},
        {"empty salt", QStringLiteral("pbkdf2-sha256$120000$$%1").arg(hash)},
        {"bad base64 salt", QStringLiteral("pbkdf2-sha256$120000$**$%1").arg(hash)},
        {"short hash", QStringLiteral("pbkdf2-sha256$120000$%1$%2").arg(salt, hash.left(20))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(isPasswordHash(c.stored));
        EXPECT_FALSE(verifyPassword(QStringLiteral("x"), c.stored));
    }
}

TEST_F(SecretsTest, EncryptedSecretRoundTrips) {
    // The long value ends with the encrypted-value tag text, to show a plaintext that contains it
    // is still encrypted and returned as it was.
    const QStringList plains = {QStringLiteral("ñ"),
                                QStringLiteral("Contraseña del PAC: ñáéíóú ÑÁÉÍÓÚ ü €"),
                                QString(300, QChar(u'x')) + QStringLiteral("$enc:v1:")};
    for (const QString& plain : plains) {
        SCOPED_TRACE(plain.toStdString());
        const QString stored = encrypt(plain);
        EXPECT_TRUE(isEncrypted(stored));
        EXPECT_FALSE(stored.contains(plain));
        EXPECT_NE(stored, encrypt(plain)) << "the nonce must be fresh every time";
        EXPECT_EQ(decrypt(stored), std::optional<QString>(plain));
    }
}

TEST_F(SecretsTest, EmptySecretStaysEmptyAndWritesNoKey) {
    // Empty maps to empty both ways. decrypt gives an empty string, not nullopt, and no key is
    // generated.
    EXPECT_EQ(encrypt(QString()), QString());
    EXPECT_EQ(decrypt(QString()), std::optional<QString>(QString()));
    EXPECT_FALSE(isEncrypted(QString()));
    EXPECT_FALSE(QFile::exists(keyFile()));
}

TEST_F(SecretsTest, TamperedOrForeignValueIsRefused) {
    const QString stored = encrypt(QStringLiteral("secreto"));
    // mid(7) skips the 7-character "enc:v1:" tag. Flipping the low bit of any one byte must make
    // decryption fail.
    const QByteArray sealed = QByteArray::fromBase64(stored.mid(7).toLatin1());
    for (int i = 0; i < sealed.size(); ++i) {
        QByteArray changed = sealed;
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        EXPECT_EQ(decrypt(QStringLiteral("enc:v1:") + QString::fromLatin1(changed.toBase64())),
                  std::nullopt)
            << "byte " << i;
    }
    const QString foreign[] = {
        QStringLiteral("secreto"), QStringLiteral("enc:v1:"), QStringLiteral("enc:v1:@@@@"),
        QStringLiteral("enc:v1:") + QString::fromLatin1(sealed.left(27).toBase64()),
        QStringLiteral("enc:v2:") + stored.mid(7)};
    for (const QString& value : foreign)
        EXPECT_EQ(decrypt(value), std::nullopt) << value.toStdString();
}

TEST_F(SecretsTest, KeyFileIsCreatedOwnerOnly) {
    ASSERT_FALSE(QFile::exists(keyFile()));
    encrypt(QStringLiteral("x"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile()).constData(), &info), 0);
    // The key is 32 bytes, readable and writable only by its owner.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
}

// The settings hold account names and encrypted passwords: owner-only, new or already there
// with wider permissions, and still so after every rewrite.
TEST_F(SecretsTest, SettingsFileIsOwnerOnly) {
    // One file sits in a folder that does not exist yet; the other is pre-existing at 0644.
    const QString nuevo = dir.filePath("conf/nuevo.ini");
    const QString viejo = dir.filePath("viejo.ini");
    {
        QFile f(viejo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[VELSARIO]\nDfactureUsuario=cuenta\n");
    }
    ASSERT_TRUE(QFile::setPermissions(viejo, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // A failed stat returns 0777, so a missing file fails the 0600 check.
    const auto modo = [](const QString& ruta) {
        struct stat info {};
        return ::stat(QFile::encodeName(ruta).constData(), &info) == 0 ? info.st_mode & 0777
                                                                       : 0777u;
    };
    for (const QString& ruta : {nuevo, viejo}) {
        SCOPED_TRACE(ruta.toStdString());
        platform::Settings::useFile(ruta);
        for (const char* valor : {"uno", "dos"}) {
            platform::Settings::setValue("VELSARIO", "DfacturePassword", valor);
            ASSERT_TRUE(platform::Settings::sync());
            EXPECT_EQ(modo(ruta), 0600u);
        }
        EXPECT_EQ(platform::Settings::value("VELSARIO", "DfacturePassword"), "dos");
    }
    // The account name written before the tests survives both rewrites of the older file.
    EXPECT_EQ(platform::Settings::value("VELSARIO", "DfactureUsuario"), "cuenta");
    platform::Settings::useFile(dir.filePath("fin.ini"));
}

TEST_F(SecretsTest, KeyFileIsReadBackNotReplaced) {
    const QString stored = encrypt(QStringLiteral("correo"));
    // Forget the cached key by switching files, then come back.
    setKeyFile(dir.filePath("other.key"));
    setKeyFile(dir.filePath("keys/secret.key"));
    EXPECT_EQ(decrypt(stored), std::optional<QString>(QStringLiteral("correo")));
}

TEST_F(SecretsTest, ValueFromAnotherKeyFileFails) {
    const QString stored = encrypt(QStringLiteral("llave"));
    setKeyFile(dir.filePath("other.key"));
    // Decrypting under a key file that does not exist yet returns nullopt. A later encrypt then
    // creates that key, and the old value still fails under it.
    EXPECT_EQ(decrypt(stored), std::nullopt) << "no key file there yet";
    const QString mine = encrypt(QStringLiteral("llave"));
    EXPECT_EQ(decrypt(stored), std::nullopt);
    EXPECT_EQ(decrypt(mine), std::optional<QString>(QStringLiteral("llave")));
}

TEST_F(SecretsTest, BrokenKeyFileIsNeitherUsedNorOverwritten) {
    QFile file(keyFile());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("keys")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Five bytes is not a 32-byte key, so encrypt throws and the file keeps its content.
    file.write("short");
    file.close();
    EXPECT_THROW(encrypt(QStringLiteral("x")), std::runtime_error);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("short"));
}

// A secret stored in a shared database opens at another workstation (its own per-user key) once
// it holds the database's key; a settings secret stays this user's.
TEST_F(SecretsTest, StoredSecretOpensWhereverTheSharedKeyIsHeld) {
    // Each shared key is 32 bytes and new on every call.
    const QByteArray compartida = newSharedKey();
    ASSERT_EQ(compartida.size(), 32);
    EXPECT_NE(newSharedKey(), compartida);
    adoptSharedKey(compartida);
    // While a shared key is held, stored values carry the "enc:s1:" tag, but encrypt() for
    // settings still uses the user's key file.
    const QString guardada = encryptStored(QStringLiteral("12345678a"));
    const QString ajuste = encrypt(QStringLiteral("Secreta1"));
    EXPECT_TRUE(guardada.startsWith(QStringLiteral("enc:s1:"))) << guardada.toStdString();
    EXPECT_TRUE(isEncrypted(guardada));
    EXPECT_FALSE(guardada.contains(QStringLiteral("12345678a")));

    // Another workstation: its own key file, and not signed in yet.
    setKeyFile(dir.filePath("otra/secret.key"));
    // A new key file plus forgotten shared keys stands for another user at another workstation.
    forgetSharedKeys();
    EXPECT_EQ(decrypt(guardada), std::nullopt);
    adoptSharedKey(newSharedKey());  // another server's key opens nothing of this one
    EXPECT_EQ(decrypt(guardada), std::nullopt);
    adoptSharedKey(compartida);
    EXPECT_EQ(decrypt(guardada), std::optional<QString>(QStringLiteral("12345678a")));
    EXPECT_EQ(decrypt(ajuste), std::nullopt) << "a settings secret is the other user's";

    // Tampered, it opens under no key.
    QByteArray sellada = QByteArray::fromBase64(guardada.mid(7).toLatin1());
    sellada[sellada.size() / 2] = static_cast<char>(sellada[sellada.size() / 2] ^ 0x01);
    EXPECT_EQ(decrypt(QStringLiteral("enc:s1:") + QString::fromLatin1(sellada.toBase64())),
              std::nullopt);
}

TEST_F(SecretsTest, WithoutASharedKeyAStoredSecretIsThisUsers) {
    // Five bytes is not a key, so none is held, and encryptStored falls back to the user's
    // "enc:v1:" form.
    adoptSharedKey(QByteArray("corta"));  // not a key: ignored
    const QString guardada = encryptStored(QStringLiteral("correo"));
    EXPECT_TRUE(guardada.startsWith(QStringLiteral("enc:v1:"))) << guardada.toStdString();
    EXPECT_EQ(decrypt(guardada), std::optional<QString>(QStringLiteral("correo")));
    EXPECT_EQ(encryptStored(QString()), QString());
    setKeyFile(dir.filePath("otra/secret.key"));
    EXPECT_EQ(decrypt(guardada), std::nullopt);
}

// In a data folder of a group (2770), the folder key and the first user's own key that lives
// there: a link at either name, to a file of the writer's own elsewhere or to nowhere, is never
// followed. It is refused in words naming it (at the sign-in, and where a value is stored); the
// target keeps its content, mode and group, no key is made and the link stays.
TEST_F(SecretsTest, ALinkAtAKeysNameInTheDataFolderIsRefusedInWordsAndNeverFollowed) {
    // The data folder has the shared group with setgid 2770, and the database file is 0660 in that
    // group.
    const QString datos = dir.filePath(QStringLiteral("datos"));
    ASSERT_TRUE(QDir().mkpath(datos));
    const gid_t grupo = test::grupoQuePuedeDar();
    ASSERT_EQ(::chown(QFile::encodeName(datos).constData(), static_cast<uid_t>(-1), grupo), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(datos).constData(), 02770), 0);
    const QString base = QDir(datos).filePath(QStringLiteral("CFDIKESTA.sqlite3"));
    {
        QFile f(base);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chown(QFile::encodeName(base).constData(), static_cast<uid_t>(-1), grupo), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0660), 0);
    const QString clavePropia = QDir(datos).filePath(QStringLiteral("secret.key"));
    // Each of the two key names is tried with a live link and with a dangling one.
    for (const bool propia : {false, true})
        for (const bool vivo : {true, false}) {
            SCOPED_TRACE(std::string(propia ? "own key" : "folder key") +
                         (vivo ? ", live" : ", dangling"));
            const QString archivo = propia ? clavePropia : folderKeyFile(datos);
            const test::EnlacePlantado enlace(vivo);
            ASSERT_TRUE(enlace.planta(archivo));
            // The exact message expected for a link at that name.
            const QString enlaceRechazado = platform::files::linkRefusal(archivo);
            if (propia) {
                // The user's own key lives in the data folder, so encrypting must throw with the
                // link message.
                setKeyFile(clavePropia);
                try {
                    encrypt(QStringLiteral("correo"));
                    ADD_FAILURE() << "stored under a key read through a link";
                } catch (const std::runtime_error& e) {
                    EXPECT_EQ(std::string(e.what()), enlaceRechazado.toStdString());
                }
            } else {
                // Adopting the folder key must return the same message, and keyRefusal() must keep
                // it.
                EXPECT_EQ(adoptFolderKey(datos, base).toStdString(), enlaceRechazado.toStdString());
                EXPECT_EQ(keyRefusal().why.toStdString(), enlaceRechazado.toStdString());
            }
            // The target's content, mode and group are unchanged, the link remains, and no
            // "*.nueva" file is left.
            EXPECT_EQ(enlace.cambios().toStdString(), "");
            EXPECT_TRUE(test::EnlacePlantado::esEnlace(archivo));
            EXPECT_EQ(QDir(datos).entryList({QStringLiteral("*.nueva")}), QStringList());
            // The link is removed and the shared keys dropped before the next case.
            QFile::remove(archivo);
            forgetSharedKeys();
        }
}

// A pipe at the folder key's name in the data folder is never waited on: the sign-in answers at
// once in words naming it, no key is made, and the pipe stays.
TEST_F(SecretsTest, APipeAtTheFolderKeysNameIsToldAtOnce) {
    const QString datos = dir.filePath(QStringLiteral("datos"));
    ASSERT_TRUE(QDir().mkpath(datos));
    const QString base = QDir(datos).filePath(QStringLiteral("CFDIKESTA.sqlite3"));
    {
        QFile f(base);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString archivo = folderKeyFile(datos);
    // A named pipe planted at the folder key's name. Opening it for reading would block until a
    // writer appears.
    const test::TuboVigilado tubo(archivo);
    ASSERT_TRUE(tubo.plantado());
    QElapsedTimer reloj;
    reloj.start();
    const QString dice = adoptFolderKey(datos, base);
    // Five seconds bounds the call, which must not wait on the pipe.
    EXPECT_LT(reloj.elapsed(), 5000) << "nothing waits";
    EXPECT_FALSE(tubo.soltado());
    EXPECT_TRUE(dice.contains(archivo)) << dice.toStdString();
    // The message must name the file and call it a named pipe.
    EXPECT_TRUE(dice.contains(QStringLiteral("tubería con nombre"))) << dice.toStdString();
    EXPECT_EQ(keyRefusal().why, dice);
    EXPECT_EQ(QDir(datos).entryList({QStringLiteral("*.nueva")}), QStringList());
    forgetSharedKeys();
}

}  // namespace
