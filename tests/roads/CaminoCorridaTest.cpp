// The bulk run over staged receipts, watched by RecorridoCompartido: each sealed, stamped at
// DFACTURE and printed with the company's logo by the run's workers.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "CorridaPrueba.h"
#include "Recorrido.h"

namespace {

class CaminoCorrida : public pruebaimportacion::BaseCorrida {};

TEST_F(CaminoCorrida, Recorre) {
    SOLO_EN_RECORRIDO();
    pruebapac::ServidorPac pac(QStringLiteral("DFACTURE"), esperado(),
                               QJsonArray{QJsonObject{{"tipo", "100"}}}, pruebapac::carpetaCa());
    apunta(pac.direccion(QString()));
    for (long long folio : {1, 2, 3}) estacionaValido(folio);
    ASSERT_TRUE(QDir().mkpath(QDir(datos).filePath(QStringLiteral("imagenes"))));
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(QDir(datos).filePath(QStringLiteral("imagenes/logo.png"))));
    ejecuta("UPDATE VARSIS SET LOGOTIPO = 'logo.png'");
    const recorrido::Vigilancia vigilancia({datos, salida});
    const auto r = importacion::GeneraNominasImportadas(db, servicios());
    EN_LA_PRIMERA(EXPECT_TRUE(r.ok) << r.error.toStdString());
    EN_LA_PRIMERA(EXPECT_EQ(lineas.size(), 3) << lineas.join('\n').toStdString());
}

}  // namespace
