// The application object whose event delivery is the last line against an exception: one that
// escapes an event handler is shown to the operator and the program goes on with its windows.
#pragma once

#include <QApplication>
#include <functional>

namespace platform::ui {

// Runs `deliver` (one event's delivery); an exception it throws is shown through the prompt
// service as an error box and gives false, the answer of an event nobody took.
bool deliverGuarded(const std::function<bool()>& deliver);

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace platform::ui
