// Cancellation-query tables in their older layout are replaced, empty, in the current layout;
// tables in the current layout keep their rows.
#include <gtest/gtest.h>

#include "CompanyLoadDatabase.h"
#include "schema/CreaTablasConsultaCancelacion.h"
#include "schema/DepuraTablasConsultaCancelacion.h"

namespace {

class DepuraTablasConsultaCancelacionTest : public loadtest::CompanyLoadDatabase {
protected:
    // The purge runs before the create step, so a table the purge drops is remade in the current
    // layout within the same call. Any box fails the test.
    void runSteps() {
        test::ScriptedPrompt prompt;
        schema::DepuraTablasConsultaCancelacion(db);
        schema::CreaTablasConsultaCancelacion(db);
        EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
    }
    QStringList names(const QString& table) {
        QStringList n;
        for (const auto& c : db.columns(table)) n << c.name;
        return n;
    }
};

TEST_F(DepuraTablasConsultaCancelacionTest, OnlyTablesInTheOlderLayoutAreReplaced) {
    runSteps();
    exec("INSERT INTO ARECHAZO (UUID) VALUES ('a')");
    exec("INSERT INTO CRELACIONADO (UUID) VALUES ('c')");
    // PPENDIENTES is rebuilt with an RSOCIAL column, an older layout than UUID, RESPUESTA, STATUS,
    // FECHA, and given a row that must not survive.
    exec("DROP TABLE PPENDIENTES");
    exec("CREATE TABLE PPENDIENTES (UUID varchar(100), RSOCIAL varchar(200), FECHA datetime)");
    exec("INSERT INTO PPENDIENTES (UUID, RSOCIAL) VALUES ('p', 'X')");

    runSteps();
    EXPECT_EQ(names("PPENDIENTES"), (QStringList{"UUID", "RESPUESTA", "STATUS", "FECHA"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM PPENDIENTES"), QStringList{"0"});
    // ARECHAZO and CRELACIONADO, already in the current layout, keep their rows through the purge.
    EXPECT_EQ(rows("SELECT UUID FROM ARECHAZO"), QStringList{"a"});
    EXPECT_EQ(rows("SELECT UUID FROM CRELACIONADO"), QStringList{"c"});

    // An extra RSOCIALREC column is enough to mark CRELACIONADO as older. It comes back empty and
    // without the column, while ARECHAZO still holds its row.
    exec("ALTER TABLE CRELACIONADO ADD COLUMN RSOCIALREC varchar(200)");
    runSteps();
    EXPECT_FALSE(names("CRELACIONADO").contains("RSOCIALREC"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CRELACIONADO"), QStringList{"0"});
    EXPECT_EQ(rows("SELECT UUID FROM ARECHAZO"), QStringList{"a"});
}

}  // namespace
