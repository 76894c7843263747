// The socket mail window against a real SMTP server on loopback, and through a recording
// socket where the order and grouping of what it sends matter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>

#include "CorreoPrueba.h"
#include "documents/forms/Mail.h"
#include "platform/Mail.h"
#include "platform/Settings.h"
#include "support/Controles.h"
#include "support/ScriptedPrompt.h"

namespace {

using correoprueba::ServidorSmtp;
using platform::Answer;
using Modo = ServidorSmtp::Modo;

// Sender, recipient and subject the window is opened with; the tests compare what reaches the
// server, header by header and command by command, against these values.
const QString kDe = QStringLiteral("nomina@escuela.mx");
const QString kPara = QStringLiteral("ana.perez@escuela.mx");
const QString kAsunto = QStringLiteral("Recibo de nomina A-15");
// A text line beginning with "." must arrive as it was written.
const QString kTexto =
    QStringLiteral("Le enviamos su recibo.\n.Linea que empieza con punto\nSaludos");

// Every byte value, so nothing of the encoding goes unchecked.
QByteArray binario(int largo) {
    QByteArray d(largo, '\0');
    // Byte i is (7i + i/256) mod 256. For i = 0, 1, 256 and 300 that gives 0, 7, 1 and 53. Because
    // 7 is odd, the 256 indices of each full block of 256 land on 256 different values, so the
    // 4500 bytes written in SetUp hold every byte value many times.
    for (int i = 0; i < largo; ++i) d[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
    return d;
}

// An XML whose length leaves 14 bytes for its last line, whose length sign is ".".
QByteArray xmlConPunto() {
    // The two fixed lines come to 78 bytes, and the closing tag with its line break adds 20. The
    // loop pads with blanks until size + 20 leaves 14 over 45. Here 78 + 20 = 98 leaves 8, so six
    // blanks are added and the file ends at 104 bytes: two full uuencoded lines of 45 and a last
    // one of 14. That last line's length character is 32 + 14, which is '.'.
    QByteArray x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfdi:Comprobante Serie=\"A\" Folio=\"15\">";
    while ((x.size() + 20) % 45 != 14) x += ' ';
    x += "</cfdi:Comprobante>\n";
    return x;
}

class MailTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Settings are pointed at a file inside the temporary folder, so the port and wait that
        // ajusta writes belong to this test alone.
        platform::Settings::useFile(dir.filePath("ajustes.ini"));
        pdf = dir.filePath("A_15_AAA010101AAA.pdf");
        xml = dir.filePath("A_15_AAA010101AAA.xml");
        // 4500 bytes make exactly 100 uuencoded lines of 45 bytes, which the batching splits into
        // three sends. The XML's length makes its last data line start with a dot.
        escribe(pdf, binario(4500));
        escribe(xml, xmlConPunto());
    }

    static void escribe(const QString& ruta, const QByteArray& datos) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datos);
    }
    // Uses EXPECT rather than ASSERT, so a file that cannot be opened is reported as a failure
    // while the comparison still runs, against what readAll returns.
    static QByteArray lee(const QString& ruta) {
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    // Both values are stored as text under the VELSARIO group. The wait is in seconds: the
    // silent-server case sets 1 and requires at least 900 ms before the time-out message.
    void ajusta(int puerto, int espera = 10) {
        platform::Settings::setValue("VELSARIO", "PuertoCorreoSocket", QString::number(puerto));
        platform::Settings::setValue("VELSARIO", "EsperaCorreoSocket", QString::number(espera));
    }

    // A window with the opener's values, deleted on closing.
    Mail* ventana(const QString& servidor = QStringLiteral("127.0.0.1"),
                  std::unique_ptr<platform::ClientSocket> socket = {}) {
        // The window takes the socket, and an empty pointer leaves the choice of socket to Mail,
        // which the real-server tests rely on. Showing the window starts the dialogue: the
        // recording socket sees connectTo right after show and one event pass.
        auto* m = new Mail(std::move(socket));
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->VServer = servidor;
        m->VFrom = kDe;
        m->VAddress = kPara;
        m->VSubject = kAsunto;
        m->VMensaje = kTexto;
        m->VArchivoPDF = pdf;
        m->VArchivoXML = xml;
        return m;
    }

    // Runs the events until `listo` holds or the time is over.
    template <class F>
    static bool espera(F listo, int ms = 20000) {
        // Events are processed in slices of at most 20 ms. listo is asked once more after the
        // loop, so a condition met in the last slice still counts as success.
        QDeadlineTimer fin(ms);
        while (!listo() && !fin.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return listo();
    }

    QTemporaryDir dir;
    QString pdf, xml;
};

// Headers come as [name, value] pairs, and the first pair whose name matches exactly is taken.
// '<ausente>' stands for no such header, so a missing header compares unequal to any real value.
QString cabecera(const QJsonObject& leido, const QString& nombre) {
    for (const auto& c : leido["cabeceras"].toArray())
        if (c.toArray()[0].toString() == nombre) return c.toArray()[1].toString();
    return QStringLiteral("<ausente>");
}

TEST_F(MailTest, TheServerReceivesHeadersTextAndBothFilesByteForByte) {
    // Plain mode on loopback; the port the server picked is written into the settings before the
    // window reads it.
    ServidorSmtp servidor(Modo::Plano);
    ajusta(servidor.puerto());
    test::ScriptedPrompt script;
    QPointer<Mail> m = ventana();
    m->show();
    // WA_DeleteOnClose makes the window delete itself once the dialogue ends with QUIT, so the
    // QPointer going null shows that the whole send finished.
    ASSERT_TRUE(espera([&] { return m.isNull(); })) << "the window did not close after QUIT";

    const auto recibidos = servidor.recibidos(false);
    ASSERT_EQ(recibidos.size(), 1u);
    const auto& r = recibidos[0];
    EXPECT_EQ(r.sobre["mail_from"].toString(), kDe);
    EXPECT_EQ(r.sobre["rcpt_tos"].toArray(), QJsonArray{kPara});
    // The greeting names this computer, which servers require.
    EXPECT_EQ(r.sobre["helo"].toString(), QString::fromLatin1(platform::mail::greetingName()));
    EXPECT_FALSE(r.crudo.contains("MIME-Version")) << "the message carries no MIME parts";

    // The raw message is decoded into its headers, its text lines, its uuencoded attachments and a
    // flag for a body left unclosed.
    const QJsonObject leido = ServidorSmtp::uudecodifica(r.crudo);
    EXPECT_EQ(cabecera(leido, "To"), kPara);
    // No display name: the sender's header has two blanks before "<".
    EXPECT_EQ(cabecera(leido, "From"), " <" + kDe + ">");
    EXPECT_EQ(cabecera(leido, "Subject"), kAsunto);
    // An empty CC is no copy: no header for it, no second recipient.
    EXPECT_EQ(cabecera(leido, "CC"), "<ausente>");
    // Exactly To, From and Subject: no other header is added to the message.
    EXPECT_EQ(leido["cabeceras"].toArray().size(), 3);
    EXPECT_EQ(leido["texto"].toArray(),
              QJsonArray({"Le enviamos su recibo.", ".Linea que empieza con punto", "Saludos"}));
    const auto adjuntos = leido["adjuntos"].toArray();
    ASSERT_EQ(adjuntos.size(), 2);
    EXPECT_EQ(adjuntos[0]["nombre"].toString(), "A_15_AAA010101AAA.pdf");
    EXPECT_EQ(QByteArray::fromBase64(adjuntos[0]["datos"].toString().toLatin1()), lee(pdf));
    EXPECT_EQ(adjuntos[1]["nombre"].toString(), "A_15_AAA010101AAA.xml");
    EXPECT_EQ(QByteArray::fromBase64(adjuntos[1]["datos"].toString().toLatin1()), lee(xml));
    EXPECT_FALSE(leido["sin_cerrar"].toBool());
    // The XML's last line does begin with "." on the wire, doubled.
    EXPECT_TRUE(Mail::LineasUUE(lee(xml), "x")
                    .at(Mail::LineasUUE(lee(xml), "x").size() - 3)
                    .startsWith('.'));
    EXPECT_TRUE(script.shown().empty());
    // The encoded text is not left behind in the current folder.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("Temporal.uue")));
}

TEST(MailUueTest, LinesAndBatches) {
    const struct {
        const char* caso;
        QByteArray datos;
        QByteArrayList lineas;  // between "begin" and the empty line
    } casos[] = {
        {"one letter: two zero bytes give blanks", "A", {"!00  "}},
        {"nothing: no data line", "", {}},
        {"three bytes", "Cat", {"#0V%T"}},
        {"a zero byte is a blank, never a grave accent", QByteArray(3, '\0'), {"#    "}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Each expected list is 'begin 644' with the name, then the data lines, an empty line and
        // 'end'. 'A' is padded to three bytes with zeros, and a zero sextet is written as a blank.
        QByteArrayList esperadas{"begin 644 recibo.pdf"};
        esperadas << c.lineas << QByteArray() << "end";
        EXPECT_EQ(Mail::LineasUUE(c.datos, "recibo.pdf"), esperadas);
    }
    // 45 bytes fill one line: the length character 'M' is 32 + 45 = 77, followed by 45 / 3 * 4 =
    // 60 characters, 61 in all. The list holds begin, that line, the empty line and end.
    const auto llenas = Mail::LineasUUE(binario(45), "a");
    ASSERT_EQ(llenas.size(), 4);
    EXPECT_EQ(llenas[1].size(), 61);
    EXPECT_EQ(llenas[1][0], 'M');

    // 4500 bytes: 100 data lines, sent as "begin" with 99 lines, the last line, and "end".
    const auto lotes = Mail::LotesUUE(Mail::LineasUUE(binario(4500), "recibo.pdf"));
    ASSERT_EQ(lotes.size(), 3);
    // begin plus 99 data lines end in 100 CRLFs, and the 100th data line forms the second send
    // alone. The expected batches show that the empty line adds no line of its own.
    EXPECT_EQ(lotes[0].count("\r\n"), 100);
    EXPECT_TRUE(lotes[0].startsWith("begin 644 recibo.pdf\r\nM"));
    EXPECT_EQ(lotes[1].count("\r\n"), 1);
    EXPECT_EQ(lotes[2], "end\r\n");
    // A line that begins with "." goes doubled.
    EXPECT_EQ(Mail::LotesUUE({"begin 644 a", ".abc", "", "end"}),
              QByteArrayList({"begin 644 a\r\n..abc\r\n", "end\r\n"}));
}

// Records what the window sends; the test plays the server.
class SocketGrabador final : public platform::ClientSocket {
public:
    // Only records where the window asked to connect and moves to Connecting; nothing more happens
    // until the test calls conecta.
    void connectTo(const QString& h, int p, int) override {
        host = h;
        puerto = p;
        estado = Connecting;
    }
    void send(const QByteArray& data) override { enviados << data; }
    // Hands over the pending bytes and empties them, so each read returns only what arrived since
    // the last one.
    QByteArray readAll() override { return std::exchange(pendiente, {}); }
    int state() const override { return estado; }
    void close() override { estado = Closed; }

    // Plays the server side: conecta completes the connection, and responde queues text and
    // signals its arrival as a network read would.
    void conecta() {
        estado = Connected;
        Q_EMIT connected();
    }
    void responde(const QByteArray& texto) {
        pendiente += texto;
        Q_EMIT dataArrived();
    }
    // What was sent since the last call.
    QByteArrayList nuevos() {
        // leidos counts the sends already returned, so each call yields only the new ones.
        QByteArrayList n = enviados.mid(leidos);
        leidos = enviados.size();
        return n;
    }

    QString host;
    int puerto = 0;
    int estado = Closed;
    QByteArrayList enviados;
    qsizetype leidos = 0;
    QByteArray pendiente;
};

TEST_F(MailTest, TheDialogueWaitsForTheGreetingAndMovesOneStepPerWholeReply) {
    // Nothing listens on this port; the value only travels to connectTo, which the recording
    // socket keeps.
    ajusta(2525);
    test::ScriptedPrompt script;
    auto propio = std::make_unique<SocketGrabador>();
    SocketGrabador* s = propio.get();
    QPointer<Mail> m = ventana("smtp.escuela.mx", std::move(propio));
    m->show();
    QApplication::processEvents();
    // show plus one event pass is enough for the window to ask the socket to connect, with the
    // server name and the configured port.
    EXPECT_EQ(s->host, "smtp.escuela.mx");
    EXPECT_EQ(s->puerto, 2525);
    // The state label follows the socket.
    EXPECT_TRUE(espera(
        [&] { return test::control<QLabel>(m, "Estado")->text() == "Conectando..."; }, 2000));
    s->conecta();
    EXPECT_TRUE(s->nuevos().isEmpty()) << "nothing goes before the greeting";
    // A greeting in two arrivals, the first a continued line.
    s->responde("220-smtp.escuela.mx ESMTP\r\n");
    // A '-' after the code marks a continued line, so no command goes until the final line '220
    // listo' arrives.
    EXPECT_TRUE(s->nuevos().isEmpty());
    s->responde("220 listo\r\n");
    EXPECT_EQ(s->nuevos(), QByteArrayList{"HELO " + platform::mail::greetingName() + "\r\n"});
    // A reply cut in the middle of a line is one reply.
    s->responde("250 smtp");
    // Without a CRLF the reply is incomplete, so the window waits for the rest.
    EXPECT_TRUE(s->nuevos().isEmpty());
    s->responde(".escuela.mx\r\n");
    // After HELO the dialogue sends RSET, then MAIL FROM, RCPT TO and DATA, one command for each
    // complete reply.
    EXPECT_EQ(s->nuevos(), QByteArrayList{"RSET\r\n"});
    s->responde("250 OK\r\n");
    EXPECT_EQ(s->nuevos(), QByteArrayList{"MAIL FROM: <" + kDe.toUtf8() + ">\r\n"});
    s->responde("250 OK\r\n");
    EXPECT_EQ(s->nuevos(), QByteArrayList{"RCPT TO: <" + kPara.toUtf8() + ">\r\n"});
    s->responde("250 OK\r\n");
    EXPECT_EQ(s->nuevos(), QByteArrayList{"DATA\r\n"});
    s->responde("354 Adelante\r\n");
    // After 354 the whole message goes at once: headers, a blank line, the text with its dotted
    // line doubled, the attachment batches and the final dot.
    const QByteArrayList mensaje = s->nuevos();
    const QByteArrayList esperado = {
        "To: " + kPara.toUtf8() + "\r\n",
        "From:  <" + kDe.toUtf8() + ">\r\n",
        "Subject: " + kAsunto.toUtf8() + "\r\n",
        "\r\n",
        "Le enviamos su recibo.\r\n..Linea que empieza con punto\r\nSaludos\r\n",
    };
    // 5 header and text sends, 3 PDF batches, 2 XML batches and the final dot make 11 sends.
    ASSERT_GE(mensaje.size(), esperado.size() + 3 + 2 + 1);
    EXPECT_EQ(mensaje.mid(0, esperado.size()), esperado);
    // The PDF in the three sends of its batches, then the XML, then the end of the message.
    const QByteArrayList lotesPdf =
        Mail::LotesUUE(Mail::LineasUUE(lee(pdf), "A_15_AAA010101AAA.pdf"));
    ASSERT_EQ(lotesPdf.size(), 3);
    EXPECT_EQ(mensaje.mid(esperado.size(), 3), lotesPdf);
    EXPECT_EQ(mensaje.mid(esperado.size() + 3, 2),
              Mail::LotesUUE(Mail::LineasUUE(lee(xml), "A_15_AAA010101AAA.xml")));
    // The first XML batch carries the XML's last data line, whose leading '.' appears doubled
    // after a CRLF.
    EXPECT_TRUE(mensaje[esperado.size() + 3].contains("\r\n.."));
    EXPECT_EQ(mensaje.last(), ".\r\n");
    EXPECT_EQ(mensaje.size(), esperado.size() + 3 + 2 + 1);
    // The step reads 6 while the window waits for the reply to the message's end.
    EXPECT_EQ(m->Paso(), 6);
    s->responde("250 2.0.0 Aceptado\r\n");
    EXPECT_EQ(s->nuevos(), QByteArrayList{"QUIT\r\n"});
    s->responde("221 Adios\r\n");
    QApplication::processEvents();
    // WA_DeleteOnClose deletes through a deferred-delete event, so those events are sent here
    // explicitly before the QPointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m.isNull());
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(MailTest, ACopyRecipientGetsItsCommandAndHeaderAndRepliesTogetherCountOnce) {
    ajusta(25);
    test::ScriptedPrompt script;
    auto propio = std::make_unique<SocketGrabador>();
    SocketGrabador* s = propio.get();
    QPointer<Mail> m = ventana("smtp.escuela.mx", std::move(propio));
    m->show();
    QApplication::processEvents();
    // The copy field is filled after show but before the connection completes; the test relies on
    // it being read only when the recipients are sent.
    test::control<QLineEdit>(m, "CCMail")->setText("rh@escuela.mx");
    s->conecta();
    // Greeting, HELO, RSET and MAIL replies arrive each after their command.
    for (const char* r : {"220 hola\r\n", "250 hola\r\n", "250 OK\r\n", "250 OK\r\n"})
        s->responde(r);
    // After the MAIL reply both RCPT TO commands go out, the copy's last.
    EXPECT_EQ(s->nuevos().last(), "RCPT TO: <rh@escuela.mx>\r\n");
    // Both recipients' replies in one arrival: one step.
    s->responde("250 OK\r\n250 OK\r\n");
    EXPECT_EQ(s->nuevos(), QByteArrayList{"DATA\r\n"});
    s->responde("354 Adelante\r\n");
    const auto mensaje = s->nuevos();
    // Index 0 is the To header; the copy's header follows it.
    EXPECT_EQ(mensaje[1], "CC: rh@escuela.mx\r\n");
    m->close();
}

struct CasoRechazo {
    const char* caso;
    bool relay;
    const char* mensaje;
};

class MailRechazoTest : public MailTest, public ::testing::WithParamInterface<CasoRechazo> {};

TEST_P(MailRechazoTest, ARefusedRecipientStopsTheDialogueAndShowsWhy) {
    ServidorSmtp::Opciones o(Modo::Plano);
    (GetParam().relay ? o.sinRelay : o.rechaza) = kPara;
    ServidorSmtp servidor(o);
    ajusta(servidor.puerto(), 5);
    test::ScriptedPrompt script;
    // The error box is answered with Ok, so the wait below ends as soon as it shows.
    script.answer(Answer::Ok);
    QPointer<Mail> m = ventana();
    m->show();
    ASSERT_TRUE(espera([&] { return !script.shown().empty(); }));
    EXPECT_TRUE(script.last().text.contains(QString::fromUtf8(GetParam().mensaje)))
        << test::str(script.last().text);
    EXPECT_EQ(script.last().title, "Error");
    EXPECT_EQ(script.last().icon, platform::Icon::Critical);
    // A refused recipient sends the step back to 0.
    EXPECT_EQ(m->Paso(), 0);
    // No DATA: the server received nothing, and the window stays with what the server said.
    QApplication::processEvents(QEventLoop::AllEvents, 300);
    EXPECT_TRUE(servidor.recibidos(false).empty());
    ASSERT_FALSE(m.isNull());
    EXPECT_TRUE(test::control<QPlainTextEdit>(m, "Recibidos")->toPlainText().contains("550"));
    test::pulsa(m, "Cerrar");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m.isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, MailRechazoTest,
    ::testing::Values(CasoRechazo{"unknown mailbox", false,
                                  "550 5.1.1 Buzon inexistente: <ana.perez@escuela.mx>"},
                      CasoRechazo{"relay refused", true,
                                  "Ese Servidor no permite enviar mails sin cuenta"}),
    [](const auto& info) {
        // Names the two cases Relay and Buzon in the test list.
        return info.param.relay ? std::string("Relay") : std::string("Buzon");
    });

TEST_F(MailTest, UnknownHostSilentServerAndLineBreaksEachStopWithTheirMessage) {
    {
        SCOPED_TRACE("unknown host");
        ajusta(25, 10);
        test::ScriptedPrompt script;
        script.answer(Answer::Ok);
        // The .invalid top-level name is reserved and never resolves, so the lookup fails without
        // any server.
        QPointer<Mail> m = ventana(QStringLiteral("servidor-inexistente.invalid"));
        m->show();
        ASSERT_TRUE(espera([&] { return !script.shown().empty(); }));
        EXPECT_EQ(script.last().text, "No existe el Servidor");
        EXPECT_EQ(script.last().icon, platform::Icon::Warning);
        m->close();
    }
    {
        SCOPED_TRACE("a server that never answers");
        correoprueba::ServidorMudo mudo;
        // A wait of 1 against a server that accepts and says nothing: the time-out must take at
        // least 900 ms, and the 15 s bound leaves room for it.
        ajusta(mudo.puerto(), 1);
        test::ScriptedPrompt script;
        script.answer(Answer::Ok);
        QPointer<Mail> m = ventana();
        QElapsedTimer reloj;
        reloj.start();
        m->show();
        ASSERT_TRUE(espera([&] { return !script.shown().empty(); }, 15000));
        EXPECT_EQ(script.last().text, "Tiempo agotado para conexion");
        EXPECT_GE(reloj.elapsed(), 900);
        // A time-out leaves the step at 0.
        EXPECT_EQ(m->Paso(), 0);
        m->close();
    }
    // Values that would end a command or a header early: refused before any connection.
    const struct {
        const char* campo;
        QString valor;
        const char* palabra;
    } saltos[] = {{"ParaMail", "ana@escuela.mx\r\nBcc: otro@fuera.mx", "destinatario"},
                  {"Titulo", "Recibo\r\nBcc: otro@fuera.mx", "asunto"},
                  {"Nombre", "Escuela\nBcc: otro@fuera.mx", "nombre"},
                  {"CCMail", "rh@escuela.mx\rRCPT TO: <x@fuera.mx>", "copia"}};
    ServidorSmtp servidor(Modo::Plano);
    ajusta(servidor.puerto());
    // Each value carries a CR, an LF or both, which would end a command or a header early.
    for (const auto& s : saltos) {
        SCOPED_TRACE(s.campo);
        test::ScriptedPrompt script;
        script.answer(Answer::Ok);
        QPointer<Mail> m = ventana();
        // Recipient and subject come in through the opener's fields, while name and copy go
        // through the window's own line edits.
        if (QString(s.campo) == "ParaMail")
            m->VAddress = s.valor;
        else if (QString(s.campo) == "Titulo")
            m->VSubject = s.valor;
        else
            test::control<QLineEdit>(m, s.campo)
                ->setText(s.valor);  // fields the opener fills itself
        m->show();
        ASSERT_TRUE(espera([&] { return !script.shown().empty(); }, 5000));
        EXPECT_TRUE(script.last().text.contains(s.palabra)) << test::str(script.last().text);
        // Refused before any connection: the socket stays closed and the server counts no
        // connection.
        EXPECT_EQ(m->Sock1().state(), platform::ClientSocket::Closed);
        QApplication::processEvents(QEventLoop::AllEvents, 300);
        EXPECT_EQ(servidor.conexiones(), 0);
        // Each refusal shows a single message box.
        EXPECT_EQ(script.shown().size(), 1u);
        m->close();
    }
}

}  // namespace
