// The company data window's tabs scroll on a small screen: the mouse wheel over a list or a
// number box the operator has not entered scrolls the tab and changes no stored setting; a box
// entered steps as ever.
#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include "PruebaEmpresa.h"
#include "support/Rueda.h"

namespace pruebaempresa {
namespace {

TEST_F(Empresa, TheWheelScrollsTheTabAndStepsOnlyTheBoxWithTheFocus) {
    test::ScriptedPrompt prompt;
    empresaGuardada({});
    abre();
    // The mail boxes take input only with the own mail server ticked.
    c<QCheckBox>(QStringLiteral("chckip"))->setChecked(true);
    // Shorter than any of its tabs, as on a small screen.
    ventana->resize(1000, 300);
    QApplication::processEvents();
    auto* pestanas = c<QTabWidget>(QStringLiteral("TabContribuyente"));
    struct Caso {
        int pestana;
        const char* caja;
        bool tomaLaRueda;
    };
    const Caso casos[] = {
        {0, "CmbOrecurso", true},
        {0, "TDBMontoRecurso", false},
        {1, "CmbRfiscal", true},
        {2, "CmbProveedor", true},
    };
    for (const Caso& caso : casos) {
        pestanas->setCurrentIndex(caso.pestana);
        QApplication::processEvents();
        auto* panel = qobject_cast<QScrollArea*>(pestanas->currentWidget());
        ASSERT_TRUE(panel);
        ASSERT_GT(panel->verticalScrollBar()->maximum(), 0) << caso.caja;
        auto* caja = c<QWidget>(QLatin1String(caso.caja));
        ASSERT_TRUE(caja && caja->isEnabled()) << caso.caja;
        panel->ensureWidgetVisible(caja);
        QApplication::processEvents();
        EXPECT_TRUE(test::compruebaRueda(caja, caso.tomaLaRueda)) << caso.caja;
    }
    EXPECT_TRUE(prompt.shown().empty());
}

}  // namespace
}  // namespace pruebaempresa
