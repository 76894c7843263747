// "Generar Documento" with a series whose key password this session cannot open (the folder key
// it cannot read, a value sealed under a key the company does not have): stopped in words before
// the receipt is saved or a folio taken, the capture kept; typed again, the same capture is
// stamped under the first folio. And a PAC password of this user's settings that does not open
// here, told as what it is.
#include <QElapsedTimer>
#include <QPushButton>

#include "PruebaGeneracion.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "seal/ClaveLlave.h"
#include "seal/SecretosFueraDeAlcance.h"
#include "stamping/AjustesPac.h"
#include "stamping/DirectorioPacs.h"
#include "stamping/TimbraProdigia.h"
#include "support/TuboVigilado.h"

using namespace pruebageneracion;
using Desenlace = payroll::ResultadoGeneracion::Desenlace;

TEST_F(PruebaGeneracion, UnaContrasenaQueEstaSesionNoAbreDetieneLaCapturaAntesDeGuardar) {
    const struct {
        const char* nombre;
        test::Alcance alcance;
        const char* dice;
    } casos[] = {{"the folder key unreadable", test::Alcance::CarpetaIlegible,
                  "a quien administra la carpeta de datos"},
                 {"sealed under another folder's key", test::Alcance::OtraClave,
                  "Vuelva a capturar la contraseña de la serie en \"Sellos Digitales\""}};
    long long folio = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.alcance == test::Alcance::CarpetaIlegible && cn().isServer()) continue;
        ++folio;
        pruebapac::ServidorPac pac("DFACTURE", esperado(folio),
                                   QJsonArray{QJsonObject{{"tipo", "100"}}},
                                   pruebapac::carpetaCa());
        configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
        test::SecretosFueraDeAlcance fuera(cn(), c.alcance);
        ejecuta("UPDATE CLAFIEL SET CLAVE = ? WHERE SERIE = 'NOM'",
                {fuera.sella(QStringLiteral("12345678a"))});
        fuera.aplica();
        abre();
        capturaRecibo();
        prompt.clear();
        prompt.answer(platform::Answer::Ok);
        ventana->UltimaGeneracion.reset();
        genera();
        EXPECT_FALSE(ventana->UltimaGeneracion) << "nothing saved, sealed or deleted";
        ASSERT_EQ(prompt.messages().size(), 1) << str(prompt.messages().join('\n'));
        const QString caja = prompt.messages().front();
        EXPECT_TRUE(
            caja.contains("No se puede sellar con la serie \"NOM\": la contraseña de su "
                          "archivo key no se puede leer"))
            << str(caja);
        EXPECT_TRUE(caja.contains(QString::fromUtf8(c.dice))) << str(caja);
        EXPECT_TRUE(caja.contains("No se guardó nada ni se tomó ningún folio")) << str(caja);
        if (c.alcance == test::Alcance::CarpetaIlegible)
            EXPECT_TRUE(caja.contains(fuera.archivoClave())) << str(caja);
        EXPECT_EQ(cn().scalar("SELECT COUNT(*) FROM NOMINAS")->toInt(), folio - 1);
        EXPECT_EQ(filas(folio), 0);
        EXPECT_TRUE(pac.peticiones().empty());
        EXPECT_FALSE(QDir(dir.filePath("XmlErrores")).exists());
        EXPECT_EQ(ventana->captura.partidaPercepciones(), 1) << "the capture stays";
        EXPECT_TRUE(control<QPushButton>(ventana, QStringLiteral("cmdGenerar"))->isEnabled());

        // Typed again where the company's key opens it: the same capture takes the folio.
        fuera.deshace();
        ejecuta("UPDATE CLAFIEL SET CLAVE = ? WHERE SERIE = 'NOM'",
                {seal::GuardaClaveLlave(QStringLiteral("12345678a"))});
        prompt.clear();
        genera();
        ASSERT_TRUE(ventana->UltimaGeneracion);
        EXPECT_EQ(ventana->UltimaGeneracion->desenlace, Desenlace::Generado)
            << str(prompt.messages().join('\n'));
        ASSERT_TRUE(QFileInfo::exists(xml(folio)));
        EXPECT_EQ(pac.peticiones().size(), 1u);
        juzga(xml(folio));
        if (!HasFailure()) copiaMuestra(xml(folio), "DFACTURE");
    }
}

// DFACTURE or PRODIGIA the only PAC, its password in this user's settings sealed under another
// user's key: the receipt goes as built for a receipt no PAC received (removed, the capture kept),
// and the box names the PAC, the password, why and what to do, never a PAC not configured.
TEST_F(PruebaGeneracion, UnaContrasenaDelPacQueEstaSesionNoAbreSeDiceComoTal) {
    using namespace stamping;
    const struct {
        const char* pac;
        QString ajuste;
    } casos[] = {{"DFACTURE", kAjusteDfacturePassword}, {"PRODIGIA", kAjusteProdigiaPassword}};
    abre();
    capturaRecibo();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pac);
        pruebapac::ServidorPac pac(c.pac, esperado(1), QJsonArray{QJsonObject{{"tipo", "100"}}},
                                   pruebapac::carpetaCa());
        configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
        platform::Settings::setValue(kSeccionAjustes, kAjusteProdigiaDireccion,
                                     pac.direccion("/servicio/Timbrado4.0"));
        platform::Settings::setValue(kSeccionAjustes, kAjusteProdigiaEspacio, "urn:pruebas:p");
        platform::Settings::setValue(kSeccionAjustes, kAjusteProdigiaUsuario, "VELSARIOPAC1");
        // The directory's list, this PAC alone (no directory service is called).
        platform::Settings::setValue(kSeccionAjustes, kAjusteDirectorio,
                                     QStringLiteral("https://directorio.invalid"));
        ejecuta("UPDATE TOLVEX_MULTIPAC SET PAC = ?", {QString::fromUtf8(c.pac)});
        // Another OS user's settings copied here: its value opens only with that user's key.
        platform::secrets::setKeyFile(dir.filePath(QStringLiteral("clave-de-otro")));
        const QString ajena = platform::secrets::encrypt(QStringLiteral("Clave&Pac<1"));
        platform::secrets::setKeyFile(dir.filePath(QStringLiteral("clave")));
        platform::Settings::setValue(kSeccionAjustes, c.ajuste, ajena);
        prompt.clear();
        prompt.answer(platform::Answer::Ok);
        genera();
        ASSERT_TRUE(ventana->UltimaGeneracion);
        EXPECT_EQ(ventana->UltimaGeneracion->desenlace, Desenlace::Eliminado);
        const QString cajas = prompt.messages().join('\n');
        for (const QString& dice :
             {QStringLiteral("La contraseña del PAC %1 no se puede leer desde esta sesión")
                  .arg(c.pac),
              c.ajuste, QStringLiteral("no abre con su clave"),
              QStringLiteral("Escríbala de nuevo")})
            EXPECT_TRUE(cajas.contains(dice)) << str(cajas);
        EXPECT_FALSE(cajas.contains("no está configurado")) << str(cajas);
        EXPECT_TRUE(pac.peticiones().empty());
        EXPECT_EQ(filas(1), 0);
        EXPECT_EQ(ventana->captura.partidaPercepciones(), 1) << "the capture stays";
        platform::Settings::remove(kSeccionAjustes, c.ajuste);
    }
}

// A pipe put at the name of the series' certificate or key copy in the data folder (any account of
// the office's group may make one) is never waited on: "Generar" answers at once in words naming
// it, before the receipt is saved or a folio taken; with the copy back, the same capture takes the
// first folio.
TEST_F(PruebaGeneracion, UnTuboEnLugarDeUnaCopiaDeLaSerieSeDiceEnSeguidaSinTomarFolio) {
    pruebapac::ServidorPac pac("DFACTURE", esperado(1), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    abre();
    capturaRecibo();
    for (const char* copia : {"EKU9003173C9.cer", "EKU9003173C9.key"}) {
        SCOPED_TRACE(copia);
        const QString ruta = dir.filePath(QLatin1String(copia));
        ASSERT_TRUE(QFile::rename(ruta, ruta + ".aparte"));
        {
            const test::TuboVigilado tubo(ruta);
            ASSERT_TRUE(tubo.plantado());
            prompt.clear();
            prompt.answer(platform::Answer::Ok);
            ventana->UltimaGeneracion.reset();
            QElapsedTimer reloj;
            reloj.start();
            genera();
            EXPECT_LT(reloj.elapsed(), 5000) << "nothing waits";
            EXPECT_FALSE(tubo.soltado());
            EXPECT_FALSE(ventana->UltimaGeneracion) << "nothing saved, sealed or deleted";
            ASSERT_EQ(prompt.messages().size(), 1) << str(prompt.messages().join('\n'));
            const QString caja = prompt.messages().front();
            EXPECT_TRUE(caja.contains(ruta)) << str(caja);
            EXPECT_TRUE(caja.contains("tubería con nombre")) << str(caja);
            EXPECT_FALSE(caja.contains("No Existe")) << str(caja);
            EXPECT_EQ(cn().scalar("SELECT COUNT(*) FROM NOMINAS")->toInt(), 0);
            EXPECT_EQ(filas(1), 0);
            EXPECT_TRUE(pac.peticiones().empty());
            EXPECT_EQ(ventana->captura.partidaPercepciones(), 1) << "the capture stays";
        }
        ASSERT_TRUE(QFile::rename(ruta + ".aparte", ruta));
    }
    prompt.clear();
    genera();
    ASSERT_TRUE(ventana->UltimaGeneracion);
    EXPECT_EQ(ventana->UltimaGeneracion->desenlace, Desenlace::Generado)
        << str(prompt.messages().join('\n'));
    EXPECT_TRUE(QFileInfo::exists(xml(1)));
    EXPECT_EQ(pac.peticiones().size(), 1u);
}
