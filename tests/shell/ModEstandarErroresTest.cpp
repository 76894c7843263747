// Tests of the error reporter's three branches.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/Db.h"
#include "shell/ModEstandarErrores.h"
#include "shell/Session.h"
#include "support/MotorPrueba.h"
#include "support/ScriptedPrompt.h"

namespace {

// The exact text expected for an insert whose column and value counts differ.
const QString kMensajeColumnas = QStringLiteral(
    "Hay mas columnas INSERT que columnas VALUES, ó Cambie en su Sistema Operativo la "
    "Configuracion de Idioma Regional a Mexico, e intentelo nuevamente");

// sErrorInsercion lives in the shared session, so it is cleared before and after each test to keep
// one test's value from reaching the next.
class ManejaError : public ::testing::Test {
protected:
    void SetUp() override { shell::session().sErrorInsercion.clear(); }
    void TearDown() override { shell::session().sErrorInsercion.clear(); }
};

// The row-insert context is matched ignoring case and surrounding spaces. It stays silent and
// stores nothing, even when the description is a column mismatch.
TEST_F(ManejaError, RowInsertContextStaysSilent) {
    test::ScriptedPrompt prompt;  // any message would fail the test
    for (const char* ctx : {"InsrPartidasArray", " insrpartidasarray ", "INSRPARTIDASARRAY"})
        ModEstandar::ManejaError(QString::fromLatin1(ctx), QStringLiteral("5"),
                                 QStringLiteral("4 values for 5 columns"));
    EXPECT_TRUE(prompt.shown().empty());
    EXPECT_TRUE(shell::session().sErrorInsercion.isEmpty());
}

TEST_F(ManejaError, ColumnMismatchExplainsTheInsertAndIsRemembered) {
    struct C {
        const char* contexto;
        const char* descripcion;
    };
    // The context " -2147217900 " triggers the explanation whatever the description, with its
    // spaces trimmed. Under another context, each engine's mismatch wording triggers it too. Each
    // case gives one warning titled "Insertando Partidas" and stores "-2147217900" in the session.
    const C casos[] = {
        {" -2147217900 ", "cualquier cosa"},
        {"Guardar", "4 values for 5 columns Unable to execute statement"},
        {"Guardar", "table NOMINAS has 5 columns but 4 values were supplied"},
        {"Guardar", "ERROR:  INSERT has more target columns than expressions\n(42601)"},
        {"Guardar", "ERROR:  INSERT has more expressions than target columns\n(42601)"},
    };
    for (const C& c : casos) {
        shell::session().sErrorInsercion.clear();
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        ModEstandar::ManejaError(QString::fromLatin1(c.contexto), QStringLiteral("1"),
                                 QString::fromLatin1(c.descripcion));
        ASSERT_EQ(prompt.shown().size(), 1u) << c.descripcion;
        EXPECT_EQ(prompt.last().text, kMensajeColumnas);
        EXPECT_EQ(prompt.last().title, QStringLiteral("Insertando Partidas"));
        EXPECT_EQ(prompt.last().icon, platform::Icon::Warning);
        EXPECT_EQ(shell::session().sErrorInsercion, QStringLiteral("-2147217900"));
    }
}

// The check runs against the messages the connection's engine really produces rather than written
// samples. A missing table must not be taken for a column mismatch.
TEST(EsErrorColumnasInsert, RecognisesTheEnginesOwnMessages) {
    QTemporaryDir dir;
    platform::db::Connection cn(QStringLiteral("test_maneja_error"));
    cn.setDataFolder(dir.path());
    ASSERT_TRUE(cn.createDatabase(QStringLiteral("PRUEBA")));
    ASSERT_TRUE(cn.open(QStringLiteral("PRUEBA")));
    ASSERT_TRUE(cn.exec(QStringLiteral("CREATE TABLE T (A int, B int, C int)")));

    const struct {
        const char* sql;
        bool columnas;
        bool ambos;  // refused by both engines
    } casos[] = {
        {"INSERT INTO T (A, B, C) VALUES (1, 2)", true, true},
        {"INSERT INTO T (A, B) VALUES (1, 2, 3)", true, true},
        {"INSERT INTO T VALUES (1, 2, 3, 4)", true, true},
        // The server gives the missing trailing columns their defaults.
        {"INSERT INTO T VALUES (1, 2)", true, false},
        {"INSERT INTO X (A) VALUES (1)", false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        // Cases only the local engine refuses are skipped on a server run, where that insert
        // succeeds and leaves no error to check.
        if (!c.ambos && test::enServidor()) continue;
        EXPECT_FALSE(cn.exec(QString::fromLatin1(c.sql)));
        EXPECT_EQ(ModEstandar::EsErrorColumnasInsert(cn.lastError()), c.columnas)
            << cn.lastError().toStdString();
    }
}

// Any other failure shows the retry sentence, then the number and the description joined by ": ",
// as a warning with an empty title. Nothing is stored in the session.
TEST_F(ManejaError, AnyOtherFailureShowsItsNumberAndDescription) {
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    ModEstandar::ManejaError(QStringLiteral("Validate del Splash"), QStringLiteral("3265"),
                             QStringLiteral("no such table: USUARIOS"));
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(
        prompt.last().text,
        QStringLiteral("Ha ocurrido un error, intentelo nuevamente 3265: no such table: USUARIOS"));
    EXPECT_TRUE(prompt.last().title.isEmpty());  // the application's title is put by the prompt
    EXPECT_EQ(prompt.last().icon, platform::Icon::Warning);
    EXPECT_TRUE(shell::session().sErrorInsercion.isEmpty());
}

// The connection's sentence for a server out of reach or a session lost is shown as it is: the
// program's words first, the server's below, never as an error to try again.
TEST_F(ManejaError, TheServerOutOfReachIsToldInTheConnectionsOwnWords) {
    // The number is passed empty here. The text must come back exactly as given, with no retry
    // sentence or number added, and with the Critical icon rather than Warning.
    for (const char* texto :
         {"No se pudo conectar con el servidor de base de datos 10.0.0.5:5432.\nconnection refused",
          "Se perdió la conexión con el servidor de base de datos 10.0.0.5:5432.\nserver closed "
          "the connection"}) {
        SCOPED_TRACE(texto);
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        ModEstandar::ManejaError(QStringLiteral("Validate del Splash"), QString(),
                                 QString::fromUtf8(texto));
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(prompt.last().text, QString::fromUtf8(texto));
        EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
    }
}

}  // namespace
