// Keys and clicks delivered to widgets as the operator would give them.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace eventosprueba {

inline void tecla(QWidget* w, int key, const QString& texto = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, texto);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, texto);
    QApplication::sendEvent(w, &release);
}

inline void teclea(QWidget* w, const QString& texto) {
    for (const QChar c : texto) tecla(w, 0, QString(c));
}

inline void clic(QWidget* w) {
    const QPointF centro = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(centro);
    QMouseEvent press(QEvent::MouseButtonPress, centro, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centro, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Shows the window and waits until it is the active one, so that focus changes are reported.
inline bool muestraActiva(QWidget* w) {
    w->show();
    w->activateWindow();
    QElapsedTimer reloj;
    reloj.start();
    while (QApplication::activeWindow() != w && reloj.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return QApplication::activeWindow() == w;
}

}  // namespace eventosprueba
