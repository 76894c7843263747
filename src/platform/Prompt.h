// The prompt service: message boxes, input boxes, file dialogs and modal windows
// go through one interface, so tests can answer them from a script.
#pragma once

#include <QString>
#include <optional>
#include <vector>

class QWidget;

namespace platform {

enum class Icon { None, Information, Warning, Critical, Question };
// YesNoDefaultNo: Yes and No, with No as the default, for a question whose safe answer is No.
enum class Buttons {
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    RetryCancel,
    AbortRetryIgnore,
    YesNoDefaultNo
};
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

// The answers a box with these buttons offers, in the order shown.
std::vector<Answer> answersOf(Buttons buttons);
// The default one: the first, except for YesNoDefaultNo.
Answer defaultOf(Buttons buttons);
// What a box gives when the operator backs out of it without a button.
Answer refusalOf(Buttons buttons);

class Prompt {
public:
    virtual ~Prompt() = default;

    virtual Answer message(const QString& text, const QString& title, Icon icon = Icon::None,
                           Buttons buttons = Buttons::Ok) = 0;
    // A message box that closes itself after `milliseconds` unless answered first; closed by
    // its time-out it gives refusalOf(buttons). A prompt that cannot wait shows a plain message.
    virtual Answer timedMessage(const QString& text, const QString& title, Icon icon,
                                Buttons buttons, int milliseconds) {
        (void)milliseconds;
        return message(text, title, icon, buttons);
    }
    // nullopt when the operator cancelled.
    virtual std::optional<QString> input(const QString& text, const QString& title,
                                         const QString& defaultText = {}) = 0;
    // Empty when the operator cancelled. `filter` uses Qt's "Text (*.txt);;All (*)" form.
    virtual QString openFile(const QString& title, const QString& directory,
                             const QString& filter) = 0;
    virtual QString saveFile(const QString& title, const QString& directory,
                             const QString& filter) = 0;
    virtual QString folder(const QString& title, const QString& directory) = 0;
    // Shows a window modally and returns its result code (QDialog::Accepted / Rejected).
    virtual int showModal(QWidget* window) = 0;
};

// The prompt in use. Until one is installed, calls go to a prompt that refuses
// every question (answers Cancel/No) so that code without a window never blocks. A thread other
// than the interface's always gets that one: a window opened there would bring Qt down.
Prompt& prompt();
// Installs `p` (not owned); nullptr goes back to the refusing prompt.
void installPrompt(Prompt* p);
// Whether this thread is not the application's interface thread (false with no application).
bool fueraDeLaInterfaz();

// The title of a box that gives none (the application title the start-up sets). Kept here, not
// as Qt's application display name, which X11 would append to every window title.
void setDefaultTitle(const QString& title);
QString defaultTitle();

}  // namespace platform
