// Tests of the about box: the version text, its labels, the machine's facts and its single
// instance inside the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>

#include "SesionPrueba.h"
#include "shell/Session.h"
#include "shell/VersionPrograma.h"
#include "shell/forms/MDITOLVEX.h"
#include "support/ScriptedPrompt.h"

namespace {

TEST(TextoVersion, ShowsMajorMinorAndRevisionWithoutLeadingZeros) {
    const std::pair<const char*, const char*> casos[] = {
        {"4.0.0.4", "Versión 4.0.4"},
        {"04.01.00.007", "Versión 4.1.7"},
        {"1.0.0", "Versión 1.0.0"},
        {"2.10", "Versión 2.10"},
    };
    for (const auto& [version, texto] : casos)
        EXPECT_EQ(shell::TextoVersion(QString::fromLatin1(version)), QString::fromUtf8(texto))
            << version;
}

// The shared session fixture, used as it is.
class FrmAbout : public sesionprueba::SesionPrueba {};

TEST_F(FrmAbout, OpensOnceInsideTheMainWindowWithTheProgramsFacts) {
    // The registered name later shown in lblCopyRegC.
    shell::session().sNombreRegistrado = sesionprueba::kPrincipal;
    // Released by the fixture, as the program releases its main window.
    auto* principal = new MDITOLVEX;
    shell::session().frmPrincipal = principal;
    MDITOLVEX& w = *principal;
    w.setGeometry(0, 0, 1366, 768);  // the screen it fills, as at sign-in
    w.show();
    test::ScriptedPrompt prompt;
    // Triggered twice: the second trigger must not open another about box, so exactly one
    // subwindow remains.
    w.boton(15)->trigger();
    w.boton(15)->trigger();
    ASSERT_EQ(w.areaHijas()->subWindowList().size(), 1);
    QWidget* acerca = w.areaHijas()->subWindowList().first()->widget();
    ASSERT_NE(acerca, nullptr);
    EXPECT_EQ(acerca->objectName(), "frmAbout");
    EXPECT_EQ(acerca->windowTitle(), "Acerca de " + shell::kTituloAplicacion);
    const auto texto = [&](const char* nombre) {
        return acerca->findChild<QLabel*>(QLatin1String(nombre))->text();
    };
    EXPECT_EQ(texto("lblTitle"), shell::kTituloAplicacion);
    EXPECT_EQ(texto("lblDescription"), "Facturación Electrónica");
    EXPECT_EQ(texto("lblVersion"), shell::TextoVersion(VELSARIO_VERSION));
    EXPECT_TRUE(texto("lblVersion").startsWith("Versión "));
    // Two digits, two digits and four digits separated by slashes, with nothing around them.
    EXPECT_TRUE(
        QRegularExpression("^\\d\\d/\\d\\d/\\d{4}$").match(texto("lblFechaVersion")).hasMatch())
        << texto("lblFechaVersion").toStdString();
    EXPECT_EQ(texto("lblCopyRegC"), "ACME SA");

    // The Ok answers the message box opened by cmdSysInfo, whose text must hold the running Qt
    // version and an architecture line.
    prompt.answer(platform::Answer::Ok);
    acerca->findChild<QPushButton*>("cmdSysInfo")->click();
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_TRUE(prompt.last().text.contains("Qt: " + QString::fromLatin1(qVersion())));
    EXPECT_TRUE(prompt.last().text.contains("Arquitectura: "));

    // "Reinicializar" belongs to a window not in this build: nothing opens, nothing is said.
    acerca->findChild<QPushButton*>("cmdReinicia")->click();
    EXPECT_EQ(w.areaHijas()->subWindowList().size(), 1);

    acerca->findChild<QPushButton*>("cmdOK")->click();
    // Queued events get two passes before the subwindow list is expected to be empty.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(w.areaHijas()->subWindowList().isEmpty());
}

}  // namespace
