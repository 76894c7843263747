// Window helpers shared by the tests that drive forms: find a control by name, type into it
// key by key as an operator does, click a button.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <string>

namespace test {

inline std::string str(const QString& s) { return s.toStdString(); }

template <typename T = QWidget>
T* control(QWidget* ventana, const QString& nombre) {
    T* c = ventana ? ventana->findChild<T*>(nombre) : nullptr;
    EXPECT_NE(c, nullptr) << str(nombre);
    return c;
}

inline void teclea(QWidget* caja, const QString& texto) {
    for (const QChar c : texto) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(caja, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(caja, &release);
    }
}

inline void pulsa(QWidget* ventana, const QString& boton) {
    if (auto* b = control<QPushButton>(ventana, boton)) b->click();
}

}  // namespace test
