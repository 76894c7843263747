// A prompt service for tests: answers come from a script and every prompt shown is recorded.
#pragma once

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "platform/Prompt.h"

namespace test {

// Installed while it lives (the previous prompt comes back afterwards). A prompt for which
// the script holds no answer of its kind fails the running test and is refused.
class ScriptedPrompt final : public platform::Prompt {
public:
    enum class Kind { Message, TimedMessage, Input, OpenFile, SaveFile, Folder, Modal };
    struct Shown {
        Kind kind = Kind::Message;
        QString text;   // message or input text; a modal window's objectName
        QString title;  // a modal window's windowTitle
        platform::Icon icon = platform::Icon::None;
        platform::Buttons buttons = platform::Buttons::Ok;
        QString defaultText;  // input
        QString directory;    // file and folder dialogs
        QString filter;       // file dialogs
        int timeoutMs = 0;    // a message that closes itself
    };

    ScriptedPrompt();
    ~ScriptedPrompt() override;
    ScriptedPrompt(const ScriptedPrompt&) = delete;
    ScriptedPrompt& operator=(const ScriptedPrompt&) = delete;

    // Queued in the order the prompts are expected.
    ScriptedPrompt& answer(platform::Answer a);
    // A message with a time-out that nobody answers: it closes itself.
    ScriptedPrompt& timeOut();
    ScriptedPrompt& answerInput(std::optional<QString> value);
    ScriptedPrompt& answerFile(QString path);  // open, save or folder; empty means cancelled
    // Called with the window already shown; drives it and returns its result code. The window is
    // hidden after.
    ScriptedPrompt& onModal(std::function<int(QWidget*)> drive);

    const std::vector<Shown>& shown() const { return shown_; }
    // Plain and timed messages, in order.
    QStringList messages() const;
    // The latest prompt; fails the test when there was none.
    Shown last() const;
    // Forgets what was shown (the queued answers stay).
    void clear() { shown_.clear(); }
    // Fails the test for every queued answer left unused, then drops them. Also run on destruction.
    void expectAllAnswered();

    platform::Answer message(const QString& text, const QString& title,
                             platform::Icon icon = platform::Icon::None,
                             platform::Buttons buttons = platform::Buttons::Ok) override;
    // Answered by a queued answer or by timeOut(); recorded with its time-out.
    platform::Answer timedMessage(const QString& text, const QString& title, platform::Icon icon,
                                  platform::Buttons buttons, int milliseconds) override;
    std::optional<QString> input(const QString& text, const QString& title,
                                 const QString& defaultText = {}) override;
    QString openFile(const QString& title, const QString& directory,
                     const QString& filter) override;
    QString saveFile(const QString& title, const QString& directory,
                     const QString& filter) override;
    QString folder(const QString& title, const QString& directory) override;
    int showModal(QWidget* window) override;

private:
    struct TimeOut {};
    struct InputAnswer {
        std::optional<QString> value;
    };
    struct FileAnswer {
        QString path;
    };
    struct ModalAnswer {
        std::function<int(QWidget*)> drive;
    };
    using Scripted = std::variant<platform::Answer, InputAnswer, FileAnswer, ModalAnswer, TimeOut>;

    template <typename T>
    std::optional<T> take(const Shown& prompt);
    QString fileDialog(Kind kind, const QString& title, const QString& directory,
                       const QString& filter);

    platform::Prompt* previous_;
    std::deque<Scripted> queue_;
    std::vector<Shown> shown_;
};

const char* toString(ScriptedPrompt::Kind kind);

}  // namespace test
