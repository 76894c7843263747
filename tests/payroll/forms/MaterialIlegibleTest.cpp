// "Generar Documento" with a series whose key password this session cannot open (the folder key
// it cannot read, a value sealed under a key the company does not have): stopped in words before
// the receipt is saved or a folio taken, the capture kept; typed again, the same capture is
// stamped under the first folio.
#include <QPushButton>

#include "PruebaGeneracion.h"
#include "seal/ClaveLlave.h"
#include "seal/SecretosFueraDeAlcance.h"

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
