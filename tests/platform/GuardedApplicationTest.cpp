// The application's last line against an exception: one thrown by an event handler is shown in
// an error box and the program goes on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <stdexcept>

#include "platform/ui/GuardedApplication.h"
#include "support/ScriptedPrompt.h"

namespace {

// An object whose event handler throws what the test gives it.
class Lanza : public QObject {
public:
    std::function<void()> accion;
    int recibidos = 0;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        ++recibidos;
        if (accion) accion();
        return true;
    }
};

TEST(GuardedApplication, AnExceptionFromAHandlerIsShownAndDeliveryGoesOn) {
    struct Caso {
        const char* que;
        std::function<void()> accion;
        const char* detalle;
    };
    const Caso casos[] = {
        {"runtime_error", [] { throw std::runtime_error("índice fuera de rango"); },
         "índice fuera de rango"},
        {"bad_alloc", [] { throw std::bad_alloc(); }, "No hay memoria suficiente."},
        {"anything else", [] { throw 42; }, "Error desconocido."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        Lanza objeto;
        objeto.accion = c.accion;
        QEvent evento(QEvent::User);
        const bool tomado = platform::ui::deliverGuarded(
            [&] { return QCoreApplication::sendEvent(&objeto, &evento); });
        EXPECT_FALSE(tomado);
        EXPECT_EQ(objeto.recibidos, 1);
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
        EXPECT_TRUE(prompt.last().text.startsWith(QStringLiteral("Ocurrió un error inesperado")));
        EXPECT_TRUE(prompt.last().text.contains(QString::fromUtf8(c.detalle)))
            << prompt.last().text.toStdString();

        // The next event reaches the same object as ever.
        objeto.accion = nullptr;
        EXPECT_TRUE(platform::ui::deliverGuarded(
            [&] { return QCoreApplication::sendEvent(&objeto, &evento); }));
        EXPECT_EQ(objeto.recibidos, 2);
        EXPECT_EQ(prompt.shown().size(), 1u);
    }
}

}  // namespace
