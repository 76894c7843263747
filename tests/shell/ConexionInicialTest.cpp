// Tests of the start-up connection set-up driven through the connection dialog: first and
// later starts, a taxpayer mismatch, cancellation and failing writes.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "ConexionPrueba.h"
#include "EventosPrueba.h"
#include "schema/CreaBaseDeDatos.h"
#include "shell/ConfiguraConexionInicial.h"
#include "shell/forms/frmAltaAteb.h"
#include "shell/modEncriptar.h"
#include "support/FallaPrueba.h"
#include "support/ScriptedPrompt.h"

namespace {

using ModValidaAltaAteb::ResultadoConexion;
using platform::Settings;

// The message that closes a cancelled or failed connection; the tests compare it character for
// character, accents included, and a failed write must show a different one.
const QString kCierre =
    QStringLiteral("No hay conección con la Base de Datos TOLVEX, intente nuevamente.");
const QString kTitulo = QStringLiteral("Conectando a la Base de Datos");

using conexionprueba::caja;
using conexionprueba::clic;
using conexionprueba::Contribuyente;
using conexionprueba::kAcme;
using conexionprueba::llena;
// The street as the program composes it from kAcme's calle, numExt and numInt: "AV JUAREZ" + "
// Num. Ext. " + "12" + " Num. Int." + "B", with no space before the interior number.
const QString kCalleAcme = QStringLiteral("AV JUAREZ Num. Ext. 12 Num. Int.B");

// Reads a key of the VELSARIO group exactly as stored, without decoding.
QString ajuste(const char* clave) { return Settings::value("VELSARIO", QLatin1String(clave)); }
// Decodes a stored key by applying Encriptar with the settings key again; the tests rely on that
// call turning the stored text back into the typed text, e.g. CopyRegC back to "ACME SA".
QString ajusteClaro(const char* clave) {
    return modEncriptar::Encriptar(ajuste(clave), modEncriptar::ClaveAjustes());
}

// Fixture for ConfiguraConexionInicial: the base class supplies the temporary data folder, the
// settings file and the reset session, and the helpers here read VARSIS and EMPRESAS through the
// separate lector connection, closing it after each read so no handle stays open across a run.
class ConexionInicial : public conexionprueba::ConexionPrueba {
protected:
    // Runs the start-up set-up with frmAltaAteb::crea as the dialog factory; the dialog itself is
    // answered by whatever the test's ScriptedPrompt has scripted.
    static ResultadoConexion corre() {
        return ModValidaAltaAteb::ConfiguraConexionInicial(&frmAltaAteb::crea);
    }

    // A first start accepted with `c`; afterwards nothing is open.
    void primerInicio(const Contribuyente& c = kAcme) {
        test::ScriptedPrompt prompt;
        prompt.onModal([&](QWidget* w) {
            llena(w, c);
            return clic(w, "lblAceptar");
        });
        ASSERT_EQ(corre(), ResultadoConexion::Continua);
        EXPECT_TRUE(prompt.messages().isEmpty()) << prompt.messages().join("|").toStdString();
        cierraTodo();
    }
    // Closes both the session's connection and the test's own, so the next check or run opens the
    // database afresh.
    void cierraTodo() {
        shell::session().cnBaseDatos.close();
        lector.close();
    }

    // One column of every VARSIS row, with NULL shown as <NULL> so it cannot pass for empty text;
    // an empty list means the table has no row.
    QStringList varsis(const char* columna = "CONTRIBUYENTE") {
        QStringList valores;
        auto c = abre().query(QStringLiteral("SELECT %1 FROM VARSIS").arg(QLatin1String(columna)));
        while (c.next())
            valores << (c.isNull(columna) ? QStringLiteral("<NULL>") : c.text(columna));
        lector.close();
        return valores;
    }
    // EMPRESAS as CONTRIBUYENTE|RFC|DBASE lines ordered by taxpayer, so a second registration
    // shows as a second line in a fixed order.
    QStringList empresas() {
        QStringList filas;
        auto c =
            abre().query("SELECT CONTRIBUYENTE, RFC, DBASE FROM EMPRESAS ORDER BY CONTRIBUYENTE");
        while (c.next()) filas << c.text(0) + "|" + c.text(1) + "|" + c.text(2);
        lector.close();
        return filas;
    }
    // Changes the master database without the program's knowledge, e.g. to make VARSIS disagree
    // with the stored taxpayer.
    void ejecuta(const QString& sql) {
        EXPECT_TRUE(abre().exec(sql)) << lector.lastError().toStdString();
        lector.close();
    }
};

TEST_F(ConexionInicial, FirstStartCreatesTheMasterDatabaseThenRegistersTheAcceptedTaxpayer) {
    test::ScriptedPrompt prompt;
    bool existia = false, frameOculto = false;
    QString servidor, base, usuario;
    // The callback runs while the dialog is modal, so it records the state before anything is
    // accepted: the master database already exists, the error frame is hidden and the boxes hold
    // the local folder, CFDIKESTA and an empty user.
    prompt.onModal([&](QWidget* w) {
        existia = existeBase();
        frameOculto = w->findChild<QGroupBox*>("Frame1")->isHidden();
        servidor = caja(w, "txtServerName")->text();
        base = caja(w, "txtDatabase")->text();
        usuario = caja(w, "txtUserName")->text();
        llena(w, kAcme);
        return clic(w, "lblAceptar");
    });
    ASSERT_EQ(corre(), ResultadoConexion::Continua);
    EXPECT_TRUE(prompt.messages().isEmpty());
    EXPECT_TRUE(existia) << "the master database exists before the dialog appears";
    EXPECT_TRUE(frameOculto) << "the local folder answered: the dialog is compacted";
    EXPECT_EQ(servidor, datos);
    EXPECT_EQ(base, "CFDIKESTA");
    EXPECT_EQ(usuario, "");

    const auto& s = shell::session();
    EXPECT_TRUE(s.ConexionLocal);
    EXPECT_EQ(s.sNombreRegistrado, "ACME SA");
    EXPECT_EQ(s.sRFCRegistrado, "ACM010101AB1");
    EXPECT_EQ(s.sServidor, datos);
    EXPECT_EQ(s.sBaseDatos, "CFDIKESTA");
    EXPECT_EQ(s.DomicilioRegistrado.Calle, kCalleAcme);
    EXPECT_TRUE(s.cnBaseDatos.isOpen());
    EXPECT_EQ(s.cnBaseDatos.databaseName(), "CFDIKESTA");
    cierraTodo();

    EXPECT_EQ(varsis(), QStringList{"ACME SA"});
    EXPECT_EQ(varsis("EMPRESA"), QStringList{"ACME SA"});
    EXPECT_EQ(varsis("RFC"), QStringList{"ACM010101AB1"});
    EXPECT_EQ(varsis("DIRECCION"), QStringList{kCalleAcme});
    EXPECT_EQ(varsis("CP"), QStringList{"64000"});
    // VARSIS keeps the e-mail in capitals while the settings keep it as typed (sEmail below).
    EXPECT_EQ(varsis("REMITENTE"), QStringList{"VENTAS@ACME.COM.MX"});
    EXPECT_EQ(empresas(), QStringList{"ACME SA|ACM010101AB1|CFDIKESTA"});

    Settings::useFile(ajustes);  // read back from the file
    EXPECT_EQ(ajuste("Server"), datos);
    EXPECT_EQ(ajuste("Database"), "CFDIKESTA");
    EXPECT_EQ(ajuste("Password"), "");
    EXPECT_NE(ajuste("CopyRegC"), "ACME SA") << "the taxpayer is not stored in the clear";
    EXPECT_EQ(ajusteClaro("CopyRegC"), "ACME SA");
    EXPECT_EQ(ajusteClaro("sRFC"), "ACM010101AB1");
    EXPECT_EQ(ajusteClaro("sDireccion"), kCalleAcme);
    EXPECT_EQ(ajusteClaro("sEmail"), "ventas@acme.com.mx");
}

TEST_F(ConexionInicial, ALaterStartAsksNothingAndWritesNothing) {
    primerInicio();
    // Fingerprints and modification times are taken before the second run; requiring a non-empty
    // database fingerprint keeps the comparison from passing on two unreadable files.
    const QByteArray base = huellaBase(), archivo = huella(ajustes);
    ASSERT_FALSE(base.isEmpty());
    const QDateTime cambioBase = QFileInfo(maestra()).lastModified();
    const QDateTime cambioAjustes = QFileInfo(ajustes).lastModified();
    // Back to a first start's session values, but keeping the same data folder and settings file.
    ConexionPrueba::reiniciaSesion();
    shell::session().sCarpetaDatosLocal = datos;
    Settings::useFile(ajustes);

    test::ScriptedPrompt prompt;  // no dialog, no message expected
    ASSERT_EQ(corre(), ResultadoConexion::Continua);
    const auto& s = shell::session();
    EXPECT_EQ(s.sNombreRegistrado, "ACME SA");
    EXPECT_EQ(s.sRFCRegistrado, "ACM010101AB1");
    EXPECT_EQ(s.DomicilioRegistrado.Calle, kCalleAcme);
    EXPECT_EQ(s.DomicilioRegistrado.Correo, "VENTAS@ACME.COM.MX");
    EXPECT_EQ(s.cnBaseDatos.databaseName(), "CFDIKESTA");
    cierraTodo();
    EXPECT_EQ(huellaBase(), base);
    EXPECT_EQ(huella(ajustes), archivo);
    EXPECT_EQ(QFileInfo(maestra()).lastModified(), cambioBase);
    EXPECT_EQ(QFileInfo(ajustes).lastModified(), cambioAjustes);
}

TEST_F(ConexionInicial, AMismatchShowsTheDialogAndWritesOnlyWhenAccepted) {
    primerInicio();
    // Makes VARSIS disagree with the taxpayer recorded by the first start.
    ejecuta("UPDATE VARSIS SET CONTRIBUYENTE = 'OTRA SA', RFC = 'OTR010101AB1'");
    {
        test::ScriptedPrompt prompt;
        QStringList mientras;
        QString nombre;
        prompt.onModal([&](QWidget* w) {
            // Read during the dialog, so an unchanged OTRA SA shows nothing is written before
            // acceptance; the name box is pre-filled with the stored ACME SA.
            mientras = varsis();
            nombre = caja(w, "txtanombrede")->text();
            return clic(w, "lblAceptar");  // accepted as the stored principal
        });
        ASSERT_EQ(corre(), ResultadoConexion::Continua);
        EXPECT_TRUE(prompt.messages().isEmpty()) << "a successful write is not a lost connection";
        EXPECT_EQ(mientras, QStringList{"OTRA SA"}) << "the check only reads";
        EXPECT_EQ(nombre, "ACME SA");
        cierraTodo();
    }
    EXPECT_EQ(varsis(), QStringList{"ACME SA"});
    EXPECT_EQ(varsis("RFC"), QStringList{"ACM010101AB1"});
    EXPECT_EQ(varsis("DIRECCION"), QStringList{kCalleAcme});
    // Accepting rewrites VARSIS but adds no second EMPRESAS row for a taxpayer already registered.
    EXPECT_EQ(empresas(), QStringList{"ACME SA|ACM010101AB1|CFDIKESTA"});

    test::ScriptedPrompt despues;  // the next start is quiet again
    EXPECT_EQ(corre(), ResultadoConexion::Continua);
}

TEST_F(ConexionInicial, ATaxpayerTypedOverAnotherInVarsisBecomesThePrincipal) {
    primerInicio();
    test::ScriptedPrompt prompt;
    ejecuta("UPDATE VARSIS SET CONTRIBUYENTE = 'OTRA SA'");
    prompt.onModal([&](QWidget* w) {
        Contribuyente nueva = kAcme;
        nueva.nombre = "NUEVA SA";
        nueva.rfc = "NUE020202CD3";
        llena(w, nueva);
        return clic(w, "lblAceptar");
    });
    ASSERT_EQ(corre(), ResultadoConexion::Continua);
    EXPECT_TRUE(prompt.messages().isEmpty());
    cierraTodo();
    EXPECT_EQ(varsis(), QStringList{"NUEVA SA"});
    EXPECT_EQ(varsis("RFC"), QStringList{"NUE020202CD3"});
    // The old taxpayer's row stays in EMPRESAS; the new one is added on the same database.
    EXPECT_EQ(empresas(),
              (QStringList{"ACME SA|ACM010101AB1|CFDIKESTA", "NUEVA SA|NUE020202CD3|CFDIKESTA"}));
    EXPECT_EQ(ajusteClaro("CopyRegC"), "NUEVA SA");
}

TEST_F(ConexionInicial, CancellingEndsTheProgramAndWritesNothing) {
    struct Caso {
        const char* nombre;
        bool mismatch;
    };
    // The second case runs without resetting the fixture, relying on the first, cancelled run
    // having written nothing to the settings or VARSIS.
    for (const Caso& caso : {Caso{"first start", false}, Caso{"mismatch", true}}) {
        SCOPED_TRACE(caso.nombre);
        if (caso.mismatch) {
            primerInicio();
            ejecuta("UPDATE VARSIS SET CONTRIBUYENTE = 'OTRA SA'");
        }
        const QByteArray archivo = huella(ajustes);
        test::ScriptedPrompt prompt;
        prompt.onModal([&](QWidget* w) {
            llena(w, {"NUE020202CD3", "NUEVA SA", "X", "", "", "X", "X", "X", "X", "X", "1",
                      "a@b.com"});
            return clic(w, "lblCancelar");
        });
        // One Ok for the single closing message expected.
        prompt.answer(platform::Answer::Ok);
        ASSERT_EQ(corre(), ResultadoConexion::TerminaPrograma);
        ASSERT_EQ(prompt.messages(), QStringList{kCierre});
        EXPECT_EQ(prompt.last().title, kTitulo);
        EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
        cierraTodo();
        EXPECT_EQ(huella(ajustes), archivo);
        // On a first start the master database exists but VARSIS has no row; on a mismatch the
        // foreign OTRA SA is left in place.
        EXPECT_EQ(varsis(), caso.mismatch ? QStringList{"OTRA SA"} : QStringList{});
        EXPECT_EQ(empresas(),
                  caso.mismatch ? QStringList{"ACME SA|ACM010101AB1|CFDIKESTA"} : QStringList{});
    }
}

TEST_F(ConexionInicial, AnEmptyDatabaseBoxConnectsToTheServerAloneAndFails) {
    test::ScriptedPrompt prompt;
    prompt.onModal([&](QWidget* w) {
        llena(w, kAcme);
        caja(w, "txtDatabase")->clear();
        return clic(w, "lblAceptar");
    });
    // Two messages follow, each answered Ok: one naming the data folder without a database, then
    // kCierre.
    prompt.answer(platform::Answer::Ok).answer(platform::Answer::Ok);
    ASSERT_EQ(corre(), ResultadoConexion::TerminaPrograma);
    EXPECT_EQ(
        prompt.messages(),
        (QStringList{"No se indicó la base de datos de la carpeta de datos " + datos, kCierre}));
    cierraTodo();
    EXPECT_TRUE(varsis().isEmpty());
    // The Server key is not written when the connection fails.
    EXPECT_FALSE(Settings::contains("VELSARIO", "Server"));
}

TEST_F(ConexionInicial, NullsInVarsisReadAsEmptyText) {
    primerInicio();
    // Only the name keeps its value, so the start matches and the NULL columns must come back as
    // empty strings.
    ejecuta("UPDATE VARSIS SET RFC = NULL, DIRECCION = NULL, CP = NULL, REMITENTE = NULL");
    {
        test::ScriptedPrompt prompt;  // the name agrees: no dialog
        ASSERT_EQ(corre(), ResultadoConexion::Continua);
        const auto& s = shell::session();
        EXPECT_EQ(s.sRFCRegistrado, "");
        EXPECT_EQ(s.DomicilioRegistrado.Calle, "");
        // Colonia is not among the cleared columns and keeps CENTRO from the first start.
        EXPECT_EQ(s.DomicilioRegistrado.Colonia, "CENTRO");
        cierraTodo();
    }
    ejecuta("UPDATE VARSIS SET CONTRIBUYENTE = NULL");
    {
        test::ScriptedPrompt prompt;  // a Null name is another taxpayer: asked once
        prompt.onModal([&](QWidget* w) { return clic(w, "lblAceptar"); });
        ASSERT_EQ(corre(), ResultadoConexion::Continua);
        cierraTodo();
    }
    // Accepting the dialog put the stored name back, so the run after it asks nothing.
    EXPECT_EQ(varsis(), QStringList{"ACME SA"});
    test::ScriptedPrompt despues;
    EXPECT_EQ(corre(), ResultadoConexion::Continua);
}

TEST_F(ConexionInicial, AStoredFolderThatFailsShowsTheLocalDefaults) {
    primerInicio();
    // Points the stored folder at a path that does not exist and syncs it to the file before the
    // run reads it.
    Settings::setValue("VELSARIO", "Server", dir.filePath("no-existe"));
    ASSERT_TRUE(Settings::sync());
    test::ScriptedPrompt prompt;
    QString servidor, base;
    prompt.onModal([&](QWidget* w) {
        servidor = caja(w, "txtServerName")->text();
        base = caja(w, "txtDatabase")->text();
        return clic(w, "lblAceptar");
    });
    ASSERT_EQ(corre(), ResultadoConexion::Continua);
    EXPECT_EQ(servidor, datos);
    EXPECT_EQ(base, "CFDIKESTA");
    // Accepting the defaults replaces the failing stored folder.
    EXPECT_EQ(ajuste("Server"), datos);
}

TEST_F(ConexionInicial, AnUnusableLocalFolderLeavesTheConnectionBoxesOpenToAnother) {
    // Another folder holds a master database; the local one cannot exist (its parent is a file).
    const QString otra = dir.filePath("otra");
    {
        // Scoped so this connection is closed before the run opens the same folder.
        platform::db::Connection cn{"otra"};
        cn.setDataFolder(otra);
        ASSERT_TRUE(schema::CreaBaseDeDatos(cn).ok());
    }
    QFile archivo(dir.filePath("archivo"));
    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
    archivo.close();
    // The local folder lies under a regular file, so it can never be created.
    shell::session().sCarpetaDatosLocal = dir.filePath("archivo/datos");

    test::ScriptedPrompt prompt;
    QString titulo, servidor;
    bool frameVisible = false;
    prompt.onModal([&](QWidget* w) {
        auto* frame = w->findChild<QGroupBox*>("Frame1");
        frameVisible = !frame->isHidden();
        titulo = frame->title();
        servidor = caja(w, "txtServerName")->text();
        llena(w, kAcme);
        // The operator types the other folder and database over the empty boxes.
        caja(w, "txtServerName")->setText(otra);
        caja(w, "txtDatabase")->setText("CFDIKESTA");
        return clic(w, "lblAceptar");
    });
    ASSERT_EQ(corre(), ResultadoConexion::Continua);
    // A folder typed by hand is not a local connection, yet it is saved and used.
    EXPECT_FALSE(shell::session().ConexionLocal);
    EXPECT_TRUE(frameVisible);
    EXPECT_EQ(titulo, "Error en Conección a Base de Datos");
    EXPECT_EQ(servidor, "");
    EXPECT_EQ(ajuste("Server"), otra);
    EXPECT_EQ(shell::session().cnBaseDatos.dataFolder(), otra);
}

TEST_F(ConexionInicial, AFailingWriteIsReportedAndUndone) {
    struct Caso {
        const char* nombre;
        std::function<void()> falla;
        const char* motivo;
        std::function<void()> deshace;
    };
    // Each case breaks one write from inside the dialog, after the master database exists, and
    // names the text the report must contain.
    const Caso casos[] = {
        {"settings store cannot be written",
         [this] {
             // A plain file named bloqueo makes bloqueo/ajustes.ini a settings path that cannot be
             // written.
             QFile bloqueo(dir.filePath("bloqueo"));
             ASSERT_TRUE(bloqueo.open(QIODevice::WriteOnly));
             Settings::useFile(dir.filePath("bloqueo/ajustes.ini"));
         },
         "configuración",
         {}},
        {"EMPRESAS refuses the row",
         [this] {
             QString error;
             // Installs a failure named niega that refuses INSERT into EMPRESAS with the text
             // EMPRESAS bloqueada; deshace removes it at the end of the case.
             EXPECT_TRUE(test::creaFalla(abre(), "niega", "INSERT", "EMPRESAS",
                                         "EMPRESAS bloqueada", &error))
                 << error.toStdString();
             lector.close();
         },
         "EMPRESAS bloqueada",
         [this] {
             QString error;
             EXPECT_TRUE(test::quitaFalla(abre(), "niega", "EMPRESAS", &error))
                 << error.toStdString();
             lector.close();
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Every case starts from a first start's session with the real settings file.
        ConexionPrueba::reiniciaSesion();
        shell::session().sCarpetaDatosLocal = datos;
        Settings::useFile(ajustes);
        test::ScriptedPrompt prompt;
        prompt.onModal([&](QWidget* w) {
            caso.falla();
            llena(w, kAcme);
            return clic(w, "lblAceptar");
        });
        prompt.answer(platform::Answer::Ok);
        ASSERT_EQ(corre(), ResultadoConexion::TerminaPrograma);
        // Exactly one message: the write failure is reported instead of kCierre, not before it.
        ASSERT_EQ(prompt.messages().size(), 1);
        EXPECT_TRUE(prompt.last().text.startsWith("No se pudieron guardar"))
            << prompt.last().text.toStdString();
        // fromUtf8 because the reason configuración holds a non-ASCII letter.
        EXPECT_TRUE(prompt.last().text.contains(QString::fromUtf8(caso.motivo)));
        EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
        EXPECT_NE(prompt.last().text, kCierre);
        cierraTodo();
        // Nothing written survives: no VARSIS or EMPRESAS row and, once the real settings file is
        // read again, no Server key.
        EXPECT_TRUE(varsis().isEmpty());
        EXPECT_TRUE(empresas().isEmpty());
        Settings::useFile(ajustes);
        EXPECT_FALSE(Settings::contains("VELSARIO", "Server"));
        if (caso.deshace) caso.deshace();
    }
}

}  // namespace
