// Tests of the start-up connection set-up against a real database server: the dialog given a
// host, login and password creates the master database there and keeps the password encrypted;
// a refused login or a server that does not answer shows why and the dialog again, and creates
// nothing. They run when VELSARIO_TEST_PG names a server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <iostream>

#include "ConexionPrueba.h"
#include "ServidorPrueba.h"
#include "platform/Secrets.h"
#include "shell/ConfiguraConexionInicial.h"
#include "shell/Lector.h"
#include "shell/ModValidaAltaAtebAjustes.h"
#include "shell/TOLVEXConexion.h"
#include "shell/forms/frmAltaAteb.h"
#include "support/PuertoCerrado.h"
#include "support/ScriptedPrompt.h"

namespace {

using conexionprueba::caja;
using conexionprueba::clic;
using conexionprueba::kAcme;
using conexionprueba::llena;
using ModValidaAltaAteb::ResultadoConexion;
using platform::Settings;

// Closing text of every failed start. The failure tests expect it both at the end of the first
// message and as the last message on its own.
const QString kCierre =
    QStringLiteral("No hay conección con la Base de Datos TOLVEX, intente nuevamente.");
// Title expected on the second recorded prompt when a server connection fails.
const QString kTitulo = QStringLiteral("Conectando a la Base de Datos");

// The base SetUp runs first so that dir exists before the key file is placed in it. The server
// requirement is checked last, once encryption already points at this test's folder.
class ConexionServidor : public conexionprueba::ConexionPrueba {
protected:
    void SetUp() override {
        ConexionPrueba::SetUp();
        // Secrets encrypted during the test use a key file inside the test's temporary folder.
        platform::secrets::setKeyFile(dir.filePath("llave"));
        VELSARIO_REQUIERE_SERVIDOR(servidor);
    }
    void TearDown() override {
        // The session connection is closed and the key file is cleared before the base TearDown,
        // so the next test starts with neither.
        shell::session().cnBaseDatos.close();
        platform::secrets::setKeyFile(QString());
        ConexionPrueba::TearDown();
    }
    // Runs the whole start-up set-up with frmAltaAteb::crea as the dialog factory. The dialogs and
    // messages it shows are answered by whichever ScriptedPrompt is in scope.
    static ResultadoConexion corre() {
        return ModValidaAltaAteb::ConfiguraConexionInicial(&frmAltaAteb::crea);
    }
    // The operator opens the server boxes and types a server, login and password.
    static void daServidor(QWidget* w, const QString& servidor, const QString& usuario,
                           const QString& password) {
        // A failed ASSERT in this void helper only returns from the helper. The calling handler
        // goes on with the failure already recorded.
        auto* boton = w->findChild<QPushButton*>("cmdServidor");
        ASSERT_NE(boton, nullptr);
        ASSERT_TRUE(boton->isVisible()) << "the compact dialog offers the server boxes";
        boton->click();
        ASSERT_TRUE(w->findChild<QGroupBox*>("Frame1")->isVisible());
        caja(w, "txtServerName")->setText(servidor);
        // The login box is enabled only once the server box holds something that looks like a
        // server, as the dialog tests check for host names and host:port.
        EXPECT_TRUE(caja(w, "txtUserName")->isEnabled()) << "a server asks for its login";
        caja(w, "txtUserName")->setText(usuario);
        caja(w, "txtPassword")->setText(password);
    }
    // Queries through the test server's own connection and returns each row as one string. A
    // failed query records a non-fatal failure with the server's error and returns an empty list.
    QStringList filas(const QString& sql) {
        QStringList r;
        QString error;
        EXPECT_TRUE(servidor.consulta(sql, &r, &error)) << error.toStdString();
        return r;
    }
    // A port of this computer on which nothing answers.
    static int puertoMudo() { return pruebas::puertoCerrado(); }

    // caja() is the text the operator types in the server box; usuario and password are the
    // server's login.
    servidorprueba::ServidorPrueba servidor;
};

// The first start opens the dialog in its local-folder form. The handler switches it to the
// server, fills the taxpayer and accepts, and the run must end with Continua and no message.
TEST_F(ConexionServidor, TheDialogGivenAServerCreatesTheMasterThereAndKeepsThePasswordEncrypted) {
    {
        test::ScriptedPrompt prompt;
        // Called when the dialog is shown modally; its return value is the result of the click on
        // lblAceptar.
        prompt.onModal([&](QWidget* w) {
            EXPECT_FALSE(caja(w, "txtUserName")->isEnabled()) << "the local folder needs no login";
            daServidor(w, servidor.caja(), servidor.usuario, servidor.password);
            llena(w, kAcme);
            return clic(w, "lblAceptar");
        });
        ASSERT_EQ(corre(), ResultadoConexion::Continua);
        EXPECT_TRUE(prompt.messages().isEmpty()) << prompt.messages().join("|").toStdString();
    }
    auto& s = shell::session();
    ASSERT_TRUE(s.cnBaseDatos.isServer());
    EXPECT_EQ(s.cnBaseDatos.databaseName(), "CFDIKESTA");
    EXPECT_EQ(s.sServidor, servidor.caja());
    EXPECT_EQ(s.sUsuarioBD, servidor.usuario);
    // Closed here because the checks below go through the test server's own connection.
    s.cnBaseDatos.close();

    // Only one schema exists, in lower case, while the session reports the database typed as
    // CFDIKESTA.
    EXPECT_EQ(servidor.esquemas(), QStringList{"cfdikesta"});
    EXPECT_EQ(filas("SELECT contribuyente || '|' || rfc FROM cfdikesta.varsis"),
              QStringList{"ACME SA|ACM010101AB1"});
    EXPECT_EQ(filas("SELECT contribuyente || '|' || dbase FROM cfdikesta.empresas"),
              QStringList{"ACME SA|CFDIKESTA"});
    // Creating the master also leaves exactly one user row, ADMIN.
    EXPECT_EQ(filas("SELECT login FROM cfdikesta.usuarios"), QStringList{"ADMIN"});

    Settings::useFile(ajustes);  // read back from the file
    EXPECT_EQ(Settings::value("VELSARIO", "Server"), servidor.caja());
    EXPECT_EQ(Settings::value("VELSARIO", "UserName"), servidor.usuario);
    const QString guardada = Settings::value("VELSARIO", "Password");
    // The stored value must be in the encrypted form and must decrypt back to the typed password.
    // The raw file bytes are then searched for the UTF-8 password to rule out a plain copy.
    EXPECT_TRUE(platform::secrets::isEncrypted(guardada)) << guardada.toStdString();
    EXPECT_EQ(platform::secrets::decrypt(guardada), servidor.password);
    QFile archivo(ajustes);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    EXPECT_FALSE(archivo.readAll().contains(servidor.password.toUtf8()))
        << "the password is never stored in the clear";

    // A later start signs in with the stored settings and asks nothing.
    ConexionPrueba::reiniciaSesion();
    // reiniciaSesion clears the session, so the data folder the fixture set has to be given again.
    shell::session().sCarpetaDatosLocal = datos;
    {
        // No modal handler is scripted here. This second run is expected to reach Continua from
        // the stored settings alone.
        test::ScriptedPrompt prompt;
        ASSERT_EQ(corre(), ResultadoConexion::Continua);
    }
    EXPECT_TRUE(s.cnBaseDatos.isServer());
    EXPECT_EQ(s.cnBaseDatos.databaseName(), "CFDIKESTA");
    EXPECT_EQ(s.sNombreRegistrado, "ACME SA");
    // The session holds the decrypted password, not the stored encrypted text.
    EXPECT_EQ(s.sPasswordBD, servidor.password);
}

TEST_F(ConexionServidor, ARefusedOrSilentServerShowsWhyAndTheDialogAgainAndCreatesNothing) {
    struct Caso {
        const char* que;
        QString servidor, usuario, password, causa;
    };
    const QString donde = servidor.caja();
    // A loopback address with a port on which nothing answers, so the third case fails at
    // connection rather than at login.
    const QString mudo = QStringLiteral("127.0.0.1:%1").arg(puertoMudo());
    // Each expected cause names the server and, for a refused login, the login. None of them
    // contains the password.
    const Caso casos[] = {
        {"wrong password", donde, servidor.usuario, "no-es-la-clave",
         QStringLiteral("El servidor de base de datos %1 rechazó el usuario %2 o su contraseña.")
             .arg(donde, servidor.usuario)},
        {"unknown login", donde, "nadie_velsario", "clave-de-nadie-9f3",
         QStringLiteral("El servidor de base de datos %1 rechazó el usuario nadie_velsario o su "
                        "contraseña.")
             .arg(donde)},
        {"nothing listens", mudo, servidor.usuario, servidor.password,
         QStringLiteral("No se pudo conectar con el servidor de base de datos %1.").arg(mudo)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // The wrong-password case is probed first with a direct connection. If the server lets a
        // wrong password in, that case is skipped with a note.
        if (QString(c.que) == "wrong password") {
            // A server that trusts every login cannot refuse a password.
            platform::db::ServerAddress a = servidor.direccion();
            a.password = c.password;
            // A connection with a name of its own, separate from the session's connection.
            platform::db::Connection prueba{"conexionservidor-confia"};
            if (prueba.connectServer(a)) {
                // The refused login is still covered by the unknown login below.
                std::cout << "[  NOTE    ] the server of VELSARIO_TEST_PG trusts TCP logins: "
                             "no wrong password to refuse\n";
                continue;
            }
        }
        // Each case starts from a fresh session with no stored Server setting, so the run has to
        // open the dialog.
        ConexionPrueba::reiniciaSesion();
        shell::session().sCarpetaDatosLocal = datos;
        Settings::remove("VELSARIO", "Server");
        test::ScriptedPrompt prompt;
        QString segunda, titulo, usuario;
        bool marcoVisible = false;
        bool cursorDevuelto = false;
        // The first showing of the dialog: type the case's server and login, fill the taxpayer
        // boxes and accept.
        prompt.onModal([&](QWidget* w) {
            daServidor(w, c.servidor, c.usuario, c.password);
            llena(w, kAcme);
            const bool hecho = clic(w, "lblAceptar");
            // The wait cursor of the connection attempt is gone once it has failed.
            cursorDevuelto = QApplication::overrideCursor() == nullptr;
            return hecho;
        });
        // Scripted in the order the run is expected to show them: the failure message, the dialog
        // again (cancelled), then two more Ok answers.
        prompt.answer(platform::Answer::Ok);
        prompt.onModal([&](QWidget* w) {
            // Shown again with what was typed, to be corrected.
            segunda = caja(w, "txtServerName")->text();
            usuario = caja(w, "txtUserName")->text();
            marcoVisible = w->findChild<QGroupBox*>("Frame1")->isVisible();
            titulo = w->findChild<QGroupBox*>("Frame1")->title();
            return clic(w, "lblCancelar");
        });
        prompt.answer(platform::Answer::Ok).answer(platform::Answer::Ok);
        // Cancelling the second dialog ends the start with TerminaPrograma.
        EXPECT_EQ(corre(), ResultadoConexion::TerminaPrograma);
        ASSERT_GE(prompt.messages().size(), 1);
        // The first message is the cause followed by the closing text.
        const QString primero = prompt.messages().first();
        EXPECT_TRUE(primero.startsWith(c.causa)) << primero.toStdString();
        EXPECT_TRUE(primero.endsWith(kCierre)) << primero.toStdString();
        EXPECT_FALSE(primero.contains(c.password)) << "the password is never shown";
        EXPECT_EQ(prompt.shown()[1].title, kTitulo);
        EXPECT_EQ(prompt.shown()[1].icon, platform::Icon::Critical);
        EXPECT_EQ(prompt.messages().last(), kCierre);
        EXPECT_EQ(segunda, c.servidor);
        EXPECT_EQ(usuario, c.usuario);
        EXPECT_TRUE(marcoVisible);
        EXPECT_TRUE(cursorDevuelto);
        EXPECT_EQ(titulo, "Error en Conección a Base de Datos");
        // A failed attempt creates no schema on the server and saves no Server setting.
        EXPECT_EQ(servidor.esquemas(), QStringList{}) << "nothing was created on the server";
        EXPECT_FALSE(Settings::contains("VELSARIO", "Server")) << "nothing was saved";
    }
}

// The settings are stored with the right server and login but a wrong password. The next start
// must show the dialog with the server boxes open, not fall back to the local data folder.
TEST_F(ConexionServidor, AStoredServerThatFailsStaysInTheDialogInsteadOfTheLocalFolder) {
    shell::CajasAltaAteb c;
    c.txtServerName = servidor.caja();
    c.txtUserName = servidor.usuario;
    c.txtPassword = QStringLiteral("cambiada");
    c.txtDatabase = QStringLiteral("CFDIKESTA");
    c.txtanombrede = kAcme.nombre;
    c.txtRFC = kAcme.rfc;
    QString error;
    ASSERT_TRUE(ModValidaAltaAteb::GuardaAjustes(c, &error)) << error.toStdString();

    test::ScriptedPrompt prompt;
    QString enCaja, enUsuario;
    bool marcoVisible = false;
    prompt.onModal([&](QWidget* w) {
        enCaja = caja(w, "txtServerName")->text();
        enUsuario = caja(w, "txtUserName")->text();
        marcoVisible = w->findChild<QGroupBox*>("Frame1")->isVisible();
        return clic(w, "lblCancelar");
    });
    // One Ok for the message naming the refused login and one for the closing text.
    prompt.answer(platform::Answer::Ok).answer(platform::Answer::Ok);
    EXPECT_EQ(corre(), ResultadoConexion::TerminaPrograma);
    EXPECT_EQ(enCaja, servidor.caja());
    EXPECT_EQ(enUsuario, servidor.usuario);
    EXPECT_TRUE(marcoVisible);
    ASSERT_EQ(prompt.messages().size(), 2);
    EXPECT_TRUE(prompt.messages()[0].contains(servidor.usuario));
    EXPECT_EQ(prompt.messages()[1], kCierre);
}

// For each SslMode value the session connection is tried against the test server. A failure must
// give a cause containing the case's text and not the password.
TEST_F(ConexionServidor, TheSslModeSettingReachesTheServer) {
    const struct {
        const char* modo;
        QString causa;
    } casos[] = {
        // The tests' server offers no TLS: one that insists on it is refused.
        {"require", "SSL"},
        {"siempre", "El ajuste SslMode \"siempre\" no es válido"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modo);
        Settings::setValue("VELSARIO", TOLVEX::kAjusteModoSsl, c.modo);
        QString causa;
        // The && short-circuits, so only the "require" case is tried here. If it succeeds the
        // server offers TLS, and the server's pg_stat_ssl row for this backend must say ssl is on.
        if (QString(c.modo) == "require" &&
            TOLVEX::AbreConexionBaseDatos(servidor.caja(), servidor.usuario, servidor.password,
                                          "master", &causa)) {
            // A server that offers TLS: the session must be using it.
            const auto ssl = shell::session().cnBaseDatos.scalar(
                "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()");
            ASSERT_TRUE(ssl.has_value());
            EXPECT_TRUE(ssl->toBool());
            continue;
        }
        // "require" reaches this line only when the server refused it; "siempre" reaches it
        // always.
        EXPECT_FALSE(TOLVEX::AbreConexionBaseDatos(servidor.caja(), servidor.usuario,
                                                   servidor.password, "master", &causa));
        EXPECT_TRUE(causa.contains(c.causa)) << causa.toStdString();
        EXPECT_FALSE(causa.contains(servidor.password));
    }
    // With "prefer" the same server and login must connect, whatever the earlier cases set.
    Settings::setValue("VELSARIO", TOLVEX::kAjusteModoSsl, "prefer");
    QString causa;
    EXPECT_TRUE(TOLVEX::AbreConexionBaseDatos(servidor.caja(), servidor.usuario, servidor.password,
                                              "master", &causa))
        << causa.toStdString();
}

// A schema cfdikesta1 with one row is made on the server, and a local database of the same name is
// made in the data folder. A Lector for CFDIKESTA1, built after the session signs in to the
// server, must read the server's row.
TEST_F(ConexionServidor, AConnectionOfItsOwnWorksWhereTheSessionWorks) {
    QString error;
    for (const char* sql :
         {"CREATE SCHEMA cfdikesta1", "CREATE TABLE cfdikesta1.varsis (contribuyente varchar(250))",
          "INSERT INTO cfdikesta1.varsis VALUES ('OTRA SA')"})
        ASSERT_TRUE(servidor.ejecutaEnBase(sql, &error)) << error.toStdString();
    QString causa;
    ASSERT_TRUE(TOLVEX::AbreConexionBaseDatos(servidor.caja(), servidor.usuario, servidor.password,
                                              "master", &causa))
        << causa.toStdString();
    // A file of the same name in the local data folder must not be the one read.
    ASSERT_TRUE(QDir().mkpath(datos));
    {
        platform::db::Connection local{"conexionservidor-local"};
        local.setDataFolder(datos);
        ASSERT_TRUE(local.createDatabase("CFDIKESTA1"));
    }
    // Built after the session is open on the server, which its connection is expected to follow.
    shell::Lector lector("CFDIKESTA1");
    ASSERT_TRUE(lector.ok()) << lector.error().toStdString();
    EXPECT_TRUE(lector.cn().isServer());
    const auto v = lector.cn().scalar("SELECT CONTRIBUYENTE FROM VARSIS");
    ASSERT_TRUE(v.has_value()) << lector.cn().lastError().toStdString();
    EXPECT_EQ(v->toString(), "OTRA SA");
}

}  // namespace
