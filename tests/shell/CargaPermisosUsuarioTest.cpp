// Rights are loaded by the bound login and granted only by the value 1 (or p_todo = 1).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "shell/CargaPermisosUsuario.h"
#include "shell/Session.h"

namespace {

// Each test gets a fresh database EMPRESA in a temporary folder, opened on the session's own
// connection, with a USUARIOS table of a case-insensitive login and one int column per name in
// ColumnasPermisos.
class CargaPermisosTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.setDataFolder(dir.path());
        ASSERT_TRUE(db.createDatabase("EMPRESA"));
        ASSERT_TRUE(db.open("EMPRESA"));
        QStringList defs = {"login varchar(20) COLLATE NOCASE"};
        for (const QString& c : shell::ColumnasPermisos()) defs << c + " int";
        ASSERT_TRUE(db.exec("CREATE TABLE USUARIOS (" + defs.join(", ") + ")"));
    }
    void addUser(const QString& login, const QString& column, const QVariant& value) {
        ASSERT_TRUE(
            db.exec("INSERT INTO USUARIOS (login, " + column + ") VALUES (?, ?)", {login, value}));
    }
    // Sets the session's login and reloads, so session().PermisosUsuario then holds that user's
    // rights.
    void load(const QString& login) {
        shell::session().sUsuario = login;
        shell::CargaPermisosUsuario();
    }
    QTemporaryDir dir;
    platform::db::Connection& db = shell::session().cnBaseDatos;
};

TEST_F(CargaPermisosTest, OnlyTheValueOneGrants) {
    // anything checks p_reportes, which no row sets directly, so it can only be granted through
    // p_todo; the values 2, -1, NULL and 65537 must grant nothing.
    struct Case {
        const char* login;
        const char* column;
        QVariant value;
        bool series, anything;
    } cases[] = {
        {"TODO", "p_todo", 1, true, true},
        {"SERIES", "p_agregar_series", 1, true, false},
        {"DOS", "p_agregar_series", 2, false, false},
        {"MENOS", "p_agregar_series", -1, false, false},
        {"NULO", "p_agregar_series", QVariant(), false, false},
        {"TODO2", "p_todo", 2, false, false},
        {"ENVUELTO", "p_todo", 65537, false, false},
    };
    // All rows are inserted first, so each load must pick its own login out of the seven.
    for (const auto& c : cases) addUser(c.login, c.column, c.value);
    for (const auto& c : cases) {
        load(c.login);
        auto& p = shell::session().PermisosUsuario;
        EXPECT_EQ(p.granted("p_agregar_series"), c.series) << c.login;
        EXPECT_EQ(p.granted("p_reportes"), c.anything) << c.login;
    }
}

TEST_F(CargaPermisosTest, LoginIsABoundValueAndUnknownLoginsGetNothing) {
    addUser("TODO", "p_todo", 1);
    // A login holding a quote must still match its own row.
    addUser("O'BRIEN", "p_reportes", 1);
    load("O'BRIEN");
    EXPECT_TRUE(shell::session().PermisosUsuario.granted("p_reportes"));
    load("X' OR '1'='1");
    EXPECT_FALSE(shell::session().PermisosUsuario.granted("p_reportes"));
    EXPECT_FALSE(shell::session().PermisosUsuario.todo());
    EXPECT_EQ(shell::session().PermisosUsuario.size(), shell::ColumnasPermisos().size());
}

}  // namespace
