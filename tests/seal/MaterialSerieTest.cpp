// What of a series' sealing material this session cannot open, and what is left to the seal: the
// words say what, why and what to do; a wrong password or a missing file say nothing here.
#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <optional>

#include "PruebaSat.h"
#include "SecretosFueraDeAlcance.h"
#include "seal/Base64SinRelleno.h"
#include "seal/ClaveLlave.h"
#include "seal/MaterialSerie.h"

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
};

TEST_F(MaterialSerie, OnlyWhatThisSessionCannotOpenIsToldWithWhyAndWhatToDo) {
    struct Caso {
        const char* nombre;
        std::function<void()> prepara;
        QStringList dice;  // empty: left to the seal
        bool soloEmbebido = false;
    };
    std::optional<test::SecretosFueraDeAlcance> fuera;
    const auto bajo = [&](test::Alcance alcance) {
        fuera.emplace(cn(), alcance);
        clave(fuera->sella(pruebasat::kPassword));
        fuera->aplica();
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
        // Put back for the next case.
        fuera.reset();
        secrets::forgetSharedKeys();
        secrets::adoptFolderKey(datos, cn().fileFor(schema::kMasterDatabase));
        for (const char* archivo : {"EKU9003173C9.key", "EKU9003173C9.cer"}) {
            QDir().rmdir(enDatos(archivo));
            instala(QLatin1String(archivo));
        }
        clave(seal::GuardaClaveLlave(pruebasat::kPassword));
    }
    EXPECT_EQ(seal::MaterialQueNoAbre(cn(), datos, QStringLiteral("OTRA")), QString());
}

}  // namespace
