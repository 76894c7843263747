// The day's mailing after an import: exactly the receipts stamped today and not yet mailed, with
// an address and both files, go out and are marked; a failed one is listed at the end.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>

#include "CorreoPrueba.h"
#include "documents/forms/FrmEnvioAutomatico.h"
#include "documents/forms/frmEMailAutomatico.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "platform/ui/QtPrompt.h"
#include "seal/SecretosFueraDeAlcance.h"
#include "support/Controles.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace correoprueba;
using test::control;
using test::pulsa;

// Expected title of every warning box these tests read: the closing box of the day's mailing, the
// unconfigured-server warning and the box for a password that cannot be opened.
const QString kTitulo = QStringLiteral("Enviando Documentos Electrónicos VELSARIO");

// Every test runs against a pinned clock, so "stamped today" means the same day on each run.
// Receipt 19's CUANDO is moved to the evening before that day so that it falls outside the
// selection.
class EnvioAutomaticoTest : public BaseCorreo {
protected:
    void SetUp() override {
        BaseCorreo::SetUp();
        platform::Clock::set(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
    }
    // The clock is reset before the base teardown, mirroring SetUp, so tests run later see real
    // time again.
    void TearDown() override {
        platform::Clock::reset();
        BaseCorreo::TearDown();
    }
    // Sets the FACELEC mark of series A's folio. An empty QVariant binds SQL NULL, which is how
    // receipt 18 gets a null mark. After a run, "2" is the mark of a receipt that was mailed or
    // tried.
    void ponFacelec(long long folio, const QVariant& valor) {
        ejecuta("UPDATE DATOSELECTRONICA SET FACELEC = ? WHERE SERIE = 'A' AND FOLIO = ?",
                {valor, folio});
    }
};

// Folios 13 to 23 each stand for one case. Mailed: 13 (XML rewritten without its stamp), 15, 16
// (padded address) and 22 (XML deleted). Kept out: 14 (stored stamp damaged), 17 (already marked),
// 18 (null mark), 19 (yesterday), 20 (blank address) and 21 (empty PDF). Folio 23 has a malformed
// address, so it is tried, fails and is listed.
TEST_F(EnvioAutomaticoTest, MailsAndMarksExactlyTheDaysUnmailedReceiptsAndListsTheFailedOne) {
    // The server demands STARTTLS and these exact credentials, so a mail arrives only if the
    // configured password was read back correctly.
    ServidorSmtp servidor({ServidorSmtp::Modo::StartTls, "nomina@escuela.mx", "Clave-123"});
    configuraCorreo("127.0.0.1", servidor.puerto(), true, true, "nomina@escuela.mx", "Clave-123");
    // These VARSIS texts must never appear. Subjects are built as "Nomina/A<folio> <name>" and the
    // body stays empty, as checked below.
    ejecuta("UPDATE VARSIS SET ASUNTOCORREO = 'No debe usarse', MENSAJECORREO = 'Tampoco'");
    const QString a13 = reciboTimbrado("A", 13, "Sin Timbre", "sintimbre@escuela.mx", 13);
    reciboTimbrado("A", 14, "Timbre Dañado", "danado@escuela.mx", 14);
    const QString a15 = reciboTimbrado("A", 15, "W", "ana@escuela.mx", 15);
    // The double space inside the name survives into the subject. The spaces around the address
    // are trimmed before RCPT.
    const QString a16 = reciboTimbrado("A", 16, "Luis Ñúñez  Ávila", " luis@escuela.mx ", 16);
    reciboTimbrado("A", 17, "Ya Enviado", "ya@escuela.mx", 17);
    reciboTimbrado("A", 18, "Sin Marca", "nulo@escuela.mx", 18);
    reciboTimbrado("A", 19, "De Ayer", "ayer@escuela.mx", 19);
    reciboTimbrado("A", 20, "Sin Correo", "   ", 20);
    const QString a21 = reciboTimbrado("A", 21, "Pdf Vacio", "vacio@escuela.mx", 21);
    const QString a22 = reciboTimbrado("A", 22, "Sin Xml", "sinxml@escuela.mx", 22);
    reciboTimbrado("A", 23, "Mal Correo", "sin-arroba", 23);
    ponFacelec(17, 2);
    ponFacelec(18, QVariant());
    ejecuta(
        "UPDATE DATOSELECTRONICA SET CUANDO = '2024-03-14 18:00:00' WHERE SERIE = 'A' AND FOLIO = "
        "19");
    // Truncating receipt 21's PDF leaves an empty file. That counts as unusable, so 21 is not sent
    // and its mark stays "0".
    QFile vacio(a21 + ".pdf");
    ASSERT_TRUE(vacio.open(QIODevice::WriteOnly | QIODevice::Truncate));
    vacio.close();
    // A missing XML, and one that lost its stamp, are written again before they go; one that
    // cannot be is not sent.
    quitaTimbre("A", 22, XmlSinTimbre::Borrado);
    quitaTimbre("A", 13, XmlSinTimbre::Reescrito);
    quitaTimbre("A", 14, XmlSinTimbre::Reescrito);
    // Receipt 14's XML lost its stamp and its stored stamp is also damaged, so it cannot be
    // rebuilt. It is not sent, stays "0" and is named in the closing box.
    danaTimbreGuardado("A", 14);

    // The status list is copied inside the modal callback because the window closes at the end of
    // the run (checked below). After `Muestra` returns, the list could no longer be read.
    QStringList lineas;
    test::ScriptedPrompt prompt;
    prompt.onModal([&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Envio Automatico");
        pulsa(w, "CmdEnviarDocumentos");
        for (int i = 0; i < control<QListWidget>(w, "lstStatus")->count(); ++i)
            lineas << control<QListWidget>(w, "lstStatus")->item(i)->text();
        QApplication::processEvents();
        EXPECT_FALSE(w->isVisible());
        return 0;
    });
    // Queues Ok for the closing box the run shows after the modal window returns.
    prompt.answer(platform::Answer::Ok);
    FrmEnvioAutomatico::Muestra();

    const auto recibidos = servidor.recibidos();
    // Exactly four mails arrive, in folio order: 13, 15, 16, 22.
    ASSERT_EQ(recibidos.size(), 4u);
    EXPECT_EQ(recibidos[0].leido["subject"].toString(), "Nomina/A13 Sin Timbre");
    EXPECT_EQ(recibidos[1].leido["subject"].toString(), "Nomina/A15 W");
    EXPECT_EQ(recibidos[2].leido["subject"].toString(), "Nomina/A16 Luis Ñúñez  Ávila");
    EXPECT_EQ(recibidos[3].leido["subject"].toString(), "Nomina/A22 Sin Xml");
    EXPECT_EQ(recibidos[1].sobre["rcpt_tos"].toArray().first().toString(), "ana@escuela.mx");
    EXPECT_EQ(recibidos[2].sobre["rcpt_tos"].toArray().first().toString(), "luis@escuela.mx");
    // For each mail, the first attachment must equal the PDF on disk and the second the XML on
    // disk after the run. The UUID in the attached XML must match the stored one, which shows that
    // the rewritten XMLs of 13 and 22 carry the saved stamp.
    const std::pair<long long, QString> enviados[] = {{13, a13}, {15, a15}, {16, a16}, {22, a22}};
    for (size_t i = 0; i < std::size(enviados); ++i) {
        const auto& r = recibidos[i];
        const auto& [folio, base] = enviados[i];
        EXPECT_EQ(r.leido["cuerpo"].toString(), "");
        const auto adjuntos = r.leido["adjuntos"].toArray();
        ASSERT_EQ(adjuntos.size(), 2);
        EXPECT_EQ(QByteArray::fromBase64(adjuntos[0].toObject()["datos"].toString().toLatin1()),
                  lee(base + ".pdf"));
        EXPECT_EQ(QByteArray::fromBase64(adjuntos[1].toObject()["datos"].toString().toLatin1()),
                  lee(base + ".xml"));
        EXPECT_EQ(uuidDelTimbre(adjuntoXml(r)), uuidGuardado("A", folio)) << "folio " << folio;
    }

    // Expected marks. Mailed receipts and the failed 23 become "2", and 17 keeps its "2". Receipts
    // 14, 19, 20 and 21 stay "0", and 18 stays NULL, so a blank address is skipped untouched while
    // a malformed one is tried and marked.
    const std::pair<long long, const char*> marcas[] = {
        {13, "2"}, {14, "0"}, {15, "2"}, {16, "2"}, {17, "2"}, {18, "NULL"},
        {19, "0"}, {20, "0"}, {21, "0"}, {22, "2"}, {23, "2"}};
    for (const auto& [folio, esperado] : marcas)
        EXPECT_EQ(facelec("A", folio), esperado) << "folio " << folio;

    // The list shows the last mail's lines only, its error among them.
    EXPECT_EQ(lineas.first(), "Confirmando Conexión a Internet...");
    EXPECT_TRUE(lineas.last().startsWith("Error: La dirección de correo \"sin-arroba\""))
        << lineas.last().toStdString();
    // The last of the two shown is the closing warning. It names each failure as "Serie A Folio N
    // - name: reason", here 23 and 14, and leaves out sent receipts such as 15.
    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_EQ(prompt.last().title, kTitulo);
    EXPECT_EQ(prompt.last().icon, platform::Icon::Warning);
    EXPECT_TRUE(
        prompt.last().text.contains("Serie A Folio 23 - Mal Correo: La dirección de correo"))
        << prompt.last().text.toStdString();
    EXPECT_TRUE(prompt.last().text.contains(
        "Serie A Folio 14 - Timbre Dañado: No se envió el correo. El XML del "
        "documento A14"))
        << prompt.last().text.toStdString();
    EXPECT_FALSE(prompt.last().text.contains("Folio 15"));
}

// A server silent in its greeting, or after the recipient, is cut at the time-out: the list and
// the closing box tell it in the program's own sentence, without libcurl's number or words.
TEST_F(EnvioAutomaticoTest, AServerThatStoppedAnsweringIsListedInTheProgramsOwnWords) {
    // A two-second time-out makes the expected sentence say "2 segundos". The setting is cleared
    // at the end so later tests get the default again.
    platform::Settings::setValue("VELSARIO", "MailTimeoutSeconds", "2");
    ServidorMudo mudo;
    ServidorSmtp::Opciones opciones(ServidorSmtp::Modo::Plano);
    opciones.callaTrasRcpt = true;
    ServidorSmtp trasRcpt(opciones);
    const QString kSentencia = QStringLiteral("El servidor de correo no respondió en 2 segundos.");
    // The first server accepts the connection but never greets. The second answers until RCPT and
    // then falls silent, so each stage of the conversation has to time out on its own.
    const std::pair<const char*, int> casos[] = {{"silent in its greeting", mudo.puerto()},
                                                 {"silent after RCPT", trasRcpt.puerto()}};
    long long folio = 14;
    for (const auto& [caso, puerto] : casos) {
        SCOPED_TRACE(caso);
        // Each case stamps a new folio. The previous case's receipt is already marked "2" and is
        // not picked again.
        reciboTimbrado("A", ++folio, "W", "ana@escuela.mx", folio);
        configuraCorreo("127.0.0.1", puerto, false, false);
        QStringList lineas;
        test::ScriptedPrompt prompt;
        prompt.onModal([&](QWidget* w) {
            pulsa(w, "CmdEnviarDocumentos");
            for (int i = 0; i < control<QListWidget>(w, "lstStatus")->count(); ++i)
                lineas << control<QListWidget>(w, "lstStatus")->item(i)->text();
            return 0;
        });
        prompt.answer(platform::Answer::Ok);
        QElapsedTimer reloj;
        reloj.start();
        FrmEnvioAutomatico::Muestra();
        // A two-second cut per case must finish well under eight seconds. A hang would break this
        // bound.
        EXPECT_LT(reloj.elapsed(), 8000);
        ASSERT_FALSE(lineas.isEmpty());
        EXPECT_EQ(lineas.last(), "Error: " + kSentencia);
        ASSERT_EQ(prompt.shown().size(), 2u);
        EXPECT_TRUE(prompt.last().text.contains(
            QStringLiteral("Serie A Folio %1 - W: ").arg(folio) + kSentencia))
            << prompt.last().text.toStdString();
        EXPECT_FALSE(prompt.last().text.contains("28")) << prompt.last().text.toStdString();
        EXPECT_FALSE(prompt.last().text.contains("Timeout")) << prompt.last().text.toStdString();
        // Marked all the same, as any failed mail of the run.
        EXPECT_EQ(facelec("A", folio), "2");
    }
    // The server that went silent after RCPT never completed a message.
    EXPECT_TRUE(trasRcpt.recibidos(false).empty());
    platform::Settings::setValue("VELSARIO", "MailTimeoutSeconds", "");
}

// A domain of only spaces counts as no server configured. The warning is shown and nothing is
// sent.
TEST_F(EnvioAutomaticoTest, WithoutAConfiguredServerWarnsAndAfterNoDoesNothing) {
    reciboTimbrado("A", 15, "W", "ana@escuela.mx", 15);
    ejecuta("UPDATE VARSIS SET DOMINIO = '  '");
    {
        test::ScriptedPrompt prompt;
        prompt.onModal([](QWidget* w) {
            pulsa(w, "CmdEnviarDocumentos");
            QApplication::processEvents();
            EXPECT_FALSE(w->isVisible());
            return 0;
        });
        prompt.answer(platform::Answer::Ok);
        FrmEnvioAutomatico::Muestra();
        EXPECT_EQ(prompt.last().text,
                  "No esta Configurado El Correo, (Configure en: Datos de "
                  "Contribuyente/Pestaña Variables del Sistema");
        EXPECT_EQ(prompt.last().title, kTitulo);
        EXPECT_EQ(prompt.last().icon, platform::Icon::Warning);
    }
    {
        // A closed port means any attempt to send would fail and add a box. Only one shown entry
        // proves that, with Option2 checked, no attempt was made. Receipt 15 stays "0" after both
        // blocks.
        configuraCorreo("127.0.0.1", puertoCerrado(), false, false);
        test::ScriptedPrompt prompt;
        prompt.onModal([](QWidget* w) {
            control<QRadioButton>(w, "Option2")->setChecked(true);
            pulsa(w, "CmdEnviarDocumentos");
            QApplication::processEvents();
            EXPECT_FALSE(w->isVisible());
            return 0;
        });
        FrmEnvioAutomatico::Muestra();
        EXPECT_EQ(prompt.shown().size(), 1u);
    }
    EXPECT_EQ(facelec("A", 15), "0");
}

// A mail password this session cannot open (the folder key it cannot read, or sealed under
// another folder's key): one box says why, nothing reaches the server and no receipt is marked;
// once the password opens, the same receipts go out and are marked.
TEST_F(EnvioAutomaticoTest, AMailPasswordThisSessionCannotOpenSendsAndMarksNothing) {
    const QString usuario = QStringLiteral("nomina@escuela.mx");
    const QString password = QStringLiteral("Clave-123");
    ServidorSmtp servidor({ServidorSmtp::Modo::StartTls, usuario, password});
    const struct {
        const char* nombre;
        test::Alcance alcance;
        QStringList dice;
    } casos[] = {{"the folder key unreadable",
                  test::Alcance::CarpetaIlegible,
                  {"esta sesión no puede leer la clave de las contraseñas de la carpeta de datos",
                   "a quien administra la carpeta de datos"}},
                 {"sealed under another folder's key",
                  test::Alcance::OtraClave,
                  {"vuelva a capturarla en \"Datos de Contribuyente\"", "otra carpeta de datos"}}};
    // Each case stamps two fresh folios (15 and 16, then 17 and 18). `enviados` counts what the
    // shared server holds so far, so a case can check that nothing new arrived.
    long long folio = 14;
    size_t enviados = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The unreadable-folder-key case is not run when the connection is to a server.
        if (c.alcance == test::Alcance::CarpetaIlegible && db.isServer()) continue;
        const long long a = ++folio, b = ++folio;
        reciboTimbrado("A", a, "Ana", "ana@escuela.mx", a);
        reciboTimbrado("A", b, "Luis", "luis@escuela.mx", b);
        configuraCorreo("127.0.0.1", servidor.puerto(), true, true, usuario, password);
        // Held in an optional so that reset() below ends its effect before the same password is
        // configured again. `sella` seals the password under the key this session cannot open, and
        // `aplica` puts that state in place.
        std::optional<test::SecretosFueraDeAlcance> fuera(std::in_place, db, c.alcance);
        ejecuta("UPDATE VARSIS SET PASSWORDCORREO = ?", {fuera->sella(password)});
        fuera->aplica();
        if (c.alcance == test::Alcance::CarpetaIlegible)
            ASSERT_TRUE(QFileInfo(fuera->archivoClave()).isDir());
        {
            test::ScriptedPrompt prompt;
            prompt.onModal([](QWidget* w) {
                pulsa(w, "CmdEnviarDocumentos");
                QApplication::processEvents();
                EXPECT_FALSE(w->isVisible());
                return 0;
            });
            prompt.answer(platform::Answer::Ok);
            FrmEnvioAutomatico::Muestra();
            // Exactly one message: the single explanation. There are no per-receipt failure lines
            // and no closing list.
            ASSERT_EQ(prompt.messages().size(), 1) << prompt.messages().join('\n').toStdString();
            const auto caja = prompt.last();
            EXPECT_EQ(caja.title, kTitulo);
            EXPECT_EQ(caja.icon, platform::Icon::Warning);
            EXPECT_TRUE(caja.text.startsWith("No se envió ningún documento por correo"))
                << caja.text.toStdString();
            for (const QString& d : c.dice)
                EXPECT_TRUE(caja.text.contains(d)) << caja.text.toStdString();
            if (c.alcance == test::Alcance::CarpetaIlegible)
                EXPECT_TRUE(caja.text.contains(fuera->archivoClave())) << caja.text.toStdString();
        }
        for (const long long f : {a, b}) EXPECT_EQ(facelec("A", f), "0") << "folio " << f;
        EXPECT_EQ(servidor.recibidos().size(), enviados);

        // The password open again (the key back, or typed again): the same receipts go out.
        fuera.reset();
        // Configuring again stores the password so the session can open it. The same two receipts
        // then go out, are marked "2" and raise no message.
        configuraCorreo("127.0.0.1", servidor.puerto(), true, true, usuario, password);
        test::ScriptedPrompt prompt;
        prompt.onModal([](QWidget* w) {
            pulsa(w, "CmdEnviarDocumentos");
            return 0;
        });
        FrmEnvioAutomatico::Muestra();
        EXPECT_EQ(prompt.messages(), QStringList());
        enviados += 2;
        EXPECT_EQ(servidor.recibidos().size(), enviados);
        for (const long long f : {a, b}) EXPECT_EQ(facelec("A", f), "2") << "folio " << f;
    }
}

// The offer after a generation, its mail password sealed under another folder's key: one box
// says why and that the receipt stays to be mailed, nothing reaches the server and the receipt is
// not marked. Typed again, the day's mail sends it, once.
TEST_F(EnvioAutomaticoTest, TheOfferWithAPasswordThisSessionCannotOpenTriesAndMarksNothing) {
    // The offer shown after a generation (`frmEMailAutomatico`) for one receipt, with its password
    // sealed under another folder's key.
    const QString usuario = QStringLiteral("nomina@escuela.mx");
    const QString password = QStringLiteral("Clave-123");
    ServidorSmtp servidor({ServidorSmtp::Modo::StartTls, usuario, password});
    reciboTimbrado("A", 15, "Ana", "ana@escuela.mx", 15);
    configuraCorreo("127.0.0.1", servidor.puerto(), true, true, usuario, password);
    {
        test::SecretosFueraDeAlcance fuera(db, test::Alcance::OtraClave);
        ejecuta("UPDATE VARSIS SET PASSWORDCORREO = ?", {fuera.sella(password)});
        fuera.aplica();
        test::ScriptedPrompt prompt;
        prompt.onModal([](QWidget* w) {
            pulsa(w, "CmdEnviarDocumentos");
            QApplication::processEvents();
            EXPECT_FALSE(w->isVisible());
            return 0;
        });
        prompt.answer(platform::Answer::Ok);
        frmEMailAutomatico::Muestra("A", 15);
        ASSERT_EQ(prompt.messages().size(), 1) << prompt.messages().join('\n').toStdString();
        const auto caja = prompt.last();
        EXPECT_EQ(caja.icon, platform::Icon::Warning);
        for (const char* d :
             {"No se envió el correo. El documento queda por enviar.", "otra carpeta de datos",
              "vuelva a capturarla en \"Datos de Contribuyente\""})
            EXPECT_TRUE(caja.text.contains(d)) << caja.text.toStdString();
        // The advice to type the password again must appear once, in any case, not repeated by two
        // layers of the message.
        EXPECT_EQ(caja.text.count("vuelva a capturar", Qt::CaseInsensitive), 1)
            << caja.text.toStdString();
    }
    EXPECT_EQ(facelec("A", 15), "0");
    EXPECT_TRUE(servidor.recibidos().empty());

    configuraCorreo("127.0.0.1", servidor.puerto(), true, true, usuario, password);
    // Two runs of the day's mailing. The first sends receipt 15 and marks it, and the second finds
    // it marked, so the server holds exactly one mail.
    for (int vez = 0; vez < 2; ++vez) {
        test::ScriptedPrompt prompt;
        prompt.onModal([](QWidget* w) {
            pulsa(w, "CmdEnviarDocumentos");
            return 0;
        });
        FrmEnvioAutomatico::Muestra();
        EXPECT_EQ(prompt.messages(), QStringList());
    }
    const auto recibidos = servidor.recibidos();
    ASSERT_EQ(recibidos.size(), 1u);
    EXPECT_EQ(recibidos[0].sobre["rcpt_tos"].toArray().first().toString(), "ana@escuela.mx");
    EXPECT_EQ(facelec("A", 15), "2");
}

// Many receipts without their PDF, each named with the steps to write it: the closing box, shown
// on screen, fits a 1366x768 screen with its buttons whatever their number, every one of them in
// it.
TEST_F(EnvioAutomaticoTest, TheBoxOfManyReceiptsWithoutTheirPdfFitsTheScreen) {
    ServidorSmtp servidor(ServidorSmtp::Opciones(ServidorSmtp::Modo::Plano));
    configuraCorreo("127.0.0.1", servidor.puerto(), false, false);
    constexpr int kRecibos = 12;
    QString nombreBase;
    for (int i = 0; i < kRecibos; ++i)
        nombreBase = QFileInfo(reciboTimbrado("A", 30 + i, QStringLiteral("Trabajador %1").arg(i),
                                              "trabajador@escuela.mx", 30 + i))
                         .fileName();
    // The series' folder moved to one whose PDFs' paths are 60 characters long: none is there.
    const int relleno = 60 - static_cast<int>(dir.path().size() + nombreBase.size() + 6);
    const QString carpeta = dir.filePath(QString(std::max(relleno, 1), u'c'));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    // The series now points at an empty folder, so none of the 12 PDFs is found and each receipt
    // is listed as missing its PDF.
    ejecuta("UPDATE CLAFIEL SET RUTA = ? WHERE SERIE = 'A'", {carpeta});

    // A real Qt prompt is installed so the closing box is an actual widget with a geometry. It is
    // uninstalled after the click handler returns.
    platform::ui::QtPrompt pantalla;
    platform::installPrompt(&pantalla);
    FrmEnvioAutomatico ventana;
    ventana.show();
    QRect caja;
    QString texto;
    QTimer buscador;
    // Every 50 ms the timer looks for a visible modal other than the window. Once found, it
    // records the box's frame and label text, optionally saves a screenshot, checks that every
    // button's bottom lies inside the box, and clicks the first button. That click ends the box's
    // event loop so the click handler below can return. A box without buttons is closed and
    // reported.
    QObject::connect(&buscador, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == &ventana || !w->isVisible()) return;
        buscador.stop();
        caja = w->frameGeometry();
        for (const QLabel* l : w->findChildren<QLabel*>()) texto += l->text();
        if (const QString dir = qEnvironmentVariable("VELSARIO_SAMPLE_DIR"); !dir.isEmpty()) {
            QDir().mkpath(QDir(dir).filePath("correo"));
            w->grab().save(QDir(dir).filePath("correo/caja-correo-del-dia.png"));
        }
        const auto botones = w->findChildren<QPushButton*>();
        if (botones.isEmpty()) {
            ADD_FAILURE() << "a box without buttons";
            w->close();
            return;
        }
        for (QPushButton* b : botones)
            EXPECT_LE(b->mapTo(w, QPoint(0, b->height())).y(), caja.height()) << "on screen";
        botones.first()->click();
    });
    buscador.start(50);
    // Called directly on the shown window. It blocks inside the closing box until the timer clicks
    // it.
    ventana.CmdEnviarDocumentos_Click();
    buscador.stop();
    platform::installPrompt(nullptr);

    ASSERT_FALSE(caja.isNull()) << "no box shown";
    // The box must fit a 1366x768 screen, and each of the 12 lines must still be in its text.
    EXPECT_LE(caja.height(), 768);
    EXPECT_LE(caja.width(), 1366);
    for (int i = 0; i < kRecibos; ++i)
        EXPECT_TRUE(texto.contains(
            QStringLiteral("Serie A Folio %1 - Trabajador %2: Falta el PDF").arg(30 + i).arg(i)))
            << i;
    EXPECT_TRUE(servidor.recibidos(false).empty());
}

TEST_F(EnvioAutomaticoTest, ItsHeadLineSaysHowManyWereStampedWhenARunDidNotStampThemAll) {
    // An empty legend gives the default head line. A given legend, such as a partial stamping
    // count, is shown verbatim.
    const std::pair<QString, QString> casos[] = {
        {QString(), QStringLiteral("Documento(s) Generado(s) Exitosamente")},
        {QStringLiteral("Se timbraron 5 de 29 documentos"),
         QStringLiteral("Se timbraron 5 de 29 documentos")}};
    for (const auto& [leyenda, linea] : casos) {
        test::ScriptedPrompt prompt;
        QString vista;
        // The label is read while the window is up, before it returns.
        prompt.onModal([&vista](QWidget* w) {
            vista = control<QLabel>(w, "lblGenerados")->text();
            return 0;
        });
        FrmEnvioAutomatico::Muestra(leyenda);
        EXPECT_EQ(vista, linea);
    }
}

}  // namespace
