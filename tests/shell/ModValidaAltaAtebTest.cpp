// Tests of the principal-taxpayer check on the shared connection and of what an accepted
// connection dialog writes.
#include <gtest/gtest.h>

#include "ConexionPrueba.h"
#include "schema/CreaBaseDeDatos.h"
#include "shell/ModValidaAltaAteb.h"
#include "shell/ModValidaAltaAtebAjustes.h"
#include "shell/TOLVEXConexion.h"
#include "shell/modEncriptar.h"
#include "support/MotorPrueba.h"

namespace {

using ModValidaAltaAteb::EstadoVarsis;

// A blank number adds nothing. A single number follows its label with no space. When both are
// present, the exterior number gets a space after its label. Trace: "12" and "B" give "AV JUAREZ
// Num. Ext. 12 Num. Int.B". A number that is not blank keeps its own blanks.
TEST(ComponeCalle, JoinsTheNumbersAsTheStoreKeepsThem) {
    struct C {
        const char *ext, *in, *calle;
    };
    const C casos[] = {
        {"", "", "AV JUAREZ"},
        {"   ", " ", "AV JUAREZ"},
        {"12", "", "AV JUAREZ Num. Ext.12"},
        {"", "B", "AV JUAREZ Num. Int.B"},
        {"12", "B", "AV JUAREZ Num. Ext. 12 Num. Int.B"},
        {" 12", "B ", "AV JUAREZ Num. Ext.  12 Num. Int.B "},  // appended as typed
    };
    for (const C& c : casos)
        EXPECT_EQ(shell::ComponeCalle("AV JUAREZ", c.ext, c.in), QString::fromUtf8(c.calle))
            << c.ext << "/" << c.in;
}

// Each test gets a fresh data folder with the master database created in it, and a session whose
// principal taxpayer is "O'HARA SA". RevisaConexionSistema compares VARSIS against that session,
// and SincronizaVarsis writes it into VARSIS.
class ModValidaAltaAteb_ : public conexionprueba::ConexionPrueba {
protected:
    void SetUp() override {
        ConexionPrueba::SetUp();
        // The schema is built through a connection of its own, so the session's connection stays
        // closed until a test opens it.
        platform::db::Connection cn{"modvalida-prep"};
        cn.setDataFolder(datos);
        const auto r = schema::CreaBaseDeDatos(cn);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        auto& s = shell::session();
        s.sNombreRegistrado = "O'HARA SA";
        s.sRFCRegistrado = "OHA010101AB1";
        s.DomicilioRegistrado = {"CALLE 1", "CENTRO", "MTY",   "MTY",
                                 "NL",      "MEXICO", "64000", "a@b.com"};
    }
    // Signs in with an empty user and password; the base defaults to the master.
    EstadoVarsis revisa(const QString& base = "CFDIKESTA") {
        return ModValidaAltaAteb::RevisaConexionSistema(datos, "", "", base);
    }
    // Flattens every VARSIS row into five values and writes NULL as "<NULL>", so that an absent
    // value is told apart from an empty string. It then closes the reading connection.
    QStringList fila(const QString& base = "CFDIKESTA") {
        auto c = abre(base).query(
            "SELECT EMPRESA, CONTRIBUYENTE, RFC, DIRECCION, REMITENTE FROM VARSIS");
        QStringList valores;
        while (c.next())
            for (int i = 0; i < 5; ++i)
                valores << (c.value(i).isNull() ? QStringLiteral("<NULL>") : c.text(i));
        lector.close();
        return valores;
    }
    // A failed statement is reported with the reading connection's last error before that
    // connection is closed.
    void ejecuta(const QString& sql) {
        EXPECT_TRUE(abre().exec(sql)) << lector.lastError().toStdString();
        lector.close();
    }
};

// A missing folder, the server alone, and an unknown database all give Fallo. An empty VARSIS
// gives SinFila, and the empty fila() afterwards shows that the check inserted no row.
TEST_F(ModValidaAltaAteb_, TheCheckReadsVarsisAndWritesNothing) {
    EXPECT_EQ(ModValidaAltaAteb::RevisaConexionSistema(dir.filePath("nada"), "", "", "CFDIKESTA"),
              EstadoVarsis::Fallo);
    EXPECT_EQ(revisa("MASTER"), EstadoVarsis::Fallo) << "the server alone has no VARSIS";
    EXPECT_EQ(revisa("NOEXISTE"), EstadoVarsis::Fallo);
    EXPECT_EQ(revisa(), EstadoVarsis::SinFila);
    shell::session().cnBaseDatos.close();
    EXPECT_TRUE(fila().isEmpty());

    // With a row for another taxpayer, the check reports OtroContribuyente and AbreConexionSistema
    // refuses. The row stays as it was, and the session keeps its own name.
    ejecuta("INSERT INTO VARSIS (CONTRIBUYENTE, RFC) VALUES ('OTRA SA', 'OTR010101AB1')");
    EXPECT_EQ(revisa(), EstadoVarsis::OtroContribuyente);
    EXPECT_FALSE(ModValidaAltaAteb::AbreConexionSistema(datos, "", "", "CFDIKESTA"));
    shell::session().cnBaseDatos.close();
    EXPECT_EQ(fila(), (QStringList{"<NULL>", "OTRA SA", "OTR010101AB1", "<NULL>", "<NULL>"}));
    EXPECT_EQ(shell::session().sNombreRegistrado, "O'HARA SA");
}

// When the names match, the row's RFC and address replace the session's. NULL columns read as
// empty strings. The blanks around both the session name and the database name do not prevent the
// match.
TEST_F(ModValidaAltaAteb_, WithTheSameNameTheRowGivesTheDetailsAndNullsReadEmpty) {
    ejecuta(
        "INSERT INTO VARSIS (CONTRIBUYENTE, RFC, DIRECCION, COLONIA, CP) "
        "VALUES ('O''HARA SA', 'OHA999999ZZ9', 'OTRA CALLE', NULL, NULL)");
    shell::session().sNombreRegistrado = "  O'HARA SA ";  // the stored name is compared trimmed
    EXPECT_TRUE(ModValidaAltaAteb::AbreConexionSistema(datos, "", "", " CFDIKESTA "));
    const auto& s = shell::session();
    EXPECT_EQ(s.sNombreRegistrado, "O'HARA SA");
    EXPECT_EQ(s.sRFCRegistrado, "OHA999999ZZ9");
    EXPECT_EQ(s.DomicilioRegistrado.Calle, "OTRA CALLE");
    EXPECT_EQ(s.DomicilioRegistrado.Colonia, "");
    EXPECT_EQ(s.DomicilioRegistrado.CodigoPostal, "");
    EXPECT_EQ(s.DomicilioRegistrado.Correo, "");
    EXPECT_TRUE(s.cnBaseDatos.isOpen());

    // The name comparison is case-sensitive, so the lower-case name no longer matches the stored
    // row.
    shell::session().sNombreRegistrado = "o'hara sa";  // case counts
    EXPECT_EQ(revisa(), EstadoVarsis::OtroContribuyente);
}

// SincronizaVarsis works in four ways. An empty table gets a full row, with EMPRESA set to the
// name. Another taxpayer's row gets the principal's name, RFC, address and e-mail, but keeps its
// EMPRESA. The same name and RFC only fill a missing EMPRESA. The same name with another RFC
// leaves the row alone.
TEST_F(ModValidaAltaAteb_, SincronizaVarsisWritesThePrincipalAsTheRowRequires) {
    struct C {
        const char* nombre;
        const char* previa;  // the row before, or nullptr for none
        QStringList despues;
    };
    const C casos[] = {
        {"empty table", nullptr, {"O'HARA SA", "O'HARA SA", "OHA010101AB1", "CALLE 1", "a@b.com"}},
        {"another taxpayer",
         "('VIEJA', 'OTRA SA', 'OTR010101AB1', 'X', 'x@x.com')",
         {"VIEJA", "O'HARA SA", "OHA010101AB1", "CALLE 1", "a@b.com"}},
        {"same name and RFC, company name missing",
         "(NULL, 'O''HARA SA', 'OHA010101AB1', 'X', 'x@x.com')",
         {"O'HARA SA", "O'HARA SA", "OHA010101AB1", "X", "x@x.com"}},
        {"same name, other RFC",
         "(NULL, 'O''HARA SA', 'OHA999999ZZ9', 'X', 'x@x.com')",
         {"<NULL>", "O'HARA SA", "OHA999999ZZ9", "X", "x@x.com"}},
    };
    for (const C& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case starts from an empty table, so the rows of earlier cases cannot affect it.
        ejecuta("DELETE FROM VARSIS");
        if (c.previa)
            ejecuta(QStringLiteral("INSERT INTO VARSIS (EMPRESA, CONTRIBUYENTE, RFC, DIRECCION, "
                                   "REMITENTE) VALUES ") +
                    c.previa);
        // SincronizaVarsis writes through the session connection, so the connection is opened
        // before the call and closed before fila() reads the result.
        ASSERT_TRUE(TOLVEX::AbreConexionBaseDatos(datos, "", "", "CFDIKESTA"));
        QString error;
        EXPECT_TRUE(ModValidaAltaAteb::SincronizaVarsis(&error)) << error.toStdString();
        shell::session().cnBaseDatos.close();
        EXPECT_EQ(fila(), c.despues);
    }
}

// Saving twice leaves a single EMPRESAS row. The settings keep the street already composed, "CALLE
// 1 Num. Ext.5", with the exterior number empty, so reading them back does not append the number a
// second time.
TEST_F(ModValidaAltaAteb_, GuardaAltaWritesVarsisEmpresasAndTheSettingsTogether) {
    shell::CajasAltaAteb c;
    c.txtServerName = datos;
    c.txtDatabase = "CFDIKESTA";
    c.txtanombrede = "O'HARA SA";
    c.txtRFC = "OHA010101AB1";
    c.txtDireccion = "CALLE 1";
    c.txtNumExterior = "5";
    ASSERT_TRUE(TOLVEX::AbreConexionBaseDatos(datos, "", "", "CFDIKESTA"));
    QString error;
    ASSERT_TRUE(ModValidaAltaAteb::GuardaAlta(c, &error)) << error.toStdString();
    ASSERT_TRUE(ModValidaAltaAteb::GuardaAlta(c, &error)) << "a second time adds nothing";
    shell::session().cnBaseDatos.close();

    auto e = abre().query("SELECT CONTRIBUYENTE, RFC, DBASE FROM EMPRESAS");
    ASSERT_TRUE(e.next());
    EXPECT_EQ(e.text(0) + "|" + e.text(1) + "|" + e.text(2), "O'HARA SA|OHA010101AB1|CFDIKESTA");
    EXPECT_FALSE(e.next());
    // The query is released before the reading connection is closed.
    e = {};
    lector.close();
    EXPECT_EQ(fila()[1], "O'HARA SA");

    shell::CajasAltaAteb leidas;
    // The settings are read from the fixture's own settings file, the one that GuardaAlta wrote.
    platform::Settings::useFile(ajustes);
    ModValidaAltaAteb::LeeAjustes(leidas);
    EXPECT_EQ(leidas.txtServerName, datos);
    EXPECT_EQ(leidas.txtanombrede, "O'HARA SA");
    EXPECT_EQ(leidas.txtDireccion, "CALLE 1 Num. Ext.5");
    EXPECT_EQ(leidas.txtNumExterior, "");
}

// While the session is on CFDIKESTA1, the VARSIS row goes to that database, but the EMPRESAS row
// still goes to the master CFDIKESTA, whose VARSIS stays empty.
TEST_F(ModValidaAltaAteb_, EmpresasIsTheMasterDatabasesEvenFromAnotherDatabase) {
    platform::db::Connection cn{"modvalida-empresa"};
    cn.setDataFolder(datos);
    QString error;
    ASSERT_TRUE(schema::CreaBaseDeDatosEmpresa(cn, 1, QString(), &error)) << error.toStdString();
    ASSERT_TRUE(TOLVEX::AbreConexionBaseDatos(datos, "", "", "CFDIKESTA1"));
    shell::CajasAltaAteb c;
    c.txtServerName = datos;
    c.txtDatabase = "CFDIKESTA1";
    ASSERT_TRUE(ModValidaAltaAteb::GuardaAlta(c, &error)) << error.toStdString();
    EXPECT_EQ(shell::session().cnBaseDatos.databaseName(), "CFDIKESTA1");
    shell::session().cnBaseDatos.close();
    EXPECT_EQ(fila("CFDIKESTA1")[1], "O'HARA SA");
    EXPECT_TRUE(fila().isEmpty());
    const auto n =
        abre().scalar("SELECT COUNT(*) FROM EMPRESAS WHERE CONTRIBUYENTE = 'O''HARA SA'");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->toInt(), 1);
}

// Opening an existing database and "master" both succeed; "master" leaves no database open and
// keeps the data folder. An unknown database, a blank folder and a missing folder all fail, and
// afterwards the connection is closed.
TEST(AbreConexionBaseDatos, OpensOnlyAnExistingDatabaseOfAUsableFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto& cn = shell::session().cnBaseDatos;
    platform::db::Connection prep{"abreconexion-prep"};
    prep.setDataFolder(dir.path());
    ASSERT_TRUE(prep.createDatabase("BASE"));

    EXPECT_TRUE(TOLVEX::AbreConexionBaseDatos(dir.path(), "sa", "x", "BASE"));
    EXPECT_TRUE(cn.isOpen());
    EXPECT_TRUE(TOLVEX::AbreConexionBaseDatos(dir.path(), "", "", "master"));
    EXPECT_EQ(cn.databaseName(), "") << "the server alone: no database is open";
    // The embedded engine has no server to sign in to.
    if (!test::enServidor()) EXPECT_FALSE(cn.isOpen());
    EXPECT_EQ(cn.dataFolder(), dir.path());
    EXPECT_FALSE(TOLVEX::AbreConexionBaseDatos(dir.path(), "", "", "NOEXISTE"));
    EXPECT_FALSE(TOLVEX::AbreConexionBaseDatos("   ", "", "", "BASE"));
    EXPECT_FALSE(TOLVEX::AbreConexionBaseDatos(dir.filePath("no"), "", "", "master"));
    EXPECT_FALSE(cn.isOpen());
    cn.close();
}

}  // namespace
