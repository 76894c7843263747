// The program's rule for the mouse wheel, on Qt's own boxes: over a list, number, date or time
// box without the focus the wheel scrolls the panel around it and changes nothing; with the focus
// the box steps.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "support/Rueda.h"

namespace {

// A window whose panel is shorter than its content: labels above and below the box keep it in
// the middle, where the panel can scroll both ways.
struct Ventana {
    std::unique_ptr<QWidget> ventana = std::make_unique<QWidget>();
    QScrollArea* panel = nullptr;
    QVBoxLayout* contenido = nullptr;

    explicit Ventana(QWidget* caja) {
        auto* relleno = new QWidget;
        contenido = new QVBoxLayout(relleno);
        for (int i = 0; i < 20; ++i) contenido->addWidget(new QLabel(QStringLiteral("arriba")));
        contenido->addWidget(caja);
        for (int i = 0; i < 20; ++i) contenido->addWidget(new QLabel(QStringLiteral("abajo")));
        panel = new QScrollArea(ventana.get());
        panel->setWidgetResizable(true);
        panel->setWidget(relleno);
        (new QVBoxLayout(ventana.get()))->addWidget(panel);
        ventana->resize(300, 200);
        ventana->show();
        QApplication::processEvents();
        panel->ensureWidgetVisible(caja);
        QApplication::processEvents();
    }
};

TEST(WheelGuard, ABoxTakesTheWheelOnlyWithTheFocusOtherwiseItsPanelScrolls) {
    struct Caso {
        const char* que;
        std::function<QWidget*()> crea;
    };
    const Caso casos[] = {
        {"list",
         [] {
             auto* c = new QComboBox;
             c->addItems({QStringLiteral("1 Clase I"), QStringLiteral("2 Clase II"),
                          QStringLiteral("3 Clase III")});
             return c;
         }},
        {"editable list",
         [] {
             auto* c = new QComboBox;
             c->setEditable(true);
             c->addItems({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("09")});
             return c;
         }},
        {"whole number",
         [] {
             auto* s = new QSpinBox;
             s->setValue(5);
             return s;
         }},
        {"decimal number",
         [] {
             auto* s = new QDoubleSpinBox;
             s->setValue(5.5);
             return s;
         }},
        {"date", [] { return new QDateEdit(QDate(2026, 12, 15)); }},
        {"time", [] { return new QTimeEdit(QTime(10, 30)); }},
        {"date and time",
         [] { return new QDateTimeEdit(QDateTime(QDate(2026, 12, 15), QTime(8, 0))); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        QWidget* caja = c.crea();
        caja->setObjectName(QString::fromLatin1(c.que));
        Ventana v(caja);
        ASSERT_GT(v.panel->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(caja->focusPolicy(), Qt::StrongFocus) << "a click or the keyboard, not the wheel";
        EXPECT_TRUE(test::compruebaRueda(caja, true));
    }
}

TEST(WheelGuard, APanelAtItsEndHandsTheWheelToThePanelAroundIt) {
    auto* lista = new QComboBox;
    lista->setObjectName(QStringLiteral("lista"));
    lista->addItems({QStringLiteral("A"), QStringLiteral("B")});
    // The inner panel is as tall as its content: it has nowhere to scroll.
    auto* interior = new QScrollArea;
    interior->setWidgetResizable(true);
    interior->setWidget(lista);
    interior->setMinimumHeight(lista->sizeHint().height() + 10);
    Ventana v(interior);
    QScrollBar* exterior = v.panel->verticalScrollBar();
    ASSERT_EQ(interior->verticalScrollBar()->maximum(), 0);
    ASSERT_LT(exterior->value(), exterior->maximum());
    const int desde = exterior->value();
    test::rueda(lista, 1);
    EXPECT_EQ(lista->currentIndex(), 0);
    EXPECT_GT(exterior->value(), desde);
}

}  // namespace
