// The mouse wheel turned over a control as the pointer turns it, and the checks of what a turn
// may move: a box without the focus keeps its value and the panel around it scrolls; a box with
// the focus steps as it always did.
#pragma once

#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <QWindow>
#include <string>

namespace test {

// `muescas` notches over the middle of `control` (positive ones towards the operator, which
// scroll down), given as the pointer gives them: to the window, which hands them to the control
// under the pointer; what that control does not take goes on to those around it.
inline void rueda(QWidget* control, int muescas) {
    QWidget* ventana = control->window();
    const QPoint centro = control->rect().center();
    QWheelEvent giro(QPointF(control->mapTo(ventana, centro)),
                     QPointF(control->mapToGlobal(centro)), QPoint(), QPoint(0, -120 * muescas),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&giro);
    ASSERT_TRUE(ventana->windowHandle()) << "the window is shown";
    QApplication::instance()->notify(ventana->windowHandle(), &giro);
}

// What the window's boxes and tabs show, one "name=value" a line.
inline std::string valores(QWidget* ventana) {
    QStringList r;
    for (QWidget* w : ventana->findChildren<QWidget*>()) {
        const QString n = w->objectName() + QLatin1Char('=');
        if (auto* lista = qobject_cast<QComboBox*>(w))
            r << n + QString::number(lista->currentIndex()) + QLatin1Char(':') +
                     lista->currentText();
        else if (auto* numero = qobject_cast<QAbstractSpinBox*>(w))
            r << n + numero->text();
        else if (auto* caja = qobject_cast<QLineEdit*>(w))
            r << n + caja->text();
        else if (auto* pestanas = qobject_cast<QTabWidget*>(w))
            r << n + QString::number(pestanas->currentIndex());
    }
    return r.join(QLatin1Char('\n')).toStdString();
}

// The vertical bars of the scrolled panels around `control`, innermost first.
inline QList<QScrollBar*> barras(QWidget* control) {
    QList<QScrollBar*> r;
    for (QWidget* w = control; w && !w->isWindow(); w = w->parentWidget())
        if (auto* panel = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
            panel && panel->viewport() == w)
            r << panel->verticalScrollBar();
    return r;
}

inline QList<int> posiciones(const QList<QScrollBar*>& b) {
    QList<int> r;
    for (QScrollBar* s : b) r << s->value();
    return r;
}

// The wheel over `caja` first without the focus, then with it. Without it, neither `caja` nor
// any other box of the window changes, the wheel gives it no focus, and the panels around it
// scroll where one can; with it, a box that `tomaLaRueda` (a list, a date box) steps and the
// panels stay. Gives whether a panel scrolled.
inline bool compruebaRueda(QWidget* caja, bool tomaLaRueda) {
    SCOPED_TRACE(caja->objectName().toStdString());
    QWidget* ventana = caja->window();
    QApplication::setActiveWindow(ventana);
    if (caja->hasFocus()) caja->clearFocus();
    QApplication::processEvents();
    EXPECT_FALSE(caja->hasFocus());

    // Towards the operator if a panel has room that way, else away.
    const QList<QScrollBar*> paneles = barras(caja);
    int muescas = 0;
    for (QScrollBar* b : paneles)
        if (muescas == 0 && b->value() < b->maximum()) muescas = 2;
    for (QScrollBar* b : paneles)
        if (muescas == 0 && b->value() > b->minimum()) muescas = -2;
    const std::string antes = valores(ventana);
    const QList<int> desde = posiciones(paneles);
    rueda(caja, muescas == 0 ? 2 : muescas);
    QApplication::processEvents();
    EXPECT_EQ(valores(ventana), antes);
    EXPECT_FALSE(caja->hasFocus()) << "the wheel alone gives no focus";
    const bool desplazo = posiciones(paneles) != desde;
    EXPECT_EQ(desplazo, muescas != 0) << "the panel around the box scrolls where it can";

    // With the focus, back under the pointer, the box takes the wheel as ever, towards an entry
    // it has.
    for (int i = 0; i < paneles.size(); ++i) paneles[i]->setValue(desde[i]);
    caja->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(caja->hasFocus());
    auto* lista = qobject_cast<QComboBox*>(caja);
    const int paso = lista && lista->currentIndex() + 1 >= lista->count() ? -1 : 1;
    const std::string previos = valores(ventana);
    const QList<int> quietos = posiciones(paneles);
    rueda(caja, paso);
    QApplication::processEvents();
    if (tomaLaRueda) {
        EXPECT_NE(valores(ventana), previos) << "a focused box steps";
        EXPECT_EQ(posiciones(paneles), quietos);
    } else {
        EXPECT_EQ(valores(ventana), previos);
    }
    return desplazo;
}

}  // namespace test
