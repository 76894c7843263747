// The taxpayer identity window: the principal's and the registered companies' names and RFCs.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "MantenimientoPrueba.h"
#include "maintenance/IdentidadContribuyente.h"
#include "maintenance/forms/FrmReinicializarSistema.h"
#include "platform/Settings.h"
#include "shell/modEncriptar.h"

namespace {

using platform::Answer;

// Adds a second company, "OTRA SA", number 2, and opens the window as ADMIN with the p_todo right
// so every action is allowed.
class IdentidadTest : public mantenimientoprueba::MantenimientoPrueba {
protected:
    void SetUp() override {
        MantenimientoPrueba::SetUp();
        empresa(QStringLiteral("OTRA SA"), QStringLiteral("OTR010101AB1"), 2);
        // The second company's database name, used for its own VARSIS and for its EMPRESAS row.
        otra = schema::companyDatabaseName(2);
        shell::session().sUsuario = QStringLiteral("ADMIN");
        shell::session().PermisosUsuario.set(QStringLiteral("p_todo"), 1);
        ventana = new FrmReinicializarSistema;
        ventana->Form_Load();
        ventana->show();
    }
    // The window is deleted here; Muestra's windows are deleted by the tests that open them.
    void TearDown() override {
        delete ventana;
        MantenimientoPrueba::TearDown();
    }
    // findChild returns null for an unknown name, and callers use the result directly.
    QLineEdit* caja(const char* nombre) {
        return ventana->findChild<QLineEdit*>(QLatin1String(nombre));
    }
    void pulsa(const char* nombre) {
        ventana->findChild<QPushButton*>(QLatin1String(nombre))->click();
    }
    // Selects the row, then calls the double-click handler directly instead of sending mouse
    // events.
    void dobleClic(int fila) {
        auto* g = ventana->findChild<QTableWidget*>(QStringLiteral("DGEmpresas"));
        g->setCurrentCell(fila, 0);
        ventana->DGEmpresas_DblClick();
    }
    // Running the stored setting through Encriptar with the settings key yields the plain text, as
    // the expected "NUEVA SA" and "NUE010101AB1" show.
    static QString ajuste(const char* clave) {
        return modEncriptar::Encriptar(
            platform::Settings::value(QStringLiteral("VELSARIO"), QLatin1String(clave)),
            modEncriptar::ClaveAjustes());
    }
    // Snapshot in a fixed order: principal VARSIS, EMPRESAS rows sorted by DBASE, the other
    // company's VARSIS, then the name and RFC settings; indices 2 and 3 belong to the other
    // company.
    QStringList estado() {
        return filas(QStringLiteral("CFDIKESTA"),
                     QStringLiteral("SELECT CONTRIBUYENTE, RFC FROM VARSIS")) +
               filas(QStringLiteral("CFDIKESTA"),
                     QStringLiteral(
                         "SELECT CONTRIBUYENTE, RFC, DBASE FROM EMPRESAS ORDER BY DBASE")) +
               filas(otra, QStringLiteral("SELECT CONTRIBUYENTE, RFC FROM VARSIS")) +
               QStringList{ajuste("CopyRegC"), ajuste("sRFC")};
    }

    FrmReinicializarSistema* ventana = nullptr;
    QString otra;
};

// Column 2 of the grid holds the database name; row 1 is the added company.
TEST_F(IdentidadTest, LoadsThePrincipalAndTheRegistry) {
    EXPECT_EQ(ventana->dbPadre, QStringLiteral("CFDIKESTA"));
    EXPECT_TRUE(ventana->dbHijo.isEmpty());
    EXPECT_EQ(caja("txtContribuyente")->text(), sesionprueba::kPrincipal);
    EXPECT_EQ(caja("txtRFC")->text(), sesionprueba::kRfcPrincipal);
    auto* g = ventana->findChild<QTableWidget*>(QStringLiteral("DGEmpresas"));
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->item(1, 2)->text(), otra);
}

// "NUEVA, (SA)" is stored as "NUEVA SA", so the comma and parentheses are dropped; Yes confirms,
// Ok acknowledges the closing notice, and the program end is called once.
TEST_F(IdentidadTest, AChangeOfThePrincipalUpdatesItsRowsAndSettingsAndEndsTheProgram) {
    caja("txtContribuyente")->setText(QStringLiteral("NUEVA, (SA)"));
    caja("txtRFC")->setText(QStringLiteral("NUE010101AB1"));
    test::ScriptedPrompt p;
    p.answer(Answer::Yes).answer(Answer::Ok);
    pulsa("CmdActualizarContribuyente");
    EXPECT_EQ(
        p.last().text,
        QStringLiteral(
            "En este momento se cerrara el Sistema, ingrese nuevamente para ver los Cambios..."));
    EXPECT_EQ(finales, 1);
    EXPECT_EQ(estado(), (QStringList{"NUEVA SA|NUE010101AB1", "NUEVA SA|NUE010101AB1|CFDIKESTA",
                                     "OTRA SA|OTR010101AB1|" + otra, "OTRA SA|OTR010101AB1",
                                     "NUEVA SA", "NUE010101AB1"}));
}

// "otra sa" matches "OTRA SA", so the name comparison ignores case; both duplicate messages follow
// the confirmation and nothing is written.
TEST_F(IdentidadTest, ADuplicateNameAndRfcGiveBothMessagesAndChangeNothing) {
    const QStringList antes = estado();
    caja("txtContribuyente")->setText(QStringLiteral("otra sa"));
    caja("txtRFC")->setText(QStringLiteral("OTR010101AB1"));
    test::ScriptedPrompt p;
    p.answer(Answer::Yes).answer(Answer::Ok).answer(Answer::Ok);
    pulsa("CmdActualizarContribuyente");
    // The first message is the confirmation, taken from what was shown whatever its text.
    EXPECT_EQ(p.messages(), (QStringList{p.shown()[0].text, "El nombre del contribuyente ya existe",
                                         "El RFC del contribuyente ya existe"}));
    EXPECT_EQ(estado(), antes);
    EXPECT_EQ(finales, 0);
}

// Row 0 is refused with a message; row 1 loads its database into TxtDB and its boxes for editing.
TEST_F(IdentidadTest, ACompanyChangeTouchesOnlyThatCompany) {
    const QStringList antes = estado();
    test::ScriptedPrompt p;
    // The first row is the principal's: it is changed above.
    p.answer(Answer::Ok);
    dobleClic(0);
    EXPECT_EQ(
        p.last().text,
        QStringLiteral(
            "Para Modificar la Razon Social Principal Modifique los datos en la Parte Superior."));
    dobleClic(1);
    EXPECT_EQ(caja("TxtDB")->text(), otra);
    caja("txtContribuyenteMultiContribuyente")->setText(QStringLiteral("OTRA NUEVA SA"));
    caja("txtRFCMultiContribuyente")->setText(QStringLiteral("ONU010101AB1"));
    // The principal's boxes edited meanwhile are not written by a company change.
    caja("txtContribuyente")->setText(QStringLiteral("CAMBIADA"));
    p.clear();
    p.answer(Answer::Yes).answer(Answer::Ok);
    pulsa("CmdActualizarMultiContribuyente");
    EXPECT_EQ(p.last().text,
              QStringLiteral("Para trabajar con los cambios efectuados en ésta empresa, necesita "
                             "Reiniciar el Sistema..."));
    EXPECT_EQ(finales, 0);
    QStringList esperado = antes;
    // Only the other company's EMPRESAS row and VARSIS change; the program is not ended.
    esperado[2] = "OTRA NUEVA SA|ONU010101AB1|" + otra;
    esperado[3] = "OTRA NUEVA SA|ONU010101AB1";
    EXPECT_EQ(estado(), esperado);
    // The window reloads: the boxes are cleared again.
    EXPECT_TRUE(caja("TxtDB")->text().isEmpty());
}

// Text typed in the lower boxes is not enough: a company has to be picked by double click first.
TEST_F(IdentidadTest, TheLowerButtonWithoutACompanyFromTheListIsRefused) {
    const QStringList antes = estado();
    caja("txtContribuyenteMultiContribuyente")->setText(QStringLiteral("ESCRITA SA"));
    caja("txtRFCMultiContribuyente")->setText(QStringLiteral("ESC010101AB1"));
    test::ScriptedPrompt p;
    p.answer(Answer::Ok);
    pulsa("CmdActualizarMultiContribuyente");
    EXPECT_EQ(p.last().text, QStringLiteral("Presione doble clic en la Empresa a Modificar..."));
    EXPECT_EQ(estado(), antes);
    EXPECT_EQ(finales, 0);
}

// The refusal comes with its own title and nothing is written.
TEST_F(IdentidadTest, AnRfcWithoutItsStructureIsRefused) {
    const QStringList antes = estado();
    caja("txtRFC")->setText(QStringLiteral("ABC"));
    test::ScriptedPrompt p;
    p.answer(Answer::Ok);
    pulsa("CmdActualizarContribuyente");
    EXPECT_EQ(p.last().text, QStringLiteral("Configuracíon del RFC no valida"));
    EXPECT_EQ(p.last().title, QStringLiteral("TOLVEXFAC (validando RFC)"));
    EXPECT_EQ(estado(), antes);
}

// The right is checked both when opening the window and again at each button, so taking it away
// from an open window still blocks changes.
TEST_F(IdentidadTest, WithoutTheAdministratorsRightNothingOpensAndNothingChanges) {
    const QStringList antes = estado();
    auto& s = shell::session();
    s.sUsuario = QStringLiteral("CAPTURISTA");
    s.PermisosUsuario.clear();
    // Rights that do not include the administrator's.
    for (const char* derecho : {"p_respaldo_info", "p_documentos", "p_reportes"})
        s.PermisosUsuario.set(QLatin1String(derecho), 1);
    const QString negado = QStringLiteral("CAPTURISTA no tiene permisos para este modulo");
    test::ScriptedPrompt p;
    p.answer(Answer::Ok);
    // Muestra gives no window and shows the denial once.
    EXPECT_EQ(FrmReinicializarSistema::Muestra(), nullptr);
    EXPECT_EQ(p.messages(), QStringList{negado});
    // Taken away while the window stood open: both buttons refuse before asking anything.
    caja("txtContribuyente")->setText(QStringLiteral("NUEVA SA"));
    caja("txtRFC")->setText(QStringLiteral("NUE010101AB1"));
    dobleClic(1);
    caja("txtRFCMultiContribuyente")->setText(QStringLiteral("ONU010101AB1"));
    for (const char* boton : {"CmdActualizarContribuyente", "CmdActualizarMultiContribuyente"}) {
        SCOPED_TRACE(boton);
        p.clear();
        p.answer(Answer::Ok);
        pulsa(boton);
        EXPECT_EQ(p.messages(), QStringList{negado});
    }
    EXPECT_EQ(estado(), antes);
    EXPECT_EQ(finales, 0);
    // With it, the window opens.
    s.PermisosUsuario.set(QStringLiteral("p_todo"), 1);
    // The window Muestra returns is owned by the caller, hence the delete.
    FrmReinicializarSistema* abierta = FrmReinicializarSistema::Muestra();
    EXPECT_NE(abierta, nullptr);
    delete abierta;
}

// FamiliaDeBase splits a database name into parent and child: CFDIKESTA3 gives parent CFDIKESTA
// and child CFDIKESTA3, CFDIVORNM2 gives parent CFDIVORNM, no child and the short view, and an
// unrecognized name such as OTRA returns the previous family unchanged.
TEST(FamiliaDeBaseTest, ParentAndChildByName) {
    struct Caso {
        const char* base;
        const char* padre;
        const char* hijo;
        bool corta;
    };
    const Caso casos[] = {{"CFDIKESTA", "CFDIKESTA", "", false},
                          {"CFDIKESTA3", "CFDIKESTA", "CFDIKESTA3", false},
                          {"CFDIKEST", "CFDIKEST", "", true},
                          {"CFDIVORNM2", "CFDIVORNM", "", true},
                          {"CFDIVORNRH4", "CFDIVORNRH", "CFDIVORNRH4", false},
                          {"CFDIVORNR", "CFDIVORNR", "", false},
                          {"OTRA", "PREVIA", "HIJA", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.base);
        maintenance::Familia previa;
        previa.dbPadre = QStringLiteral("PREVIA");
        previa.dbHijo = QStringLiteral("HIJA");
        const auto f = maintenance::FamiliaDeBase(QLatin1String(c.base), previa);
        EXPECT_EQ(f.dbPadre, QLatin1String(c.padre));
        EXPECT_EQ(f.dbHijo, QLatin1String(c.hijo));
        EXPECT_EQ(f.vistaCorta, c.corta);
    }
}

}  // namespace
