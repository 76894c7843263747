// Tests of the required-field check.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "shell/forms/ModEstandarCampos.h"
#include "support/ScriptedPrompt.h"

namespace {

// The light yellow the check is expected to paint into an empty required box.
const QColor kAmarillo(255, 255, 128);

// Focus starts in otro, so a test can see whether the check moves it to caja. The expected
// messages name caja's field as CodigoPostal.
struct Ventana {
    QWidget w;
    QLineEdit* otro = new QLineEdit(&w);
    QLineEdit* caja = new QLineEdit(&w);
    Ventana() {
        otro->setObjectName(QStringLiteral("txtNombre"));
        caja->setObjectName(QStringLiteral("txtCodigoPostal"));
        auto* l = new QVBoxLayout(&w);
        l->addWidget(otro);
        l->addWidget(caja);
        otro->setFocus();
    }
};

// A null string and a blank-only string both count as empty. Each returns true, shows exactly one
// OK warning, paints the box yellow and moves the focus to it. The text is left as it was, not
// trimmed.
TEST(CampoRequerido, EmptyOrBlankBoxTurnsYellowNamesTheFieldAndTakesTheFocus) {
    for (const QString& texto : {QString(), QStringLiteral("   ")}) {
        Ventana v;
        v.caja->setText(texto);
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);

        EXPECT_TRUE(ModEstandar::CampoRequerido(v.caja));

        ASSERT_EQ(prompt.shown().size(), 1u);
        const auto shown = prompt.last();
        EXPECT_EQ(shown.text, QStringLiteral("El campo CodigoPostal es requerido"));
        EXPECT_EQ(shown.title, QStringLiteral("TOLVEXFAC (Validando  el campo CodigoPostal)"));
        EXPECT_EQ(shown.icon, platform::Icon::Warning);
        EXPECT_EQ(shown.buttons, platform::Buttons::Ok);
        EXPECT_EQ(v.caja->palette().color(QPalette::Base), kAmarillo);
        EXPECT_EQ(v.w.focusWidget(), v.caja);
        EXPECT_EQ(v.caja->text(), texto);
    }
}

// The first call makes the box yellow. Filled with text wrapped in spaces, it then returns false,
// shows no message, turns white and leaves the focus on otro and the text untouched.
TEST(CampoRequerido, FilledBoxTurnsWhiteAgainSilently) {
    Ventana v;
    {
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        ASSERT_TRUE(ModEstandar::CampoRequerido(v.caja));
    }
    v.caja->setText(QStringLiteral(" 06600 "));
    v.otro->setFocus();
    test::ScriptedPrompt prompt;  // any message would fail the test

    EXPECT_FALSE(ModEstandar::CampoRequerido(v.caja));

    EXPECT_TRUE(prompt.shown().empty());
    EXPECT_EQ(v.caja->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(v.w.focusWidget(), v.otro);
    EXPECT_EQ(v.caja->text(), QStringLiteral(" 06600 "));
}

}  // namespace
