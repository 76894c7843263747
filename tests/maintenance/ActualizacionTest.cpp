// The update check and notice, the updater's download, the version report and the downloads
// window, against a local HTTPS service trusted through the test CA.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <pugixml.hpp>

#include "MantenimientoPrueba.h"
#include "ServidorActualizacion.h"
#include "maintenance/ModRegistroActualizacion.h"
#include "maintenance/Mod_Actualizaciones.h"
#include "maintenance/ServicioActualizacion.h"
#include "maintenance/forms/FrmActualizacion.h"
#include "maintenance/forms/frmDescargas.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "platform/TlsTrust.h"
#include "support/EnlacePlantado.h"

namespace {

using platform::Answer;
using pruebaactualizacion::ServidorActualizacion;
namespace act = maintenance::Mod_Actualizaciones;

// Wraps a plain answer text in the SOAP envelope the update check reads, inside a Resp element;
// toHtmlEscaped keeps an apostrophe or ampersand (as in "Mejoras de O'Brien") well-formed XML, so
// the text reaches the check unchanged.
QString respuesta(const QString& resp) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
               "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "xmlns:ns1=\"urn:x\"><SOAP-ENV:Body>"
               "<ns1:ConsultaActualizacionResponse><Resp>%1</Resp></"
               "ns1:ConsultaActualizacionResponse>"
               "</SOAP-ENV:Body></SOAP-ENV:Envelope>")
        .arg(resp.toHtmlEscaped());
}

// One route for ServidorActualizacion: the HTTP status to answer with, the body, and a wait
// (espera) that defaults to 0 and that only the slow-service case sets, to 20.
QJsonObject ruta(int estado, const QString& cuerpo, double espera = 0) {
    return {{"estado", estado}, {"cuerpo", cuerpo}, {"espera", espera}};
}

// The path the update check asks for; the server records it with "?wsdl" appended, which every
// check test asserts.
const QString kConsulta = QStringLiteral("/tolvexfac/tolvex/ConsultaActualizacion.php");
// An updater that leaves a mark where it is started.
const QString kActualizador =
    QStringLiteral("#!/bin/sh\necho corrio > \"$(dirname \"$0\")/actualizador.corrio\"\n");

// Fixture shared by the update tests; data folder, database helpers and the finales counter come
// from MantenimientoPrueba.
class ActualizacionTest : public mantenimientoprueba::MantenimientoPrueba {
protected:
    // Each test starts with the test CA trusted, the clock frozen and address opening captured, so
    // no browser is started and the tests can assert which addresses would have been opened.
    void SetUp() override {
        MantenimientoPrueba::SetUp();
        // Without this extra CA the local HTTPS server would be an untrusted peer, which the check
        // treats like no answer at all (see the "certificado ajeno" case).
        platform::tls::setExtraCaFile(
            QDir(pruebaactualizacion::carpetaCaConfiable()).filePath(QStringLiteral("ca.pem")));
        // Up to the notice's last day, so "Más tarde" is offered.
        platform::Clock::set(QDateTime(QDate(2022, 9, 1), QTime(10, 0)));
        // abiertas is a fixture member and must start empty for every test.
        abiertas.clear();
        // AbreDireccion is assigned to, so it is the hook the forms call to open an address; the
        // lambda captures this, which stays valid because the fixture outlives each test body.
        FrmActualizacion::AbreDireccion() = [this](const QUrl& u) { abiertas << u.toString(); };
    }
    // Downloads are drained first so none is still running when the clock, the CA and the base
    // fixture are torn down.
    void TearDown() override {
        esperaDescargas();
        platform::Clock::reset();
        platform::tls::setExtraCaFile(QString());
        MantenimientoPrueba::TearDown();
    }
    // Points the VELSARIO update-address setting at this server's base, so both the check and the
    // updater download go to it.
    void usa(const ServidorActualizacion& s) {
        platform::Settings::setValue(QStringLiteral("VELSARIO"), maintenance::kAjusteActualizacion,
                                     s.base());
    }
    // Pumps the event loop in 10 ms steps while any download is in progress, always for at least
    // 50 ms even with none running, and gives up after 20 s; e.g. with nothing to fetch it returns
    // after about 50 ms.
    static void esperaDescargas() {
        QElapsedTimer t;
        t.start();
        while ((act::DescargasEnCurso() > 0 || t.elapsed() < 50) && t.elapsed() < 20000) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        // One last pass delivers events queued during the final sleep.
        QCoreApplication::processEvents();
    }
    QString enDatos(const QString& archivo) const { return QDir(datos).filePath(archivo); }
    // Rows come back with their columns joined by '|', so "-1|||" is a counter of -1 with version,
    // description and address empty.
    QStringList fila() {
        return filas(QStringLiteral("CFDIKESTA"),
                     QStringLiteral("SELECT ACTUALIZACION_DISPONIBLE, VERSION_ACTUALIZACION, "
                                    "DESCRIPCION_ACTUALIZACION, "
                                    "URL_ACTUALIZACION FROM TOLVEX_DATOS_REGISTROCLIENTE"));
    }
    // valores is spliced right after "ACTUALIZACION_DISPONIBLE = ", so callers pass the counter
    // followed by further ", COLUMN = value" pairs; there is no WHERE, which is fine because the
    // table holds one row.
    void ponFila(const QString& valores) {
        ejecuta(
            QStringLiteral("CFDIKESTA"),
            QStringLiteral("UPDATE TOLVEX_DATOS_REGISTROCLIENTE SET ACTUALIZACION_DISPONIBLE = %1")
                .arg(valores));
    }
    // The updater files already there: only the service is asked.
    void actualizadorPresente() {
        // The content is irrelevant, only the files' presence counts; a failed ASSERT here returns
        // from this helper only, not from the calling test.
        for (const QString& f : {act::kActualizador, act::kImagenActualizador}) {
            QFile a(enDatos(f));
            ASSERT_TRUE(a.open(QIODevice::WriteOnly));
            a.write("presente");
        }
    }

    // Every address handed to AbreDireccion, in call order.
    QStringList abiertas;
};

// The fixture's setup already ran the schema step; running ActualizaBaseDatosEmpresa again must
// leave exactly one row, so the step is repeatable.
TEST_F(ActualizacionTest, TheSchemaStepGivesTheTableItsOneRow) {
    EXPECT_EQ(fila(), QStringList{"-1|||"});
    // A second load adds none.
    schema::ActualizaBaseDatosEmpresa(cn(), {});
    EXPECT_EQ(fila(), QStringList{"-1|||"});
}

// With the updater files present, each case sends one answer through VerificaActualizacion and
// checks the stored row, the notice text and whether "Más tarde" was offered.
TEST_F(ActualizacionTest, TheCheckFollowsTheStateTable) {
    actualizadorPresente();
    const QString otra = QStringLiteral("9.9.9");
    const QString desc = QStringLiteral("Mejoras de O'Brien");
    const QString url = QStringLiteral("https://127.0.0.1/descarga.exe");
    // The version field carries spaces around it and a seventh field follows the address; the
    // check still reads 9.9.9, the description and the address from fields four to six.
    const QString avisoNuevo = QStringLiteral("x|y|z| %1 |%2|%3|w").arg(otra, desc, url);
    struct Caso {
        const char* nombre;
        QString filaAntes;  // ACTUALIZACION_DISPONIBLE and VERSION_ACTUALIZACION, as SQL
        QString resp;
        bool aviso;
        const char* inicio;  // the notice's first words
        bool posponer;
        QStringList filaDespues;
        int finales;
    };
    // The running version, so "misma versión" can answer with exactly that.
    const QString ejecucion = maintenance::VersionEnEjecucion();
    // The three text columns as fila prints them after a notice, to follow the counter.
    const QString guardada = QStringLiteral("|%1|%2|%3").arg(otra, desc, url);
    // Traced counters: a fresh row (-1) with a notice postponed becomes 4; a stored 3 for the same
    // 9.9.9 postponed becomes 2; 0 shows "Hay una actualización" and becomes -1; a fresh row
    // closed without postponing becomes 5; NULL resets to -1 with texts cleared; the running
    // version leaves the row as it was.
    const Caso casos[] = {
        {"la fila de la carga",
         "-1, VERSION_ACTUALIZACION = ''",
         avisoNuevo,
         true,
         "Se ha encontrado",
         true,
         {"4" + guardada},
         0},
        {"NULL",
         "3, VERSION_ACTUALIZACION = '9.9.9'",
         QStringLiteral("NULL"),
         false,
         "",
         false,
         {"-1|||"},
         0},
        {"misma versión",
         "3, VERSION_ACTUALIZACION = 'vieja'",
         QStringLiteral("a|b|c| %1 |d|e").arg(ejecucion),
         false,
         "",
         false,
         {"3|vieja||"},
         0},
        {"contador en 0",
         "0, VERSION_ACTUALIZACION = '9.9.9'",
         avisoNuevo,
         true,
         "Hay una actualización",
         true,
         {"-1" + guardada},
         0},
        {"misma versión anotada",
         "3, VERSION_ACTUALIZACION = '9.9.9'",
         avisoNuevo,
         true,
         "Se ha encontrado",
         true,
         {"2" + guardada},
         0},
        {"cerrado sin Más tarde",
         "-1, VERSION_ACTUALIZACION = ''",
         avisoNuevo,
         true,
         "Se ha encontrado",
         false,
         {"5" + guardada},
         0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // PonFinPrograma is replaced by a counter so ending the program is observed rather than
        // performed; no case here expects it.
        finales = 0;
        ModEstandar::PonFinPrograma([this] { ++finales; });
        ponFila(c.filaAntes +
                QStringLiteral(", DESCRIPCION_ACTUALIZACION = '', URL_ACTUALIZACION = ''"));
        // A fresh server per case has only the query route; the single-request assertion below
        // also shows no updater download was attempted.
        ServidorActualizacion s({{kConsulta, ruta(200, respuesta(c.resp))}},
                                pruebaactualizacion::carpetaCaConfiable());
        usa(s);
        test::ScriptedPrompt p;
        QString mensaje;
        bool conPosponer = false;
        // The modal handler is set only when a notice is expected; it records the label and
        // whether CmdPosponer is visible before closing the dialog.
        if (c.aviso)
            p.onModal([&](QWidget* w) {
                mensaje = w->findChild<QLabel*>(QStringLiteral("LblMensaje"))->text();
                auto* mas = w->findChild<QPushButton*>(QStringLiteral("CmdPosponer"));
                conPosponer = mas->isVisible();
                if (c.posponer)
                    mas->click();
                else
                    qobject_cast<QDialog*>(w)->reject();
                return 0;
            });
        // The row and the request are checked right after this returns, so the check runs to
        // completion before returning.
        FrmActualizacion::VerificaActualizacion();
        EXPECT_EQ(fila(), c.filaDespues);
        EXPECT_EQ(finales, c.finales);
        ASSERT_EQ(s.peticiones().size(), 1);
        EXPECT_EQ(s.peticiones()[0].ruta, kConsulta + QStringLiteral("?wsdl"));
        if (c.aviso) {
            // Every announcing case is dated before the notice's last day, so "Más tarde" must be
            // visible.
            EXPECT_TRUE(mensaje.startsWith(QString::fromUtf8(c.inicio))) << mensaje.toStdString();
            EXPECT_TRUE(mensaje.contains(desc));
            EXPECT_TRUE(conPosponer);
        }
    }
}

TEST_F(ActualizacionTest, OnlyAWellFormedGreaterVersionIsAnnouncedAndNoAnswerEndsTheProgram) {
    actualizadorPresente();
    // Long after the notice's old cut-over date.
    platform::Clock::set(QDateTime(QDate(2026, 6, 1), QTime(9, 0)));
    // The bumped versions below are built from the running version's three parts, so the test
    // follows whatever version is running.
    const QStringList partes = maintenance::VersionEnEjecucion().split(u'.');
    ASSERT_EQ(partes.size(), 3) << maintenance::VersionEnEjecucion().toStdString();
    // Adds delta to part i; e.g. if the running version were 4.0.4, version(2, 1) is 4.0.5 and
    // version(0, -1) is 3.0.4.
    const auto version = [&](int i, int delta) {
        QStringList v = partes;
        v[i] = QString::number(v[i].toInt() + delta);
        return v.join(u'.');
    };
    // The row exactly as ponFila sets it below; any answer that is neither announced nor NULL must
    // leave it untouched.
    const QString filaAntes = QStringLiteral("3|8.0.1|vieja|https://antes.example/");
    struct Caso {
        const char* nombre;
        QString resp;
        bool aviso;
    };
    // Only a well-formed, numerically greater version announces; extra parts are compared too, so
    // a trailing ".0" on an equal version is not greater, while error text, letters, empty or
    // missing fields change nothing and NULL clears the row.
    const Caso casos[] = {
        {"mayor en la revisión", "a|b|c|" + version(2, 1) + "|nueva|https://x.example/n", true},
        {"mayor en la primera parte, con partes de más", "a|b|c|" + version(0, 1) + ".0.0|nueva|u",
         true},
        {"igual", "a|b|c| " + maintenance::VersionEnEjecucion() + " |d|e", false},
        {"igual con un cero de más", "a|b|c|" + maintenance::VersionEnEjecucion() + ".0|d|e",
         false},
        {"anterior", "a|b|c|" + version(0, -1) + "|d|e", false},
        {"anterior con partes de más", "a|b|c|" + version(0, -1) + ".99.9|d|e", false},
        {"texto de error", "Error interno del servicio", false},
        {"versión con letras", "a|b|c|9.9.9b|d|e", false},
        {"versión sin números", "a|b|c|..|d|e", false},
        {"campo vacío", "a|b|c||d|e", false},
        {"menos de cuatro campos", "a|b", false},
        {"NULL", "NULL", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        finales = 0;
        ponFila(QStringLiteral(
            "3, VERSION_ACTUALIZACION = '8.0.1', DESCRIPCION_ACTUALIZACION = 'vieja', "
            "URL_ACTUALIZACION = 'https://antes.example/'"));
        ServidorActualizacion s({{kConsulta, ruta(200, respuesta(c.resp))}},
                                pruebaactualizacion::carpetaCaConfiable());
        usa(s);
        test::ScriptedPrompt p;
        int avisos = 0;
        bool conPosponer = false;
        // The notice is closed with reject, which the state table shows stores counter 5; here
        // only that leading "5|" is checked.
        if (c.aviso)
            p.onModal([&](QWidget* w) {
                ++avisos;
                conPosponer =
                    w->findChild<QPushButton*>(QStringLiteral("CmdPosponer"))->isVisible();
                qobject_cast<QDialog*>(w)->reject();
                return 0;
            });
        FrmActualizacion::VerificaActualizacion();
        EXPECT_EQ(avisos, c.aviso ? 1 : 0);
        EXPECT_EQ(finales, 0);
        if (c.aviso) {
            // Even at this late date "Más tarde" is still offered.
            EXPECT_TRUE(conPosponer);
            EXPECT_TRUE(fila().value(0).startsWith(QStringLiteral("5|")))
                << fila().value(0).toStdString();
        } else if (c.resp == QLatin1String("NULL")) {
            EXPECT_EQ(fila(), QStringList{"-1|||"});
        } else {
            EXPECT_EQ(fila(), QStringList{filaAntes});
        }
    }
}

// Comparison is numeric part by part: 4.0.10 beats 4.0.9 because 10 > 9, 4.1 beats 4.0.9 on the
// second part, and 04.0.5 reads as 4.0.5; a published version with an empty part, a leading space,
// a trailing dot or a minus sign, or an empty current version, never counts as greater.
TEST_F(ActualizacionTest, VersionOrderIsNumberByNumber) {
    const struct {
        const char *publicada, *actual;
        bool mayor;
    } casos[] = {
        {"4.0.10", "4.0.9", true},  {"4.1", "4.0.9", true},     {"4.0.4", "4.0.4.0", false},
        {"5", "4.9.9", true},       {"4.0.3", "4.0.4", false},  {"04.0.5", "4.0.4", true},
        {"4..5", "4.0.4", false},   {" 4.0.5", "4.0.4", false}, {"4.0.5", "", false},
        {"4.0.5.", "4.0.4", false}, {"-4.0.5", "4.0.4", false}};
    for (const auto& c : casos)
        EXPECT_EQ(
            act::EsVersionMayor(QString::fromLatin1(c.publicada), QString::fromLatin1(c.actual)),
            c.mayor)
            << c.publicada << " > " << c.actual;
}

// First the updater files are fetched by a check whose answer is NULL, then five addresses are
// tried through the notice's download button.
TEST_F(ActualizacionTest, ADownloadedUpdaterIsNeverRunAndTheClickOpensTheAddress) {
    ServidorActualizacion s(
        {{QStringLiteral("/exes/TOLVEXUPDATER.exe"), ruta(200, kActualizador)},
         {QStringLiteral("/exes/loader.gif"), ruta(200, QStringLiteral("GIF89a"))},
         {kConsulta, ruta(200, respuesta("NULL"))}},
        pruebaactualizacion::carpetaCaConfiable());
    usa(s);
    {
        test::ScriptedPrompt p;
        FrmActualizacion::VerificaActualizacion();
        // Downloads are waited for inside the scope so they finish while the scripted prompt is
        // still in place.
        esperaDescargas();
    }
    QFile f(enDatos(act::kActualizador));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), kActualizador);
    // No execute bit for owner, group or others may be set on the downloaded updater.
    EXPECT_EQ(QFile::permissions(enDatos(act::kActualizador)) &
                  (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther),
              0);
    EXPECT_TRUE(QFile::exists(enDatos(act::kImagenActualizador)));

    // Even made runnable by hand, "Descargar Actualización" leaves it alone.
    QFile::setPermissions(enDatos(act::kActualizador),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const struct {
        const char* nombre;
        QString url;
        bool abre;
    } casos[] = {{"https", QStringLiteral("https://descargas.example/v9.exe"), true},
                 {"http", QStringLiteral("http://descargas.example/v9.exe"), false},
                 {"archivo", QStringLiteral("file:///tmp/v9.exe"), false},
                 {"vacía", QString(), false},
                 {"sin servidor", QStringLiteral("https://"), false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        abiertas.clear();
        // The updater files already exist from the first part, so each case's server sees only the
        // query.
        ServidorActualizacion s2({{kConsulta, ruta(200, respuesta("a|b|c|9.9.9|d|" + c.url))}},
                                 pruebaactualizacion::carpetaCaConfiable());
        usa(s2);
        test::ScriptedPrompt p;
        bool cerrada = false;
        p.onModal([&](QWidget* w) {
            w->findChild<QPushButton*>(QStringLiteral("CmdDescargar"))->click();
            // After the click the dialog counts as accepted in every case, even when the address
            // is refused.
            cerrada = qobject_cast<QDialog*>(w)->result() == QDialog::Accepted;
            return 0;
        });
        // A refused address shows a message that must be acknowledged; an https address with a
        // host opens silently.
        if (!c.abre) p.answer(Answer::Ok);
        FrmActualizacion::VerificaActualizacion();
        EXPECT_TRUE(cerrada);
        EXPECT_EQ(finales, 0);
        EXPECT_EQ(abiertas, c.abre ? QStringList{c.url} : QStringList{});
        if (!c.abre)
            EXPECT_EQ(p.messages(), QStringList{QStringLiteral(
                                        "La respuesta del servicio de actualizaciones no trae "
                                        "una dirección de descarga válida.")});
        // Nothing more was fetched: both files were there.
        EXPECT_EQ(s2.peticiones().size(), 1);
    }
    // Gives a started updater time to leave its mark; the script writes actualizador.corrio next
    // to itself, so the file's absence shows it was never run.
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(enDatos(QStringLiteral("actualizador.corrio"))));
}

// The data folder may be shared: a link another user put at the updater's name, leading
// nowhere or to a file of the downloader's own, is never written through nor given bits.
TEST_F(ActualizacionTest, ADownloadReplacesALinkAtItsNameAndNothingIsMadeWhereItLeads) {
    // Runs once with a link that leads nowhere and once with a link to an existing file in another
    // folder.
    for (const bool vivo : {false, true}) {
        SCOPED_TRACE(vivo ? "enlace a un archivo propio" : "enlace que no lleva a nada");
        QTemporaryDir lejos;
        const test::EnlacePlantado enlace(lejos.path(), QStringLiteral("objetivo"), vivo);
        // Both files are removed so the check has to fetch them.
        for (const QString& f : {act::kActualizador, act::kImagenActualizador})
            QFile::remove(enDatos(f));
        ASSERT_TRUE(enlace.planta(enDatos(act::kActualizador)));
        ServidorActualizacion s(
            {{QStringLiteral("/exes/TOLVEXUPDATER.exe"), ruta(200, kActualizador)},
             {QStringLiteral("/exes/loader.gif"), ruta(200, QStringLiteral("GIF89a"))},
             {kConsulta, ruta(200, respuesta("NULL"))}},
            pruebaactualizacion::carpetaCaConfiable());
        usa(s);
        {
            test::ScriptedPrompt p;
            FrmActualizacion::VerificaActualizacion();
            esperaDescargas();
        }
        // Whatever the link leads to must be exactly as it was before the check.
        EXPECT_EQ(enlace.estado(), enlace.antes());
        if (vivo) {
            // A name already there is left alone: nothing is fetched for it.
            EXPECT_EQ(test::entrada(enDatos(act::kActualizador)), QStringLiteral("enlace"));
        } else {
            // The dangling link has been replaced by a regular file matching test::archivo(0600,
            // ::getegid()) that holds the downloaded content.
            EXPECT_EQ(test::entrada(enDatos(act::kActualizador)), test::archivo(0600, ::getegid()));
            QFile f(enDatos(act::kActualizador));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(f.readAll()), kActualizador);
        }
    }
}

// In both cases the query answers 200 with a newer version; only the file routes get the case's
// status, and under the foreign CA every route is served with a certificate the check does not
// trust.
TEST_F(ActualizacionTest, An404OrAnUntrustedPeerKeepsNothingAndRunsNothing) {
    struct Caso {
        const char* nombre;
        QString ca;
        int estado;
    };
    const Caso casos[] = {{"404", pruebaactualizacion::carpetaCaConfiable(), 404},
                          {"certificado ajeno", pruebaactualizacion::carpetaCaAjena(), 200}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        finales = 0;
        abiertas.clear();
        ModEstandar::PonFinPrograma([this] { ++finales; });
        ponFila(
            QStringLiteral("-1, VERSION_ACTUALIZACION = '', DESCRIPCION_ACTUALIZACION = '', "
                           "URL_ACTUALIZACION = ''"));
        ServidorActualizacion s(
            {{QStringLiteral("/exes/TOLVEXUPDATER.exe"), ruta(c.estado, kActualizador)},
             {QStringLiteral("/exes/loader.gif"), ruta(c.estado, QStringLiteral("GIF89a"))},
             {kConsulta, ruta(200, respuesta("a|b|c|9.9.9|d|https://127.0.0.1/x.exe"))}},
            c.ca);
        usa(s);
        test::ScriptedPrompt p;
        // Only the trusted 404 case shows a notice; clicking CmdDescargar opens its address.
        if (c.estado == 404) {
            // The service is trusted: the notice shows and opens the update's address.
            p.onModal([](QWidget* w) {
                w->findChild<QPushButton*>(QStringLiteral("CmdDescargar"))->click();
                return 0;
            });
        }
        // Drains any download still running from the previous case before this check starts.
        esperaDescargas();
        FrmActualizacion::VerificaActualizacion();
        esperaDescargas();
        EXPECT_FALSE(QFile::exists(enDatos(act::kActualizador)));
        EXPECT_FALSE(QFile::exists(enDatos(act::kImagenActualizador)));
        // Not even a partial or hidden TOLVEXUPDATER* file may be left in the data folder.
        EXPECT_TRUE(QDir(datos)
                        .entryList({QStringLiteral("TOLVEXUPDATER*")}, QDir::Files | QDir::Hidden)
                        .isEmpty());
        EXPECT_FALSE(QFile::exists(enDatos(QStringLiteral("actualizador.corrio"))));
        EXPECT_EQ(finales, 0);
        if (c.estado == 404) {
            EXPECT_EQ(abiertas, QStringList{"https://127.0.0.1/x.exe"});
            // The address is a valid https address, so no refusal message appears.
            EXPECT_TRUE(p.messages().isEmpty());
        } else {
            EXPECT_TRUE(abiertas.isEmpty());
            // An untrusted peer is not believed: no notice, the row untouched.
            EXPECT_TRUE(p.shown().empty());
            EXPECT_EQ(fila(), QStringList{"-1|||"});
        }
    }
}

TEST_F(ActualizacionTest, AnEmptyAddressMakesNoRequest) {
    ServidorActualizacion s({{kConsulta, ruta(200, respuesta("a|b|c|9.9.9|d|e"))}},
                            pruebaactualizacion::carpetaCaConfiable());
    // With the address setting cleared, neither the check nor the version report contacts the
    // server, and together they return in under 2 s.
    platform::Settings::setValue(QStringLiteral("VELSARIO"), maintenance::kAjusteActualizacion,
                                 QString());
    test::ScriptedPrompt p;
    QElapsedTimer t;
    t.start();
    FrmActualizacion::VerificaActualizacion();
    maintenance::ModRegistroActualizacion::ReportaActualizacion();
    esperaDescargas();
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_TRUE(s.peticiones().isEmpty());
    EXPECT_FALSE(QFile::exists(enDatos(act::kActualizador)));
    EXPECT_TRUE(p.shown().empty());
    EXPECT_EQ(fila(), QStringList{"-1|||"});
    // The downloads window has nothing to open.
    frmDescargas d;
    d.Form_Load();
    EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("cmdDescargar"))->isEnabled());
}

// Checks the report's SOAP request: path with "?wsdl", a SOAPAction header equal to the full
// service URL, UTF-8 text/xml, escaped fields, and the namespace built from the server's base.
TEST_F(ActualizacionTest, TheVersionReportsEnvelopeAndItsTimeOut) {
    ServidorActualizacion s(
        {{maintenance::ModRegistroActualizacion::kRutaServicio, ruta(200, QStringLiteral("<x/>"))}},
        pruebaactualizacion::carpetaCaConfiable());
    usa(s);
    maintenance::ModRegistroActualizacion::EnviaRegistroActualizacion(
        QStringLiteral("A&B010101AB1"), QStringLiteral("VELSARIO"),
        QDateTime(QDate(2023, 9, 12), QTime(14, 5, 33)));
    const auto pet = s.peticiones();
    ASSERT_EQ(pet.size(), 1);
    const QString servicio = s.base() + maintenance::ModRegistroActualizacion::kRutaServicio;
    EXPECT_EQ(pet[0].ruta,
              maintenance::ModRegistroActualizacion::kRutaServicio + QStringLiteral("?wsdl"));
    EXPECT_EQ(pet[0].cabeceras.value("SOAPAction").toString(), servicio);
    EXPECT_EQ(pet[0].cabeceras.value("Content-Type").toString(),
              QStringLiteral("text/xml; charset=utf-8"));
    // The ampersand in the RFC must arrive escaped as &amp;, so the envelope stays well-formed
    // XML.
    EXPECT_TRUE(pet[0].cuerpo.contains(QStringLiteral("<rfc>A&amp;B010101AB1</rfc>")))
        << pet[0].cuerpo.toStdString();
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(pet[0].cuerpo.toUtf8().constData()));
    // Reads an element's text under the envelope body; a missing element gives empty text, so a
    // wrong path fails the EXPECT instead of crashing.
    const auto valor = [&](const char* e) {
        return QString::fromUtf8(
            doc.first_element_by_path(
                   (std::string("/SOAP-ENV:Envelope/SOAP-ENV:Body/RegistroActualizacion/") + e)
                       .c_str())
                .text()
                .get());
    };
    EXPECT_EQ(valor("rfc"), QStringLiteral("A&B010101AB1"));
    // The date is written as yyyy-MM-dd HH:mm:ss, seconds included.
    EXPECT_EQ(valor("fecha"), QStringLiteral("2023-09-12 14:05:33"));
    EXPECT_EQ(valor("version"), maintenance::VersionEnEjecucion());
    EXPECT_EQ(valor("aplicacion"), QStringLiteral("VELSARIO"));
    EXPECT_EQ(QString::fromUtf8(doc.document_element().attribute("xmlns:ns1").value()),
              s.base() + maintenance::ModRegistroActualizacion::kRutaEspacio);

    // A service that does not answer holds the main window's load no longer than the time-out.
    platform::Settings::setValue(QStringLiteral("VELSARIO"), QStringLiteral("RedTiempoTotal"),
                                 QStringLiteral("2"));
    ServidorActualizacion lento({{maintenance::ModRegistroActualizacion::kRutaServicio,
                                  ruta(200, QStringLiteral("<x/>"), 20)}},
                                pruebaactualizacion::carpetaCaConfiable());
    usa(lento);
    QElapsedTimer t;
    t.start();
    maintenance::ModRegistroActualizacion::ReportaActualizacion();
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(lento.peticiones().size(), 1);
}

// The support address plus "exes/Supremo.exe" is opened; the trailing slash of the setting yields
// a single slash.
TEST_F(ActualizacionTest, TheDownloadsWindowOpensTheToolsAddress) {
    platform::Settings::setValue(QStringLiteral("VELSARIO"), maintenance::kAjusteSoporte,
                                 QStringLiteral("https://soporte.example/"));
    frmDescargas d;
    d.Form_Load();
    auto* boton = d.findChild<QPushButton*>(QStringLiteral("cmdDescargar"));
    ASSERT_TRUE(boton->isEnabled());
    boton->click();
    // A second click opens the address again: each click opens it.
    boton->click();
    EXPECT_EQ(abiertas, (QStringList{"https://soporte.example/exes/Supremo.exe",
                                     "https://soporte.example/exes/Supremo.exe"}));
}

}  // namespace
