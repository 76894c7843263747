/*
 * Each event's delivery runs through deliverGuarded. An exception that escapes a handler is
 * logged, shown once in an error box through the prompt service, and turned into false, so the
 * program keeps running. The constructor also installs the wheel guard.
 */
#include "platform/ui/GuardedApplication.h"

#include <QtGlobal>
#include <exception>
#include <new>

#include "platform/Prompt.h"
#include "platform/ui/WheelGuard.h"

namespace platform::ui {

namespace {

// Set while the box of an escaped exception is up: one thrown again behind it is only logged.
bool showing = false;

void report(const QString& detail) {
    qCritical("Excepción no atendida: %s", qPrintable(detail));
    // The box runs its own event loop, so a new failure while it is open can re-enter here. That
    // failure is only logged, so boxes never stack.
    if (showing) return;
    showing = true;
    try {
        prompt().message(
            QStringLiteral("Ocurrió un error inesperado y la operación no se terminó; el programa "
                           "sigue abierto.\n%1")
                .arg(detail),
            defaultTitle(), Icon::Critical, Buttons::Ok);
    } catch (...) {
        qCritical("No se pudo mostrar el error");
    }
    // This is always reached, because the catch above swallows a failed box, so later errors show
    // again.
    showing = false;
}

}  // namespace

bool deliverGuarded(const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (const std::bad_alloc&) {
        report(QStringLiteral("No hay memoria suficiente."));
    } catch (const std::exception& e) {
        report(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        report(QStringLiteral("Error desconocido."));
    }
    // Only the catch paths reach this line.
    return false;
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    installWheelGuard(*this);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    return deliverGuarded([&] { return QApplication::notify(receiver, event); });
}

}  // namespace platform::ui
