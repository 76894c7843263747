// The roads of a stamped receipt, watched by RecorridoCompartido: sealed and stamped at DFACTURE,
// printed with the company's logo, one the PAC refuses kept under XmlErrores, cancelled at each
// PAC from the cancellation window, DFACTURE's service agreement signed with the series' key,
// and the payroll summary with the logo.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include "CancelacionPrueba.h"
#include "Recorrido.h"
#include "cancellation/Mod_ManifiestoDfacture.h"
#include "cancellation/forms/frmCancelacionMotivoV20.h"
#include "payroll/SatTools.h"
#include "printing/ImprimeReciboNomina.h"
#include "reports/forms/FRMREPORTES.h"
#include "support/Controles.h"

namespace {

using namespace pruebacancelacion;

// The only reply the refusing stub server is scripted with, so the single stamp request it serves
// is answered with refusal code 301 and its detail.
const QJsonObject kRechazo{{"tipo", "rechazo"},
                           {"codigo", "301"},
                           {"mensaje", "XML mal formado"},
                           {"detalle", "Atributo 'Fecha' inválido"}};

// Adds nothing to BaseCancelacion; it only gives TEST_F the suite name CaminoTimbrado, under which
// the watching test runs this road as CaminoTimbrado.Recorre.
class CaminoTimbrado : public BaseCancelacion {};

TEST_F(CaminoTimbrado, Recorre) {
    // Outside a watched run the whole road is skipped, so a plain test run never touches these
    // folders.
    SOLO_EN_RECORRIDO();
    // The company's logo where its window puts it.
    ASSERT_TRUE(QDir().mkpath(QDir(datos).filePath(QStringLiteral("imagenes"))));
    // Any small solid image serves: the print and report steps need a logo file to exist, and its
    // pixels are never checked.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(QDir(datos).filePath(QStringLiteral("imagenes/logo.png"))));
    // Only the file name is stored, matching the name the image was saved under just above.
    ejecuta("UPDATE VARSIS SET LOGOTIPO = 'logo.png'");
    // Made after the logo is saved, so the logo is ground the road finds rather than something it
    // makes; the watch lasts until this object is destroyed at the end of the test.
    const recorrido::Vigilancia vigilancia({datos, salida});

    // Sealed and stamped, then printed.
    {
        // Folio 1 here and folio 2 below give each case its own receipt.
        const nominaprueba::Recibo r = sellado(QStringLiteral("NOM"), 1);
        // Scoped to this block, so this server's lifetime ends before the refusing server of the
        // next block is made.
        pruebapac::ServidorPac pac(
            QStringLiteral("DFACTURE"), pruebapac::BaseTimbrado::esperadoDfacture(r),
            QJsonArray{QJsonObject{{"tipo", "100"}}}, pruebapac::carpetaCa());
        pruebapac::BaseTimbrado::configuraDfacture(
            pac.direccion(QStringLiteral("/WSTimbradoSOAP.svc")));
        activa({QStringLiteral("DFACTURE")});
        const auto t = timbra(r);
        // In later passes the planted links make stamping refuse, so the result is checked only in
        // the first pass; the message explains a failure.
        EN_LA_PRIMERA(EXPECT_TRUE(t.timbrado()) << t.mensaje.toStdString());
        const auto impreso = printing::ImprimeReciboNomina(
            db, false, QStringLiteral("4.0"), QStringLiteral("NOM"), 1, false, false, {});
        // The PDF is looked for beside the receipt's XML: the same path with ".xml" replaced by
        // ".pdf".
        EN_LA_PRIMERA(EXPECT_TRUE(QFile::exists(QString(rutaXml(r)).replace(".xml", ".pdf"))));
    }
    // Refused by the PAC: the answer kept under XmlErrores.
    {
        const nominaprueba::Recibo r = sellado(QStringLiteral("NOM"), 2);
        pruebapac::ServidorPac pac(QStringLiteral("DFACTURE"),
                                   pruebapac::BaseTimbrado::esperadoDfacture(r),
                                   QJsonArray{kRechazo}, pruebapac::carpetaCa());
        pruebapac::BaseTimbrado::configuraDfacture(
            pac.direccion(QStringLiteral("/WSTimbradoSOAP.svc")));
        const auto t = timbra(r);
        // Only the failed outcome is checked here.
        EN_LA_PRIMERA(EXPECT_FALSE(t.timbrado()));
    }

    // Cancelled at each PAC from the window, with DFACTURE's service agreement signed.
    QJsonObject dfacture = esperadoDfacture(kUuid, QStringLiteral("1500"));
    // The same name is passed to FirmaManifiestoDfacture below.
    dfacture["nombre"] = QStringLiteral("ESCUELA KEMPER URGATE & HIJOS");
    // The "guion" entry scripts one reply per operation name, with status 201 for each cancel call
    // and a cancelled state for the status query.
    auto s = servicios(
        {{"ateb", esperadoAteb(kUuid)},
         {"dfacture", dfacture},
         {"prodigia", esperadoProdigia({})},
         {"guion",
          QJsonObject{
              {"CancelaCFDIs", QJsonArray{QJsonObject{{"EstatusUUID", "201"}}}},
              {"CancelarCFDI", QJsonArray{QJsonObject{{"codigo", "201"}}}},
              {"cancelar", QJsonArray{QJsonObject{{"codigo", "201"}}}},
              {"FirmaManifiesto", QJsonArray{QJsonObject{}}},
              {"Consulta", QJsonArray{QJsonObject{
                               {"CodigoEstatus", "S - Comprobante obtenido satisfactoriamente."},
                               {"Estado", "Cancelado"},
                               {"EstatusCancelacion", "Cancelado sin aceptación"}}}}}}});
    // The SAT status query is sent to the same stub server.
    apuntaSat(s->direccion(QStringLiteral("/ConsultaCFDIService.svc?wsdl")));
    // Folios 100, 101 and 102 give each PAC its own receipt to cancel.
    long long folio = 100;
    for (const QString& pac :
         {QStringLiteral("ATEB"), QStringLiteral("PRODIGIA"), QStringLiteral("DFACTURE")}) {
        SCOPED_TRACE(pac.toStdString());
        if (pac == QLatin1String("ATEB")) configuraAteb(*s);
        if (pac == QLatin1String("PRODIGIA")) configuraProdigia(*s);
        if (pac == QLatin1String("DFACTURE")) configuraDfacture(*s);
        // Clearing the prompt limits the messages printed on failure to this PAC's attempt.
        prompt->clear();
        timbrado(QStringLiteral("NOM"), folio, kUuid);
        // Answers are queued before the window opens and are used in order, so the extra Yes for
        // the last PAC must come before the Ok.
        if (pac == QLatin1String("DFACTURE")) prompt->answer(platform::Answer::Yes);
        prompt->answer(platform::Answer::Ok);
        cancellation::ValoresCancelacion v{
            nominaprueba::kSucursal, "NOM", folio, 1500.0, kUuid, "NOMINAS", kRfcTrabajador};
        auto* f = frmCancelacionMotivoV20::Muestra(v, serviciosVentanas);
        ASSERT_NE(f, nullptr);
        // Index 1 selects the second entry of the motive list.
        test::control<QComboBox>(f, "cmbMotivoCancelacion")->setCurrentIndex(1);
        test::pulsa(f, "cmdEnviarCancelacion");
        // Flushes the deferred deletions posted during the send before the receipt's state is
        // read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EN_LA_PRIMERA(EXPECT_EQ(cancelada(QStringLiteral("NOM"), folio), QStringLiteral("1"))
                      << prompt->messages().join('\n').toStdString());
        ++folio;
    }
    QString mensaje;
    // Signed with the key file in the data folder and the test password; on failure the returned
    // message is printed.
    EN_LA_PRIMERA(EXPECT_TRUE(Mod_ManifiestoDfacture::FirmaManifiestoDfacture(
                      QDir(datos).filePath(QStringLiteral("EKU9003173C9.key")),
                      nominaprueba::kPassword, QStringLiteral("EKU9003173C9"),
                      QStringLiteral("ESCUELA KEMPER URGATE & HIJOS"), datos, &mensaje, {}))
                  << mensaje.toStdString());

    // The payroll summary, with the logo.
    shell::Servicios servicios;
    // Counts how many reports reach the viewer; exactly one export is expected.
    int vistos = 0;
    servicios.MuestraVisor = [&](std::shared_ptr<platform::report::Report>) { ++vistos; };
    // Allocated with new and deleted explicitly after the check.
    auto* reportes = new FRMREPORTES(servicios);
    reportes->Form_Load();
    test::pulsa(reportes, "CmdExportarPDF");
    EN_LA_PRIMERA(EXPECT_EQ(vistos, 1));
    delete reportes;
}

}  // namespace
