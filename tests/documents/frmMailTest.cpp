// The mail progress window against a real SMTP server on loopback: the status lines, the
// percentage, the outcome box that closes itself, and each failure in its Spanish words.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScreen>

#include "CorreoPrueba.h"
#include "documents/forms/frmMail.h"
#include "payroll/SatTools.h"
#include "platform/Settings.h"
#include "support/Controles.h"
#include "support/ScriptedPrompt.h"

namespace {

using correoprueba::ServidorSmtp;
using Modo = ServidorSmtp::Modo;
using Kind = test::ScriptedPrompt::Kind;

// Drives the frmMail window end to end. Each test fills the fields the window reads, shows it, and
// pumps events until the window hides itself, while a ScriptedPrompt records the one message box
// it raises. The first test sends a stamped receipt to a loopback SMTP server, both without log-in
// and with log-in over STARTTLS, and checks the status list, the progress label, the box and what
// the server received. The second breaks one field per case, or points at a server that never
// answers, and checks the Spanish failure text. The third calls Explicacion and CORREO_Progreso
// directly on a window that is never shown.
const QString kUsuario = QStringLiteral("nomina@escuela.mx");
const QString kPassword = QStringLiteral("Clave-Ñ 7#q");
const QString kAsunto = QStringLiteral("Envío de Comprobante Fiscal Digital NOMINAS/A15 Ana Pérez");
const QString kCuerpo = QStringLiteral("Estimado trabajador:\nAdjuntamos su recibo de nómina.\n");
// Every failure box in the second test starts with this exact prefix, including the trailing CR
// LF, followed directly by the case's own explanation.
const QString kFalla =
    QStringLiteral("No se pudo enviar el correo por las siguiente(s) razon(es): \r\n");

class frmMailTest : public correoprueba::BaseCorreo {
protected:
    // A window with the opener's values for one stamped receipt; it closes itself, the test keeps
    // it.
    std::unique_ptr<frmMail> ventana(int puerto, const QString& base) {
        // Both attachments come from the one base path, so a case that changes only VArchivoPDF
        // still leaves the XML pointing at the real stamped file.
        auto f = std::make_unique<frmMail>();
        f->VServer = QStringLiteral("127.0.0.1");
        f->VPort = QString::number(puerto);
        f->VFrom = correoprueba::kRemitente;
        f->VAddress = QStringLiteral("ana.perez@escuela.mx");
        f->VSubject = kAsunto;
        f->VMensaje = kCuerpo;
        f->VArchivoPDF = base + ".pdf";
        f->VArchivoXML = base + ".xml";
        return f;
    }

    // Shows it and runs the events until it has closed again.
    static void envia(frmMail& f) {
        f.show();
        // The sixty-second deadline bounds the loop, so a window that never closes fails the
        // assertion below instead of hanging the run.
        QDeadlineTimer fin(60000);
        QApplication::processEvents();
        while (f.isVisible() && !fin.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // A fatal assertion inside this helper returns only from envia, so the calling test goes
        // on to its own checks after a failure here.
        ASSERT_FALSE(f.isVisible()) << "the window did not close after the send";
    }

    // Collects the rows of lstStatus in display order, so the test can look for individual status
    // lines.
    static QStringList estados(frmMail& f) {
        QStringList l;
        auto* lista = test::control<QListWidget>(&f, "lstStatus");
        for (int i = 0; i < lista->count(); ++i) l << lista->item(i)->text();
        return l;
    }
};

TEST_F(frmMailTest, SentWithAndWithoutLogInTheBoxSaysSoAndClosesItself) {
    const QString base = reciboTimbrado("A", 15, "Ana Pérez", "ana.perez@escuela.mx", 15);
    const auto validacion = satprueba::valida(base + ".xml");
    ASSERT_EQ(validacion.codigo, 0) << validacion.texto.toStdString();
    // The same receipt is sent twice: first to a plain server without credentials, then to a
    // STARTTLS server that expects kUsuario and kPassword.
    for (const bool acceso : {false, true}) {
        SCOPED_TRACE(acceso ? "log-in over STARTTLS" : "no log-in");
        ServidorSmtp servidor(acceso ? ServidorSmtp::Opciones(Modo::StartTls, kUsuario, kPassword)
                                     : ServidorSmtp::Opciones(Modo::Plano));
        test::ScriptedPrompt script;
        script.timeOut();
        auto f = ventana(servidor.puerto(), base);
        f->VUsuarioCorreo = kUsuario;
        f->VPasswordCorreo = acceso ? kPassword : QStringLiteral("no se usa");
        f->VAuthentication = acceso;
        envia(*f);
        ASSERT_EQ(script.shown().size(), 1u);
        const auto caja = script.last();
        EXPECT_EQ(caja.kind, Kind::TimedMessage);
        EXPECT_EQ(caja.text, "Correo enviado con éxito...");
        EXPECT_EQ(caja.title, "Enviando Correo");
        EXPECT_EQ(caja.icon, platform::Icon::Information);
        EXPECT_EQ(caja.buttons, platform::Buttons::OkCancel);
        EXPECT_EQ(caja.timeoutMs, 2000);
        EXPECT_EQ(f->windowTitle(), "Enviando Mail...");
        // The window must sit at the top-left corner of its screen's available area, not merely
        // somewhere on screen.
        EXPECT_EQ(f->pos(), f->screen()->availableGeometry().topLeft());
        EXPECT_EQ(test::control<QLabel>(f.get(), "lblProgress")->text(), "100% completado");
        const QStringList lineas = estados(*f);
        EXPECT_TRUE(lineas.contains("Enviando Correo...")) << test::str(lineas.join('|'));
        EXPECT_TRUE(
            lineas.contains("Adjuntando Archivo," + QFileInfo(base + ".pdf").fileName() + "..."))
            << test::str(lineas.join('|'));

        const auto recibidos = servidor.recibidos();
        ASSERT_EQ(recibidos.size(), 1u);
        const auto& r = recibidos[0];
        // An empty QString is expected when no log-in took place, and TLS must be reported exactly
        // when log-in was used.
        EXPECT_EQ(r.sobre["login"].toString(), acceso ? kUsuario : QString());
        EXPECT_EQ(r.sobre["tls"].toBool(), acceso);
        EXPECT_EQ(r.leido["subject"].toString(), kAsunto);
        EXPECT_EQ(r.leido["cuerpo"].toString(), kCuerpo);
        const auto adjuntos = r.leido["adjuntos"].toArray();
        ASSERT_EQ(adjuntos.size(), 2);
        // The PDF is compared byte for byte after decoding its base64 data.
        EXPECT_EQ(adjuntos[0]["nombre"].toString(), QFileInfo(base + ".pdf").fileName());
        EXPECT_EQ(QByteArray::fromBase64(adjuntos[0]["datos"].toString().toLatin1()),
                  lee(base + ".pdf"));
        // The XML attachment goes through the adjuntoXml helper rather than the direct base64 path
        // used for the PDF.
        EXPECT_EQ(adjuntoXml(r), lee(base + ".xml"));
    }
}

TEST_F(frmMailTest, EachFailureTheSenderCanMeetShowsItsSpanishText) {
    const QString base = reciboTimbrado("A", 16, "Ana Pérez", "ana.perez@escuela.mx", 16);
    ServidorSmtp servidor(Modo::Plano);
    correoprueba::ServidorMudo mudo;
    // A two-second mail timeout lets the silent-server case fail well inside envia's sixty-second
    // deadline.
    platform::Settings::setValue("VELSARIO", "MailTimeoutSeconds", "2");
    const struct {
        const char* caso;
        std::function<void(frmMail&)> prepara;
        const char* texto;
    } casos[] = {
        {"missing attachment", [&](frmMail& f) { f.VArchivoPDF = base + "-no-existe.pdf"; },
         "El Archivo que trata de Adjuntar No Existe"},
        {"no host", [](frmMail& f) { f.VServer.clear(); },
         "host name SMTP No valido o falta el nombre de host SMTP"},
        {"a port that is no number", [](frmMail& f) { f.VPort = "veinticinco"; },
         "Puerto Remoto No Valido"},
        {"a port beyond the range", [](frmMail& f) { f.VPort = "99999999999"; },
         "Puerto Remoto No Valido"},
        {"no recipient", [](frmMail& f) { f.VAddress.clear(); },
         "Receptor de E-mail No especificado"},
        {"a recipient that is no address", [](frmMail& f) { f.VAddress = "ana perez"; },
         "Falta Receptor o dirección de correo electrónico no valido"},
        {"no sender", [](frmMail& f) { f.VFrom.clear(); },
         "Del remitente falta o no válido dirección de correo electrónico"},
        {"a server that stops answering",
         [&](frmMail& f) { f.VPort = QString::number(mudo.puerto()); },
         "Se Agoto Tiempo de espera: The Host SMTP no ha respondido a la solicitud"},
    };
    // Each case gets a fresh prompt script and a fresh window aimed at the plain server, and only
    // the case's own change is applied on top.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        test::ScriptedPrompt script;
        script.timeOut();
        auto f = ventana(servidor.puerto(), base);
        c.prepara(*f);
        envia(*f);
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.last().kind, Kind::TimedMessage);
        EXPECT_EQ(script.last().text, kFalla + QString::fromUtf8(c.texto));
        EXPECT_EQ(script.last().title, "Enviando Correo");
        EXPECT_EQ(script.last().timeoutMs, 2000);
        // On every failure the progress label stays empty, since no percentage is ever reported.
        EXPECT_EQ(test::control<QLabel>(f.get(), "lblProgress")->text(), "");
    }
    // No case may deliver a message, including the ones whose only broken field would otherwise
    // have let the rest of the send go through.
    EXPECT_TRUE(servidor.recibidos().empty());
}

// Known English descriptions are translated regardless of case or surrounding spaces. Unknown text
// under Otra loses its parentheses, quotes and commas, and its runs of spaces are collapsed. Any
// type other than Otra sets the text from the type alone, whatever the description says.
TEST(frmMailExplicacionTest, TheOlderExplanationsInSpanishAndAnyOtherCleaned) {
    using Tipo = clsCDOmail::TipoFalla;
    const struct {
        const char* descripcion;
        Tipo tipo;
        const char* mostrada;
    } casos[] = {
        {"  TOO many RECIPIENTS ", Tipo::Otra, "Hay demasiados destinatarios"},
        {"Invalid Remote Port", Tipo::Otra, "Puerto Remoto No Valido"},
        {"Sending HTML requires MIME encoding", Tipo::Otra,
         "El envío de HTML requiere la codificación MIME"},
        {"Fallo (temporal),  del   servidor 'smtp'", Tipo::Otra,
         "Fallo temporal del servidor smtp"},
        {"cualquier texto", Tipo::DemasiadosDestinatarios, "Hay demasiados destinatarios"},
        {"Posible error : nombre del Servidor", Tipo::FaltaServidor,
         "host name SMTP No valido o falta el nombre de host SMTP"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.descripcion);
        EXPECT_EQ(frmMail::Explicacion(QString::fromUtf8(c.descripcion), c.tipo),
                  QString::fromUtf8(c.mostrada));
    }
    frmMail f;
    // CORREO_Progreso writes the percentage into lblProgress in the form "N% completado", here 40.
    f.CORREO_Progreso(40);
    EXPECT_EQ(test::control<QLabel>(&f, "lblProgress")->text(), "40% completado");
}

}  // namespace
