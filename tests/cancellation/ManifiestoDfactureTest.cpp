// DFACTURE's service agreement: the signed PDF saved and read by pdfinfo, a refusal, an HTTP
// error, and an RFC that is no RFC.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "CancelacionPrueba.h"
#include "cancellation/Mod_ManifiestoDfacture.h"
#include "payroll/SatTools.h"

namespace {

using namespace pruebacancelacion;

class Manifiesto : public BaseCancelacion {
protected:
    QJsonObject esperado() const {
        QJsonObject e = esperadoDfacture(kUuid, "1500");
        e["nombre"] = "ESCUELA KEMPER URGATE & HIJOS";
        return e;
    }
    bool firma(QString* mensaje, const QString& rfc = QStringLiteral("EKU9003173C9")) {
        return Mod_ManifiestoDfacture::FirmaManifiestoDfacture(
            satprueba::rutaCsd("EKU9003173C9.key"), nominaprueba::kPassword, rfc,
            "ESCUELA KEMPER URGATE & HIJOS", datos, mensaje, {});
    }
};

TEST_F(Manifiesto, TheSignedAgreementIsSavedAsAPdfAndARefusalIsSaid) {
    auto s = servicios(
        {{"dfacture", esperado()},
         {"guion",
          QJsonObject{
              {"FirmaManifiesto",
               QJsonArray{QJsonObject{}, QJsonObject{},
                          QJsonObject{{"texto", "Hubo un error: llave no corresponde"}}}}}}});
    configuraDfacture(*s);
    QString mensaje;
    ASSERT_TRUE(firma(&mensaje)) << mensaje.toStdString();
    const QString pdf = Mod_ManifiestoDfacture::RutaManifiesto(datos, "EKU9003173C9");
    EXPECT_EQ(pdf, QDir(datos).filePath("ManifiestoDfactureEKU9003173C9.pdf"));
    EXPECT_EQ(lee(pdf), recibido(*s, "FirmaManifiesto_0.pdf"));
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression("Pages: +1\\n")));
    // A second signing replaces it.
    ASSERT_TRUE(firma(&mensaje));
    EXPECT_EQ(lee(pdf), recibido(*s, "FirmaManifiesto_1.pdf"));
    EXPECT_FALSE(firma(&mensaje));
    EXPECT_EQ(mensaje, "Hubo un error: llave no corresponde");
    for (const auto& p : s->peticiones())
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
}

TEST_F(Manifiesto, AnHttpErrorAndAnRfcThatIsNoRfc) {
    pruebapac::ServidorPac s("CANCELACION", {{"dfacture", esperado()}},
                             QJsonArray{QJsonObject{{"tipo", "500"}}}, pruebapac::carpetaCa());
    configuraDfacture(s);
    QString mensaje;
    EXPECT_FALSE(firma(&mensaje));
    EXPECT_TRUE(mensaje.startsWith("Error Codigo de Estado Web Service Status: 500: "))
        << mensaje.toStdString();
    EXPECT_TRUE(mensaje.endsWith("ErrorAl Firmar Manifiesto Dfacture")) << mensaje.toStdString();
    const auto enviadas = s.peticiones().size();
    EXPECT_FALSE(firma(&mensaje, "../EKU9003173C9"));
    EXPECT_EQ(s.peticiones().size(), enviadas) << "nothing sent";
    EXPECT_TRUE(QDir(datos).entryList({"ManifiestoDfacture*"}).isEmpty());
}

}  // namespace
