// The current prompt and the refusing fallback used before any is installed.
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QThread>

namespace platform {

// The switch returns for every Buttons value; the return after it only serves a value outside the
// enum.
std::vector<Answer> answersOf(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return {Answer::Ok};
        case Buttons::OkCancel:
            return {Answer::Ok, Answer::Cancel};
        case Buttons::YesNo:
        case Buttons::YesNoDefaultNo:
            return {Answer::Yes, Answer::No};
        case Buttons::YesNoCancel:
            return {Answer::Yes, Answer::No, Answer::Cancel};
        case Buttons::RetryCancel:
            return {Answer::Retry, Answer::Cancel};
        case Buttons::AbortRetryIgnore:
            return {Answer::Abort, Answer::Retry, Answer::Ignore};
    }
    return {Answer::Ok};
}

Answer defaultOf(Buttons buttons) {
    // YesNoDefaultNo is the one case whose default is not the first answer. YesNoCancel, for
    // example, defaults to Yes.
    return buttons == Buttons::YesNoDefaultNo ? Answer::No : answersOf(buttons).front();
}

// Ok-only boxes give Ok, Yes/No boxes give No, AbortRetryIgnore gives Abort, and OkCancel,
// YesNoCancel and RetryCancel fall to Cancel.
Answer refusalOf(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
        case Buttons::YesNoDefaultNo:
            return Answer::No;
        case Buttons::AbortRetryIgnore:
            return Answer::Abort;
        default:
            return Answer::Cancel;
    }
}

namespace {
// Answers without showing anything: messages get their buttons' refusal, input gets nullopt, file
// and folder dialogs get an empty path, and showModal gets 0.
class RefusingPrompt final : public Prompt {
public:
    Answer message(const QString&, const QString&, Icon, Buttons buttons) override {
        return refusalOf(buttons);
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString folder(const QString&, const QString&) override { return {}; }
    int showModal(QWidget*) override { return 0; }
};

// A single static instance, so prompt() can return a reference without allocating; `current` is
// borrowed, never owned.
RefusingPrompt refusing;
Prompt* current = nullptr;
}  // namespace

// Without an application object there is no interface thread to tell apart.
bool fueraDeLaInterfaz() {
    const QCoreApplication* app = QCoreApplication::instance();
    // With an application present, any thread other than the one that owns the application object
    // counts as outside the interface.
    return app && QThread::currentThread() != app->thread();
}

Prompt& prompt() {
    // The thread check runs on every call, so worker threads bypass an installed prompt even after
    // installPrompt.
    if (!current || fueraDeLaInterfaz()) return refusing;
    return *current;
}
void installPrompt(Prompt* p) { current = p; }

namespace {
// A function-local static is built on first use, so setDefaultTitle is usable regardless of static
// initialisation order across files.
QString& tituloPredeterminado() {
    static QString titulo;
    return titulo;
}
}  // namespace

void setDefaultTitle(const QString& title) { tituloPredeterminado() = title; }
QString defaultTitle() { return tituloPredeterminado(); }

}  // namespace platform
