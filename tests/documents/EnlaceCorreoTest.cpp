// A receipt's PDF in the series' output folder replaced by a link to a file of the sender's own
// (anyone of the group may replace a file there): no mail road sends what the link points at. The
// browser's mail, the offer after generation, the day's mail and the socket window each refuse
// it in words naming the PDF and saying how it is written again, the SMTP server on loopback
// receives nothing, and the receipt is not marked as mailed: it stays to be mailed. Once the link
// is removed and those steps are followed, the day's mail sends it once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <memory>

#include "CorreoPrueba.h"
#include "DocumentosPrueba.h"
#include "documents/CorreoDocumento.h"
#include "documents/forms/FrmEnvioAutomatico.h"
#include "documents/forms/Mail.h"
#include "documents/forms/frmEMail.h"
#include "documents/forms/frmEMailAutomatico.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "platform/SharedFolderFile.h"
#include "printing/HerramientasVisor.h"
#include "printing/forms/FrmVisorReporte.h"
#include "printing/forms/frmDestinoExportar.h"
#include "support/Controles.h"
#include "support/EnlacePlantado.h"
#include "support/Lectores.h"
#include "support/ScriptedPrompt.h"
#include "support/TuboVigilado.h"

namespace {

using namespace correoprueba;

const QByteArray kSecreto = "contenido propio que nadie debe recibir por correo\n";

// One road that mails the receipt A 15, run with its window answered as the clerk does.
struct Camino {
    const char* nombre;
    std::function<void(const QString& base)> envia;
};
void PrintTo(const Camino& c, std::ostream* os) { *os << c.nombre; }

const Camino kCaminos[] = {
    {"CorreoDelNavegador",
     [](const QString& base) {
         test::ScriptedPrompt prompt;
         prompt.onModal([](QWidget*) { return 0; });
         prompt.answer(platform::Answer::Ok);
         documents::EnviaCorreoDocumento("ana@escuela.mx", "NOMINAS/A15 Ana", "", base + ".pdf",
                                         base + ".xml");
         ASSERT_EQ(prompt.shown().size(), 2u);
         EXPECT_EQ(prompt.last().text, documents::AdjuntoEsEnlace(base + ".pdf"));
     }},
    {"OfertaTrasGenerar",
     [](const QString& base) {
         test::ScriptedPrompt prompt;
         prompt.onModal([](QWidget* w) {
             test::pulsa(w, "CmdEnviarDocumentos");
             return 0;
         });
         prompt.answer(platform::Answer::Ok);
         frmEMailAutomatico::Muestra("A", 15);
         EXPECT_EQ(prompt.last().text, documents::AdjuntoEsEnlace(base + ".pdf"));
     }},
    {"CorreoDelDia",
     [](const QString& base) {
         test::ScriptedPrompt prompt;
         prompt.onModal([](QWidget* w) {
             test::pulsa(w, "CmdEnviarDocumentos");
             return 0;
         });
         prompt.answer(platform::Answer::Ok);
         FrmEnvioAutomatico::Muestra();
         ASSERT_EQ(prompt.shown().size(), 2u);
         EXPECT_TRUE(prompt.last().text.contains("Serie A Folio 15 - Ana: " +
                                                 platform::files::linkRefusal(base + ".pdf")))
             << prompt.last().text.toStdString();
     }},
    {"VentanaDeSocket",
     [](const QString& base) {
         test::ScriptedPrompt prompt;
         prompt.answer(platform::Answer::Ok);
         QPointer<Mail> m = new Mail;
         m->setAttribute(Qt::WA_DeleteOnClose);
         m->VServer = QStringLiteral("127.0.0.1");
         m->VFrom = QStringLiteral("nomina@escuela.mx");
         m->VAddress = QStringLiteral("ana@escuela.mx");
         m->VSubject = QStringLiteral("Recibo A15");
         m->VArchivoPDF = base + ".pdf";
         m->VArchivoXML = base + ".xml";
         m->show();
         QDeadlineTimer fin(5000);
         while (prompt.shown().empty() && !fin.hasExpired())
             QApplication::processEvents(QEventLoop::AllEvents, 20);
         ASSERT_EQ(prompt.shown().size(), 1u);
         EXPECT_EQ(prompt.last().text, documents::AdjuntoEsEnlace(base + ".pdf"));
         delete m.data();
     }},
};

class EnlaceCorreoTest : public BaseCorreo, public ::testing::WithParamInterface<Camino> {
protected:
    void SetUp() override {
        BaseCorreo::SetUp();
        platform::Clock::set(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
    }
    void TearDown() override {
        platform::Clock::reset();
        BaseCorreo::TearDown();
    }
};

TEST_P(EnlaceCorreoTest, APdfThatIsALinkIsRefusedNothingSentAndTheReceiptLeftToBeMailed) {
    ServidorSmtp servidor(ServidorSmtp::Opciones(ServidorSmtp::Modo::Plano));
    configuraCorreo("127.0.0.1", servidor.puerto(), false, false);
    platform::Settings::setValue("VELSARIO", "PuertoCorreoSocket",
                                 QString::number(servidor.puerto()));
    const QString base = reciboTimbrado("A", 15, "Ana", "ana@escuela.mx", 15);
    const QString propio = dir.filePath("propio.txt");
    {
        QFile f(propio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kSecreto);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(propio).constData(), 0600), 0);
    ASSERT_TRUE(QFile::remove(base + ".pdf"));
    ASSERT_EQ(::symlink(QFile::encodeName(propio).constData(),
                        QFile::encodeName(base + ".pdf").constData()),
              0);
    const QString antes = facelec("A", 15);

    GetParam().envia(base);

    EXPECT_EQ(servidor.conexiones(), 0) << "nothing reached the server";
    EXPECT_TRUE(servidor.recibidos(false).empty());
    EXPECT_EQ(facelec("A", 15), antes) << "left to be mailed";
    EXPECT_EQ(lee(propio), kSecreto);
    EXPECT_TRUE(QFileInfo(base + ".pdf").isSymLink());
}

// A pipe in the PDF's place (anyone of the group may make one in the output folder) is never
// waited on: each road answers within seconds, the server receives nothing and the receipt stays
// to be mailed.
TEST_F(EnlaceCorreoTest, APdfThatIsAPipeIsNeverWaitedOnAndNothingIsSent) {
    ServidorSmtp servidor(ServidorSmtp::Opciones(ServidorSmtp::Modo::Plano));
    configuraCorreo("127.0.0.1", servidor.puerto(), false, false);
    const QString base = reciboTimbrado("A", 15, "Ana", "ana@escuela.mx", 15);
    ASSERT_TRUE(QFile::remove(base + ".pdf"));
    const test::TuboVigilado tubo(base + ".pdf");
    ASSERT_TRUE(tubo.plantado());
    const QString antes = facelec("A", 15);
    const struct {
        const char* nombre;
        std::function<void(const test::ScriptedPrompt&)> envia;
        bool caja;          // the road's box names the pipe
        bool modal = true;  // the road opens its window modally
    } caminos[] = {
        {"CorreoDelNavegador",
         [&](const test::ScriptedPrompt&) {
             documents::EnviaCorreoDocumento("ana@escuela.mx", "NOMINAS/A15 Ana", "", base + ".pdf",
                                             base + ".xml");
         },
         true},
        {"OfertaTrasGenerar",
         [](const test::ScriptedPrompt&) { frmEMailAutomatico::Muestra("A", 15); }, true},
        // The day's mail passes the receipt over and names it with the pipe at its end.
        {"CorreoDelDia", [](const test::ScriptedPrompt&) { FrmEnvioAutomatico::Muestra(); }, true},
        {"VentanaDeSocket",
         // The mail window reads the attachments once the server answers its greeting.
         [&](const test::ScriptedPrompt& prompt) {
             platform::Settings::setValue("VELSARIO", "PuertoCorreoSocket",
                                          QString::number(servidor.puerto()));
             QPointer<Mail> m = new Mail;
             m->setAttribute(Qt::WA_DeleteOnClose);
             m->VServer = QStringLiteral("127.0.0.1");
             m->VFrom = QStringLiteral("nomina@escuela.mx");
             m->VAddress = QStringLiteral("ana@escuela.mx");
             m->VSubject = QStringLiteral("Recibo A15");
             m->VArchivoPDF = base + ".pdf";
             m->VArchivoXML = base + ".xml";
             m->show();
             QDeadlineTimer fin(5000);
             while (prompt.shown().empty() && !fin.hasExpired())
                 QApplication::processEvents(QEventLoop::AllEvents, 20);
             delete m.data();
         },
         true, false},
    };
    for (const auto& c : caminos) {
        SCOPED_TRACE(c.nombre);
        test::ScriptedPrompt prompt;
        if (c.modal)
            prompt.onModal([](QWidget* w) {
                if (w->findChild<QWidget*>("CmdEnviarDocumentos"))
                    test::pulsa(w, "CmdEnviarDocumentos");
                return 0;
            });
        if (c.caja) prompt.answer(platform::Answer::Ok);
        QElapsedTimer reloj;
        reloj.start();
        c.envia(prompt);
        EXPECT_LT(reloj.elapsed(), 5000) << "nothing waits";
        EXPECT_TRUE(servidor.recibidos(false).empty());
        EXPECT_EQ(facelec("A", 15), antes) << "left to be mailed";
        if (c.caja) {
            EXPECT_TRUE(prompt.last().text.contains(base + ".pdf"))
                << prompt.last().text.toStdString();
            EXPECT_TRUE(prompt.last().text.contains("tubería con nombre"))
                << prompt.last().text.toStdString();
            // Removing the pipe leaves the receipt without its PDF: the box says how it is
            // written again, as a link's does.
            EXPECT_TRUE(prompt.last().text.contains("escriba en Archivo " + base + ".pdf"))
                << prompt.last().text.toStdString();
        }
    }
    EXPECT_FALSE(tubo.soltado());
}

// Once the link or the pipe is removed, as its box says, the browser's mail tried again names the
// missing PDF with the same steps to write it.
TEST_F(EnlaceCorreoTest, TheBrowsersRetryAfterTheLinkOrPipeIsRemovedGivesTheSteps) {
    ServidorSmtp servidor(ServidorSmtp::Opciones(ServidorSmtp::Modo::Plano));
    configuraCorreo("127.0.0.1", servidor.puerto(), false, false);
    const QString base = reciboTimbrado("A", 15, "Ana", "ana@escuela.mx", 15);
    const QString pdf = base + ".pdf";
    ASSERT_TRUE(QFile::remove(pdf));
    const QString antes = facelec("A", 15);
    const auto correoDelNavegador = [&] {
        test::ScriptedPrompt prompt;
        prompt.onModal([](QWidget*) { return 0; });
        prompt.answer(platform::Answer::Ok);
        documents::EnviaCorreoDocumento("ana@escuela.mx", "NOMINAS/A15 Ana", "", pdf,
                                        base + ".xml");
        return prompt.messages().join('\n');
    };
    for (const bool esTubo : {false, true}) {
        SCOPED_TRACE(esTubo ? "a pipe" : "a link");
        std::unique_ptr<test::TuboVigilado> tubo;
        const test::EnlacePlantado enlace(dir.path(), QStringLiteral("propio.pdf"), true);
        if (esTubo) {
            tubo = std::make_unique<test::TuboVigilado>(pdf);
            ASSERT_TRUE(tubo->plantado());
        } else {
            ASSERT_TRUE(enlace.planta(pdf));
        }
        const QString rechazo = correoDelNavegador();
        EXPECT_TRUE(rechazo.contains("escriba en Archivo " + pdf)) << rechazo.toStdString();
        if (tubo) EXPECT_FALSE(tubo->soltado());
        tubo.reset();
        QFile::remove(pdf);

        const QString reintento = correoDelNavegador();
        EXPECT_TRUE(
            reintento.contains("No se ha encontrado el archivo en la siguiente ruta: " + pdf))
            << reintento.toStdString();
        for (const char* paso : {"Documentos Electrónicos", "\"Visualizar PDF\"", "\"Exportar\"",
                                 "\"Portable Document Format (PDF)\""})
            EXPECT_TRUE(reintento.contains(QString::fromUtf8(paso))) << paso;
        EXPECT_TRUE(reintento.contains("escriba en Archivo " + pdf)) << reintento.toStdString();
        EXPECT_EQ(servidor.conexiones(), 0);
        EXPECT_EQ(facelec("A", 15), antes) << "left to be mailed";
    }
}

INSTANTIATE_TEST_SUITE_P(Caminos, EnlaceCorreoTest, ::testing::ValuesIn(kCaminos),
                         [](const auto& info) { return std::string(info.param.nombre); });

class PdfDeNuevoTest : public documentosprueba::BaseDocumentos {
protected:
    // The day's mail run as the clerk does; the words of its closing box (`caja`: one is due),
    // empty when none.
    QString correoDelDia(bool caja) {
        test::ScriptedPrompt prompt;
        prompt.onModal([](QWidget* w) {
            test::pulsa(w, "CmdEnviarDocumentos");
            return 0;
        });
        if (caja) prompt.answer(platform::Answer::Ok);
        FrmEnvioAutomatico::Muestra();
        const QStringList cajas = prompt.messages();
        EXPECT_EQ(cajas.size(), caja ? 1 : 0) << cajas.join('\n').toStdString();
        return cajas.isEmpty() ? QString() : cajas.last();
    }
};

// The refusal of a PDF that is a link says how the PDF is written again; removing the link leaves
// the receipt without one, and the day's mail names it rather than passing it over in silence.
// The refusal's steps followed as written (the browser's view of the receipt, exported as PDF at
// the name it gives) write the receipt's PDF, and the day's mail then sends it, once.
TEST_F(PdfDeNuevoTest, TheRefusalsStepsWriteThePdfAgainAndTheDaysMailSendsItOnce) {
    ServidorSmtp servidor(ServidorSmtp::Opciones(ServidorSmtp::Modo::Plano));
    configuraCorreo("127.0.0.1", servidor.puerto(), false, false);
    const QString base = reciboTimbrado("A", 15, "Ana", "ana@escuela.mx", 15);
    seriePropia("A");
    const QString pdf = base + ".pdf";
    const QString uuid = uuidGuardado("A", 15);
    const test::EnlacePlantado enlace(dir.path(), QStringLiteral("propio.txt"), true);
    ASSERT_TRUE(QFile::remove(pdf));
    ASSERT_TRUE(enlace.planta(pdf));

    const QString rechazo = correoDelDia(true);
    EXPECT_TRUE(rechazo.contains("Serie A Folio 15 - Ana: " + platform::files::linkRefusal(pdf)))
        << rechazo.toStdString();
    for (const char* paso : {"Documentos Electrónicos", "\"Visualizar PDF\"", "\"Exportar\"",
                             "\"Portable Document Format (PDF)\"", "\"Aceptar\""})
        EXPECT_TRUE(rechazo.contains(QString::fromUtf8(paso))) << paso;
    EXPECT_TRUE(rechazo.contains("escriba en Archivo " + pdf)) << rechazo.toStdString();
    EXPECT_EQ(facelec("A", 15), "0");

    // The link removed, as the box says: the receipt has no PDF, and the day's mail says so.
    ASSERT_TRUE(QFile::remove(pdf));
    const QString sinPdf = correoDelDia(true);
    EXPECT_TRUE(sinPdf.contains("Serie A Folio 15 - Ana: Falta el PDF " + pdf))
        << sinPdf.toStdString();
    EXPECT_TRUE(sinPdf.contains("escriba en Archivo " + pdf)) << sinPdf.toStdString();
    EXPECT_EQ(servidor.conexiones(), 0);
    EXPECT_EQ(facelec("A", 15), "0") << "left to be mailed";

    // The steps: the receipt viewed from the browser, exported from the viewer as PDF.
    {
        test::ScriptedPrompt prompt;
        abre();
        busca();
        selecciona("A", 15);
        test::pulsa(ventana, "cmdVisualizarPDF");
        EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
        ASSERT_EQ(vistos.size(), 1u);
        QPointer<FrmVisorReporte> visor = FrmVisorReporte::Muestra(vistos.back());
        visor->ActiveReport_ToolbarClick(printing::kExportar);
        QPointer<frmDestinoExportar> exporta = frmDestinoExportar::Instancia();
        ASSERT_TRUE(exporta);
        auto* formato = test::control<QComboBox>(exporta, "cboExportFormat");
        formato->setCurrentIndex(formato->findText("Portable Document Format (PDF)"));
        test::control<QLineEdit>(exporta, "txtFilename1")->setText(pdf);
        exporta->btnOK_Click();
        EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
        delete exporta.data();
        delete visor.data();
    }
    ASSERT_EQ(test::entrada(pdf).left(7), "archivo");
    EXPECT_TRUE(lectores::textoPdf(pdf).contains(uuid)) << "the receipt's own PDF";
    lectores::copiaMuestra(pdf, QStringLiteral("correo"),
                           QStringLiteral("pdf-escrito-de-nuevo.pdf"));

    EXPECT_EQ(correoDelDia(false), "");
    const auto recibidos = servidor.recibidos();
    ASSERT_EQ(recibidos.size(), 1u);
    EXPECT_EQ(recibidos[0].leido["subject"].toString(), "Nomina/A15 Ana");
    const auto adjuntos = recibidos[0].leido["adjuntos"].toArray();
    ASSERT_EQ(adjuntos.size(), 2);
    EXPECT_EQ(QByteArray::fromBase64(adjuntos[0].toObject()["datos"].toString().toLatin1()),
              lee(pdf));
    EXPECT_EQ(uuidDelTimbre(adjuntoXml(recibidos[0])), uuid);
    EXPECT_EQ(facelec("A", 15), "2");
    // Mailed once: the next run has nothing of it to send.
    EXPECT_EQ(correoDelDia(false), "");
    EXPECT_EQ(servidor.recibidos(false).size(), 1u);
    EXPECT_EQ(enlace.cambios().toStdString(), "");
}

}  // namespace
