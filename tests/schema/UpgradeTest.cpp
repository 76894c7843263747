// The shared behaviour of upgrade steps: probes, pending failures and checks.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "schema/Upgrade.h"
#include "support/Catalogo.h"
#include "support/MotorPrueba.h"
#include "support/ScriptedPrompt.h"

using platform::Icon;

namespace {

class UpgradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.setDataFolder(dir.path());
        ASSERT_TRUE(db.createDatabase("EMPRESA"));
        ASSERT_TRUE(db.open("EMPRESA"));
        ASSERT_TRUE(db.exec(
            "CREATE TABLE DETFAC (ID INTEGER PRIMARY KEY AUTOINCREMENT, CANTIDAD decimal(12,4), "
            "METODO VARCHAR(30))"));
    }
    // The temporary folder is declared before the connection, so it is built first and removed
    // last; the upgrade helper is declared after the connection because it is built from it.
    QTemporaryDir dir;
    platform::db::Connection db{"upgradetest"};
    schema::Upgrade up{db};
};

TEST_F(UpgradeTest, ColumnProbeAnswersTypeAndLengthCaseBlind) {
    const auto cantidad = up.column("detfac", "cantidad");
    // A probe answers an optional of an optional. The outer part says whether the probe itself
    // worked, and the inner part says whether the column exists. Both must be set before the
    // column can be dereferenced.
    ASSERT_TRUE(cantidad && *cantidad);
    EXPECT_TRUE((*cantidad)->is("DECIMAL"));
    EXPECT_EQ((*cantidad)->Length, 9);
    EXPECT_TRUE((*up.column("DETFAC", "METODO"))->is("varchar"))
        << "declared in capitals, tested in lower case";
    // A missing column is a probe that worked with an empty answer. This differs from the
    // closed-connection test, where the outer optional itself is empty.
    const auto missing = up.column("DETFAC", "OTRA");
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->has_value());
    EXPECT_EQ(up.table("detfac"), std::optional<bool>(true));
    EXPECT_EQ(up.table("NOMINAS"), std::optional<bool>(false));
    // Probes that work leave nothing pending, so a check made now would stay silent.
    EXPECT_FALSE(up.pending());
}

TEST_F(UpgradeTest, SeveralFailuresGiveOneBoxWithTheLatestDescription) {
    // The scripted prompt records each box and answers it with Ok. This lets the test count the
    // failures' boxes without anyone at the screen.
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    EXPECT_FALSE(up.run("ALTER TABLE NOEXISTE ADD COLUMN A int"));
    EXPECT_TRUE(up.run("UPDATE DETFAC SET CANTIDAD = 0"))
        << "a refusal does not stop the next statement";
    // Adding a column that already exists is the third failure in this run.
    EXPECT_FALSE(up.addColumn("DETFAC", "CANTIDAD", "int"));
    // The three failures give a single box. Its text begins with the given description, carries
    // the latest failure's words (naming CANTIDAD) and ends with a space, as the checks below
    // require.
    up.checkDescribed("Ha ocurrio un Error al procesar el Create Table: DETNOMINA ", "VELSARIO");
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_TRUE(prompt.last().text.startsWith(
        "Ha ocurrio un Error al procesar el Create Table: DETNOMINA "));
    // The server folds unquoted names to lower case in its words.
    EXPECT_TRUE(prompt.last().text.contains("CANTIDAD", Qt::CaseInsensitive))
        << prompt.last().text.toStdString();
    EXPECT_TRUE(prompt.last().text.endsWith(' '));
    EXPECT_EQ(prompt.last().title, "VELSARIO");
    EXPECT_EQ(prompt.last().icon, Icon::Critical);
    // Nothing pending: the next check is silent.
    up.check("Ha ocurrio un Error al procesar el Alter Table", "TOLVEXFAM");
    EXPECT_EQ(prompt.shown().size(), 1u);
    EXPECT_TRUE(up.anyFailure());
}

TEST_F(UpgradeTest, ProbeOnALostConnectionFailsAndIsReported) {
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    // With the connection closed, both probes fail outright: the outer optional is empty instead
    // of saying "absent". That failure is pending for the next check, whose box holds only the
    // given description.
    db.close();
    EXPECT_FALSE(up.column("DETFAC", "CANTIDAD").has_value());
    EXPECT_FALSE(up.table("DETFAC").has_value());
    up.check("Ha ocurrio un Error al procesar la conexion a DETFAC para el Alter Table",
             "TOLVEXFAM");
    EXPECT_EQ(
        prompt.messages(),
        QStringList{"Ha ocurrio un Error al procesar la conexion a DETFAC para el Alter Table"});
}

TEST_F(UpgradeTest, AlterToTheSameTypeRebuildsNothing) {
    ASSERT_TRUE(db.exec("INSERT INTO DETFAC (CANTIDAD) VALUES (1.5)"));
    // The embedded engine's catalogue keeps the definition's whole text.
    const auto definicion = [this] {
        if (test::enServidor()) return test::definicion(db, "DETFAC");
        const auto sql = db.scalar("SELECT sql FROM sqlite_master WHERE name = 'DETFAC'");
        return sql ? QStringList{sql->toString()} : QStringList{};
    };
    const QStringList before = definicion();
    ASSERT_FALSE(before.isEmpty());
    // The same type written with other spacing must leave the stored definition text unchanged,
    // which shows that nothing was rebuilt.
    EXPECT_TRUE(up.alterColumn("DETFAC", "CANTIDAD", "DECIMAL(12, 4)"));
    EXPECT_EQ(definicion(), before);
    // A real change of length does go through, and the row inserted above survives it.
    EXPECT_TRUE(up.alterColumn("DETFAC", "METODO", "varchar(200)"));
    EXPECT_EQ(db.columnInfo("DETFAC", "METODO")->length, 200);
    EXPECT_EQ(db.scalar("SELECT CANTIDAD FROM DETFAC")->toString(), "1.5");
}

}  // namespace

namespace {

TEST_F(UpgradeTest, AStepThatFailsHalfWayLeavesNothing) {
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    // The step runs the lambda as one unit. When a statement inside it fails, what the step had
    // already done, including the added column, is undone, and the check still shows exactly one
    // box. The same step succeeds afterwards when nothing fails.
    up.step([&] {
        up.addColumn("DETFAC", "NUEVA", "varchar(10)");
        up.run("UPDATE DETFAC SET NUEVA = 'x'");
        up.run("INSERT INTO NOEXISTE (A) VALUES (1)");
        up.check("Ha ocurrio un Error al procesar el Alter Table", "TOLVEXFAC");
    });
    EXPECT_FALSE(db.columnExists("DETFAC", "NUEVA")) << "the half-done step was undone";
    EXPECT_EQ(prompt.shown().size(), 1u);
    up.step([&] { up.addColumn("DETFAC", "NUEVA", "varchar(10)"); });
    EXPECT_TRUE(db.columnExists("DETFAC", "NUEVA"));
}

}  // namespace
