// The stored documents' roads, watched by RecorridoCompartido: the browser's view (its stamp
// checked in the XML, then printed), its duplicate of the XML and its mail, and the day's mail.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>

#include "DocumentosPrueba.h"
#include "Recorrido.h"
#include "documents/forms/FrmEnvioAutomatico.h"
#include "support/Controles.h"

namespace {

using namespace documentosprueba;
using platform::Answer;

class CaminoDocumentos : public BaseDocumentos {};

TEST_F(CaminoDocumentos, Recorre) {
    SOLO_EN_RECORRIDO();
    correoprueba::ServidorSmtp servidor(
        correoprueba::ServidorSmtp::Opciones(correoprueba::ServidorSmtp::Modo::Plano));
    // The platform clock is pinned to the current moment before the receipts are made, so
    // everything this test dates through it shares one instant.
    platform::Clock::set(QDateTime::currentDateTime());
    // Each folio gets a stamped receipt in series A addressed to the same mailbox and marked as
    // CFDI version 4.0.
    for (long long folio : {15, 16}) {
        reciboTimbrado(QStringLiteral("A"), folio, QStringLiteral("W"),
                       QStringLiteral("ana@escuela.mx"), folio);
        seriePropia(QStringLiteral("A"));
        ejecuta("UPDATE NOMINAS SET VERSIONCFDI = '4.0' WHERE SERIE = 'A' AND FOLIO = ?", {folio});
    }
    // Folio 16 waits for the day's mail.
    ejecuta("UPDATE DATOSELECTRONICA SET FACELEC = 0 WHERE SERIE = 'A'");
    // Mail is aimed at the loopback server on its own port, so every message sent below can be
    // counted there.
    configuraCorreo(QStringLiteral("127.0.0.1"), servidor.puerto(), false, false,
                    QStringLiteral("nomina"), QStringLiteral("secreto"));
    ASSERT_TRUE(QDir().mkpath(QDir(datos).filePath(QStringLiteral("imagenes"))));
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(QDir(datos).filePath(QStringLiteral("imagenes/logo.png"))));
    ejecuta("UPDATE VARSIS SET LOGOTIPO = 'logo.png'");
    const recorrido::Vigilancia vigilancia({datos, salida});

    abre();
    busca();
    selecciona(QStringLiteral("A"), 15);
    {
        test::ScriptedPrompt prompt;
        // Viewing the PDF should record exactly one shown document; the prompt's messages are
        // printed if it does not.
        test::pulsa(ventana, "cmdVisualizarPDF");
        EN_LA_PRIMERA(EXPECT_EQ(vistos.size(), 1u) << prompt.messages().join('\n').toStdString());
    }
    {
        // Its stamped XML duplicated to a file of the operator's own.
        QDir().mkpath(dir.filePath(QStringLiteral("copias")));
        test::ScriptedPrompt prompt;
        // The save dialog is answered with a file under copias, and the Ok answers the completion
        // message whose text is checked below.
        prompt.answerFile(dir.filePath(QStringLiteral("copias/DuplicadoA15.XML")))
            .answer(Answer::Ok);
        test::pulsa(ventana, "cmdDuplicadoXML");
        EN_LA_PRIMERA(EXPECT_EQ(prompt.last().text,
                                QStringLiteral("Documento Generado NOMINAS  DuplicadoA15.XML")));
    }
    {
        test::ScriptedPrompt prompt;
        // The mail window opened by cmdEnviarDocto is answered with 0 at once, and the queued Ok
        // answers the "Mensaje enviado" notice.
        prompt.onModal([](QWidget*) { return 0; });
        prompt.answer(Answer::Ok);
        test::pulsa(ventana, "cmdEnviarDocto");
        EN_LA_PRIMERA(EXPECT_EQ(prompt.last().text, QStringLiteral("Mensaje enviado")));
    }
    {
        test::ScriptedPrompt prompt;
        // The day's mail is driven from inside its own modal: its send button is pressed, pending
        // events are processed so the send runs, and the modal then returns 0.
        prompt.onModal([&](QWidget* w) {
            test::pulsa(w, "CmdEnviarDocumentos");
            QApplication::processEvents();
            return 0;
        });
        FrmEnvioAutomatico::Muestra();
    }
    // Three messages in all reach the server across the browser's mail and the day's mail.
    EN_LA_PRIMERA(EXPECT_EQ(servidor.recibidos().size(), 3u));
}

}  // namespace
