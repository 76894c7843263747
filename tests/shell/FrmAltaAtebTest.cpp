// Tests of the connection dialog: its load, key filters, field checks, RFC check and the
// lookup of a taxpayer in the other databases of the local data folder.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ConexionPrueba.h"
#include "EventosPrueba.h"
#include "schema/BaseSchema.h"
#include "shell/forms/frmAltaAteb.h"
#include "support/MotorPrueba.h"
#include "support/ScriptedPrompt.h"

namespace {

// Background colour a box gets when a check refuses it.
const QColor kAmarillo(255, 255, 128);

// The data folder is created in SetUp because several tests build databases in it before loading
// the dialog.
class FrmAltaAteb : public conexionprueba::ConexionPrueba {
protected:
    void SetUp() override {
        ConexionPrueba::SetUp();
        ASSERT_TRUE(QDir().mkpath(datos));
    }
    // A missing box records a failure and returns null.
    QLineEdit* caja(const char* nombre) {
        auto* c = dlg.findChild<QLineEdit*>(QLatin1String(nombre));
        EXPECT_NE(c, nullptr) << nombre;
        return c;
    }
    // Values that pass every required-box check, a 12-character RFC and an email address; tests
    // then break one box at a time.
    void llenaValido() {
        const std::pair<const char*, const char*> valores[] = {
            {"txtRFC", "ACM010101AB1"}, {"txtanombrede", "ACME SA"}, {"txtDireccion", "AV 1"},
            {"txtColonia", "CENTRO"},   {"txtCiudad", "MTY"},        {"txtDelegacion", "MTY"},
            {"txtEstado", "NL"},        {"txtPais", "MEXICO"},       {"txtCodigoPostal", "64000"},
            {"txtEmail", "a@acme.com"}};
        for (const auto& [nombre, valor] : valores) caja(nombre)->setText(valor);
    }
    void clicAceptar() { eventosprueba::clic(dlg.findChild<QLabel*>("lblAceptar")); }
    // No database opened on the session's connection. On the server the fixture's data folder
    // already signed it in, with no database chosen.
    static bool sinBaseAbierta() {
        const auto& cn = shell::session().cnBaseDatos;
        return cn.databaseName().isEmpty() && (test::enServidor() || !cn.isOpen());
    }
    // Whether the data folder holds the database: its file, or its schema on the server.
    bool existeBase(const QString& nombre) {
        platform::db::Connection cn{"frmaltaateb-existe"};
        cn.setDataFolder(datos);
        return cn.databaseExists(nombre);
    }

    // A database of the data folder with the settings table and the given rows.
    void baseConVarsis(const QString& nombre, const QStringList& filas, bool conVarsis = true) {
        platform::db::Connection cn{"frmaltaateb-prep"};
        cn.setDataFolder(datos);
        ASSERT_TRUE(cn.createDatabase(nombre));
        ASSERT_TRUE(cn.open(nombre));
        // With conVarsis false the database is left empty, a candidate with no settings table.
        if (conVarsis) {
            ASSERT_TRUE(cn.exec(schema::createStatement(*schema::baseSchemaTable("VARSIS"))));
            // Each row is a parenthesised value list appended to the INSERT; a failure shows the
            // connection's last error.
            for (const QString& fila : filas)
                ASSERT_TRUE(
                    cn.exec("INSERT INTO VARSIS (EMPRESA, CONTRIBUYENTE, DIRECCION, COLONIA, "
                            "CIUDAD, DELEGACION, ESTADO, PAIS, CP, LADA, TELEFONO, TELEFONO2, "
                            "FAX, RFC, REMITENTE) VALUES " +
                            fila))
                    << cn.lastError().toStdString();
        }
        cn.close();
    }

    // A fresh dialog for each test; it is shown only where a test calls show.
    frmAltaAteb dlg;
};

// The first load, with a working folder, hides Frame1, fills the defaults, creates the master and
// opens nothing. A plain file named archivo then makes archivo/datos unusable as a folder, so the
// second load shows the frame with the error title and empty connection boxes.
TEST_F(FrmAltaAteb, LoadCompactsWhenTheLocalFolderAnswersAndMarksTheFrameWhenNot) {
    test::ScriptedPrompt prompt;
    dlg.Form_Load();
    EXPECT_TRUE(shell::session().ConexionLocal);
    EXPECT_TRUE(dlg.findChild<QGroupBox*>("Frame1")->isHidden());
    EXPECT_EQ(caja("txtDatabase")->text(), "CFDIKESTA");
    EXPECT_EQ(caja("txtPais")->text(), "MEXICO");
    EXPECT_TRUE(existeBase(schema::kMasterDatabase));
    EXPECT_TRUE(sinBaseAbierta());
    EXPECT_FALSE(caja("txtUserName")->isEnabled()) << "the embedded database needs no login";
    EXPECT_FALSE(caja("txtPassword")->placeholderText().isEmpty());

    QFile archivo(dir.filePath("archivo"));
    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
    archivo.close();
    shell::session().sCarpetaDatosLocal = dir.filePath("archivo/datos");
    frmAltaAteb otro;
    otro.Form_Load();
    EXPECT_FALSE(shell::session().ConexionLocal);
    auto* frame = otro.findChild<QGroupBox*>("Frame1");
    EXPECT_FALSE(frame->isHidden());
    EXPECT_EQ(frame->title(), "Error en Conección a Base de Datos");
    for (const char* n : {"txtServerName", "txtUserName", "txtPassword", "txtDatabase"})
        EXPECT_EQ(otro.findChild<QLineEdit*>(n)->text(), "") << n;
    EXPECT_TRUE(prompt.messages().isEmpty());
}

// Typed one key event at a time so that each box's key filter runs; setText would pass them by.
// Upper case is forced, except in the server and email boxes, and refused characters are dropped:
// < and > in the address, non-digits in the postal code.
TEST_F(FrmAltaAteb, KeyFiltersCapitaliseAndDropWhatEachBoxRefuses) {
    struct C {
        const char* caja;
        QString tecleado, queda;
    };
    const C casos[] = {
        {"txtRFC", "acm010101ab1", "ACM010101AB1"},
        {"txtanombrede", "acme, s.a.", "ACME, S.A."},
        {"txtDatabase", "cfdikesta", "CFDIKESTA"},
        {"txtDireccion", "av juárez #12 <b>", "AV JUÁREZ #12 B"},
        {"txtCodigoPostal", "64a0-00", "64000"},
        {"txtServerName", "/tmp/Datos", "/tmp/Datos"},  // a folder keeps its case
        {"txtEmail", "Ventas@Acme.com", "Ventas@Acme.com"},
    };
    // Shown so that focus and key events reach the boxes.
    dlg.show();
    for (const C& c : casos) {
        QLineEdit* e = caja(c.caja);
        e->clear();
        e->setFocus();
        eventosprueba::teclea(e, c.tecleado);
        EXPECT_EQ(e->text(), c.queda) << c.caja;
    }
}

// Each pass blanks one required box with spaces and also clears the email. The one message must
// name that box, so the email, checked after all of them, was not reached.
TEST_F(FrmAltaAteb, AcceptanceStopsAtTheFirstBlankBoxInOrder) {
    const std::pair<const char*, const char*> orden[] = {{"txtRFC", "RFC"},
                                                         {"txtanombrede", "anombrede"},
                                                         {"txtDireccion", "Direccion"},
                                                         {"txtColonia", "Colonia"},
                                                         {"txtCiudad", "Ciudad"},
                                                         {"txtDelegacion", "Delegacion"},
                                                         {"txtEstado", "Estado"},
                                                         {"txtCodigoPostal", "CodigoPostal"},
                                                         {"txtPais", "Pais"}};
    for (const auto& [nombre, parte] : orden) {
        SCOPED_TRACE(nombre);
        llenaValido();
        caja(nombre)->setText("   ");
        caja("txtEmail")->clear();  // after every other box: must not be reached
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        clicAceptar();
        ASSERT_EQ(prompt.messages(),
                  QStringList{QStringLiteral("El campo %1 es requerido").arg(parte)});
        EXPECT_EQ(prompt.last().title,
                  QStringLiteral("TOLVEXFAC (Validando  el campo %1)").arg(parte));
        EXPECT_EQ(prompt.last().icon, platform::Icon::Warning);
        // The refused box is painted with kAmarillo as well as named.
        EXPECT_EQ(caja(nombre)->palette().color(QPalette::Base), kAmarillo);
        EXPECT_FALSE(dlg.OKCFDi);
        EXPECT_TRUE(sinBaseAbierta()) << "no connection was attempted";
    }
}

// An RFC one character short ends acceptance with no message, no OKCFDi and no database opened. No
// answer is scripted for it.
TEST_F(FrmAltaAteb, AMalformedRfcAtAcceptanceEndsSilently) {
    llenaValido();
    caja("txtRFC")->setText("ACM01010AB1");
    test::ScriptedPrompt prompt;
    clicAceptar();
    EXPECT_TRUE(prompt.messages().isEmpty());
    EXPECT_FALSE(dlg.OKCFDi);
    EXPECT_TRUE(sinBaseAbierta());
}

// ValidaMailCliente returns true when the address is bad, and shows a message with an empty title
// only then. Words around a valid address pass; a missing dot, a missing @ or accented letters are
// refused.
TEST_F(FrmAltaAteb, TheEmailIsRequiredAndMustHoldAnAddress) {
    struct C {
        QString correo;
        bool malo;
        const char* mensaje;
    };
    const C casos[] = {
        {"ventas@acme.com.mx", false, nullptr},
        {"mi correo: ventas.mx@acme-sa.com (trabajo)", false, nullptr},  // words around it pass
        {"a_b@c.de", false, nullptr},
        {"", true, "El campo Email es requerido"},
        {"   ", true, "El campo Email es requerido"},
        {"ventas@acme", true, "El campo Email esta mal escrito o es incorrecto"},
        {"ventas.acme.com", true, "El campo Email esta mal escrito o es incorrecto"},
        {"josé@acmé.com", true, "El campo Email esta mal escrito o es incorrecto"},
    };
    for (const C& c : casos) {
        SCOPED_TRACE(c.correo.toStdString());
        test::ScriptedPrompt prompt;
        // An Ok is queued only for the cases that should show a message.
        if (c.mensaje) prompt.answer(platform::Answer::Ok);
        caja("txtEmail")->setText(c.correo);
        EXPECT_EQ(dlg.ValidaMailCliente(caja("txtEmail")), c.malo);
        EXPECT_EQ(prompt.messages(),
                  c.mensaje ? QStringList{QString::fromUtf8(c.mensaje)} : QStringList{});
        if (c.mensaje) {
            EXPECT_EQ(prompt.last().title, "");
        }
    }
}

// Sixty a's, an @, thirty-eight b's and a trailing "!". The refusal must come within 1000 ms.
TEST_F(FrmAltaAteb, ALongAddressThatFailsIsJudgedAtOnce) {
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    caja("txtEmail")->setText(QString(60, 'a') + "@" + QString(38, 'b') + "!");
    QElapsedTimer reloj;
    reloj.start();
    EXPECT_TRUE(dlg.ValidaMailCliente(caja("txtEmail")));
    EXPECT_LT(reloj.elapsed(), 1000);
}

// Enter in another box checks the RFC. MAL gives the RFC message and paints the RFC box yellow; a
// well-formed RFC runs the lookup quietly, and the dialog stays open and unaccepted.
TEST_F(FrmAltaAteb, EnterChecksTheRfcAndNeverAccepts) {
    dlg.show();
    llenaValido();
    caja("txtRFC")->setText("MAL");
    {
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        eventosprueba::tecla(caja("txtColonia"), Qt::Key_Return, "\r");
        EXPECT_EQ(prompt.messages(), QStringList{"Configuracíon del RFC no valida"});
        EXPECT_EQ(prompt.last().title, "TOLVEXFAC (validando RFC)");
        EXPECT_EQ(caja("txtRFC")->palette().color(QPalette::Base), kAmarillo);
    }
    caja("txtRFC")->setText("ACM010101AB1");
    test::ScriptedPrompt prompt;  // a well-formed RFC is looked up quietly
    eventosprueba::tecla(caja("txtColonia"), Qt::Key_Return, "\r");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.OKCFDi);
    EXPECT_TRUE(sinBaseAbierta());
}

// muestraActiva makes the dialog the active window so that leaving a box is reported. Tab out of a
// 5-character RFC gives the message and leaves the focus in the RFC box.
TEST_F(FrmAltaAteb, LeavingAMalformedRfcWithTabSaysSoAndKeepsTheFocus) {
    ASSERT_TRUE(eventosprueba::muestraActiva(&dlg));
    caja("txtRFC")->setFocus();
    eventosprueba::teclea(caja("txtRFC"), "ACM01");
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    eventosprueba::tecla(caja("txtRFC"), Qt::Key_Tab);
    EXPECT_EQ(prompt.messages(), QStringList{"Configuracíon del RFC no valida"});
    EXPECT_TRUE(caja("txtRFC")->hasFocus());
}

// CBBVORN1 has no VARSIS, CFDIKESTA2 has a NULL fax, and AAAOTRA falls outside the candidate
// names. The lower-case RFC with trailing spaces in CFDIVORN still matches and is used instead of
// FACVORN. The typed RFC and exterior number stay as they were.
TEST_F(FrmAltaAteb, TheLookupFillsTheBoxesFromTheFirstCandidateDatabaseThatHoldsTheRfc) {
    const QString r = "'ACM010101AB1'";
    // Passed over: no settings table; a Null among the values; a name outside the patterns.
    baseConVarsis("CBBVORN1", {}, false);
    baseConVarsis("CFDIKESTA2", {"('E', 'NULA SA', 'C', 'COL', 'CD', 'DEL', 'EDO', 'MX', '1', "
                                 "'81', '1', '2', NULL, " +
                                 r + ", 'n@n.com')"});
    baseConVarsis("AAAOTRA", {"('E', 'AJENA SA', 'C', 'COL', 'CD', 'DEL', 'EDO', 'MX', '1', '81', "
                              "'1', '2', '3', " +
                              r + ", 'x@x.com')"});
    baseConVarsis("CFDIVORN", {"('E', 'ACME SA', 'AV 1', 'CENTRO', 'MTY', 'MTY', 'NL', 'MEXICO', "
                               "'64000', '81', '1', '2', '3', 'acm010101ab1  ', 'a@acme.com')"});
    baseConVarsis("FACVORN", {"('E', 'TARDE SA', 'C', 'COL', 'CD', 'DEL', 'EDO', 'MX', '1', '81', "
                              "'1', '2', '3', " +
                              r + ", 'x@x.com')"});
    caja("txtRFC")->setText("ACM010101AB1");
    caja("txtNumExterior")->setText("12");

    test::ScriptedPrompt prompt;
    dlg.CmdRFC_Click();
    EXPECT_TRUE(prompt.messages().isEmpty());
    EXPECT_TRUE(dlg.busqueda().DatosContribuyenteObtenidos());
    EXPECT_EQ(caja("txtanombrede")->text(), "ACME SA");
    EXPECT_EQ(caja("txtDireccion")->text(), "AV 1");
    EXPECT_EQ(caja("txtCodigoPostal")->text(), "64000");
    EXPECT_EQ(caja("txtEmail")->text(), "a@acme.com");
    EXPECT_EQ(caja("txtRFC")->text(), "ACM010101AB1");
    EXPECT_EQ(caja("txtNumExterior")->text(), "12");
    ASSERT_EQ(shell::session().DatosContribuyente.size(), 1u);
    // Index 10 follows the column order of the INSERT: EMPRESA is 0, so TELEFONO is 10.
    EXPECT_EQ(shell::session().DatosContribuyente[0][10], "1");  // TELEFONO
}

// Only CFDIVORN5 and CFDIVORN6 are candidates, in that order. Six matching rows make
// LLenarDatosContribuyente fail and leave nothing obtained; five fill five rows.
TEST_F(FrmAltaAteb, TheLookupKeepsAtMostFiveRowsAndChangesNothingWithoutData) {
    QStringList seis;
    for (int i = 1; i <= 6; ++i)
        seis << QStringLiteral(
                    "('E', 'S%1', 'C', 'COL', 'CD', 'DEL', 'EDO', 'MX', '1', '81', '1', "
                    "'2', '3', 'ACM010101AB1', 'x@x.com')")
                    .arg(i);
    baseConVarsis("CFDIVORN6", seis);
    baseConVarsis("CFDIVORN5", seis.mid(0, 5));
    shell::BuscaContribuyente& b = dlg.busqueda();
    ASSERT_TRUE(b.AbreConexionCFD(datos, {}, {}, "master"));
    EXPECT_EQ(b.BasesCandidatas(), (QStringList{"CFDIVORN5", "CFDIVORN6"}));
    EXPECT_FALSE(b.LLenarDatosContribuyente("CFDIVORN6", "ACM010101AB1"));
    EXPECT_FALSE(b.DatosContribuyenteObtenidos());
    EXPECT_TRUE(b.LLenarDatosContribuyente("CFDIVORN5", "ACM010101AB1"));
    EXPECT_EQ(shell::session().DatosContribuyente.size(), 5u);

    // An RFC found nowhere leaves the name box untouched and shows no message.
    caja("txtRFC")->setText("XYZ010101AB1");
    caja("txtanombrede")->setText("SIN CAMBIO");
    test::ScriptedPrompt prompt;
    dlg.CmdRFC_Click();
    EXPECT_EQ(caja("txtanombrede")->text(), "SIN CAMBIO");
    EXPECT_TRUE(prompt.messages().isEmpty());
}

// cmdServidor shows Frame1 and hides itself. Host names, host:port and a name with :0 ask for a
// login; folder paths, an empty box and ./datos do not, and those keep a placeholder in the login
// boxes.
TEST_F(FrmAltaAteb, TheServerBoxesOpenOnRequestAndAskForALoginOnlyForAServer) {
    test::ScriptedPrompt prompt;
    dlg.Form_Load();
    dlg.show();
    auto* frame = dlg.findChild<QGroupBox*>("Frame1");
    auto* boton = dlg.findChild<QPushButton*>("cmdServidor");
    ASSERT_NE(boton, nullptr);
    ASSERT_TRUE(frame->isHidden());
    EXPECT_TRUE(boton->isVisible()) << "the compact dialog offers the server boxes";
    boton->click();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(boton->isVisible());

    const struct {
        const char* servidor;
        bool pideLogin;
    } casos[] = {
        {"/srv/datos", false},   {"", false},        {"servidor-oficina", true},
        {"10.0.0.5:5433", true}, {"equipo:0", true}, {"./datos", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.servidor);
        caja("txtServerName")->setText(c.servidor);
        for (const char* n : {"txtUserName", "txtPassword"}) {
            EXPECT_EQ(caja(n)->isEnabled(), c.pideLogin) << n;
            EXPECT_EQ(caja(n)->placeholderText().isEmpty(), c.pideLogin) << n;
        }
    }
    EXPECT_TRUE(prompt.messages().isEmpty());
}

// A box holding a backslash name is refused as neither server nor folder. The cause quotes the
// box, reintentar is set, and no database is opened.
TEST_F(FrmAltaAteb, ABoxThatNamesNoServerNorFolderIsRefusedWithoutAConnection) {
    test::ScriptedPrompt prompt;
    dlg.Form_Load();
    llenaValido();
    caja("txtServerName")->setText("PC\\tolvexcfdi");
    caja("txtDatabase")->setText("CFDIKESTA");
    clicAceptar();
    EXPECT_FALSE(dlg.OKCFDi);
    EXPECT_TRUE(dlg.reintentar()) << "the operator corrects the box in the dialog shown again";
    EXPECT_TRUE(shell::session().causaConexion.startsWith("El servidor \"PC\\tolvexcfdi\""))
        << shell::session().causaConexion.toStdString();
    EXPECT_TRUE(sinBaseAbierta());
}

}  // namespace
