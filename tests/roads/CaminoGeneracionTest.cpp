// "Generar Documento" in the capture window, watched by RecorridoCompartido: the receipt stamped
// at DFACTURE and printed with the company's logo, the mail offer sent, and a receipt the PAC
// refuses kept under XmlErrores.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

#include "PruebaGeneracion.h"
#include "Recorrido.h"
#include "documents/CorreoPrueba.h"
#include "documents/forms/frmEMailAutomatico.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "platform/TlsTrust.h"
#include "stamping/AjustesPac.h"

namespace {

using namespace pruebageneracion;
using Desenlace = payroll::ResultadoGeneracion::Desenlace;

// The refusal is the PAC server's second answer, after the successful "100", so the second
// generation is the one refused.
const QJsonObject kRechazo{{"tipo", "rechazo"},
                           {"codigo", "301"},
                           {"mensaje", "XML mal formado"},
                           {"detalle", "Atributo 'Fecha' inválido"}};

class CaminoGeneracion : public PruebaGeneracion {};

TEST_F(CaminoGeneracion, Recorre) {
    SOLO_EN_RECORRIDO();
    // The settings and the key of their secrets live in the user's own folder, not in the
    // data folder this ground puts them in.
    QTemporaryDir propio;
    ASSERT_TRUE(propio.isValid());
    platform::Settings::useFile(propio.filePath(QStringLiteral("ajustes.ini")));
    platform::secrets::setKeyFile(propio.filePath(QStringLiteral("clave")));
    platform::tls::setExtraCaFile(pruebapac::carpetaCa() + QStringLiteral("/ca.pem"));
    // The stamping section's total network time is set to 30 in the user's settings file.
    platform::Settings::setValue(stamping::kSeccionAjustes, QStringLiteral("RedTiempoTotal"), "30");

    pruebapac::ServidorPac pac(QStringLiteral("DFACTURE"), esperado(1),
                               QJsonArray{QJsonObject{{"tipo", "100"}}, kRechazo},
                               pruebapac::carpetaCa());
    configuraDfacture(pac.direccion(QStringLiteral("/WSTimbradoSOAP.svc")));
    correoprueba::ServidorSmtp smtp(
        correoprueba::ServidorSmtp::Opciones(correoprueba::ServidorSmtp::Modo::Plano));
    // Company mail points at the loopback SMTP server with SSL and authentication off, using the
    // shared sender.
    ejecuta(
        "UPDATE VARSIS SET DOMINIO = '127.0.0.1', REMITENTE = ?, PUERTOCORREO = ?, SSL = 0, "
        "REQUIEREAUTENTICACION = 0",
        {correoprueba::kRemitente, QString::number(smtp.puerto())});
    // With OfreceCorreo wired to the automatic mail window, a successful generation opens it, and
    // the modal handler below presses its send button.
    servicios.OfreceCorreo = &frmEMailAutomatico::Muestra;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("imagenes"))));
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("imagenes/logo.png"))));
    ejecuta("UPDATE VARSIS SET LOGOTIPO = 'logo.png'");
    // Any settings file left in the data folder is removed, so that folder holds none of its own.
    QFile::remove(dir.filePath(QStringLiteral("ajustes.ini")));
    // The database is closed before the watch starts and reopened right after it, so the master
    // database's reopening falls inside what is watched.
    cn().close();
    const recorrido::Vigilancia vigilancia({dir.path(), salida});
    ASSERT_TRUE(cn().open(schema::kMasterDatabase)) << cn().lastError().toStdString();

    abre();
    capturaRecibo();
    prompt.onModal([&](QWidget* w) {
        test::pulsa(w, "CmdEnviarDocumentos");
        return 0;
    });
    prompt.answer(platform::Answer::Ok);
    genera();
    // This is an ASSERT because the next check reads through UltimaGeneracion.
    ASSERT_TRUE(ventana->UltimaGeneracion);
    EN_LA_PRIMERA(EXPECT_EQ(ventana->UltimaGeneracion->desenlace, Desenlace::Generado)
                  << prompt.messages().join('\n').toStdString());
    // The first receipt's PDF must exist and exactly one mail must have reached the server.
    EN_LA_PRIMERA(EXPECT_TRUE(QFileInfo::exists(pdf(1))));
    EN_LA_PRIMERA(EXPECT_EQ(smtp.recibidos().size(), 1u));

    // The next one the PAC refuses.
    prompt.clear();
    capturaRecibo();
    // Cleared again after capture, so only the Ok queued next is left for the refused generation.
    prompt.clear();
    prompt.answer(platform::Answer::Ok);
    genera();
    // The refused receipt's XML is looked for in XmlErrores outside the watch.
    recorrido::sinVigilar([&] {
        EN_LA_PRIMERA(EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("XmlErrores"))).isEmpty())
                      << prompt.messages().join('\n').toStdString());
    });
}

}  // namespace
