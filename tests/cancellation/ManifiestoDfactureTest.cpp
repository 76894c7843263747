// DFACTURE's service agreement: the signed PDF saved and read by pdfinfo, a refusal, an HTTP
// error, and an RFC that is no RFC.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <memory>

#include "CancelacionPrueba.h"
#include "cancellation/Mod_ManifiestoDfacture.h"
#include "payroll/SatTools.h"
#include "platform/SharedFolderFile.h"
#include "support/EnlacePlantado.h"
#include "support/TuboVigilado.h"

namespace {

using namespace pruebacancelacion;

// firma signs the agreement from the data folder for the test taxpayer's name, which contains '&'.
class Manifiesto : public BaseCancelacion {
protected:
    // The request the fake server expects for that name.
    QJsonObject esperado() const {
        QJsonObject e = esperadoDfacture(kUuid, "1500");
        e["nombre"] = "ESCUELA KEMPER URGATE & HIJOS";
        return e;
    }
    // Returns whether signing succeeded; on failure the message receives the service's words.
    bool firma(QString* mensaje, const QString& rfc = QStringLiteral("EKU9003173C9"),
               const QString& llave = satprueba::rutaCsd("EKU9003173C9.key")) {
        return Mod_ManifiestoDfacture::FirmaManifiestoDfacture(llave, nominaprueba::kPassword, rfc,
                                                               "ESCUELA KEMPER URGATE & HIJOS",
                                                               datos, mensaje, {});
    }
};

TEST_F(Manifiesto, TheSignedAgreementIsSavedAsAPdfAndARefusalIsSaid) {
    // The fake server answers FirmaManifiesto three times in order: two plain successes, then a
    // refusal with its text.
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
    // The saved file is exactly the PDF the server sent for the first call.
    EXPECT_EQ(lee(pdf), recibido(*s, "FirmaManifiesto_0.pdf"));
    QProcess info;
    // pdfinfo must read the file and report one page.
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression("Pages: +1\\n")));
    // A second signing replaces it.
    ASSERT_TRUE(firma(&mensaje));
    // The second call's PDF replaces the first.
    EXPECT_EQ(lee(pdf), recibido(*s, "FirmaManifiesto_1.pdf"));
    // The third call gets the scripted refusal, and its text is passed on unchanged.
    EXPECT_FALSE(firma(&mensaje));
    EXPECT_EQ(mensaje, "Hubo un error: llave no corresponde");
    // No request strayed from what the server expected.
    for (const auto& p : s->peticiones())
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
}

TEST_F(Manifiesto, AnHttpErrorAndAnRfcThatIsNoRfc) {
    // A server whose only answer is HTTP 500.
    pruebapac::ServidorPac s("CANCELACION", {{"dfacture", esperado()}},
                             QJsonArray{QJsonObject{{"tipo", "500"}}}, pruebapac::carpetaCa());
    configuraDfacture(s);
    QString mensaje;
    EXPECT_FALSE(firma(&mensaje));
    EXPECT_TRUE(mensaje.startsWith("Error Codigo de Estado Web Service Status: 500: "))
        << mensaje.toStdString();
    EXPECT_TRUE(mensaje.endsWith("ErrorAl Firmar Manifiesto Dfacture")) << mensaje.toStdString();
    // The number of requests seen so far, to show that the next call adds none.
    const auto enviadas = s.peticiones().size();
    // An RFC with path characters is refused before any request is made, and no file is written
    // under the data folder.
    EXPECT_FALSE(firma(&mensaje, "../EKU9003173C9"));
    EXPECT_EQ(s.peticiones().size(), enviadas) << "nothing sent";
    EXPECT_TRUE(QDir(datos).entryList({"ManifiestoDfacture*"}).isEmpty());
}

// The series' key copy in the data folder is read once, following no link and waiting on no pipe,
// and only those bytes are sent: a link there (to the writer's own copy of a key elsewhere, or to
// nowhere) or a pipe is refused at once in words naming it, and the PAC receives nothing.
TEST_F(Manifiesto, AKeyNameThatIsALinkOrAPipeSendsNothing) {
    auto servidor = servicios({{"dfacture", esperado()}});
    configuraDfacture(*servidor);
    const auto& s = *servidor;
    // A folder beside the data folder, outside it.
    const QString lejos = QDir(datos).filePath(QStringLiteral("../lejos"));
    ASSERT_TRUE(QDir().mkpath(lejos));
    const QByteArray llaveReal = lee(satprueba::rutaCsd("EKU9003173C9.key"));
    // A link to a real key elsewhere and a link to nothing, each planted later at the copy's path.
    const test::EnlacePlantado vivo(lejos, QStringLiteral("propia.key"), true, -1, llaveReal);
    const test::EnlacePlantado colgante(lejos, QStringLiteral("nada.key"), false);
    const QString copia = QDir(datos).filePath(QStringLiteral("EKU9003173C9.key"));
    for (const char* caso : {"a live link", "a dangling link", "a pipe"}) {
        SCOPED_TRACE(caso);
        QFile::remove(copia);
        std::unique_ptr<test::TuboVigilado> tubo;
        QString dice;
        // The third character tells the cases apart: 'l' in 'a live link', 'd' in 'a dangling
        // link', 'p' in 'a pipe'.
        if (caso[2] == 'l') {
            ASSERT_TRUE(vivo.planta(copia));
            dice = platform::files::linkRefusal(copia);
        } else if (caso[2] == 'd') {
            ASSERT_TRUE(colgante.planta(copia));
            dice = platform::files::linkRefusal(copia);
        } else {
            tubo = std::make_unique<test::TuboVigilado>(copia);
            ASSERT_TRUE(tubo->plantado());
            dice = QStringLiteral("tubería con nombre");
        }
        QElapsedTimer reloj;
        reloj.start();
        QString mensaje;
        EXPECT_FALSE(firma(&mensaje, QStringLiteral("EKU9003173C9"), copia));
        // Finishing in under five seconds shows that nothing blocked on opening the pipe.
        EXPECT_LT(reloj.elapsed(), 5000) << "nothing waits";
        EXPECT_TRUE(mensaje.contains(dice)) << mensaje.toStdString();
        EXPECT_TRUE(mensaje.contains(copia)) << mensaje.toStdString();
        EXPECT_TRUE(s.peticiones().empty()) << "nothing sent";
        // The pipe must not be reported soltado before it is removed.
        if (tubo) EXPECT_FALSE(tubo->soltado());
        tubo.reset();
        QFile::remove(copia);
    }
    // The linked real key is as it was, and nothing came into being at the dangling target.
    EXPECT_EQ(vivo.estado(), vivo.antes());
    EXPECT_EQ(colgante.estado(), QStringLiteral("no existe"));
    EXPECT_TRUE(QDir(datos).entryList({"ManifiestoDfacture*"}).isEmpty());

    // The copy itself, a regular file, is what is sent.
    ASSERT_TRUE(QFile::copy(satprueba::rutaCsd("EKU9003173C9.key"), copia));
    QString mensaje;
    EXPECT_TRUE(firma(&mensaje, QStringLiteral("EKU9003173C9"), copia)) << mensaje.toStdString();
    // The regular copy is read and sent, in one request.
    EXPECT_EQ(s.peticiones().size(), 1u);
}

}  // namespace
