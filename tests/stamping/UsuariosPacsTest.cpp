// The PAC account list and its editor: listing with masked passwords, the search, and the change
// of one account's password and contract.
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTableView>

#include "TimbradoPrueba.h"
#include "platform/Secrets.h"
#include "schema/BaseSchema.h"
#include "shell/PermisosToolbar.h"
#include "shell/Session.h"
#include "shell/Ventanas.h"
#include "stamping/DirectorioPacs.h"
#include "stamping/UsuariosPacs.h"
#include "stamping/forms/VentanasPac.h"
#include "stamping/forms/frmGridUsuariosPac.h"
#include "stamping/forms/frmUsuariosPacs.h"
#include "support/Controles.h"
#include "support/FallaPrueba.h"
#include "support/ScriptedPrompt.h"

namespace {

using test::control;
using test::pulsa;
using test::teclea;

// Each test starts from four accounts: the same RFC at three PACs and PRODIGIA for two RFCs. An
// edit must therefore match both RFC and PAC. The seeds also include apostrophes in a user and a
// password, a NULL password, and one password stored unencrypted.
class UsuariosPacsTest : public pruebapac::BaseTimbrado {
protected:
    // The table is emptied first so the lists compared below are exact. The window registration
    // comes last so Ventanas::abre can find "frmGridUsuariosPac" by name.
    void SetUp() override {
        BaseTimbrado::SetUp();
        ejecuta("DELETE FROM USUARIOSPACS");
        // Encrypted passwords need the column the program widens before storing one.
        ASSERT_TRUE(stamping::AnchaPasswordPac(db, "USUARIOSPACS")) << db.lastError().toStdString();
        cuenta("EKU9003173C9", "PRODIGIA", "EKU_PROD", "Secreta1", "C-EKU");
        cuenta("XAXX010101000", "PRODIGIA", "XAXX_PROD", "Otra'2", "C-XAXX");
        // QString() is null, so cuenta stores SQL NULL here instead of encrypting. The grid then
        // shows an empty cell rather than stars.
        cuenta("EKU9003173C9", "ATEB", "D'ARTE", QString(), "C-ATEB");
        // A password from before encryption, stored as it came.
        ejecuta(
            "INSERT INTO USUARIOSPACS (RFC, PAC, USUARIOPAC, PASSWORDPAC, CONTRATO) VALUES "
            "('EKU9003173C9', 'DFACTURE', 'USR_1', 'clara5', NULL)");
        abreSesion();
        stamping::forms::RegistraVentanasPac();
    }
    // Windows are closed and their deferred deletions flushed before the registry is cleared and
    // the session connection closed, so each test opens its windows and connection afresh.
    void TearDown() override {
        cierraVentanas();
        shell::Ventanas::olvidaTodas();
        shell::session().cnBaseDatos.close();
        BaseTimbrado::TearDown();
    }
    void abreSesion() {
        auto& cn = shell::session().cnBaseDatos;
        cn.setDataFolder(datos);
        ASSERT_TRUE(cn.open(schema::kMasterDatabase)) << cn.lastError().toStdString();
    }
    // Static, because it touches only the static lista and frmUsuariosPacs::Abierto(). Flushing
    // DeferredDelete destroys windows whose close scheduled deletion, so Abierto() returns nullptr
    // and lista goes null afterwards.
    static void cierraVentanas() {
        if (auto* e = frmUsuariosPacs::Abierto()) e->close();
        if (lista) lista->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Values are bound to placeholders, so apostrophes need no quoting. A null password becomes a
    // null QVariant; any other password, even an empty non-null one, is encrypted before it is
    // stored.
    void cuenta(const QString& rfc, const QString& pac, const QString& usuario,
                const QString& password, const QString& contrato) {
        ejecuta(
            "INSERT INTO USUARIOSPACS (RFC, PAC, USUARIOPAC, PASSWORDPAC, CONTRATO) VALUES "
            "(?, ?, ?, ?, ?)",
            {rfc, pac, usuario,
             password.isNull() ? QVariant() : QVariant(platform::secrets::encrypt(password)),
             contrato});
    }
    // Opens the list through the registry as the menu would, then takes the instance that Muestra
    // returns.
    void abreLista() {
        ASSERT_TRUE(shell::Ventanas::abre("frmGridUsuariosPac"));
        lista = frmGridUsuariosPac::Muestra();
    }
    // The grid's rows as the operator reads them, one "|"-joined line each.
    QStringList filas() {
        auto* grid = control<QTableView>(lista, "DataGrid1");
        QStringList r;
        // Cells are read through the model's display data, so passwords come back as the masked
        // text the operator sees.
        for (int f = 0; f < grid->model()->rowCount(); ++f) {
            QStringList celdas;
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                celdas << grid->model()->index(f, c).data().toString();
            r << celdas.join('|');
        }
        return r;
    }
    // Reads the accounts the form loaded rather than grid cells, one "PAC RFC" string each, e.g.
    // "PRODIGIA XAXX010101000".
    QStringList pacsRfc() {
        QStringList r;
        for (const auto& c : lista->Cuentas()) r << c.pac + ' ' + c.rfc;
        return r;
    }
    // The column is chosen by its visible text. The box is cleared and the text typed key by key,
    // so the form's per-key search and capitalisation both run.
    void busca(const QString& columna, const QString& texto) {
        auto* combo = control<QComboBox>(lista, "cmbBuscar");
        combo->setCurrentIndex(combo->findText(columna));
        auto* caja = control<QLineEdit>(lista, "Text1");
        caja->clear();
        teclea(caja, texto);
    }
    // Row numbers follow the grid's PAC-then-RFC order. For example, row 3 is XAXX010101000 at
    // PRODIGIA.
    void eligeFila(int fila) {
        auto* grid = control<QTableView>(lista, "DataGrid1");
        grid->setCurrentIndex(grid->model()->index(fila, 0));
    }
    // The stored row of an RFC at a PAC: user, decrypted password, contract.
    QStringList guardada(const QString& rfc, const QString& pac) {
        auto c = db.query(
            "SELECT USUARIOPAC, PASSWORDPAC, CONTRATO FROM USUARIOSPACS WHERE RFC = ? "
            "AND PAC = ?",
            {rfc, pac});
        // No row gives an empty list, which compares unequal to any expected three-item list.
        if (!c.next()) return {};
        // Only encrypted values are decrypted, so the plain DFACTURE row reads back as stored. A
        // value that fails to decrypt reads as "?", which makes the comparison fail.
        const QString p = c.text(1);
        return {c.text(0),
                platform::secrets::isEncrypted(p) ? platform::secrets::decrypt(p).value_or("?") : p,
                c.text(2)};
    }

    // QPointer goes null when the form is destroyed, so cierraVentanas never closes a deleted
    // list.
    static inline QPointer<frmGridUsuariosPac> lista;
};

TEST_F(UsuariosPacsTest, ListsTheAccountsInPacOrderWithPasswordsMasked) {
    abreLista();
    EXPECT_EQ(lista->windowTitle(), "Consulta Usuarios PAC");
    // Integer division gives an exact height of 421 pixels and a minimum width of 607 (9105 / 15).
    EXPECT_EQ(lista->height(), 6315 / 15);
    EXPECT_GE(lista->width(), 9105 / 15);
    EXPECT_LE(lista->width(), 1300) << "fits the screen";
    // Rows are sorted by PAC, then RFC. The encrypted and the plain passwords both show eight
    // stars, while the NULL password and the NULL contract show empty cells.
    EXPECT_EQ(filas(), (QStringList{"EKU9003173C9|ATEB|D'ARTE||C-ATEB",
                                    "EKU9003173C9|DFACTURE|USR_1|********|",
                                    "EKU9003173C9|PRODIGIA|EKU_PROD|********|C-EKU",
                                    "XAXX010101000|PRODIGIA|XAXX_PROD|********|C-XAXX"}));
    auto* grid = control<QTableView>(lista, "DataGrid1");
    const QStringList titulos = {"RFC", "Pac", "UsuarioPac", "PasswordPac", "Contrato"};
    // Minimum pixel widths after division by 15 are 100, 100, 100, 120 and 146.
    const int anchos[] = {1500, 1500, 1500, 1800, 2200};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(), titulos[c]);
        EXPECT_GE(grid->columnWidth(c), anchos[c] / 15);
    }
    EXPECT_EQ(control<QComboBox>(lista, "cmbBuscar")->currentText(), "PAC");
    EXPECT_EQ(frmGridUsuariosPac::Muestra(), lista.data()) << "one list at a time";
}

// The outcomes show the search text works as a LIKE prefix with "%" and "_" kept as wildcards.
// "E_U" matches EKU_PROD through its K, and "%PROD" finds PROD inside both user names. An
// apostrophe such as "D'" is matched literally. Results keep the PAC-then-RFC order.
TEST_F(UsuariosPacsTest, SearchByAColumnOfTheListWithBoundPatterns) {
    abreLista();
    const struct {
        const char* columna;
        QString texto;
        QStringList encontradas;
    } casos[] = {
        {"PAC", "pro", {"PRODIGIA EKU9003173C9", "PRODIGIA XAXX010101000"}},
        {"PAC",
         "",
         {"ATEB EKU9003173C9", "DFACTURE EKU9003173C9", "PRODIGIA EKU9003173C9",
          "PRODIGIA XAXX010101000"}},
        {"USUARIOPAC", "D'", {"ATEB EKU9003173C9"}},
        {"USUARIOPAC", "%PROD", {"PRODIGIA EKU9003173C9", "PRODIGIA XAXX010101000"}},
        {"USUARIOPAC", "E_U", {"PRODIGIA EKU9003173C9"}},
        {"USUARIOPAC", "USR_", {"DFACTURE EKU9003173C9"}},
        {"USUARIOPAC", "ZZ", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.columna) + " " + c.texto.toStdString());
        busca(c.columna, c.texto);
        EXPECT_EQ(pacsRfc(), c.encontradas);
        EXPECT_EQ(control<QComboBox>(lista, "cmbBuscar")->currentText(), c.columna);
    }
    // After the loop the box holds the last case's text, "ZZ".
    EXPECT_EQ(control<QLineEdit>(lista, "Text1")->text(), "ZZ");
    // Passwords cannot be searched: a prefix search would give them away a letter at a time.
    auto* combo = control<QComboBox>(lista, "cmbBuscar");
    EXPECT_EQ(combo->findText("PASSWORDPAC"), -1);
    QString error;
    // The query function refuses PASSWORDPAC on its own, so leaving the column out of the combo is
    // not the only guard.
    EXPECT_FALSE(stamping::ListaUsuariosPacs(db, "PASSWORDPAC", "S", &error));
    EXPECT_EQ(error, "No se puede buscar por la columna PASSWORDPAC.");
    busca("PAC", "p");
    EXPECT_EQ(control<QLineEdit>(lista, "Text1")->text(), "P") << "typed letters as capitals";
    // Activated again: every row, PAC chosen, the search text kept.
    busca("USUARIOPAC", "EKU");
    // Form_Activate reloads all four rows and resets the column to PAC. It does not apply the text
    // left in the box.
    lista->Form_Activate();
    EXPECT_EQ(pacsRfc().size(), 4);
    EXPECT_EQ(control<QComboBox>(lista, "cmbBuscar")->currentText(), "PAC");
    EXPECT_EQ(control<QLineEdit>(lista, "Text1")->text(), "EKU");
}

// ADMIN corrects one PRODIGIA account; the other taxpayer's PRODIGIA account stays as it was, and
// the change is there after a restart.
TEST_F(UsuariosPacsTest, TheEditorChangesTheOneAccountOfItsRfcAndPac) {
    abreLista();
    // The editor must pick out XAXX at PRODIGIA even though EKU has a PRODIGIA account too.
    eligeFila(3);  // XAXX010101000 at PRODIGIA
    pulsa(lista, "cmdModificar");
    frmUsuariosPacs* editor = frmUsuariosPacs::Abierto();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), "Modificando un Pac");
    EXPECT_GE(editor->width(), 8085 / 15);
    EXPECT_GE(editor->height(), 2520 / 15);
    EXPECT_LE(editor->height(), 2 * 2520 / 15);
    EXPECT_EQ(control<QComboBox>(editor, "cmbPac")->currentText(), "PRODIGIA");
    // PAC and user are disabled, so only the password and contract can change. The two are passed
    // as the key of the row being edited.
    EXPECT_FALSE(control<QComboBox>(editor, "cmbPac")->isEnabled());
    auto* usuario = control<QLineEdit>(editor, "txtUserPac");
    EXPECT_EQ(usuario->text(), "XAXX_PROD");
    EXPECT_FALSE(usuario->isEnabled());
    auto* password = control<QLineEdit>(editor, "txtPasswordPac");
    EXPECT_EQ(password->text(), "") << "the stored password is never shown";
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(password->isEnabled());
    auto* contrato = control<QLineEdit>(editor, "txtContrato");
    EXPECT_EQ(contrato->text(), "C-XAXX");
    EXPECT_EQ(usuario->maxLength(), 50);
    EXPECT_EQ(password->maxLength(), 50);
    EXPECT_EQ(contrato->maxLength(), 99);

    // 13 + 60 = 73 characters are typed, and maxLength 50 cuts them to the first 50.
    teclea(password, "Nueva'Clave&9" + QString(60, 'x'));
    EXPECT_EQ(password->text().size(), 50) << "no more than the column holds";
    password->clear();
    teclea(password, "Nueva'Clave&9");
    contrato->clear();
    teclea(contrato, "C-NUEVO");
    // The answer is queued before the save, because the confirmation box is shown during the
    // CmdGuardar click.
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    pulsa(editor, "CmdGuardar");
    EXPECT_EQ(prompt.last().text, "Datos Modificados Correctamente.");
    EXPECT_EQ(prompt.last().title, "VELSARIO");
    EXPECT_EQ(prompt.last().icon, platform::Icon::None);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmUsuariosPacs::Abierto(), nullptr) << "the editor closes";
    EXPECT_TRUE(filas().contains("XAXX010101000|PRODIGIA|XAXX_PROD|********|C-NUEVO"))
        << "the list shows the change at once";

    EXPECT_EQ(guardada("XAXX010101000", "PRODIGIA"),
              (QStringList{"XAXX_PROD", "Nueva'Clave&9", "C-NUEVO"}));
    // The EKU PRODIGIA row stays unchanged, so the update touched only the row matching both RFC
    // and PAC.
    EXPECT_EQ(guardada("EKU9003173C9", "PRODIGIA"), (QStringList{"EKU_PROD", "Secreta1", "C-EKU"}));
    // The raw column is checked without decryption, to show the new password never reaches the
    // database as plain text.
    EXPECT_FALSE(
        uno("SELECT PASSWORDPAC FROM USUARIOSPACS WHERE RFC = 'XAXX010101000'").contains("Nueva"))
        << "stored encrypted";

    // Another change with the password box left empty keeps the stored password.
    eligeFila(3);
    pulsa(lista, "cmdModificar");
    // The previous editor was destroyed, so this is a new instance loaded from row 3.
    editor = frmUsuariosPacs::Abierto();
    contrato = control<QLineEdit>(editor, "txtContrato");
    contrato->clear();
    teclea(contrato, "C-OTRO");
    prompt.answer(platform::Answer::Ok);
    pulsa(editor, "CmdGuardar");
    EXPECT_EQ(guardada("XAXX010101000", "PRODIGIA"),
              (QStringList{"XAXX_PROD", "Nueva'Clave&9", "C-OTRO"}));

    // After a restart the list reads the same.
    cierraVentanas();
    // Closing and reopening the connection makes the list reread the database instead of reusing
    // anything from the earlier windows.
    shell::session().cnBaseDatos.close();
    abreSesion();
    abreLista();
    EXPECT_TRUE(filas().contains("XAXX010101000|PRODIGIA|XAXX_PROD|********|C-OTRO"));
    EXPECT_TRUE(filas().contains("EKU9003173C9|PRODIGIA|EKU_PROD|********|C-EKU"));
}

TEST_F(UsuariosPacsTest, RightsOneEditorAndFailuresThatKeepTheWindowsOpen) {
    // The menu entry needs the p_todo right; the refusal names the login.
    const auto regla = shell::ReglaMenu("Usuarios PAC");
    EXPECT_EQ(regla.ventana, "frmGridUsuariosPac");
    shell::Permisos sinTodo;
    // A default Permisos lacks p_todo, so the menu rule refuses it.
    EXPECT_FALSE(shell::Autorizado(regla, sinTodo));
    EXPECT_EQ(shell::TextoSinPermiso("CAJERO"), "CAJERO no tiene permisos para este modulo");

    abreLista();
    // A second "Modificar" puts the newly current row into the open editor.
    eligeFila(0);
    pulsa(lista, "cmdModificar");
    frmUsuariosPacs* editor = frmUsuariosPacs::Abierto();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Cuenta().pac, "ATEB");
    eligeFila(2);
    // No second editor opens. The open one is reloaded with row 2, EKU9003173C9 at PRODIGIA, and
    // its contract replaces C-ATEB.
    pulsa(lista, "cmdModificar");
    EXPECT_EQ(frmUsuariosPacs::Abierto(), editor);
    EXPECT_EQ(editor->Cuenta().rfc, "EKU9003173C9");
    EXPECT_EQ(editor->Cuenta().pac, "PRODIGIA");
    EXPECT_EQ(control<QLineEdit>(editor, "txtContrato")->text(), "C-EKU");

    // A refused update: the database's message, the editor stays, nothing changes.
    ASSERT_TRUE(test::creaFalla(db, "sin_cambios", "UPDATE", "USUARIOSPACS", "disco lleno"));
    auto* password = control<QLineEdit>(editor, "txtPasswordPac");
    teclea(password, "Otra");
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    pulsa(editor, "CmdGuardar");
    EXPECT_TRUE(prompt.last().text.contains("disco lleno")) << prompt.last().text.toStdString();
    EXPECT_EQ(prompt.last().title, "VELSARIO");
    EXPECT_EQ(frmUsuariosPacs::Abierto(), editor);
    EXPECT_TRUE(editor->isVisible());
    // The failed save leaves the stored password Secreta1, not "Otra".
    EXPECT_EQ(guardada("EKU9003173C9", "PRODIGIA"), (QStringList{"EKU_PROD", "Secreta1", "C-EKU"}));
    // The failure is removed so the later steps in this test can write again.
    ASSERT_TRUE(test::quitaFalla(db, "sin_cambios", "USUARIOSPACS"));

    // "Salir" writes nothing.
    pulsa(editor, "cmdCancelar");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmUsuariosPacs::Abierto(), nullptr);
    EXPECT_EQ(guardada("EKU9003173C9", "PRODIGIA"), (QStringList{"EKU_PROD", "Secreta1", "C-EKU"}));

    // "Modificar" on an empty grid opens nothing and says nothing.
    busca("PAC", "NINGUNO");
    ASSERT_TRUE(pacsRfc().isEmpty());
    pulsa(lista, "cmdModificar");
    EXPECT_EQ(frmUsuariosPacs::Abierto(), nullptr);
    // The only message since the prompt was created is the refused update's. Cancelling and
    // "Modificar" on an empty grid added none.
    EXPECT_EQ(prompt.shown().size(), 1u);

    // A list that cannot be read: the database's message, the window stays open.
    ejecuta("ALTER TABLE USUARIOSPACS RENAME TO USUARIOSPACS_FUERA");
    prompt.answer(platform::Answer::Ok);
    lista->Form_Activate();
    EXPECT_TRUE(prompt.last().text.startsWith("No se pudo consultar las cuentas de los PAC: "));
    EXPECT_TRUE(prompt.last().text.contains("USUARIOSPACS", Qt::CaseInsensitive))
        << prompt.last().text.toStdString();
    EXPECT_TRUE(lista->isVisible());
    // After the failed read the form holds no accounts, not the ones loaded before.
    EXPECT_TRUE(pacsRfc().isEmpty());
}

}  // namespace
