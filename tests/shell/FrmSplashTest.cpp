// Tests of the sign-in window: the company list, the company choice and the sign-in itself.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

#include "EventosPrueba.h"
#include "SesionPrueba.h"
#include "shell/forms/MDITOLVEX.h"
#include "shell/forms/frmSplash.h"
#include "support/MotorPrueba.h"
#include "support/ScriptedPrompt.h"
#include "support/TuboVigilado.h"

namespace {

// Shown both for a login with no row and for a user whose row is inactive, so the prompt alone
// cannot tell the two cases apart.
const QString kNoExiste =
    QStringLiteral("¡No existe el Usuario! o Esta Inactivo\nInténtelo nuevamente");
const QString kPasswordInvalido = QStringLiteral("¡Password inválido!\nInténtelo nuevamente");

// The helpers find widgets by object name and use the result directly, so a renamed widget makes
// the test fail on a null pointer.
class FrmSplash : public sesionprueba::SesionPrueba {
protected:
    QComboBox* empresas() { return splash.findChild<QComboBox*>("cmbEmpresa"); }
    QLineEdit* caja(const char* nombre) { return splash.findChild<QLineEdit*>(nombre); }
    QStringList lista() {
        QStringList r;
        // Reads every entry in order, so comparisons catch a wrong order or entries listed twice.
        for (int i = 0; i < empresas()->count(); ++i) r << empresas()->itemText(i);
        return r;
    }
    // Types as the operator would, then starts the sign-in with Enter.
    void entra(const QString& login, const QString& password) {
        // Cleared first because the boxes keep the last attempt's text, which a later test shows
        // rewritten in capitals, and typing would add to it.
        caja("txtUserName")->clear();
        caja("txtPassword")->clear();
        eventosprueba::teclea(caja("txtUserName"), login);
        eventosprueba::teclea(caja("txtPassword"), password);
        eventosprueba::tecla(caja("txtPassword"), Qt::Key_Return);
    }

    // The main window's loads that reached the step the sign-in window handed down.
    int cargas = 0;
    // Built in a lambda that is called at once, so the window gets its services in its member
    // initializer; cargas is declared above so it is set to zero before splash exists.
    frmSplash splash{[this] {
        shell::Servicios s;
        s.ReportaActualizacion = [this] { ++cargas; };
        return s;
    }()};
};

// ACME SA comes from the fixture; each added company tests one case, and only those whose VARSIS
// names them, in any case, are listed, under the registry's spelling. DELTA, EPSILON and ZETA are
// skipped without a word, while FALTANTE and ETA, and THETA where it exists, are warned about.
TEST_F(FrmSplash, ListsTheCompaniesWhoseOwnDatabaseNamesThemAndSkipsTheRest) {
    empresa("BETA SA", "BET010101AB1", 1);
    registra("FALTANTE SA", "FAL010101AB1", "CFDIKESTA2");  // no database file
    empresa("Gama sa", "GAM010101AB1", 3);
    ejecuta("CFDIKESTA3", "UPDATE VARSIS SET CONTRIBUYENTE = 'GAMA SA'");  // case apart
    empresa("DELTA SA", "DEL010101AB1", 4);
    ejecuta("CFDIKESTA4", "DELETE FROM VARSIS");  // no settings row
    empresa("EPSILON SA", "EPS010101AB1", 5);
    ejecuta("CFDIKESTA5", "UPDATE VARSIS SET CONTRIBUYENTE = 'OTRO SA'");
    empresa("ZETA SA", "ZET010101AB1", 6);
    ejecuta("CFDIKESTA6", "UPDATE VARSIS SET CONTRIBUYENTE = NULL");
    empresa("ETA SA", "ETA010101AB1", 7);
    ejecuta("CFDIKESTA7", "DROP TABLE VARSIS");
    // A damaged database file: only the embedded engine's databases are files of the folder.
    const bool danada = !test::enServidor();
    if (danada) {
        empresa("THETA SA", "THE010101AB1", 8);
        QFile archivo(QDir(datos).filePath("CFDIKESTA8.sqlite3"));
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
        // The file is overwritten with 8192 'x' bytes, so the engine cannot recognise it, and the
        // test expects its words "file is not a database".
        archivo.write(QByteArray(8192, 'x'));
    }

    // Those whose database cannot be opened or read are named once, with the cause: the
    // program's words, then the engine's (which name the missing table on either engine).
    struct Aviso {
        const char* empresa;
        const char* base;
        const char* causa;  // the program's
        const char* motor;  // the engine's, in any case
    };
    // The warnings are checked by position, so they must appear in this order. An empty engine
    // text always passes the contains check, because every QString contains the empty string.
    std::vector<Aviso> avisos = {
        {"FALTANTE SA", "CFDIKESTA2", "No existe la base de datos CFDIKESTA2", ""},
        {"ETA SA", "CFDIKESTA7", "No se pudo leer la base de datos CFDIKESTA7", "VARSIS"}};
    if (danada)
        avisos.push_back({"THETA SA", "CFDIKESTA8", "No se pudo abrir la base de datos CFDIKESTA8",
                          "file is not a database"});
    test::ScriptedPrompt prompt;
    // One Ok is queued for each expected warning, so each prompt has an answer.
    for (size_t i = 0; i < avisos.size(); ++i) prompt.answer(platform::Answer::Ok);
    const QStringList esperadas = {"ACME SA", "BETA SA", "Gama sa"};
    splash.Form_Activate();
    EXPECT_EQ(lista(), esperadas);
    // This is checked before the loop so that shown()[i] stays in range; on failure it prints
    // every message shown.
    ASSERT_EQ(prompt.shown().size(), avisos.size()) << prompt.messages().join("\n|").toStdString();
    for (size_t i = 0; i < avisos.size(); ++i) {
        const QString texto = prompt.shown()[i].text;
        // Each warning must name the company, the program's cause and the full path of the
        // database file.
        for (const QString parte : {QString(avisos[i].empresa), QString(avisos[i].causa),
                                    QDir(datos).filePath(QString(avisos[i].base) + ".sqlite3")})
            EXPECT_TRUE(texto.contains(parte))
                << parte.toStdString() << " in " << texto.toStdString();
        // The match ignores case so that the table name passes however the engine capitalises it.
        EXPECT_TRUE(texto.contains(QString(avisos[i].motor), Qt::CaseInsensitive))
            << avisos[i].motor << " in " << texto.toStdString();
        EXPECT_EQ(prompt.shown()[i].icon, platform::Icon::Warning);
    }
    // Cleared so that the final empty check covers only the later activations.
    prompt.clear();
    // Choosing index 0, ACME SA, connects the session to its database, CFDIKESTA, without any
    // action by the operator.
    EXPECT_EQ(empresas()->currentIndex(), 0) << "the first company is chosen at once";
    const auto& s = shell::session();
    EXPECT_EQ(s.sBaseDatosEmpresa, "CFDIKESTA");
    EXPECT_EQ(s.cnBaseDatos.databaseName(), "CFDIKESTA");

    // Index 2 is "Gama sa", so the session takes its database CFDIKESTA3 and the registry's
    // spelling of the name.
    empresas()->setCurrentIndex(2);
    EXPECT_EQ(s.sBaseDatosEmpresa, "CFDIKESTA3");
    EXPECT_EQ(s.sNombreEmpresa, "Gama sa");
    EXPECT_EQ(s.cnBaseDatos.databaseName(), "CFDIKESTA3");

    // A later activation lists them again without piling up, and keeps the choice.
    splash.Form_Activate();
    // Two more activations must still give three entries, not six or nine, and must not warn again
    // about databases already reported.
    splash.Form_Activate();
    EXPECT_EQ(lista(), esperadas);
    EXPECT_EQ(empresas()->currentText(), "Gama sa");
    EXPECT_EQ(s.cnBaseDatos.databaseName(), "CFDIKESTA3");
    EXPECT_TRUE(prompt.shown().empty());
}

// A pipe another user put at a company database's -wal or -shm is refused by the engine at once;
// the sign-in names it, as what it is, and says what to do, and nothing waits on it.
TEST_F(FrmSplash, APipeAtACompanysWalOrShmIsNamedWithWhatToDo) {
    // Runs only on the embedded engine.
    SOLO_MOTOR_EMBEBIDO("the -wal and -shm are files of the data folder");
    const struct {
        const char* sufijo;
        const char* empresa;
        int numero;
    } casos[] = {{"-wal", "BETA SA", 1}, {"-shm", "GAMA SA", 2}};
    // The companies expected on each pass: on the first only ACME is listed, because BETA is
    // blocked; on the second BETA is back and GAMA is blocked.
    QStringList listadas{"ACME SA"};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sufijo);
        empresa(c.empresa, "BET010101AB1", c.numero);
        const QString base =
            QDir(datos).filePath(QStringLiteral("CFDIKESTA%1.sqlite3").arg(c.numero));
        // Old -wal and -shm files are removed so that the pipe can be planted at that path.
        for (const char* s : {"-wal", "-shm"}) QFile::remove(base + s);
        const QString tubo = base + c.sufijo;
        // The pipe lasts for this pass only; it goes away when vigilado leaves scope at the end of
        // the loop body.
        const test::TuboVigilado vigilado(tubo);
        ASSERT_TRUE(vigilado.plantado());
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        QElapsedTimer reloj;
        reloj.start();
        splash.Form_Activate();
        // Opening a pipe can block; this bound of five seconds checks that the activation returns
        // instead of waiting.
        EXPECT_LT(reloj.elapsed(), 5000) << "nothing waits";
        EXPECT_EQ(lista(), listadas);
        ASSERT_EQ(prompt.shown().size(), 1u);
        const QString texto = prompt.last().text;
        // The message holds the program's cause, the pipe's path followed by a colon, what the
        // file is, and what the operator should do.
        for (const QString& parte :
             {QStringLiteral("No se pudo abrir la base de datos CFDIKESTA%1").arg(c.numero),
              tubo + ":", QStringLiteral("tubería con nombre"),
              QStringLiteral("Quite eso (o pida a quien administra la carpeta que lo quite)")})
            EXPECT_TRUE(texto.contains(parte))
                << parte.toStdString() << " in " << texto.toStdString();
        EXPECT_FALSE(vigilado.soltado());
        listadas << c.empresa;  // listed again once the pipe is gone
    }
}

// PEDRO exists, but with no company chosen the password is never checked, and no user or main
// window is set.
TEST_F(FrmSplash, WithoutAnyCompanyListedTheSignInIsRefused) {
    ejecuta("CFDIKESTA", "DELETE FROM EMPRESAS");
    usuario("CFDIKESTA", "PEDRO", "CLAVE");
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    splash.Form_Activate();
    EXPECT_EQ(empresas()->count(), 0);
    entra("pedro", "clave");
    EXPECT_EQ(prompt.messages(),
              QStringList{"¡No ha seleccionado la Empresa!\nInténtelo nuevamente"});
    EXPECT_TRUE(shell::session().sUsuario.isEmpty());
    EXPECT_EQ(shell::session().frmPrincipal, nullptr);
}

// A registry that cannot be read (the server out of reach, say) is told once and leaves the list
// as it was; once it is read again the companies are listed afresh.
TEST_F(FrmSplash, ARegistryThatCannotBeReadIsToldOnceAndKeepsTheList) {
    // No answer is queued yet; the later count of one prompt shows that the first activation
    // showed nothing.
    test::ScriptedPrompt prompt;
    splash.Form_Activate();
    const QStringList antes = lista();
    ASSERT_FALSE(antes.isEmpty());
    // Renaming the table makes the registry unreadable while keeping its rows for the restore.
    ejecuta("CFDIKESTA", "ALTER TABLE EMPRESAS RENAME TO APARTADA");
    prompt.answer(platform::Answer::Ok);
    // Two activations give one message: a failure that lasts is reported only once.
    splash.Form_Activate();
    splash.Form_Activate();
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_FALSE(prompt.last().text.isEmpty());
    EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
    EXPECT_EQ(lista(), antes);
    ejecuta("CFDIKESTA", "ALTER TABLE APARTADA RENAME TO EMPRESAS");
    // After the restore the list is the same and no new prompt appears.
    splash.Form_Activate();
    EXPECT_EQ(lista(), antes);
    EXPECT_EQ(prompt.shown().size(), 1u);
    prompt.expectAllAnswered();
}

// A NULL password refuses every password, including an empty one. A login with quotes is treated
// as plain text: the injection-shaped login finds no user, while O'BRIEN is found and refused only
// for his password.
TEST_F(FrmSplash, RefusedSignInsSayWhyAndLetTheOperatorTryAgain) {
    usuario("CFDIKESTA", "PEDRO", "MiClave");
    usuario("CFDIKESTA", "INACTIVO", "CLAVE", 0);
    // An empty QVariant stores NULL in the password column.
    usuario("CFDIKESTA", "SINCLAVE", QVariant());
    usuario("CFDIKESTA", "O'BRIEN", "CLAVE");
    struct Caso {
        const char* login;
        const char* password;
        QString mensaje;
    };
    const Caso casos[] = {
        {"nadie", "clave", kNoExiste},
        {"inactivo", "clave", kNoExiste},
        {"pedro", "otra", kPasswordInvalido},
        {"sinclave", "", kPasswordInvalido},
        {"sinclave", "cualquiera", kPasswordInvalido},
        {"o' or '1'='1", "clave", kNoExiste},
        {"o'brien", "otra", kPasswordInvalido},
    };
    splash.Form_Activate();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.login);
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        entra(c.login, c.password);
        EXPECT_EQ(prompt.messages(), QStringList{c.mensaje});
        EXPECT_EQ(prompt.last().icon, platform::Icon::None);
        EXPECT_TRUE(prompt.last().title.isEmpty()) << "the application's title";
        EXPECT_TRUE(shell::session().sUsuario.isEmpty());
        EXPECT_EQ(shell::session().frmPrincipal, nullptr);
    }
    // finales counts calls to end the program; no refusal may end it.
    EXPECT_EQ(finales, 0);
}

TEST_F(FrmSplash, AFailedUserCheckNeverSignsInWithTheLastUsersPassword) {
    usuario("CFDIKESTA", "PEDRO", "CLAVE");
    empresa("BETA SA", "BET010101AB1", 1);
    ejecuta("CFDIKESTA1", "DROP TABLE USUARIOS");
    splash.Form_Activate();
    // On the principal company ValidaUsuario finds PEDRO, fills the name label from his row and
    // returns false with no prompt, so a user's row has been read before the company changes.
    caja("txtUserName")->setText("PEDRO");
    {
        test::ScriptedPrompt prompt;
        EXPECT_FALSE(splash.ValidaUsuario());
        EXPECT_TRUE(prompt.shown().empty());
        EXPECT_EQ(splash.findChild<QLabel*>("lblLabels3")->text(), "Usuario de prueba");
    }
    empresas()->setCurrentIndex(1);
    test::ScriptedPrompt prompt;
    // Two answers: one for the error reading the missing USUARIOS table, one for the refusal that
    // follows.
    prompt.answer(platform::Answer::Ok).answer(platform::Answer::Ok);
    entra("pedro", "clave");
    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_TRUE(prompt.messages()[0].startsWith("Ha ocurrido un error, intentelo nuevamente"));
    EXPECT_EQ(prompt.messages()[1], kPasswordInvalido);
    EXPECT_TRUE(shell::session().sUsuario.isEmpty());
}

// The typed login is trimmed and turned to capitals, and the password matches MiClave in any case.
// The sign-in window hides and the main window opens maximised, runs its load once and brings the
// company schema up to date.
TEST_F(FrmSplash, TheRightPasswordInAnyCaseSignsInAndOpensTheMainWindow) {
    usuario("CFDIKESTA", "O'BRIEN", "MiClave", 1, "Juan O'Brien");
    splash.show();
    splash.Form_Activate();
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    entra("  o'brien ", "otra");  // twenty wrong ones would do the same
    EXPECT_EQ(prompt.messages(), QStringList{kPasswordInvalido});
    EXPECT_EQ(caja("txtUserName")->text(), "O'BRIEN") << "typed in capitals, trimmed";

    entra("o'brien", "miclave");
    // Still one prompt: the successful sign-in adds none.
    EXPECT_EQ(prompt.shown().size(), 1u) << prompt.messages().join('\n').toStdString();
    const auto& s = shell::session();
    EXPECT_EQ(s.sUsuario, "O'BRIEN");
    EXPECT_TRUE(splash.isHidden()) << "hidden, not closed";
    EXPECT_EQ(finales, 0);
    auto* principal = qobject_cast<MDITOLVEX*>(s.frmPrincipal);
    ASSERT_NE(principal, nullptr);
    EXPECT_TRUE(principal->isVisible());
    EXPECT_TRUE(principal->windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(principal->textoPanel(2), "Contribuyente: ACME SA");
    EXPECT_EQ(cargas, 1) << "the main window's load runs with what the sign-in window was given";
    EXPECT_EQ(s.cnBaseDatos.databaseName(), "CFDIKESTA");
    EXPECT_TRUE(shell::session().cnBaseDatos.columnExists("USUARIOS", "p_visualizar_documentos"))
        << "the load brought the company's schema up to date";
}

// Leaving the login box with Tab checks the login at once. Focus returns to the box with the text
// selected, so the next keys replace it.
TEST_F(FrmSplash, AnUnknownLoginLeftWithTabIsSelectedForRetyping) {
    splash.Form_Activate();
    // The window must be shown and active so that focus and Tab behave as they would for an
    // operator.
    ASSERT_TRUE(eventosprueba::muestraActiva(&splash));
    caja("txtUserName")->setFocus();
    eventosprueba::teclea(caja("txtUserName"), "nadie");
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    eventosprueba::tecla(caja("txtUserName"), Qt::Key_Tab);
    // Lets queued focus changes run before the checks.
    QApplication::processEvents();
    EXPECT_EQ(prompt.messages(), QStringList{kNoExiste});
    EXPECT_TRUE(caja("txtUserName")->hasFocus());
    EXPECT_EQ(caja("txtUserName")->selectedText(), "NADIE") << "typing replaces it";
}

// A login and a password of twenty characters each are accepted whole.
TEST_F(FrmSplash, ALoginAndPasswordAsLongAsTheUsersEditorTakesSignIn) {
    usuario("CFDIKESTA", "ABCDEFGHIJKLMNOPQRST", "CLAVE67890CLAVE67890");
    splash.Form_Activate();
    test::ScriptedPrompt prompt;
    entra("abcdefghijklmnopqrst", "clave67890clave67890");
    EXPECT_EQ(prompt.messages(), QStringList{});
    EXPECT_EQ(shell::session().sUsuario, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_NE(shell::session().frmPrincipal, nullptr);
}

// The name NADIE would be refused if it were checked; an empty prompt list shows that neither the
// label nor Esc checks it.
TEST_F(FrmSplash, SalirAndEscEndTheProgramWithoutCheckingTheUser) {
    splash.Form_Activate();
    caja("txtUserName")->setText("NADIE");
    test::ScriptedPrompt prompt;
    eventosprueba::clic(splash.findChild<QLabel*>("lblCancelar"));
    EXPECT_EQ(finales, 1);
    ModEstandar::PonFinPrograma([this] { ++finales; });
    eventosprueba::tecla(caja("txtUserName"), Qt::Key_Escape);
    EXPECT_EQ(finales, 2);
    EXPECT_TRUE(prompt.shown().empty());
}

}  // namespace
