// The application object whose event delivery is the last line against an exception: one that
// escapes an event handler is shown to the operator and the program goes on with its windows.
// It also holds the program's one rule for the mouse wheel over a box (WheelGuard.h).
#pragma once

#include <QApplication>
#include <functional>

namespace platform::ui {

// Runs `deliver` (one event's delivery); an exception it throws is shown through the prompt
// service as an error box and gives false, the answer of an event nobody took.
bool deliverGuarded(const std::function<bool()>& deliver);

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace platform::ui
