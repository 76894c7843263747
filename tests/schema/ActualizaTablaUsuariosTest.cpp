// The users step: an older USUARIOS becomes the rights layout with its users, all or nothing;
// only an empty result gets the administrator, whose password comes from a setting.
#include <gtest/gtest.h>

#include "CompanyLoadDatabase.h"
#include "platform/Secrets.h"
#include "schema/ActualizaTablaUsuarios.h"
#include "schema/UsuariosTable.h"
#include "support/Catalogo.h"
#include "support/MotorPrueba.h"

namespace {

// Each test empties or rebuilds USUARIOS in the older layout, runs the step, then reads values
// back. `addOldUser` writes older-layout rows, while `flag` and `storedPassword` read the first
// matching row of the rights layout.
class ActualizaTablaUsuariosTest : public loadtest::CompanyLoadDatabase {
protected:
    // An active user of the older layout with the given flags set.
    void addOldUser(const QString& login, const QString& password, const QStringList& flags) {
        // Each row starts with PDOCUMENTOS 0, ACTIVADO 1 and the name "Nombre " plus the login, so
        // later checks can tell the carried-over name from the login.
        exec(
            "INSERT INTO USUARIOS (LOGIN, PASSWORD, NOMBRE, PDOCUMENTOS, ACTIVADO) VALUES (?, ?, "
            "?, 0, 1)",
            {login, password, "Nombre " + login});
        // The flag is pasted into the SQL as a column name, because a bound parameter can only
        // stand for a value. Each name passed must therefore be a column of the older table.
        for (const QString& f : flags)
            exec(QStringLiteral("UPDATE USUARIOS SET %1 = 1 WHERE LOGIN = ?").arg(f), {login});
    }
    // `QStringList::value(0)` gives an empty string when no row matches, and `toInt` turns that
    // into 0. A missing login therefore reads the same as a right that is off.
    int flag(const QString& login, const QString& column) {
        return rows(QStringLiteral("SELECT %1 FROM USUARIOS WHERE login = ?").arg(column), {login})
            .value(0)
            .toInt();
    }
    // A missing login gives an empty string rather than a failure.
    QString storedPassword(const QString& login) {
        return rows("SELECT password FROM USUARIOS WHERE login = ?", {login}).value(0);
    }
};

// JUAN and ANA have passwords stored in the clear and LUIS has one that is already hashed. All
// three must end up hashed and still verify. For JUAN and LUIS the typed text differs in letter
// case from what was stored.
TEST_F(ActualizaTablaUsuariosTest, AnOlderTableKeepsItsUsersAbleToSignIn) {
    exec("DELETE FROM USUARIOS");
    addOldUser("JUAN", "secreta", {"PTODOS"});
    addOldUser("ANA", "clave1", {"PDOCUMENTOS", "PCANCELAR", "PREPORTES"});
    addOldUser("LUIS", platform::secrets::hashPassword("luis"), {"PFOLIACION"});

    schema::ActualizaTablaUsuarios(db);

    // The rebuilt table has exactly as many columns as the rights layout's definition.
    EXPECT_EQ(db.columns("USUARIOS").size(), schema::usuariosTable().columns.size());
    // Ordering by id shows the users kept their insertion order, names and active flag.
    EXPECT_EQ(rows("SELECT login, nombre, Activado FROM USUARIOS ORDER BY id"),
              (QStringList{"JUAN|Nombre JUAN|1", "ANA|Nombre ANA|1", "LUIS|Nombre LUIS|1"}));
    for (const auto& [login, typed] :
         {std::pair{"JUAN", "SECRETA"}, std::pair{"ANA", "clave1"}, std::pair{"LUIS", "Luis"}}) {
        SCOPED_TRACE(login);
        EXPECT_TRUE(platform::secrets::isPasswordHash(storedPassword(login)))
            << "never stored in the clear";
        EXPECT_TRUE(platform::secrets::verifyPassword(typed, storedPassword(login)));
    }
    // PTODOS becomes p_todo, and also turns on every column that userRightColumns lists.
    EXPECT_EQ(flag("JUAN", "p_todo"), 1);
    for (const QString& right : schema::userRightColumns())
        EXPECT_EQ(flag("JUAN", right), 1)
            << "all rights means every right: " << right.toStdString();
    // ANA's three older flags each turn on one named right. p_generar_documentos stays 0 because
    // none of those flags grants it.
    EXPECT_EQ(flag("ANA", "p_todo"), 0);
    EXPECT_EQ(flag("ANA", "p_visualizar_documentos"), 1);
    EXPECT_EQ(flag("ANA", "p_cancelar_documentos"), 1);
    EXPECT_EQ(flag("ANA", "p_reportes"), 1);
    EXPECT_EQ(flag("ANA", "p_generar_documentos"), 0) << "no former flag grants it";
    // The single PFOLIACION flag grants both series rights, but not p_visualizar_usuarios.
    EXPECT_EQ(flag("LUIS", "p_agregar_series"), 1);
    EXPECT_EQ(flag("LUIS", "p_visualizar_series"), 1);
    EXPECT_EQ(flag("LUIS", "p_visualizar_usuarios"), 0);
    // Users were carried over, so no ADMIN row is added.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM USUARIOS WHERE login = 'ADMIN'"), QStringList{"0"});
}

// A user with a NULL password still comes across, with PTODOS becoming p_todo. The stored value is
// non-empty, yet no typed text verifies against it.
TEST_F(ActualizaTablaUsuariosTest, AnOlderUserWithoutPasswordIsCarriedOverAndCannotSignIn) {
    exec("DELETE FROM USUARIOS");
    exec(
        "INSERT INTO USUARIOS (LOGIN, PASSWORD, NOMBRE, PDOCUMENTOS, PTODOS, ACTIVADO) "
        "VALUES ('SINCLAVE', NULL, 'Sin clave', 0, 1, 1)");
    addOldUser("ANA", "clave1", {});

    schema::ActualizaTablaUsuarios(db);

    EXPECT_TRUE(db.columnExists("USUARIOS", "p_visualizar_documentos")) << "the rebuild completes";
    EXPECT_EQ(rows("SELECT login, p_todo, Activado FROM USUARIOS ORDER BY id"),
              (QStringList{"SINCLAVE|1|1", "ANA|0|1"}));
    const QString stored = storedPassword("SINCLAVE");
    EXPECT_FALSE(stored.isEmpty());
    // The attempts are empty text, a space, the login itself, punctuation, and another user's
    // password.
    for (const char* typed : {"", " ", "SINCLAVE", "!", "clave1"})
        EXPECT_FALSE(platform::secrets::verifyPassword(typed, stored)) << '"' << typed << '"';
    EXPECT_TRUE(platform::secrets::verifyPassword("CLAVE1", storedPassword("ANA")));
}

// One case empties the table and leaves the setting unset, expecting "rotel". The other drops the
// table and sets "Nueva7", which must verify as "NUEVA7".
TEST_F(ActualizaTablaUsuariosTest, NoUserResultsInTheAdministratorWithTheSettingsPassword) {
    struct Case {
        const char* database;
        const char* prepare;
        const char* setting;  // nullptr: the setting is not there
        const char* password;
    };
    const Case cases[] = {
        {"VACIA", "DELETE FROM USUARIOS", nullptr, "rotel"},
        {"SINTABLA", "DROP TABLE USUARIOS", "Nueva7", "NUEVA7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database);
        // Each case gets a fresh company, so the first case's ADMIN cannot satisfy the second.
        newCompany(c.database);
        exec(c.prepare);
        // The setting is written under the "VELSARIO" group, and only when the case supplies one.
        if (c.setting)
            platform::Settings::setValue("VELSARIO", schema::kRightsAdminPasswordKey, c.setting);

        schema::ActualizaTablaUsuarios(db);

        QStringList rights;
        for (const QString& right : schema::userRightColumns()) rights << right;
        EXPECT_EQ(rows("SELECT id, login, nombre, sucursal, Activado, " + rights.join(',') +
                       " FROM USUARIOS"),
                  QStringList{"1|ADMIN|Administrador|1|1" + QString("|1").repeated(37)});
        EXPECT_TRUE(platform::secrets::verifyPassword(c.password, storedPassword("ADMIN")));
    }
}

// The first run brings the table to the rights layout and the table is then emptied. The second
// run must change neither the definition nor the row count, which is why an empty current table
// gets no ADMIN.
TEST_F(ActualizaTablaUsuariosTest, TheCurrentLayoutIsLeftAsItIs) {
    schema::ActualizaTablaUsuarios(db);
    exec("DELETE FROM USUARIOS");
    // The embedded engine's catalogue keeps the definition's whole text.
    const auto definicion = [this] {
        // On the server the helper reads the definition. On the embedded engine sqlite_master
        // holds the CREATE text.
        return test::enServidor() ? test::definicion(db, "USUARIOS")
                                  : rows("SELECT sql FROM sqlite_master WHERE name = 'USUARIOS'");
    };
    const QStringList before = definicion();
    // This stops two empty results from comparing equal and passing trivially.
    ASSERT_FALSE(before.isEmpty());
    schema::ActualizaTablaUsuarios(db);
    EXPECT_EQ(definicion(), before);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM USUARIOS"), QStringList{"0"})
        << "no administrator comes back";
}

TEST_F(ActualizaTablaUsuariosTest, ARebuildThatCannotFinishLeavesTheOlderTable) {
    // A user that the new layout refuses (it has no login) stops the rebuild half-way.
    exec("DROP TABLE USUARIOS");
    // The hand-made older table has no PDOCUMENTOS column, and the second row has a NULL login.
    exec(
        "CREATE TABLE USUARIOS (LOGIN varchar(20), PASSWORD varchar(20), NOMBRE varchar(200), "
        "PTODOS int, "
        "ACTIVADO int)");
    exec(
        "INSERT INTO USUARIOS (LOGIN, PASSWORD, PTODOS, ACTIVADO) VALUES ('PEPE', 'x', 1, 1), "
        "(NULL, 'y', 0, 1)");

    schema::ActualizaTablaUsuarios(db);

    // No rights column exists afterwards, and both rows, the NULL-login one included, remain as
    // they were in rowid order.
    EXPECT_FALSE(db.columnExists("USUARIOS", "p_visualizar_documentos"));
    EXPECT_EQ(rows("SELECT LOGIN, PASSWORD FROM USUARIOS ORDER BY rowid"),
              (QStringList{"PEPE|x", "<null>|y"}));
}

}  // namespace
