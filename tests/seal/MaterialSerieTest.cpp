// What of a series' sealing material this session cannot open, and what is left to the seal: the
// words say what, why and what to do; a wrong password or a missing file say nothing here.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <optional>

#include "PruebaSat.h"
#include "SecretosFueraDeAlcance.h"
#include "platform/PkiCertificate.h"
#include "platform/PkiKey.h"
#include "platform/SharedFolderFile.h"
#include "seal/Base64SinRelleno.h"
#include "seal/ClaveLlave.h"
#include "seal/MaterialSerie.h"
#include "support/EnlacePlantado.h"

namespace {

namespace secrets = platform::secrets;

class MaterialSerie : public pruebasat::EmpresaPrueba {
protected:
    void SetUp() override {
        EmpresaPrueba::SetUp();
        if (HasFatalFailure()) return;
        secrets::forgetSharedKeys();
        secrets::adoptFolderKey(datos, cn().fileFor(schema::kMasterDatabase));
        instala(QStringLiteral("EKU9003173C9.key"));
        instala(QStringLiteral("EKU9003173C9.cer"));
        ejecuta(QStringLiteral("INSERT INTO CLAFIEL (SERIE, ARCHIVO, ARCHIVOCER, CLAVE) VALUES "
                               "('NOM', 'EKU9003173C9.key', 'EKU9003173C9.cer', ?)"),
                {seal::GuardaClaveLlave(pruebasat::kPassword)});
    }
    void TearDown() override {
        fuera.reset();
        secrets::forgetSharedKeys();
        EmpresaPrueba::TearDown();
    }
    QString enDatos(const char* nombre) const {
        return QDir(datos).filePath(QLatin1String(nombre));
    }
    // A folder in place of the file: unreadable for any user, root too.
    void ilegible(const char* nombre) {
        ASSERT_TRUE(QFile::remove(enDatos(nombre)));
        ASSERT_TRUE(QDir().mkdir(enDatos(nombre)));
    }
    void clave(const QString& guardada) {
        ejecuta(QStringLiteral("UPDATE CLAFIEL SET CLAVE = ?"), {guardada});
    }
    // The series' password sealed out of this session's reach as `alcance` says.
    void bajo(test::Alcance alcance) {
        fuera.emplace(cn(), alcance);
        clave(fuera->sella(pruebasat::kPassword));
        fuera->aplica();
    }
    // Puts back, for the next case, the folder key (one set aside whole as ".aparte"), the
    // copies and the password as SetUp left them.
    void restablece() {
        fuera.reset();
        const QString archivoClave = secrets::folderKeyFile(datos);
        if (QFileInfo::exists(archivoClave + ".aparte")) {
            QFile::remove(archivoClave);
            QFile::rename(archivoClave + ".aparte", archivoClave);
        }
        secrets::forgetSharedKeys();
        secrets::adoptFolderKey(datos, cn().fileFor(schema::kMasterDatabase));
        for (const char* archivo : {"EKU9003173C9.key", "EKU9003173C9.cer"}) {
            QDir().rmdir(enDatos(archivo));
            instala(QLatin1String(archivo));
        }
        clave(seal::GuardaClaveLlave(pruebasat::kPassword));
    }
    std::optional<test::SecretosFueraDeAlcance> fuera;
};

TEST_F(MaterialSerie, OnlyWhatThisSessionCannotOpenIsToldWithWhyAndWhatToDo) {
    struct Caso {
        const char* nombre;
        std::function<void()> prepara;
        QStringList dice;  // empty: left to the seal
        bool soloEmbebido = false;
    };
    const Caso casos[] = {
        {"everything opens", [] {}, {}},
        {"the older program's Base64",
         [&] { clave(seal::CodificaBase64SinRelleno(pruebasat::kPassword)); },
         {}},
        {"a wrong password that opens", [&] { clave(seal::GuardaClaveLlave("otra")); }, {}},
        {"no password", [&] { clave({}); }, {}},
        {"the key file missing",
         [&] { ASSERT_TRUE(QFile::remove(enDatos("EKU9003173C9.key"))); },
         {}},
        {"the key copy cannot be read",
         [&] { ilegible("EKU9003173C9.key"); },
         {"No se puede sellar con la serie \"NOM\": su archivo key " + enDatos("EKU9003173C9.key") +
              " no se puede leer desde esta sesión",
          "a quien administra la carpeta de datos que le dé acceso a ese archivo"}},
        {"the certificate copy cannot be read",
         [&] { ilegible("EKU9003173C9.cer"); },
         {"su certificado " + enDatos("EKU9003173C9.cer") + " no se puede leer",
          "a quien administra la carpeta de datos"}},
        {"sealed under another folder's key",
         [&] { bajo(test::Alcance::OtraClave); },
         {"la contraseña de su archivo key no se puede leer desde esta sesión",
          "otra carpeta de datos",
          "Vuelva a capturar la contraseña de la serie en \"Sellos Digitales\"."}},
        {"the folder key unreadable",
         [&] { bajo(test::Alcance::CarpetaIlegible); },
         {"la contraseña de su archivo key no se puede leer desde esta sesión",
          secrets::folderKeyFile(datos), "a quien administra la carpeta de datos"},
         true},
        {"under another OS user's own key",
         [&] {
             secrets::setKeyFile(ruta(QStringLiteral("otro/secreto.key")));
             const QString ajena = secrets::encrypt(pruebasat::kPassword);
             secrets::setKeyFile(ruta(QStringLiteral("claves/secreto.key")));
             clave(ajena);
         },
         {"otro usuario del sistema", "\"Sellos Digitales\""}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.soloEmbebido && cn().isServer()) continue;
        c.prepara();
        const QString motivo = seal::MaterialQueNoAbre(cn(), datos, QStringLiteral("NOM"));
        if (c.dice.isEmpty()) EXPECT_EQ(motivo, QString());
        for (const QString& parte : c.dice)
            EXPECT_TRUE(motivo.contains(parte)) << motivo.toStdString();
        restablece();
    }
    EXPECT_EQ(seal::MaterialQueNoAbre(cn(), datos, QStringLiteral("OTRA")), QString());
}

// Each thing to do is said once, however many of the series' files and keys fail: whom to ask for
// access to every file this session may not read, what to type again, and, for a folder key left
// short (a first sign-in cut inside its write), removing it rather than access.
TEST_F(MaterialSerie, WhatToDoAndWhomToAskAreSaidOnce) {
    struct Caso {
        const char* nombre;
        std::function<void()> prepara;
        QStringList dice;
        QStringList noDice;
        // Case-blind counts of what must be said exactly once.
        QStringList unaVez;
        bool soloEmbebido = false;
    };
    const QString archivoClave = secrets::folderKeyFile(datos);
    // The folder key's first ten bytes only, refused as at a sign-in.
    const auto corta = [&] {
        ASSERT_TRUE(QFile::rename(archivoClave, archivoClave + ".aparte"));
        QFile archivo(archivoClave);
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
        ASSERT_EQ(archivo.write(QByteArray(10, 'k')), 10);
        archivo.close();
        secrets::forgetSharedKeys();
        ASSERT_NE(secrets::adoptFolderKey(datos, cn().fileFor(schema::kMasterDatabase)), QString());
    };
    const QString pideAcceso =
        QStringLiteral("quien administra la carpeta de datos que le dé acceso a");
    const QString quitaClave = QStringLiteral("quite ese archivo");
    const Caso casos[] = {
        {"the folder key and both copies cannot be read",
         [&] {
             ilegible("EKU9003173C9.cer");
             ilegible("EKU9003173C9.key");
             bajo(test::Alcance::CarpetaIlegible);
         },
         {enDatos("EKU9003173C9.cer"), enDatos("EKU9003173C9.key"), archivoClave,
          "acceso a esos archivos"},
         {"vuelva a capturar"},
         {"quien administra", "volver a capturar la contraseña no lo resuelve"},
         true},
        {"sealed under another folder's key",
         [&] { bajo(test::Alcance::OtraClave); },
         {"otra carpeta de datos", "\"Sellos Digitales\""},
         {"quien administra"},
         {"vuelva a capturar", "Sellos Digitales"}},
        {"under another OS user's own key",
         [&] {
             secrets::setKeyFile(ruta(QStringLiteral("otro/secreto.key")));
             const QString ajena = secrets::encrypt(pruebasat::kPassword);
             secrets::setKeyFile(ruta(QStringLiteral("claves/secreto.key")));
             clave(ajena);
         },
         {"otro usuario del sistema"},
         {"quien administra"},
         {"vuelva a capturar", "Sellos Digitales"}},
        {"the folder key left short",
         corta,
         {archivoClave, "el siguiente inicio de sesión crea una clave nueva",
          "las contraseñas guardadas con la anterior", "se vuelven a capturar"},
         {"acceso", "vuelva a capturar"},
         {"quien administra", quitaClave},
         true},
        {"the folder key left short and the certificate copy cannot be read",
         [&] {
             ilegible("EKU9003173C9.cer");
             corta();
         },
         {enDatos("EKU9003173C9.cer"), "acceso a ese archivo"},
         {"esos archivos"},
         {pideAcceso, quitaClave},
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.soloEmbebido && cn().isServer()) continue;
        c.prepara();
        const QString motivo = seal::MaterialQueNoAbre(cn(), datos, QStringLiteral("NOM"));
        for (const QString& parte : c.dice)
            EXPECT_TRUE(motivo.contains(parte)) << parte.toStdString() << "\n"
                                                << motivo.toStdString();
        for (const QString& parte : c.noDice)
            EXPECT_FALSE(motivo.contains(parte, Qt::CaseInsensitive)) << parte.toStdString() << "\n"
                                                                      << motivo.toStdString();
        for (const QString& parte : c.unaVez)
            EXPECT_EQ(motivo.count(parte, Qt::CaseInsensitive), 1) << parte.toStdString() << "\n"
                                                                   << motivo.toStdString();
        restablece();
        ASSERT_EQ(seal::MaterialQueNoAbre(cn(), datos, QStringLiteral("NOM")), QString());
    }
}

// A link at the name of a series' copy in the data folder, to a file of the writer's own elsewhere
// or to nowhere, is never read: the check before a receipt names the link and what to do (not
// access), the readers of the copies refuse it in the same words, and the target is untouched.
TEST_F(MaterialSerie, ALinkAtACopysNameIsNeverReadAndIsToldNamingIt) {
    for (const char* copia : {"EKU9003173C9.key", "EKU9003173C9.cer"})
        for (const bool vivo : {true, false}) {
            SCOPED_TRACE(std::string(copia) + (vivo ? ", live" : ", dangling"));
            const QString ruta = enDatos(copia);
            ASSERT_TRUE(QFile::rename(ruta, ruta + ".aparte"));
            const test::EnlacePlantado enlace(vivo);
            ASSERT_TRUE(enlace.planta(ruta));
            const QString palabras = platform::files::linkRefusal(ruta);
            const QString motivo = seal::MaterialQueNoAbre(cn(), datos, QStringLiteral("NOM"));
            EXPECT_TRUE(motivo.contains(palabras)) << motivo.toStdString();
            EXPECT_FALSE(motivo.contains(QStringLiteral("acceso"))) << motivo.toStdString();
            QString error;
            EXPECT_FALSE(platform::pki::readCertificateFile(ruta, &error));
            EXPECT_EQ(error.toStdString(), palabras.toStdString());
            platform::pki::KeyReadError falla;
            EXPECT_FALSE(platform::pki::readPrivateKeyFile(ruta, pruebasat::kPassword, &falla));
            EXPECT_EQ(falla.detail.toStdString(), palabras.toStdString());
            EXPECT_EQ(enlace.cambios().toStdString(), "");
            ASSERT_TRUE(QFile::remove(ruta));
            ASSERT_TRUE(QFile::rename(ruta + ".aparte", ruta));
        }
}

}  // namespace
