// The company's own windows, watched by RecorridoCompartido: the company saved with its logo
// (copied into the images), opened again and saved again with the stored logo shown, and a
// series saved in "Sellos Digitales" with the certificate and key chosen from the operator's own
// folder, then saved again with the series' own copies chosen.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "Recorrido.h"
#include "company/PruebaGuardaEmpresa.h"
#include "company/PruebaVentanas.h"

namespace {

class CaminoEmpresa : public pruebaempresa::GuardaEmpresaVentana {};

TEST_F(CaminoEmpresa, Recorre) {
    SOLO_EN_RECORRIDO();
    const QString logo = dir.filePath(QStringLiteral("kemper.png"));
    QImage imagen(40, 20, QImage::Format_RGB32);
    imagen.fill(Qt::blue);
    ASSERT_TRUE(imagen.save(logo));
    const QString imagenes = QDir(datos).filePath(QStringLiteral("imagenes"));
    ASSERT_TRUE(QDir().mkpath(imagenes));
    const recorrido::Vigilancia vigilancia({datos}, {}, {imagenes});
    abre();
    llenaEmpresaNueva();
    pon(QStringLiteral("txtSerieFactura"), QStringLiteral("NOM"));
    c<QComboBox>(QStringLiteral("CmbRfiscal"))->setCurrentIndex(2);
    {
        test::ScriptedPrompt prompt;
        eligeLogo(prompt, logo);
        guarda();
        EN_LA_PRIMERA(EXPECT_EQ(prompt.shown().size(), 1u)
                      << prompt.messages().join('\n').toStdString());
    }
    cierraVentana();
    abre();
    EN_LA_PRIMERA(EXPECT_TRUE(c<QCheckBox>(QStringLiteral("Chcklogo"))->isChecked()));
    {
        // Any field saved again, the stored logo shown: it is already that entry.
        test::ScriptedPrompt prompt;
        pon(QStringLiteral("txtSerieFactura"), QStringLiteral("NOMB"));
        guarda();
    }
    cierraVentana();
}

class CaminoSellos : public pruebaseries::Ventanas {};

TEST_F(CaminoSellos, Recorre) {
    SOLO_EN_RECORRIDO();
    const recorrido::Vigilancia vigilancia({datos, salida});
    test::ScriptedPrompt prompt;
    abreAlta();
    eligeArchivos(prompt, pruebasat::csd("EKU9003173C9.cer"), pruebasat::csd("EKU9003173C9.key"),
                  salida);
    escribe(QStringLiteral("Txtserie"), QStringLiteral("A"));
    escribe(QStringLiteral("txtContraseña"), pruebasat::kPassword);
    test::pulsa(dialogo(), QStringLiteral("cmdGuardar"));
    EN_LA_PRIMERA(EXPECT_FALSE(dialogo()->isVisible())
                  << prompt.messages().join('\n').toStdString());
    // Saved again: the copies there are read and replaced.
    abreModificacion(QStringLiteral("A"));
    eligeArchivos(prompt, pruebasat::csd("EKU9003173C9.cer"), pruebasat::csd("EKU9003173C9.key"),
                  {});
    escribe(QStringLiteral("txtContraseña"), pruebasat::kPassword);
    test::pulsa(dialogo(), QStringLiteral("cmdGuardar"));
    EN_LA_PRIMERA(EXPECT_FALSE(dialogo()->isVisible())
                  << prompt.messages().join('\n').toStdString());
    // Saved once more with the series' own copies in the program folder chosen: they are read
    // there, checked, and kept as they are.
    abreModificacion(QStringLiteral("A"));
    eligeArchivos(prompt, QDir(datos).filePath(QStringLiteral("EKU9003173C9.cer")),
                  QDir(datos).filePath(QStringLiteral("EKU9003173C9.key")), {});
    escribe(QStringLiteral("txtContraseña"), pruebasat::kPassword);
    test::pulsa(dialogo(), QStringLiteral("cmdGuardar"));
    EN_LA_PRIMERA(EXPECT_FALSE(dialogo()->isVisible())
                  << prompt.messages().join('\n').toStdString());
}

}  // namespace
