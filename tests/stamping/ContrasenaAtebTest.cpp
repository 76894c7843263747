// ATEB's password that does not open for this session is never sent: the local ATEB service
// receives nothing and the words say why, by the cause.
#include <QDir>
#include <QFile>
#include <QJsonArray>

#include "TimbradoPrueba.h"
#include "platform/Secrets.h"

namespace {

using namespace pruebapac;
using nominaprueba::Recibo;
namespace secrets = platform::secrets;

// Fixture with two data folders. In carpetaClave, adoptFolderKey succeeds. In sinClave, the key
// file path is made a directory, so its key cannot be read. referencia is an empty file inside
// carpetaClave, passed to adoptFolderKey as its second argument.
class ContrasenaAteb : public BaseTimbrado {
protected:
    void SetUp() override {
        BaseTimbrado::SetUp();
        // If the base SetUp already failed, the folders are not built on top of a broken fixture.
        if (HasFatalFailure()) return;
        carpetaClave = dir.filePath(QStringLiteral("carpeta-clave"));
        sinClave = dir.filePath(QStringLiteral("carpeta-sin-clave"));
        ASSERT_TRUE(QDir().mkpath(carpetaClave) && QDir().mkpath(sinClave));
        // A key path no user can read as a key, root included.
        ASSERT_TRUE(QDir().mkdir(secrets::folderKeyFile(sinClave)));
        referencia = QDir(carpetaClave).filePath(QStringLiteral("base"));
        QFile base(referencia);
        // Opening for write creates referencia empty, and the file closes when base leaves scope.
        ASSERT_TRUE(base.open(QIODevice::WriteOnly));
    }
    void TearDown() override {
        // Shared keys are dropped before the base teardown, so a key adopted in one test does not
        // carry into the next.
        secrets::forgetSharedKeys();
        BaseTimbrado::TearDown();
    }
    QString carpetaClave, sinClave, referencia;
};

TEST_F(ContrasenaAteb, APasswordThatDoesNotOpenIsNeverSent) {
    // Where the clerk types it again, when that mends it.
    const QString kDonde = QStringLiteral(
        "vuelva a capturarla en \"Datos de Contribuyente\" ▸ \"Variables del Sistema\".");
    enum class Causa { ClaveCarpetaIlegible, ClaveDeOtraCarpeta, ClaveDeOtroUsuario };
    const struct {
        const char* nombre;
        Causa causa;
        QStringList dice, noDice;
    } casos[] = {
        {"folder key unreadable",
         Causa::ClaveCarpetaIlegible,
         {secrets::folderKeyFile(sinClave), "pida a quien administra la carpeta de datos"},
         {"vuelva a capturarla"}},
        {"another folder's key",
         Causa::ClaveDeOtraCarpeta,
         {"otra carpeta de datos", kDonde},
         {"la clave de otra carpeta de datos"}},
        {"another user's own key",
         Causa::ClaveDeOtroUsuario,
         {"otro usuario del sistema", kDonde},
         {}},
    };
    activa({"ATEB"});
    long long folio = 1;
    // Each case stores the password under one key, then changes the key in force when stamping
    // starts, so decrypting fails before any request is built.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const Recibo r = sellado("NOM", folio);
        // Local ATEB service with one scripted answer; the test requires that it never receives a
        // request.
        ServidorPac ateb("ATEB", esperadoAteb(r), QJsonArray{QJsonObject{{"tipo", "texto"}}},
                         carpetaCa());
        configuraAteb(ateb.direccion(""));
        secrets::forgetSharedKeys();
        // The folder key of carpetaClave must adopt with an empty error string. The stored
        // password is sealed with it unless the cause is another user's key.
        ASSERT_EQ(secrets::adoptFolderKey(carpetaClave, referencia), QString());
        QString guardada;
        // For another user's key, the password is encrypted under clave-de-otro and the key file
        // is set back to clave, so the value in VARSIS needs a key this session does not hold.
        if (c.causa == Causa::ClaveDeOtroUsuario) {
            secrets::setKeyFile(dir.filePath(QStringLiteral("clave-de-otro")));
            guardada = secrets::encrypt(QStringLiteral("Clave'Ateb&1"));
            secrets::setKeyFile(dir.filePath(QStringLiteral("clave")));
        } else {
            guardada = secrets::encryptStored(QStringLiteral("Clave'Ateb&1"));
        }
        ejecuta("UPDATE VARSIS SET PASSWORDPAC = ?", {guardada});
        // Keys are dropped again so the cause alone decides the key at stamping. sinClave fails to
        // adopt (non-empty error), or a freshly made shared key replaces the one used to encrypt.
        secrets::forgetSharedKeys();
        if (c.causa == Causa::ClaveCarpetaIlegible)
            EXPECT_NE(secrets::adoptFolderKey(sinClave, referencia), QString());
        if (c.causa == Causa::ClaveDeOtraCarpeta) secrets::adoptSharedKey(secrets::newSharedKey());

        const auto resultado = timbra(r);
        // No logged request and an empty UUID together show the send was stopped.
        EXPECT_TRUE(ateb.peticiones().empty()) << "nothing reached ATEB";
        EXPECT_EQ(columna(r, "UUID"), "");
        EXPECT_TRUE(
            resultado.mensaje.contains("La contraseña de timbrado de la empresa no se puede leer"))
            << resultado.mensaje.toStdString();
        // dice must appear in the message and noDice must not. For example, an unreadable folder
        // key names the key file and the folder's administrator, but never says to retype the
        // password.
        for (const QString& d : c.dice)
            EXPECT_TRUE(resultado.mensaje.contains(d)) << resultado.mensaje.toStdString();
        for (const QString& d : c.noDice)
            EXPECT_FALSE(resultado.mensaje.contains(d)) << resultado.mensaje.toStdString();
        // A new folio per case keeps each case's receipt row separate.
        ++folio;
    }
}

}  // namespace
