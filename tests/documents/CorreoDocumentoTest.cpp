// Mailing one receipt: the values read from the company's settings, the browser's mail through
// its progress window, and the offer after generation with the receipt marked as mailed.
#include <QElapsedTimer>
#include <QListWidget>
#include <QRadioButton>

#include "CorreoPrueba.h"
#include "documents/CorreoDocumento.h"
#include "documents/forms/frmEMail.h"
#include "documents/forms/frmEMailAutomatico.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "support/Controles.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace correoprueba;
using test::control;
using test::pulsa;
using Modo = ServidorSmtp::Modo;

// One row of VARSIS settings and what both mail paths must produce from it. The four QVariants
// bind in order to ASUNTOCORREO, MENSAJECORREO, PUERTOCORREO and USUARIOCORREO, and a null
// QVariant binds SQL NULL. asuntoNavegador expects the document name the caller passes, while
// asuntoOferta expects the name the offer builds from series and folio.
struct CasoAjustes {
    const char* nombre;
    QVariant asunto, mensaje, puerto, usuario;
    const char* asuntoNavegador;
    const char* asuntoOferta;
    const char* cuerpo;
    const char* puertoEnviado;
};
// Gives gtest the case name, so a failing row is reported by its nombre.
void PrintTo(const CasoAjustes& c, std::ostream* os) { *os << c.nombre; }

class AjustesCorreoTest : public BaseCorreo, public ::testing::WithParamInterface<CasoAjustes> {};

// Each row is written to VARSIS and read once through LeeAjustesCorreo, then checked through the
// browser path and through the offer path; body and port must agree between the two, and only the
// subject's suffix differs.
TEST_P(AjustesCorreoTest, SubjectBodyAndPortFromTheSettings) {
    const CasoAjustes& c = GetParam();
    const QString base = reciboTimbrado("A", 15, "W", " ana@escuela.mx ", 15);
    // SSL, REQUIEREAUTENTICACION and PASSWORDCORREO are NULL here, so the checks below show NULL
    // read as false for both flags and as an empty password.
    ejecuta(
        "UPDATE VARSIS SET DOMINIO = 'smtp.escuela.mx', REMITENTE = 'nomina@escuela.mx', "
        "ASUNTOCORREO = ?, "
        "MENSAJECORREO = ?, PUERTOCORREO = ?, USUARIOCORREO = ?, PASSWORDCORREO = NULL, SSL = "
        "NULL, "
        "REQUIEREAUTENTICACION = NULL",
        {c.asunto, c.mensaje, c.puerto, c.usuario});
    const auto ajustes = documents::LeeAjustesCorreo(db);
    ASSERT_TRUE(ajustes);
    // The browser path takes the address, document name, an empty string and both file paths from
    // the caller; only server, sender, port, user, subject prefix and body come from the settings.
    const auto navegador = documents::ValoresCorreoDocumento(
        *ajustes, "ana@escuela.mx", "NOMINAS/A15 W", "", base + ".pdf", base + ".xml");
    // Subject is the prefix, a space and the document name: "Su recibo" gives "Su recibo
    // NOMINAS/A15 W", and a NULL prefix falls back to "Envío de Comprobante Fiscal Digital".
    EXPECT_EQ(navegador.VSubject, QString::fromUtf8(c.asuntoNavegador));
    // Body is the message followed by one space, so "Saludos" gives "Saludos " and a NULL or empty
    // message gives " ".
    EXPECT_EQ(navegador.VMensaje, QString::fromUtf8(c.cuerpo));
    // Port keeps only the leading number of the stored text: " 465 (SSL)" gives "465", while an
    // empty or NULL port gives "0".
    EXPECT_EQ(navegador.VPort, QString::fromUtf8(c.puertoEnviado));
    EXPECT_EQ(navegador.VServer, "smtp.escuela.mx");
    EXPECT_EQ(navegador.VFrom, "nomina@escuela.mx");
    EXPECT_FALSE(navegador.VSSL);
    EXPECT_FALSE(navegador.VAuthentication);
    // A NULL user must come back as a null QString, not just an empty one.
    EXPECT_EQ(navegador.VUsuarioCorreo, c.usuario.isNull() ? QString() : c.usuario.toString());
    EXPECT_TRUE(navegador.VPasswordCorreo.isEmpty());

    QString error;
    // The offer finds address and file paths from series and folio alone; when it cannot, it
    // returns nothing and fills error.
    const auto oferta = documents::ValoresOfertaCorreo(db, "A", 15, &error);
    ASSERT_TRUE(oferta) << error.toStdString();
    // The offer's subject ends in "Nomina/15 W", built from folio and name, rather than the
    // "NOMINAS/A15 W" passed to the browser path.
    EXPECT_EQ(oferta->VSubject, QString::fromUtf8(c.asuntoOferta));
    EXPECT_EQ(oferta->VMensaje, QString::fromUtf8(c.cuerpo));
    EXPECT_EQ(oferta->VPort, QString::fromUtf8(c.puertoEnviado));
    EXPECT_EQ(oferta->VAddress, "ana@escuela.mx");
    EXPECT_EQ(oferta->VArchivoPDF, base + ".pdf");
    EXPECT_EQ(oferta->VArchivoXML, base + ".xml");
}

// One row per fallback: NULL subject and message with an empty port, a plain port with a user, a
// port with trailing text, and a NULL port. Test names are taken from nombre.
INSTANTIATE_TEST_SUITE_P(
    Ajustes, AjustesCorreoTest,
    ::testing::Values(CasoAjustes{"AsuntoYMensajeNulos", QVariant(), QVariant(), QString(""),
                                  QVariant(), "Envío de Comprobante Fiscal Digital NOMINAS/A15 W",
                                  "Envío de Comprobante Fiscal Digital Nomina/15 W", " ", "0"},
                      CasoAjustes{"Puerto587", QString("Su recibo"), QString("Saludos"),
                                  QString("587"), QString("nomina"), "Su recibo NOMINAS/A15 W",
                                  "Su recibo Nomina/15 W", "Saludos ", "587"},
                      CasoAjustes{"PuertoConTextoYNulo", QString("Recibo"), QString(""),
                                  QString(" 465 (SSL)"), QVariant(), "Recibo NOMINAS/A15 W",
                                  "Recibo Nomina/15 W", " ", "465"},
                      CasoAjustes{"PuertoNulo", QString("Recibo"), QString(""), QVariant(),
                                  QVariant(), "Recibo NOMINAS/A15 W", "Recibo Nomina/15 W", " ",
                                  "0"}),
    [](const auto& info) { return std::string(info.param.nombre); });

// Used both as the SMTP login the test server accepts and as the login expected in the received
// envelope.
const QString kUsuario = QStringLiteral("nomina@escuela.mx");
// Distinctive enough to be found anywhere it leaks.
const QString kPasswordDistintivo = QStringLiteral("Zq9-Distintivo-Ñ-4471");

// What Qt's message handler receives while a test runs.
class CapturaLog {
public:
    // Keeps the handler that was current so the destructor can put it back. Clears the shared text
    // so each capture starts empty.
    CapturaLog() {
        previo_ = qInstallMessageHandler(&CapturaLog::maneja);
        texto().clear();
    }
    // Only the handler is restored; the text stays in the static buffer and can still be read
    // afterwards.
    ~CapturaLog() { qInstallMessageHandler(previo_); }
    // A function-local static, because the handler must be a plain function pointer with no object
    // to write into.
    static QString& texto() {
        static QString t;
        return t;
    }

private:
    // Message type and context are dropped; each message adds its text and a newline.
    static void maneja(QtMsgType, const QMessageLogContext&, const QString& m) {
        texto() += m + '\n';
    }
    QtMessageHandler previo_;
};

// passwordServidor is what the server accepts, and puertoCerrado sends the mail to a port nobody
// listens on. The last three fields are the outcome box expected after the progress window.
struct CasoNavegador {
    const char* nombre;
    const char* passwordServidor;  // the server's; the company keeps the distinctive one
    bool puertoCerrado;
    const char* mensaje;
    const char* titulo;
    platform::Icon icono;
};
void PrintTo(const CasoNavegador& c, std::ostream* os) { *os << c.nombre; }

class NavegadorCorreoTest : public BaseCorreo,
                            public ::testing::WithParamInterface<CasoNavegador> {};

// A STARTTLS server with login, and the company settings holding the distinctive password
// encrypted. The browser mail runs with its progress window and outcome box scripted, and the
// password must appear nowhere the user or the log could see.
TEST_P(NavegadorCorreoTest, BrowserMailShowsTheOutcomeLeavesTheReceiptAndNeverShowsThePassword) {
    const CasoNavegador& c = GetParam();
    ServidorSmtp servidor({Modo::StartTls, kUsuario, QString::fromUtf8(c.passwordServidor)});
    const QString base = reciboTimbrado("A", 15, "Ana Pérez", "ana.perez@escuela.mx", 15);
    // With puertoCerrado the server still runs but receives no connection, which is why zero
    // messages are expected below.
    configuraCorreo("127.0.0.1", c.puertoCerrado ? puertoCerrado() : servidor.puerto(), true, true,
                    kUsuario, kPasswordDistintivo);
    // The stored column must hold the encrypted form and not the plain password.
    const QString guardado = uno("SELECT PASSWORDCORREO FROM VARSIS");
    EXPECT_TRUE(platform::secrets::isEncrypted(guardado));
    EXPECT_FALSE(guardado.contains(kPasswordDistintivo));

    CapturaLog log;
    QStringList lineas;
    test::ScriptedPrompt prompt;
    // Runs while the frmEMail progress window is modal and copies its status list as it stands at
    // that moment; returning 0 ends the window.
    prompt.onModal([&](QWidget* w) {
        for (int i = 0; i < control<QListWidget>(w, "lstStatus")->count(); ++i)
            lineas << control<QListWidget>(w, "lstStatus")->item(i)->text();
        return 0;
    });
    // Answers the single outcome box shown after the progress window.
    prompt.answer(platform::Answer::Ok);
    documents::EnviaCorreoDocumento("ana.perez@escuela.mx", "NOMINAS/A15 Ana Pérez", "",
                                    base + ".pdf", base + ".xml");

    // Exactly two things are shown: the progress window, recorded with text "frmEMail", and then
    // the outcome box.
    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_EQ(prompt.shown()[0].text, "frmEMail");
    EXPECT_EQ(prompt.shown()[0].title, "Enviando Correo Electrónico");
    EXPECT_EQ(prompt.last().text, QString::fromUtf8(c.mensaje));
    EXPECT_EQ(prompt.last().title, QString::fromUtf8(c.titulo));
    EXPECT_EQ(prompt.last().icon, c.icono);
    EXPECT_EQ(lineas.first(), "Confirmando Conexión a Internet...");
    EXPECT_EQ(lineas.last(), "Enviando Correo...");
    // The browser path leaves FACELEC at "0" whether the mail went out or not.
    EXPECT_EQ(facelec("A", 15), "0");

    const auto recibidos = servidor.recibidos();
    // Success is judged from the box text: one delivered message on success, none otherwise.
    const bool enviado = prompt.last().text == "Mensaje enviado";
    ASSERT_EQ(recibidos.size(), enviado ? 1u : 0u);
    if (enviado) {
        EXPECT_EQ(recibidos[0].leido["subject"].toString(),
                  "Envío de Comprobante Fiscal Digital NOMINAS/A15 Ana Pérez");
        EXPECT_EQ(recibidos[0].leido["cuerpo"].toString(), " ");
        EXPECT_EQ(recibidos[0].sobre["login"].toString(), kUsuario);
    }
    // The password is checked in every box's text and title, in the status lines and in everything
    // Qt logged during the run.
    for (const auto& p : prompt.shown()) {
        EXPECT_FALSE(p.text.contains(kPasswordDistintivo));
        EXPECT_FALSE(p.title.contains(kPasswordDistintivo));
    }
    EXPECT_FALSE(lineas.join('\n').contains(kPasswordDistintivo));
    EXPECT_FALSE(CapturaLog::texto().contains(kPasswordDistintivo));
}

// The right password, a password the server rejects, and a closed port. Titles are compared
// exactly as the program shows them.
INSTANTIATE_TEST_SUITE_P(
    Resultados, NavegadorCorreoTest,
    ::testing::Values(
        CasoNavegador{"Enviado", "Zq9-Distintivo-Ñ-4471", false, "Mensaje enviado", "VELSARIO",
                      platform::Icon::Information},
        CasoNavegador{"PasswordRechazado", "otra", false,
                      "Posible error : error en la el nombre de usuario, o en el password ",
                      "-2147220975", platform::Icon::Critical},
        CasoNavegador{
            "ServidorInalcanzable", "otra", true,
            "Posible error : nombre del Servidor incorrecto o número de puerto incorrecto",
            "-2147220973", platform::Icon::Critical}),
    [](const auto& info) { return std::string(info.param.nombre); });

// The whole time one mail may take, short for these tests; the default again afterwards.
class ServidorCalladoTest : public BaseCorreo {
protected:
    // The base fixture runs first; the two-second limit is what the expected message "2 segundos"
    // reports.
    void SetUp() override {
        BaseCorreo::SetUp();
        platform::Settings::setValue("VELSARIO", "MailTimeoutSeconds", "2");
    }
    void TearDown() override {
        // Writing an empty value brings the default back for later tests.
        platform::Settings::setValue("VELSARIO", "MailTimeoutSeconds", "");
        BaseCorreo::TearDown();
    }
};

// A server silent in its greeting, or after the recipient, is cut at the time-out and told in
// the program's own sentence, in a box titled as the program's own checks are; nothing is sent
// and the receipt is left as it was.
TEST_F(ServidorCalladoTest, TheBrowsersMailTellsAServerThatStoppedAnsweringInItsOwnWords) {
    // Two silent servers: ServidorMudo never answers at all, and trasRcpt talks normally until the
    // recipient and then goes quiet.
    const QString base = reciboTimbrado("A", 15, "Ana Pérez", "ana.perez@escuela.mx", 15);
    ServidorMudo mudo;
    ServidorSmtp::Opciones opciones(Modo::Plano);
    opciones.callaTrasRcpt = true;
    ServidorSmtp trasRcpt(opciones);
    const std::pair<const char*, int> casos[] = {{"silent in its greeting", mudo.puerto()},
                                                 {"silent after RCPT", trasRcpt.puerto()}};
    for (const auto& [caso, puerto] : casos) {
        SCOPED_TRACE(caso);
        // Each case points the settings at its own port, with no SSL and no login.
        configuraCorreo("127.0.0.1", puerto, false, false);
        test::ScriptedPrompt prompt;
        prompt.onModal([](QWidget*) { return 0; });
        prompt.answer(platform::Answer::Ok);
        QElapsedTimer reloj;
        reloj.start();
        documents::EnviaCorreoDocumento("ana.perez@escuela.mx", "NOMINAS/A15 Ana Pérez", "",
                                        base + ".pdf", base + ".xml");
        // Bounded at 8000 ms against the two-second limit, so the run must end near the time-out
        // and not after a system TCP wait.
        EXPECT_LT(reloj.elapsed(), 8000);
        ASSERT_EQ(prompt.shown().size(), 2u);
        EXPECT_EQ(prompt.last().text, "El servidor de correo no respondió en 2 segundos.");
        // Both silent cases end in a critical box titled "0" with the time-out sentence.
        EXPECT_EQ(prompt.last().title, "0");
        EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
        EXPECT_EQ(facelec("A", 15), "0");
    }
    // At least one connection shows the mail reached trasRcpt; no delivery is expected, and false
    // keeps recibidos from copying any sample.
    EXPECT_GE(trasRcpt.conexiones(), 1);
    EXPECT_TRUE(trasRcpt.recibidos(false).empty());
}

class OfertaCorreoTest : public BaseCorreo {};

// The offer window is titled "Envío Automático" and opens with Option1 checked. Pressing
// CmdEnviarDocumentos sends, and afterwards FACELEC is "2".
TEST_F(OfertaCorreoTest, AcceptedOfferMailsTheReceiptAndMarksIt) {
    ServidorSmtp servidor({Modo::StartTls, kUsuario, kPasswordDistintivo});
    const QString base = reciboTimbrado("A", 15, "W", "ana.perez@escuela.mx", 15);
    configuraCorreo("127.0.0.1", servidor.puerto(), true, true, kUsuario, kPasswordDistintivo);

    test::ScriptedPrompt prompt;
    prompt.onModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Envío Automático");
        EXPECT_TRUE(control<QRadioButton>(w, "Option1")->isChecked());
        pulsa(w, "CmdEnviarDocumentos");
        return 0;
    });
    prompt.answer(platform::Answer::Ok);
    frmEMailAutomatico::Muestra("A", 15);
    EXPECT_EQ(prompt.last().text, "Mensaje enviado");

    const auto recibidos = servidor.recibidos();
    ASSERT_EQ(recibidos.size(), 1u);
    EXPECT_EQ(recibidos[0].leido["subject"].toString(),
              "Envío de Comprobante Fiscal Digital Nomina/15 W");
    EXPECT_EQ(recibidos[0].leido["cuerpo"].toString(), " ");
    // Two attachments, the PDF first and the XML second; the second must decode to the XML file's
    // exact bytes.
    const auto adjuntos = recibidos[0].leido["adjuntos"].toArray();
    ASSERT_EQ(adjuntos.size(), 2);
    EXPECT_EQ(QByteArray::fromBase64(adjuntos[1].toObject()["datos"].toString().toLatin1()),
              lee(base + ".xml"));
    EXPECT_EQ(facelec("A", 15), "2");
}

// Both receipts have their XML rewritten without the stamp. Receipt 16 also has the UUID inside
// its stored stamp replaced, so its stamp and its UUID column disagree. The offer must restore and
// send 15 and refuse 16.
TEST_F(OfertaCorreoTest, TheOfferMailsTheStampedXmlOrRefusesAndLeavesTheReceiptUnmarked) {
    ServidorSmtp servidor(ServidorSmtp::Opciones(Modo::Plano));
    configuraCorreo("127.0.0.1", servidor.puerto(), false, false);
    const QString base = reciboTimbrado("A", 15, "W", "ana.perez@escuela.mx", 15);
    const QString otro = reciboTimbrado("A", 16, "X", "x@escuela.mx", 16);
    // Stopped after the stamp was stored and before the file was rewritten.
    quitaTimbre("A", 15, XmlSinTimbre::Reescrito);
    quitaTimbre("A", 16, XmlSinTimbre::Reescrito);
    danaTimbreGuardado("A", 16);
    // Snapshot of 16's unstamped XML, to show the refusal leaves the file untouched.
    const QByteArray sinTimbre = lee(otro + ".xml");
    const auto acepta = [](QWidget* w) {
        pulsa(w, "CmdEnviarDocumentos");
        return 0;
    };
    {
        test::ScriptedPrompt prompt;
        // onModal returns the prompt, so the box answer is chained onto it.
        prompt.onModal(acepta).answer(platform::Answer::Ok);
        frmEMailAutomatico::Muestra("A", 15);
        EXPECT_EQ(prompt.last().text, "Mensaje enviado");
    }
    {
        test::ScriptedPrompt prompt;
        prompt.onModal(acepta).answer(platform::Answer::Ok);
        frmEMailAutomatico::Muestra("A", 16);
        // The refusal names the document as series and folio, "A16".
        EXPECT_TRUE(
            prompt.last().text.startsWith("No se envió el correo. El XML del documento A16"))
            << prompt.last().text.toStdString();
        EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
    }
    const auto recibidos = servidor.recibidos();
    ASSERT_EQ(recibidos.size(), 1u);
    // The only recipient is 15's address; 16's address received nothing.
    EXPECT_EQ(recibidos[0].sobre["rcpt_tos"].toArray().first().toString(), "ana.perez@escuela.mx");
    // The sent XML carries exactly one stamp whose UUID is the stored one, and it equals the file
    // on disk, so the file was rewritten before it was attached.
    EXPECT_EQ(uuidDelTimbre(adjuntoXml(recibidos[0])), uuidGuardado("A", 15));
    EXPECT_EQ(adjuntoXml(recibidos[0]), lee(base + ".xml"));
    EXPECT_EQ(facelec("A", 15), "2");
    // Refused: nothing sent, the file as it was, and left for a later mailing.
    EXPECT_EQ(lee(otro + ".xml"), sinTimbre);
    EXPECT_EQ(facelec("A", 16), "0");
}

// A send that fails still marks the receipt "2", while choosing "No" or closing marks nothing.
TEST_F(OfertaCorreoTest, FailedMailIsMarkedAllTheSameAndRefusalsMarkNothing) {
    reciboTimbrado("A", 15, "W", "ana.perez@escuela.mx", 15);
    configuraCorreo("127.0.0.1", puertoCerrado(), false, false);

    {  // "No" then "Aceptar": nothing; "Salir" closes without marking.
        test::ScriptedPrompt prompt;
        prompt.onModal([](QWidget* w) {
            // Option2 with CmdEnviarDocumentos does not close the window; only cmdSalir hides it.
            control<QRadioButton>(w, "Option2")->setChecked(true);
            pulsa(w, "CmdEnviarDocumentos");
            QApplication::processEvents();
            EXPECT_TRUE(w->isVisible());
            pulsa(w, "cmdSalir");
            EXPECT_FALSE(w->isVisible());
            return 0;
        });
        frmEMailAutomatico::Muestra("A", 15);
        // Only the window was shown, with no box after it, so "No" sends nothing and says nothing.
        EXPECT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(facelec("A", 15), "0");
    }
    {  // "Si" and an unreachable server: the error titled with its number, and the mark.
        test::ScriptedPrompt prompt;
        prompt.onModal([](QWidget* w) {
            pulsa(w, "CmdEnviarDocumentos");
            return 0;
        });
        prompt.answer(platform::Answer::Ok);
        frmEMailAutomatico::Muestra("A", 15);
        // The unreachable server gives the same numbered title as in the browser case, and FACELEC
        // still becomes "2".
        EXPECT_EQ(prompt.last().title, "-2147220973");
        EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
        EXPECT_EQ(facelec("A", 15), "2");
    }
}

}  // namespace
