// The mail window's own SMTP road, watched by RecorridoCompartido: a receipt's PDF and XML in the
// series' output folder of the group, read and sent to a server on loopback.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include "CorreoPrueba.h"
#include "Recorrido.h"
#include "documents/forms/Mail.h"
#include "platform/Settings.h"
#include "support/ScriptedPrompt.h"

namespace {

// The window sends on its own once shown, so the test only fills its fields, waits for it to close
// itself and then counts what the loopback server received.
TEST(CaminoCorreo, Recorre) {
    SOLO_EN_RECORRIDO();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Settings go to a file inside the temporary folder, so the port and wait stored below live
    // only as long as this test.
    platform::Settings::useFile(dir.filePath(QStringLiteral("ajustes.ini")));
    const QString salida = dir.filePath(QStringLiteral("salida"));
    ASSERT_TRUE(QDir().mkpath(salida));
    const QString pdf = QDir(salida).filePath(QStringLiteral("A_15_AAA010101AAA.pdf"));
    const QString xml = QDir(salida).filePath(QStringLiteral("A_15_AAA010101AAA.xml"));
    // Both attachments must exist before the window is shown, because it reads them from the
    // output folder when it sends; a failed open stops the test at the assertion.
    for (const auto& [ruta, datos] : {std::pair{pdf, QByteArray("%PDF-1.4 recibo\n")},
                                      std::pair{xml, QByteArray("<cfdi:Comprobante/>\n")}}) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datos);
    }
    correoprueba::ServidorSmtp servidor(
        correoprueba::ServidorSmtp::Opciones(correoprueba::ServidorSmtp::Modo::Plano));
    // The window takes its socket port from this setting, so the loopback server's own port has to
    // be stored before the window shows.
    platform::Settings::setValue(QStringLiteral("VELSARIO"), QStringLiteral("PuertoCorreoSocket"),
                                 QString::number(servidor.puerto()));
    platform::Settings::setValue(QStringLiteral("VELSARIO"), QStringLiteral("EsperaCorreoSocket"),
                                 QStringLiteral("10"));
    const recorrido::Vigilancia vigilancia({salida});

    test::ScriptedPrompt prompt;
    auto* m = new Mail();
    // WA_DeleteOnClose makes the window delete itself when it closes, so the QPointer turning null
    // marks a finished send.
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->VServer = QStringLiteral("127.0.0.1");
    m->VFrom = QStringLiteral("nomina@escuela.mx");
    m->VAddress = QStringLiteral("ana.perez@escuela.mx");
    m->VSubject = QStringLiteral("Recibo de nomina A-15");
    m->VMensaje = QStringLiteral("Le enviamos su recibo.");
    m->VArchivoPDF = pdf;
    m->VArchivoXML = xml;
    QPointer<Mail> ventana = m;
    m->show();
    // Events are pumped in 20 ms slices for at most 20 seconds, and the loop ends early as soon as
    // the window is gone.
    QDeadlineTimer fin(20000);
    while (ventana && !fin.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EN_LA_PRIMERA(EXPECT_TRUE(ventana.isNull()) << "la ventana no se cerró tras el envío");
    // A window still open at the deadline is closed here so it does not outlive the test.
    if (ventana) ventana->close();
    EN_LA_PRIMERA(EXPECT_EQ(servidor.recibidos().size(), 1u));
}

}  // namespace
