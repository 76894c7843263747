// The image format guide: one guide at a time, its texts, and examples drawn at the sizes it
// states.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "company/forms/frmFormatoImagenes.h"

namespace {

TEST(frmFormatoImagenesPrueba, OneGuideShowsTheFormatsAndExamplesOfTheStatedSizes) {
    QPointer<frmFormatoImagenes> guia = frmFormatoImagenes::Muestra();
    EXPECT_EQ(guia->windowTitle(), "Guía de Imagenes");
    EXPECT_EQ(frmFormatoImagenes::Muestra(), guia.data()) << "opening again brings it forward";
    QStringList textos;
    for (QLabel* l : guia->findChildren<QLabel*>()) textos << l->text();
    for (const char* t :
         {"JPG y Gif", "115 Pixeles (4.06cm)", "576 Pixeles (20.32cm)", "50 Kbytes", "100 Kbytes",
          "Dimensiones para la Imagen de Promoción y para la imagen de  Cupones:"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t;

    const QPixmap logo = frmFormatoImagenes::EjemploLogotipo();
    EXPECT_GE(logo.width(), 115);
    EXPECT_GE(logo.height(), 72);
    const QImage banda = frmFormatoImagenes::EjemploPromocion().toImage();
    EXPECT_EQ(banda.height(), 72);
    // The banner itself fills 576 pixels; the mark of its height stands beyond them.
    EXPECT_NE(banda.pixelColor(575, 36).alpha(), 0);
    EXPECT_EQ(banda.pixelColor(578, 2).alpha(), 0);

    guia->findChild<QPushButton*>("cmdCerrar")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guia.isNull());
}

}  // namespace
