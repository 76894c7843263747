// The roads of the data folder itself, watched by RecorridoCompartido: the sign-in, a backup
// copied out and restored, the updater's download from the vendor's service, and a new company
// registered.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include "MantenimientoPrueba.h"
#include "Recorrido.h"
#include "ServidorActualizacion.h"
#include "maintenance/Mod_Actualizaciones.h"
#include "maintenance/ServicioActualizacion.h"
#include "maintenance/forms/FrmActualizacion.h"
#include "maintenance/forms/FrmRespaldoTolvex.h"
#include "platform/Clock.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "platform/TlsTrust.h"
#include "shell/CargaPermisosUsuario.h"
#include "shell/EventosPrueba.h"
#include "shell/forms/frmAltaAtebNuevoContribuyente.h"
#include "shell/forms/frmSplash.h"

namespace {

using platform::Answer;
namespace act = maintenance::Mod_Actualizaciones;

// A route for the update server: the HTTP status, the body to return and a zero delay.
QJsonObject ruta(int estado, const QString& cuerpo) {
    return {{"estado", estado}, {"cuerpo", cuerpo}, {"espera", 0}};
}

// Wraps resp as the Resp element of a SOAP ConsultaActualizacionResponse. HTML escaping keeps any
// markup in resp as text, so "NULL" becomes <Resp>NULL</Resp>.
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

class CaminoMantenimiento : public mantenimientoprueba::MantenimientoPrueba {};

TEST_F(CaminoMantenimiento, Recorre) {
    SOLO_EN_RECORRIDO();
    {
        // An operator with every right.
        QStringList columnas{QStringLiteral("LOGIN"), QStringLiteral("PASSWORD"),
                             QStringLiteral("NOMBRE"), QStringLiteral("SUCURSAL"),
                             QStringLiteral("ACTIVADO")};
        // Values follow the column order: login, hashed password, name, branch 1 and activated 1.
        // The loop below then adds a 1 for each permission column, keeping both lists the same
        // length.
        platform::db::Params valores{QStringLiteral("PRUEBAS"),
                                     platform::secrets::hashPassword(QStringLiteral("clave")),
                                     QStringLiteral("Pruebas"), 1, 1};
        for (const QString& d : shell::ColumnasPermisos()) {
            columnas << d;
            valores.emplace_back(1);
        }
        QStringList marcas;
        // One placeholder for each column; with the five base columns and N permissions that is 5
        // + N markers.
        for (int i = 0; i < columnas.size(); ++i) marcas << QStringLiteral("?");
        ASSERT_TRUE(cn().exec(QStringLiteral("INSERT INTO USUARIOS (%1) VALUES (%2)")
                                  .arg(columnas.join(u','), marcas.join(u',')),
                              valores))
            << cn().lastError().toStdString();
    }
    ASSERT_TRUE(cn().exec(QStringLiteral(
        "INSERT INTO NOMINAS (SUCURSAL, SERIE, FOLIO, RFC, NOMBRE) VALUES (1, 'A', 1, "
        "'XAXX010101000', 'ANTES')")));
    // The connection is closed before the watch starts, so the sign-in below has to open it again
    // under the watch.
    cn().close();
    const recorrido::Vigilancia vigilancia({datos});

    // The sign-in.
    {
        // The splash screen is built with a default Servicios value and activated by hand, as the
        // program would do on startup.
        frmSplash splash{[] { return shell::Servicios(); }()};
        splash.show();
        splash.Form_Activate();
        test::ScriptedPrompt prompt;
        auto* usuario = splash.findChild<QLineEdit*>(QStringLiteral("txtUserName"));
        auto* clave = splash.findChild<QLineEdit*>(QStringLiteral("txtPassword"));
        ASSERT_TRUE(usuario && clave);
        // The login is typed in lower case while the stored row says PRUEBAS, and the session is
        // expected to hold the upper-case form.
        eventosprueba::teclea(usuario, QStringLiteral("pruebas"));
        eventosprueba::teclea(clave, QStringLiteral("clave"));
        eventosprueba::tecla(clave, Qt::Key_Return);
        EN_LA_PRIMERA(EXPECT_EQ(shell::session().sUsuario, QStringLiteral("PRUEBAS"))
                      << prompt.messages().join('\n').toStdString());
        EN_LA_PRIMERA(EXPECT_TRUE(cn().isOpen()));
        // The main window the sign-in created is deleted and its pointer cleared, so nothing later
        // reaches a deleted window.
        delete shell::session().frmPrincipal;
        shell::session().frmPrincipal = nullptr;
    }
    if (!cn().isOpen()) {
        // With a link at a name the sign-in reads, the roads below start from its connection.
        ASSERT_TRUE(TOLVEX::AbreConexionBaseDatos(datos, {}, {}, "CFDIKESTA"));
    }
    // The company database name is set, since the backup and restore below work on CFDIKESTA.
    shell::session().sBaseDatosEmpresa = QStringLiteral("CFDIKESTA");

    // A backup copied out of the folder, then restored.
    {
        // The copy goes to the temporary folder outside the data folder, so the backup writes out
        // of the watched tree.
        const QString copia = QDir(dir.path()).filePath(QStringLiteral("copia.bak"));
        auto* ventana = new FrmRespaldoTolvex;
        ventana->Form_Load();
        ventana->show();
        test::ScriptedPrompt p;
        // The save dialog is answered with the copy's path, and the Ok answers the backup's
        // closing message.
        p.answerFile(copia).answer(Answer::Ok);
        ventana->findChild<QPushButton*>(QStringLiteral("CmdRespaldar"))->click();
        EN_LA_PRIMERA(EXPECT_TRUE(QFile::exists(copia)) << p.messages().join('\n').toStdString());
        ventana->findChild<QRadioButton*>(QStringLiteral("OptRestaurar"))->click();
        ventana->findChild<QCheckBox*>(QStringLiteral("ChkAcepto"))->setChecked(true);
        p.clear();
        // The restore reads the Backup/CFDIKESTA.bak in the data folder rather than the copy made
        // above.
        p.answerFile(QDir(datos).filePath(QStringLiteral("Backup/CFDIKESTA.bak")))
            .answer(Answer::Ok);
        ventana->findChild<QPushButton*>(QStringLiteral("CmdRestaurar"))->click();
        EN_LA_PRIMERA(EXPECT_EQ(finales, 1) << p.messages().join('\n').toStdString());
        // The window was created with new and no parent, so it is deleted here by hand.
        delete ventana;
    }
    // The restore can leave the connection closed, so it is reopened before the updater runs.
    if (!cn().isOpen()) ASSERT_TRUE(TOLVEX::AbreConexionBaseDatos(datos, {}, {}, "CFDIKESTA"));

    // The updater downloaded from the vendor's service.
    {
        // The update server's CA is trusted and the clock is pinned to 2022-09-01 10:00 for the
        // updater check; both are reset at the end of this block.
        platform::tls::setExtraCaFile(
            QDir(pruebaactualizacion::carpetaCaConfiable()).filePath(QStringLiteral("ca.pem")));
        platform::Clock::set(QDateTime(QDate(2022, 9, 1), QTime(10, 0)));
        // The server answers with the updater executable, the loader image, and a query reply
        // whose Resp is NULL.
        pruebaactualizacion::ServidorActualizacion s(
            {{QStringLiteral("/exes/TOLVEXUPDATER.exe"), ruta(200, QStringLiteral("#!/bin/sh\n"))},
             {QStringLiteral("/exes/loader.gif"), ruta(200, QStringLiteral("GIF89a"))},
             {QString(act::kRutaConsulta), ruta(200, respuesta(QStringLiteral("NULL")))}},
            pruebaactualizacion::carpetaCaConfiable());
        // Storing the server's base address under the update setting makes the updater contact
        // this loopback server.
        platform::Settings::setValue(QStringLiteral("VELSARIO"), maintenance::kAjusteActualizacion,
                                     s.base());
        test::ScriptedPrompt p;
        FrmActualizacion::VerificaActualizacion();
        QElapsedTimer t;
        t.start();
        // The loop waits at least 50 ms so the downloads have time to start, then keeps going
        // until none is in progress, giving up after 20 seconds and sleeping 10 ms per turn.
        while ((act::DescargasEnCurso() > 0 || t.elapsed() < 50) && t.elapsed() < 20000) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        // The downloaded updater must end up in the data folder under the updater's file name.
        EN_LA_PRIMERA(EXPECT_TRUE(QFile::exists(QDir(datos).filePath(act::kActualizador))));
        // The clock and the extra CA are restored, so later code sees the real time and no added
        // trust.
        platform::Clock::reset();
        platform::tls::setExtraCaFile(QString());
    }

    // A new company registered in the folder.
    {
        frmAltaAtebNuevoContribuyente w;
        w.show();
        // The form's fields are filled by object name; the company name contains an apostrophe.
        const std::pair<const char*, QString> valores[] = {{"txtRFC", "OHA010101AB1"},
                                                           {"txtanombrede", "O'HARA SA"},
                                                           {"txtDireccion", "AV JUAREZ"},
                                                           {"txtNumExterior", "12"},
                                                           {"txtColonia", "CENTRO"},
                                                           {"txtCiudad", "MONTERREY"},
                                                           {"txtDelegacion", "MTY"},
                                                           {"txtEstado", "NUEVO LEON"},
                                                           {"txtPais", "MEXICO"},
                                                           {"txtCodigoPostal", "64000"},
                                                           {"txtEmail", "ventas@ohara.com.mx"}};
        for (const auto& [n, v] : valores) w.findChild<QLineEdit*>(QLatin1String(n))->setText(v);
        test::ScriptedPrompt prompt;
        prompt.answer(Answer::Ok);
        // The accept control is a label, so it is clicked with a synthesized event rather than
        // click().
        eventosprueba::clic(w.findChild<QLabel*>(QStringLiteral("lblAceptar")));
        // The new company is expected to be given number "1"; the prompt's messages are printed if
        // it is not.
        EN_LA_PRIMERA(EXPECT_EQ(w.NumeroEmpresa, QStringLiteral("1"))
                      << prompt.messages().join('\n').toStdString());
    }
}

}  // namespace
