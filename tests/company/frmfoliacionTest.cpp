// The series registry window: an operator adds, lists, modifies and deletes a payroll series
// with the SAT's test CSD, under the rights of the signed-in user.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "PruebaVentanas.h"

namespace {

using platform::Answer;
using platform::Icon;
using pruebasat::csd;
using pruebasat::kPassword;
using namespace pruebaseries;

// Gives these tests their own fixture name. Every member used below, such as `registro`,
// `dialogo()`, `datos`, `salida` and the helpers, comes from Ventanas.
class Registro : public Ventanas {};

TEST_F(Registro, OperatorAddsListsModifiesAndDeletesAPayrollSeries) {
    // Declared before the registry opens, so every box and file choice in the whole test goes
    // through it. Its message list grows until `clear()`.
    test::ScriptedPrompt prompt;
    abreRegistro();
    EXPECT_EQ(registro->windowTitle(), QStringLiteral("Registro de Folios de Hacienda"));
    // `listadas()` returns the series shown in the registry's list, in the order shown.
    EXPECT_TRUE(listadas().isEmpty()) << "the first search is for an empty series";

    // Add, from the registry.
    pulsa(registro, QStringLiteral("cmdAgregar"));
    // The Add button must leave the dialog open; the rest of the test reads its fields, so it
    // stops here if the dialog is not visible.
    ASSERT_TRUE(dialogo()->isVisible());
    EXPECT_EQ(dialogo()->windowTitle(), QStringLiteral("Insertando Datos Hacienda"));
    // The dialog opens on the MATRIZ branch and the Nominas document type, with no choice made by
    // the test.
    EXPECT_EQ(control<QComboBox>(dialogo(), QStringLiteral("cmbSucursal"))->currentText(),
              QStringLiteral("MATRIZ"));
    EXPECT_EQ(control<QComboBox>(dialogo(), QStringLiteral("cmbTipoDocumento"))->currentText(),
              QStringLiteral("Nominas"));
    // `eligeArchivos` answers the three file prompts in turn: certificate, key, output folder. The
    // assertions that follow show the dialog fills in the certificate number and both file names
    // from these choices.
    eligeArchivos(prompt, csd("EKU9003173C9.cer"), csd("EKU9003173C9.key"), salida);
    EXPECT_EQ(texto(dialogo(), QStringLiteral("TxtCertificado")),
              QStringLiteral("30001000000500003416"));
    EXPECT_EQ(texto(dialogo(), QStringLiteral("TxtArchiCerti")),
              QStringLiteral("EKU9003173C9.cer"));
    EXPECT_EQ(texto(dialogo(), QStringLiteral("txtllave")), QStringLiteral("EKU9003173C9.key"));
    // Typing "nom" must leave "NOM" in the box, so the series field upper-cases as it is typed.
    escribe(QStringLiteral("Txtserie"), QStringLiteral("nom"));
    EXPECT_EQ(texto(dialogo(), QStringLiteral("Txtserie")), QStringLiteral("NOM"));
    escribe(QStringLiteral("txtContraseña"), kPassword);
    pulsa(dialogo(), QStringLiteral("cmdGuardar"));
    EXPECT_FALSE(dialogo()->isVisible());
    // An empty message list means saving raised no box at all, neither an error nor a
    // confirmation.
    EXPECT_TRUE(prompt.messages().isEmpty()) << prompt.messages().join('|').toStdString();

    EXPECT_EQ(valor("CERTIFICADO", "NOM"), QStringLiteral("30001000000500003416"));
    EXPECT_EQ(valor("SUCURSAL", "NOM"), QStringLiteral("MATRIZ"));
    EXPECT_EQ(valor("TIPO_DOCUMENTO", "NOM"), QStringLiteral("Nominas"));
    EXPECT_EQ(valor("ARCHIVO", "NOM"), QStringLiteral("EKU9003173C9.key"));
    // SERVIDOR and RUTA hold the same folder, and that folder must exist on disk.
    EXPECT_EQ(valor("SERVIDOR", "NOM"), valor("RUTA", "NOM"));
    EXPECT_TRUE(QFileInfo(valor("RUTA", "NOM")).isDir());
    // The stored CLAVE must not contain the password in clear, yet `LeeClaveLlave` must give it
    // back exactly.
    const QString clave = valor("CLAVE", "NOM");
    EXPECT_FALSE(clave.contains(kPassword));
    EXPECT_EQ(seal::LeeClaveLlave(clave), std::optional<QString>(kPassword));
    // Both CSD files are copied into the data folder byte for byte. The copies must be readable by
    // neither group nor others.
    for (const char* archivo : {"EKU9003173C9.cer", "EKU9003173C9.key"}) {
        const QString copia = QDir(datos).filePath(QString::fromLatin1(archivo));
        EXPECT_EQ(pruebasat::lee(copia), pruebasat::lee(csd(QString::fromLatin1(archivo))))
            << archivo;
        EXPECT_FALSE(QFileInfo(copia).permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }

    // Listed, and modified: the folder changes, the empty password box keeps the password.
    buscaNominas();
    // Listing Nominas must show exactly the new series, and the Modify button acts on it.
    ASSERT_EQ(listadas(), QStringList{"NOM"});
    pulsa(registro, QStringLiteral("cmdModificar"));
    EXPECT_EQ(dialogo()->windowTitle(), QStringLiteral("Modificando Datos Hacienda "));
    EXPECT_EQ(texto(dialogo(), QStringLiteral("Txtserie")), QStringLiteral("NOM"));
    // In modify mode the series is the row's key, so its box is read-only.
    EXPECT_TRUE(control<QLineEdit>(dialogo(), QStringLiteral("Txtserie"))->isReadOnly());
    EXPECT_EQ(texto(dialogo(), QStringLiteral("TxtCertificado")),
              QStringLiteral("30001000000500003416"));
    // The password box opens empty. Saving with it still empty must keep the stored password, as
    // checked after the save.
    EXPECT_TRUE(texto(dialogo(), QStringLiteral("txtContraseña")).isEmpty());
    const QString otra = ruta(QStringLiteral("otra salida"));
    QDir().mkpath(otra);
    // Empty certificate and key answers keep the stored files; only the folder choice changes.
    eligeArchivos(prompt, {}, {}, otra);
    pulsa(dialogo(), QStringLiteral("cmdGuardar"));
    EXPECT_FALSE(dialogo()->isVisible());
    EXPECT_TRUE(prompt.messages().isEmpty()) << prompt.messages().join('|').toStdString();
    EXPECT_EQ(QDir(valor("RUTA", "NOM")).absolutePath(), QDir(otra).absolutePath());
    EXPECT_EQ(seal::LeeClaveLlave(valor("CLAVE", "NOM")), std::optional<QString>(kPassword));

    // Deleted, after the question.
    prompt.clear();
    // The answers are queued in order: Yes to the confirmation, then Ok to the notice that follows
    // it.
    prompt.answer(Answer::Yes).answer(Answer::Ok);
    pulsa(registro, QStringLiteral("cmdEliminar"));
    ASSERT_EQ(prompt.messages().size(), 2);
    // The expected question ends with a blank, and the comparison is exact.
    EXPECT_EQ(prompt.shown()[0].text, QStringLiteral("¿Desea Eliminar la Serie NOM? "));
    EXPECT_EQ(prompt.shown()[0].title, QStringLiteral("Confirmación"));
    EXPECT_EQ(prompt.shown()[1].text, QStringLiteral("La Serie ha sido eliminada."));
    // `series()` counts the stored series, so zero means the row is gone.
    EXPECT_EQ(series(), 0);
    EXPECT_TRUE(listadas().isEmpty());
}

// Each case pairs a button with the one right that lets it act. `abreDialogo` is false only for
// cmdEliminar, which asks a question instead of opening the dialog; Command4 opens the dialog
// under the delete right.
TEST_F(Registro, EachActionAsksForItsRight) {
    serieGuardada(QStringLiteral("NOM"));
    const QString refusal = QStringLiteral("OPERADOR no tiene permisos para este modulo");
    const struct {
        const char* boton;
        const char* derecho;
        bool abreDialogo;
    } casos[] = {
        {"cmdAgregar", "p_agregar_series", true},
        {"cmdModificar", "p_modificar_series", true},
        {"cmdEliminar", "p_eliminar_series", false},
        {"Command4", "p_eliminar_series", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.boton);
        // Each round starts with only the viewing right and a freshly opened, listed registry, so
        // a right from the previous case cannot carry over.
        derechos({QStringLiteral("p_visualizar_series")});
        abreRegistro();
        buscaNominas();
        ASSERT_EQ(listadas(), QStringList{"NOM"});
        {
            test::ScriptedPrompt prompt;
            // A single Ok answers the refusal box, which `last()` then returns.
            prompt.answer(Answer::Ok);
            pulsa(registro, QString::fromLatin1(c.boton));
            EXPECT_EQ(prompt.last().text, refusal);
            EXPECT_EQ(prompt.last().title, QStringLiteral("TOLVEXCFDI"));
            EXPECT_EQ(prompt.last().icon, Icon::Information);
            EXPECT_FALSE(dialogo()->isVisible());
            // A refused action leaves the one stored series in place.
            EXPECT_EQ(series(), 1);
        }
        // With its own right (and with p_todo) the action goes on.
        for (const QString& derecho : {QString::fromLatin1(c.derecho), QStringLiteral("p_todo")}) {
            derechos({derecho});
            test::ScriptedPrompt prompt;
            // For the delete button, No declines the confirmation, so the series survives into the
            // next round.
            if (!c.abreDialogo) prompt.answer(Answer::No);
            pulsa(registro, QString::fromLatin1(c.boton));
            EXPECT_EQ(dialogo()->isVisible(), c.abreDialogo);
            // Hides the dialog before the next click. No save has happened, so the count below
            // stays at one.
            dialogo()->hide();
        }
        EXPECT_EQ(series(), 1);
    }
}

// With no rights, even Modify on an empty list is refused, with one box. Under `p_todo` the three
// buttons that need a selected row open nothing and say nothing.
TEST_F(Registro, ModifyWithoutRightIsRefusedEvenOnAnEmptyListWhileOtherActionsDoNothing) {
    derechos({});
    abreRegistro();
    test::ScriptedPrompt prompt;
    prompt.answer(Answer::Ok);
    pulsa(registro, QStringLiteral("cmdModificar"));
    EXPECT_EQ(prompt.messages().size(), 1);
    derechos({QStringLiteral("p_todo")});
    for (const char* boton : {"cmdModificar", "cmdEliminar", "Command4"}) {
        pulsa(registro, QString::fromLatin1(boton));
        EXPECT_FALSE(dialogo()->isVisible()) << boton;
    }
    // Still one message: the three clicks under `p_todo` raised no box.
    EXPECT_EQ(prompt.messages().size(), 1);
}

TEST_F(Registro, SearchesBySeriesInCapitalsOrListsEverySeries) {
    // B is saved before A, so the sorted listing below proves the order comes from the series and
    // not from insertion.
    serieGuardada(QStringLiteral("B"));
    serieGuardada(QStringLiteral("A"));
    abreRegistro();
    auto* busqueda = control<QLineEdit>(registro, QStringLiteral("txtBusqueda"));
    auto* tipo = control<QComboBox>(registro, QStringLiteral("cmbTipoDocumento"));
    EXPECT_TRUE(busqueda->isVisibleTo(registro));
    // The registry opens in search-by-series mode: search box shown, document-type combo hidden.
    EXPECT_FALSE(tipo->isVisibleTo(registro));
    teclea(busqueda, QStringLiteral("b"));
    EXPECT_EQ(busqueda->text(), QStringLiteral("B"));
    pulsa(registro, QStringLiteral("cmdBuscar"));
    EXPECT_EQ(listadas(), QStringList{"B"});

    // Listing by document type swaps which control is visible and returns both series sorted, A
    // before B.
    buscaNominas();
    EXPECT_FALSE(busqueda->isVisibleTo(registro));
    EXPECT_TRUE(tipo->isVisibleTo(registro));
    EXPECT_EQ(listadas(), (QStringList{"A", "B"}));

    pulsa(registro, QStringLiteral("Command3"));
    EXPECT_EQ(listadas().size(), 2);
    // After Command3 both series stay listed, and the FIELES table's model has a single column.
    EXPECT_EQ(control<QTableView>(registro, QStringLiteral("FIELES"))->model()->columnCount(), 1);
}

TEST_F(Registro, DeleteModeOfTheDialogRemovesTheSeriesAfterTheKeyTest) {
    // Two series, so the delete can be shown to remove only NOM, the one the dialog opens on.
    serieGuardada(QStringLiteral("NOM"));
    serieGuardada(QStringLiteral("OTRA"));
    abreRegistro();
    buscaNominas();
    test::ScriptedPrompt prompt;
    pulsa(registro, QStringLiteral("Command4"));
    EXPECT_EQ(dialogo()->windowTitle(), QStringLiteral("Borrando Datos Hacienda"));
    EXPECT_EQ(texto(dialogo(), QStringLiteral("Txtserie")), QStringLiteral("NOM"));
    pulsa(dialogo(), QStringLiteral("cmdGuardar"));
    EXPECT_FALSE(dialogo()->isVisible());
    // `valor` gives "<ninguna>" for a series without a row, while OTRA keeps its own.
    EXPECT_EQ(valor("SERIE", "NOM"), QStringLiteral("<ninguna>"));
    EXPECT_EQ(valor("SERIE", "OTRA"), QStringLiteral("OTRA"));
    // Deleting the series leaves the copied key file in the data folder.
    EXPECT_TRUE(QFileInfo::exists(QDir(datos).filePath("EKU9003173C9.key")));
    EXPECT_EQ(listadas(), QStringList{"OTRA"}) << "the list follows the dialog's save";
}

}  // namespace

namespace {

TEST_F(Registro, RightsChangedInTheTableTakeEffectWhenTheRegistryIsActivated) {
    serieGuardada(QStringLiteral("NOM"));
    derechos({QStringLiteral("p_agregar_series")});
    abreRegistro();
    // Another window takes the right away; the session still holds the old copy.
    ejecuta(QStringLiteral("UPDATE USUARIOS SET p_agregar_series = 0 WHERE login = ?"),
            {shell::session().sUsuario});
    // The session's cached rights still grant the right at this point, so the refusal below can
    // only come from `Form_Activate` reloading them from USUARIOS.
    ASSERT_TRUE(shell::session().PermisosUsuario.granted(QStringLiteral("p_agregar_series")));
    // Called directly, standing in for the window being activated.
    registro->Form_Activate();
    test::ScriptedPrompt prompt;
    prompt.answer(Answer::Ok);
    pulsa(registro, QStringLiteral("cmdAgregar"));
    EXPECT_EQ(prompt.last().text, QStringLiteral("OPERADOR no tiene permisos para este modulo"));
    EXPECT_FALSE(dialogo()->isVisible());
}

}  // namespace
