// The user editor: adding, changing and deleting users with the password kept as a hash, the
// rights each action asks for, and the refusals that keep the users table sound.
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QToolBar>

#include "UsuariosPrueba.h"
#include "support/FallaPrueba.h"
#include "support/ScriptedPrompt.h"

namespace pruebausuarios {
namespace {

// The success text is compared exactly, so its leading space matters; any edit of the editor's
// confirmation breaks every test that checks it.
const QString kHecho = QStringLiteral(" Se han realizado los cambios en la base de datos");

class FrmUsuariosPrueba : public UsuariosPrueba {};

// Adding a user stores a salted or otherwise transformed hash rather than the typed password, and
// sign-in must accept it whatever the letter case of what is typed.
TEST_F(FrmUsuariosPrueba, AddingStoresAHashThatSignInAcceptsInAnyCase) {
    abreLista();
    pulsa(lista, "Command1");
    ASSERT_TRUE(editor()->isVisible());
    EXPECT_EQ(editor()->windowTitle(), "Agregando Usuario");
    escribe(editor(), "TxtLogin", "ANA");
    escribe(editor(), "TxtContra", "Secreta1");
    escribe(editor(), "TxtNombre", "Ana Pérez");
    marca("activado");
    marca("p_visualizar_usuarios");
    marca("p_reportes");
    // The prompt answers the confirmation with Ok so that the editor's save completes and the
    // window hides.
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    pulsa(editor(), "cmdAceptar");
    EXPECT_EQ(prompt.last().text, kHecho);
    EXPECT_EQ(prompt.last().title, "TOLVEXCFDI");
    EXPECT_EQ(prompt.last().icon, platform::Icon::Information);
    EXPECT_FALSE(editor()->isVisible());

    const QString guardada = password("ANA");
    EXPECT_NE(guardada, "Secreta1");
    // A case-insensitive search makes sure no form of the password, upper or lower, appears in the
    // stored value.
    EXPECT_FALSE(guardada.contains("Secreta1", Qt::CaseInsensitive));
    for (const char* tecleada : {"Secreta1", "SECRETA1", "secreta1"})
        EXPECT_TRUE(platform::secrets::verifyPassword(tecleada, guardada)) << tecleada;
    EXPECT_FALSE(platform::secrets::verifyPassword("Secreta2", guardada));
    // The branch column comes back as 0, and "activado" as 1 because it was ticked.
    EXPECT_EQ(consulta("SELECT nombre, sucursal, activado FROM USUARIOS WHERE login = 'ANA'"),
              QStringList{"Ana Pérez|0|1"});
    // Only the two ticked rights come back, in the order concedidos returns them.
    EXPECT_EQ(concedidos("ANA"), (QStringList{"p_visualizar_usuarios", "p_reportes"}));
    EXPECT_TRUE(listados(lista).contains("ANA|Ana Pérez")) << "the list shows the new user";
}

// The editor is placed from the main window's MDI client area, not from its frame, so a toolbar
// above the area pushes it down.
TEST_F(FrmUsuariosPrueba, TheEditorOpens100TwipsBelowTheTopOfTheMainWindowsClientArea) {
    QMainWindow principal;
    principal.addToolBar(QStringLiteral("Toolbar1"))->addAction(QStringLiteral("Usuarios"));
    auto* mdi = new QMdiArea;
    principal.setCentralWidget(mdi);
    principal.setGeometry(180, 120, 1000, 640);
    principal.show();
    auto& s = shell::session();
    QWidget* antes = s.frmPrincipal;
    // The session's main window is swapped for this test window and restored at the end, so later
    // tests see the original one.
    s.frmPrincipal = &principal;
    FrmUsuarios::Abre(1, QString());
    // 100 twips at 15 twips per pixel: 100 / 15 is 6 in integer division, so the editor's top-left
    // must sit 6 pixels below the client area's origin.
    const QPoint esperado = mdi->mapToGlobal(QPoint(0, 0)) + QPoint(0, 100 / 15);
    EXPECT_GT(esperado.y(), principal.geometry().top())
        << "below the toolbar, not at the frame's top";
    EXPECT_EQ(editor()->pos(), esperado);
    editor()->hide();
    s.frmPrincipal = antes;
}

TEST_F(FrmUsuariosPrueba, EveryCaptionOfTheEditorIsShownWholeAndTheWindowFitsTheScreen) {
    FrmUsuarios::Abre(1, QString());
    ASSERT_TRUE(editor()->isVisible());
    int revisados = 0;
    // Only visible widgets with non-empty captions are counted and checked.
    const auto revisa = [&](QWidget* w, const QString& texto) {
        if (!w->isVisible() || texto.isEmpty()) return;
        ++revisados;
        // Given less than it asks for, a caption is cut ("CSD Certificac").
        EXPECT_GE(w->width(), w->sizeHint().width()) << str(texto);
    };
    for (QLabel* l : editor()->findChildren<QLabel*>()) revisa(l, l->text());
    for (QCheckBox* c : editor()->findChildren<QCheckBox*>()) revisa(c, c->text());
    // Exactly 27 captions must be checked; a caption that is added, removed or hidden changes this
    // count.
    EXPECT_EQ(revisados, 27);
    // The whole frame must fit a 1366 by 768 screen.
    EXPECT_LE(editor()->frameGeometry().width(), 1366);
    EXPECT_LE(editor()->frameGeometry().height(), 768);
    editor()->hide();
}

TEST_F(FrmUsuariosPrueba, AddingRefusesAnEmptyOrExistingLogin) {
    struct Caso {
        const char* login;
        const char* mensaje;
    };
    // The login is trimmed before both checks: "   " counts as empty, and "ADMIN  " matches the
    // existing ADMIN. The refusal repeats the trimmed login as typed, so "admin" is named in lower
    // case.
    const Caso casos[] = {{"", "El campo Login es requerido"},
                          {"   ", "El campo Login es requerido"},
                          {"admin", "El usuario admin ya existe, escriba otro Login"},
                          {"ADMIN  ", "El usuario ADMIN ya existe, escriba otro Login"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.login);
        FrmUsuarios::Abre(1, QString());
        // setText bypasses the typing helper, so the raw value, blanks included, reaches the
        // check.
        control<QLineEdit>(editor(), "TxtLogin")->setText(c.login);
        escribe(editor(), "TxtContra", "x");
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        pulsa(editor(), "cmdAceptar");
        EXPECT_EQ(prompt.messages(), QStringList{QString::fromUtf8(c.mensaje)});
        EXPECT_TRUE(editor()->isVisible());
        // After a refusal the focus goes back to the login box and the editor stays open.
        EXPECT_EQ(editor()->focusWidget(), control(editor(), "TxtLogin"));
        // A count of 1 shows that no row was added by a refused attempt.
        EXPECT_EQ(consulta("SELECT COUNT(*) FROM USUARIOS"), QStringList{"1"});
    }
}

TEST_F(FrmUsuariosPrueba, ModifyingKeepsThePasswordWhenItsBoxIsLeftEmpty) {
    usuario("LUIS", "Luis", {"p_reportes"});
    // The stored hash is kept to show that saving with an empty password box leaves it byte for
    // byte.
    const QString antes = password("LUIS");
    // The hidden row keeps what is stored.
    ejecuta(
        "UPDATE USUARIOS SET p_agregar_articulos = 1, p_visualizar_articulos = 1, "
        "p_importar_documentos = 1 WHERE login = 'LUIS'");
    FrmUsuarios::Abre(2, "LUIS");
    EXPECT_EQ(editor()->windowTitle(), "Modificando Usuario");
    EXPECT_FALSE(control(editor(), "TxtLogin")->isEnabled());
    EXPECT_EQ(texto(editor(), "TxtLogin"), "LUIS");
    EXPECT_EQ(texto(editor(), "TxtContra"), "") << "the stored password is never loaded";
    EXPECT_TRUE(editor()->CasillaDe("p_reportes")->isChecked());
    // The checkbox for a right the editor hides is not visible, yet the value stored for it must
    // survive the save.
    EXPECT_FALSE(editor()->CasillaDe("p_agregar_articulos")->isVisible());
    escribe(editor(), "TxtNombre", "Luis Gómez");
    marca("p_reportes", false);
    marca("p_todo");
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    pulsa(editor(), "cmdAceptar");
    EXPECT_EQ(prompt.last().text, kHecho);
    EXPECT_EQ(password("LUIS"), antes);
    // p_importar_documentos is dropped on save while the two hidden rights remain; p_reportes is
    // gone because it was unticked.
    EXPECT_EQ(concedidos("LUIS"),
              (QStringList{"p_todo", "p_agregar_articulos", "p_visualizar_articulos"}));
    EXPECT_EQ(consulta("SELECT nombre FROM USUARIOS WHERE login = 'LUIS'"),
              QStringList{"Luis Gómez"});

    FrmUsuarios::Abre(2, "LUIS");
    escribe(editor(), "TxtContra", "nueva");
    prompt.answer(platform::Answer::Ok);
    pulsa(editor(), "cmdAceptar");
    // The new password was typed in lower case and is verified in upper case, so the
    // case-insensitive match holds after a change too.
    EXPECT_TRUE(platform::secrets::verifyPassword("NUEVA", password("LUIS")));
}

// Granting every right in DerechosUsuario plus p_importar_documentos, then saving unchanged, must
// clear only p_importar_documentos and leave 36 rights.
TEST_F(FrmUsuariosPrueba, LoadThenSaveKeepsEveryRightButTheRetiredOne) {
    usuario("LUIS", "Luis", company::DerechosUsuario());
    ejecuta("UPDATE USUARIOS SET p_importar_documentos = 1 WHERE login = 'LUIS'");
    const QStringList todos = concedidos("LUIS");
    FrmUsuarios::Abre(2, "LUIS");
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    pulsa(editor(), "cmdAceptar");
    QStringList esperados = todos;
    esperados.removeAll("p_importar_documentos");
    EXPECT_EQ(concedidos("LUIS"), esperados);
    EXPECT_EQ(esperados.size(), 36);
}

TEST_F(FrmUsuariosPrueba, DeletingActsOnTheLoadedLoginWithItsBoxLocked) {
    usuario("LUIS", "Luis", {});
    usuario("LUISA", "Luisa", {});
    // In delete mode the login box is locked, and the row deleted is the one loaded at open, even
    // if the box's text is changed through code.
    FrmUsuarios::Abre(3, "LUIS");
    EXPECT_EQ(editor()->windowTitle(), "Eliminando Usuario");
    EXPECT_FALSE(control(editor(), "TxtLogin")->isEnabled());
    // Writing LUISA into the locked box must not redirect the delete; the expected table still
    // holds LUISA.
    control<QLineEdit>(editor(), "TxtLogin")->setText("LUISA");
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    pulsa(editor(), "cmdAceptar");
    EXPECT_EQ(prompt.last().text, kHecho);
    EXPECT_EQ(consulta("SELECT login FROM USUARIOS ORDER BY login"),
              (QStringList{"ADMIN", "LUISA"}));
}

// Deleting is refused for the signed-in user (matched without regard to case, as "oper" shows) and
// for the last active user holding every right. The cases run in order against the same table.
TEST_F(FrmUsuariosPrueba, TheSignedInUserAndTheLastActiveAdministratorStay) {
    usuario("OPER", "Operador", {"p_eliminar_usuarios", "p_visualizar_usuarios"});
    usuario("JEFA", "Jefa", {"p_todo"}, 0);
    struct Caso {
        const char* entra;
        const char* borra;
        const char* mensaje;  // nullptr: deleted
    };
    const Caso casos[] = {
        {"ADMIN", "ADMIN", "No puede eliminar el usuario con el que inició sesión"},
        {"OPER", "oper", "No puede eliminar el usuario con el que inició sesión"},
        {"OPER", "ADMIN", "No puede eliminar el último usuario activo con todos los permisos"},
        {"OPER", "JEFA", nullptr},  // inactive: not the one that keeps the rights
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.entra) + " borra " + c.borra);
        // The signed-in user is changed before each case, which is what the self-delete check
        // compares against.
        entra(c.entra);
        FrmUsuarios::Abre(3, c.borra);
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        pulsa(editor(), "cmdAceptar");
        if (c.mensaje) {
            EXPECT_EQ(prompt.messages(), QStringList{QString::fromUtf8(c.mensaje)});
            EXPECT_TRUE(editor()->isVisible());
            // The bound parameter takes the login as given, so the lower-case "oper" must still
            // find the row; a count of 1 shows it was not deleted.
            EXPECT_EQ(consulta("SELECT COUNT(*) FROM USUARIOS WHERE login = ?", {c.borra}),
                      QStringList{"1"});
            editor()->close();
        } else {
            EXPECT_EQ(prompt.last().text, kHecho);
        }
    }
    // With a second active administrator the first may go.
    usuario("JEFE", "Jefe", {"p_todo"});
    // JEFE is active with p_todo, so ADMIN is no longer the last one and the delete goes through.
    FrmUsuarios::Abre(3, "ADMIN");
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    pulsa(editor(), "cmdAceptar");
    EXPECT_EQ(prompt.last().text, kHecho);
    // JEFA was deleted by the last case of the loop and ADMIN here, leaving JEFE and OPER.
    EXPECT_EQ(consulta("SELECT login FROM USUARIOS ORDER BY login"), (QStringList{"JEFE", "OPER"}));
}

// Each button checks its right when the list opens the editor, and again when Aceptar is pressed,
// so withdrawing the right in between is caught.
TEST_F(FrmUsuariosPrueba, EachActionAsksForItsRightAtTheListAndAtAccept) {
    usuario("LUIS", "Luis", {});
    struct Caso {
        int accion;
        const char* boton;
        const char* derecho;
    };
    const Caso casos[] = {{1, "Command1", "p_agregar_usuarios"},
                          {2, "Command2", "p_modificar_usuarios"},
                          {3, "Command3", "p_eliminar_usuarios"}};
    const QString negado = QStringLiteral("OPER no tiene permisos para este modulo");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.derecho);
        // OPER is rebuilt each round with only the viewing right and the one under test, so no
        // right from an earlier round carries over.
        ejecuta("DELETE FROM USUARIOS WHERE login = 'OPER'");
        usuario("OPER", "Operador", {"p_visualizar_usuarios", c.derecho});
        entra("OPER");
        abreLista();
        selecciona("LUIS");
        pulsa(lista, c.boton);
        ASSERT_TRUE(editor()->isVisible());
        EXPECT_EQ(editor()->Accion, c.accion);
        if (c.accion == 1) escribe(editor(), "TxtLogin", "NUEVO");
        // The right is withdrawn while the editor is open: Aceptar asks again.
        ejecuta(QStringLiteral("UPDATE USUARIOS SET %1 = 0 WHERE login = 'OPER'").arg(c.derecho));
        // A snapshot of the whole table shows that the refused accept wrote nothing at all.
        const QStringList antes = consulta("SELECT * FROM USUARIOS ORDER BY id");
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        pulsa(editor(), "cmdAceptar");
        EXPECT_EQ(prompt.messages(), QStringList{negado});
        // A refusal uses a different dialog title from the success message.
        EXPECT_EQ(prompt.last().title, "VELSARIO");
        EXPECT_EQ(consulta("SELECT * FROM USUARIOS ORDER BY id"), antes);
        // The editor must be closed before the list is tried again without the right.
        editor()->close();
        // Without the right the list opens no editor.
        prompt.answer(platform::Answer::Ok);
        pulsa(lista, c.boton);
        // With the right gone, the list refuses before any editor is shown.
        EXPECT_FALSE(editor()->isVisible());
        EXPECT_EQ(prompt.last().text, negado);
    }
    // The all-rights flag grants each of them.
    entra("ADMIN");
    FrmUsuarios::Abre(2, "LUIS");
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    pulsa(editor(), "cmdAceptar");
    EXPECT_EQ(prompt.last().text, kHecho);
}

// Each open request resets the editor's mode, title, boxes and checkboxes from the row asked for,
// discarding edits still pending in an editor that is already open.
TEST_F(FrmUsuariosPrueba, EveryRequestReloadsTheEditorForItsOwnModeAndRow) {
    usuario("LUIS", "Luis", {"p_reportes"});
    usuario("MARTA", "Marta", {"p_respaldo_info"});
    abreLista();
    selecciona("LUIS");
    pulsa(lista, "Command2");
    escribe(editor(), "TxtNombre", "cambio pendiente");
    // Eliminar on another row while the editor is open.
    selecciona("MARTA");
    pulsa(lista, "Command3");
    EXPECT_EQ(editor()->windowTitle(), "Eliminando Usuario");
    EXPECT_EQ(texto(editor(), "TxtLogin"), "MARTA");
    EXPECT_EQ(texto(editor(), "TxtNombre"), "Marta");
    EXPECT_TRUE(editor()->CasillaDe("p_respaldo_info")->isChecked());
    EXPECT_FALSE(editor()->CasillaDe("p_reportes")->isChecked());
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    pulsa(editor(), "cmdAceptar");
    EXPECT_EQ(consulta("SELECT login, nombre FROM USUARIOS ORDER BY login"),
              (QStringList{"ADMIN|Administrador", "LUIS|Luis"}));
    // Agregar after a modify starts from clear boxes.
    selecciona("LUIS");
    pulsa(lista, "Command2");
    // Agregar is pressed while the modify editor for LUIS is still open; the boxes must clear and
    // the login box must unlock.
    pulsa(lista, "Command1");
    EXPECT_EQ(texto(editor(), "TxtLogin"), "");
    EXPECT_TRUE(control(editor(), "TxtLogin")->isEnabled());
    EXPECT_FALSE(editor()->CasillaDe("p_reportes")->isChecked());
}

// Through the test helper, a failure is set up on UPDATE of USUARIOS carrying "disco lleno". The
// error shown must contain that text, and no success message may follow.
TEST_F(FrmUsuariosPrueba, AFailedWriteIsShownAndNoSuccessFollows) {
    usuario("LUIS", "Luis", {});
    QString error;
    ASSERT_TRUE(test::creaFalla(cn(), QStringLiteral("rechaza"), QStringLiteral("UPDATE"),
                                QStringLiteral("USUARIOS"), QStringLiteral("disco lleno"), &error))
        << error.toStdString();
    FrmUsuarios::Abre(2, "LUIS");
    escribe(editor(), "TxtNombre", "Otro");
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    pulsa(editor(), "cmdAceptar");
    // Exactly one prompt shows that the critical error is not followed by the success message.
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_TRUE(prompt.last().text.contains("disco lleno")) << str(prompt.last().text);
    EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
    EXPECT_TRUE(editor()->isVisible());
}

TEST_F(FrmUsuariosPrueba, BoxesTakeNoMoreThanTheirColumnsAndAGoneUserIsSaidSo) {
    FrmUsuarios::Abre(1, QString());
    // 30 characters are typed, but the login box keeps only 20, matching its column; the name box
    // likewise keeps only 200 of 250.
    escribe(editor(), "TxtLogin", QString(30, 'L'));
    escribe(editor(), "TxtNombre", QString(250, 'n'));
    EXPECT_EQ(texto(editor(), "TxtLogin").size(), 20);
    EXPECT_EQ(texto(editor(), "TxtNombre").size(), 200);
    editor()->close();

    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    // Opening in modify mode for a login that has no row shows this message and leaves the editor
    // hidden.
    FrmUsuarios::Abre(2, "NADIE");
    EXPECT_EQ(prompt.last().text, "El usuario NADIE no existe en la base de datos");
    EXPECT_FALSE(editor()->isVisible());
}

}  // namespace
}  // namespace pruebausuarios
