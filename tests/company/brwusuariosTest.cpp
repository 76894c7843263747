// The user list window: its listing and search, and an operator creating a user who then signs
// in and meets a refusal.
#include <QHeaderView>

#include "UsuariosPrueba.h"
#include "support/ScriptedPrompt.h"

namespace pruebausuarios {
namespace {

// Adds five users whose names and logins probe the search: a quote, a percent sign, a digit-only
// difference, mixed case with accents, and a login containing "ANA" whose name does not.
class brwusuariosPrueba : public UsuariosPrueba {
protected:
    void SetUp() override {
        UsuariosPrueba::SetUp();
        usuario("PEREZA", "Ana Pérez", {});
        usuario("DART", "D'Artagnan", {});
        usuario("SOCIO1", "50% Socio", {});
        usuario("SOCIO2", "500 Socio", {});
        usuario("XANA", "Juan Gómez", {});
        // SINNOMBRE is written by raw SQL with a NULL name and every right at 0, so the first
        // listing can be checked to leave it out.
        ejecuta(
            "INSERT INTO USUARIOS (login, password, nombre, sucursal, activado, p_todo, "
            "p_agregar_contribuyente, p_modificar_contribuyente, p_eliminar_contribuyente, "
            "p_visualizar_contribuyente, p_agregar_sucursales, p_modificar_sucursales, "
            "p_eliminar_sucursales, p_visualizar_sucursales, p_agregar_series, "
            "p_modificar_series, p_eliminar_series, p_visualizar_series, "
            "p_generar_documentos, p_visualizar_documentos, p_regenerar_documentos, "
            "p_agregar_clientes, p_modificar_clientes, p_eliminar_clientes, "
            "p_visualizar_clientes, p_agregar_articulos, p_modificar_articulos, "
            "p_eliminar_articulos, p_visualizar_articulos, p_agregar_usuarios, "
            "p_modificar_usuarios, p_eliminar_usuarios, p_visualizar_usuarios, "
            "p_visualizarpdf_documentos, p_duplicadoxml_documentos, p_enviar_documentos, "
            "p_cancelar_documentos, p_statussat_documentos, p_importar_documentos, "
            "p_importar_catalogos, p_respaldo_info, p_reportes) VALUES ('SINNOMBRE', 'x', "
            "NULL, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
            "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
    }
    QStringList logins() {
        QStringList r;
        // Keeps only the login, the part of each "LOGIN|NOMBRE" row before the first '|'.
        for (const QString& f : listados(lista)) r << f.section('|', 0, 0);
        return r;
    }
    QComboBox* campo() { return control<QComboBox>(lista, "Combo1"); }
    void elige(const QString& entrada) {
        campo()->setCurrentIndex(campo()->findText(entrada));
        // The index is set without a click, so the window's Combo1_Click is called by hand to
        // apply the new search field.
        lista->Combo1_Click();
    }
    QStringList porNombre(const QString& donde = QString()) {
        QStringList r;
        // The expected order comes from the database's own ORDER BY nombre, so the test follows
        // its collation rather than a fixed list. `donde` must start with a space.
        for (const QString& f : consulta("SELECT login FROM USUARIOS" + donde + " ORDER BY nombre"))
            r << f;
        return r;
    }
};

TEST_F(brwusuariosPrueba, FirstDisplayListsNamedUsersByNameWithNombreChosen) {
    abreLista();
    EXPECT_EQ(lista->windowTitle(), "Usuarios");
    EXPECT_EQ(campo()->currentText(), "Nombre");
    EXPECT_EQ(texto(lista, "Text1"), "");
    // The first listing must be every user that has a name, in name order.
    EXPECT_EQ(logins(), porNombre(" WHERE nombre IS NOT NULL"));
    EXPECT_FALSE(logins().contains("SINNOMBRE"));
    auto* grid = control<QTableView>(lista, "DGRIDCLIENTE");
    EXPECT_EQ(grid->columnWidth(1), 4800 / 15);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "Login");
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Nombre");
    // A second call to Muestra must return the very window the QPointer already holds.
    EXPECT_EQ(brwusuarios::Muestra(), lista.data()) << "one list at a time";
}

TEST_F(brwusuariosPrueba, TypingFiltersByAPartOfTheNameOrOfTheLoginInNameOrder) {
    abreLista();
    // The lower-case "ana" shows as "ANA" in the box. By name it matches only "Ana Pérez"
    // (PEREZA); by login it matches only XANA.
    escribe(lista, "Text1", "ana");
    EXPECT_EQ(texto(lista, "Text1"), "ANA");
    EXPECT_EQ(logins(), (QStringList{"PEREZA"})) << "mixed case names match";
    elige("Login");
    EXPECT_EQ(logins(), (QStringList{"XANA"}));
    // The search field's own text decides at the next change of the search text.
    campo()->setEditText("login");
    escribe(lista, "Text1", "so");
    EXPECT_EQ(logins(), porNombre(" WHERE login LIKE '%SO%'"));
    // With a word that names no field, the list is not filtered at all, so SINNOMBRE is counted
    // too.
    campo()->setEditText("otra");
    escribe(lista, "Text1", "so");
    EXPECT_EQ(logins().size(), consulta("SELECT login FROM USUARIOS").size())
        << "any other word lists every user";
}

TEST_F(brwusuariosPrueba, SearchTextIsTakenLiterally) {
    abreLista();
    struct Caso {
        const char* texto;
        QStringList logins;
    };
    // Each case shows the text is not a LIKE pattern. The quote causes no error, "%" finds only
    // the name "50% Socio", and "_" finds nothing, even though as a wildcard it would match every
    // name.
    const Caso casos[] = {{"D'A", {"DART"}}, {"50%", {"SOCIO1"}}, {"%", {"SOCIO1"}}, {"_", {}}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        escribe(lista, "Text1", c.texto);
        EXPECT_EQ(logins(), c.logins);
    }
}

TEST_F(brwusuariosPrueba, AfterTheEditorClosesTheListShowsTheChangeWithNombreChosen) {
    abreLista();
    elige("Login");
    escribe(lista, "Text1", "SOCIO");
    // Searching "SOCIO" by login and pressing Command3 opens the editor on the first row, SOCIO1.
    // Accepting with the single prompt answered OK removes that user.
    pulsa(lista, "Command3");  // the first row: SOCIO1
    ASSERT_EQ(FrmUsuarios::Instancia()->USUARIO, "SOCIO1");
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    pulsa(FrmUsuarios::Instancia(), "cmdAceptar");
    // After the editor closes, the field is back on Nombre and the search runs again. "SOCIO" then
    // matches only "500 Socio", because SOCIO1 is gone.
    EXPECT_EQ(campo()->currentText(), "Nombre");
    EXPECT_EQ(logins(), QStringList{"SOCIO2"}) << "searched by name again, the deleted one gone";
}

TEST_F(brwusuariosPrueba, ModifyAndDeleteOnAnEmptyListOpenNothing) {
    abreLista();
    escribe(lista, "Text1", "NADIE SE LLAMA ASI");
    ASSERT_TRUE(logins().isEmpty());
    test::ScriptedPrompt prompt;
    // With an empty grid, neither Command2 nor Command3 may open the editor or show any message.
    pulsa(lista, "Command2");
    pulsa(lista, "Command3");
    EXPECT_FALSE(FrmUsuarios::Instancia()->isVisible());
    EXPECT_TRUE(prompt.shown().empty());
}

// An operator creates a user with a few rights from the toolbar's user list; the new user signs
// in and is refused what those rights do not cover.
TEST_F(brwusuariosPrueba, ANewUserSignsInWithTheRightsGivenAndIsRefusedTheRest) {
    abreLista();
    // Command1 opens the editor for a new user; the boxes and checkboxes are then filled as an
    // operator would fill them.
    pulsa(lista, "Command1");
    escribe(editor(), "TxtLogin", "CAJERO");
    escribe(editor(), "TxtContra", "Caja2025");
    escribe(editor(), "TxtNombre", "Caja Uno");
    marca("activado");
    marca("p_visualizar_usuarios");
    marca("p_visualizar_documentos");
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    pulsa(editor(), "cmdAceptar");
    ASSERT_TRUE(logins().contains("CAJERO"));
    lista->close();
    // Closing the list and processing its deferred deletion disposes of this window before the
    // list is opened again as the new user.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Signing in: an active user whose stored password accepts what is typed, in any case.
    const auto fila = consulta("SELECT activado FROM USUARIOS WHERE login = 'cajero'");
    // The row is found with the login written in lower case, and it must be active.
    ASSERT_EQ(fila, QStringList{"1"});
    // The password typed as "Caja2025" must verify when given in lower case, as the comment above
    // requires.
    ASSERT_TRUE(platform::secrets::verifyPassword("caja2025", password("CAJERO")));
    entra("CAJERO");
    const auto& permisos = shell::session().PermisosUsuario;
    EXPECT_TRUE(permisos.granted("p_visualizar_usuarios"));
    // Rights are looked up without regard to the case of the column name. Only the two marked
    // rights are granted.
    EXPECT_TRUE(permisos.granted("p_VISUALIZAR_documentos"));
    EXPECT_FALSE(permisos.granted("p_agregar_usuarios"));
    EXPECT_FALSE(permisos.granted("p_visualizar_series"));

    // The user list opens for this user, but adding a user is refused.
    abreLista();
    prompt.answer(platform::Answer::Ok);
    pulsa(lista, "Command1");
    // Adding is refused with an information box that names the login, and the editor stays hidden.
    EXPECT_EQ(prompt.last().text, "CAJERO no tiene permisos para este modulo");
    EXPECT_EQ(prompt.last().icon, platform::Icon::Information);
    EXPECT_FALSE(editor()->isVisible());
}

}  // namespace
}  // namespace pruebausuarios
