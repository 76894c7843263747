// The scripted prompt: queued answers, recorded prompts and test failures for surprises.
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace test {

namespace {

using platform::Answer;
using platform::Buttons;

// Indexed by the position of an alternative in the Scripted variant (answer, input, file, modal,
// time-out, in that order), as given by index(); the names must keep that order.
const char* scriptedKind(std::size_t index) {
    static const char* const names[] = {"answer", "answerInput", "answerFile", "onModal",
                                        "timeOut"};
    return names[index];
}

// For an input prompt with text "Name?" and title "New" this gives: input prompt "Name?" titled
// "New".
std::string describe(const ScriptedPrompt::Shown& prompt) {
    return std::string(toString(prompt.kind)) + " prompt \"" + prompt.text.toStdString() +
           "\" titled \"" + prompt.title.toStdString() + "\"";
}

}  // namespace

// Used by describe() in failure messages; "?" is reached only by a value outside the enumeration.
const char* toString(ScriptedPrompt::Kind kind) {
    switch (kind) {
        case ScriptedPrompt::Kind::Message:
            return "message";
        case ScriptedPrompt::Kind::TimedMessage:
            return "timed-message";
        case ScriptedPrompt::Kind::Input:
            return "input";
        case ScriptedPrompt::Kind::OpenFile:
            return "open-file";
        case ScriptedPrompt::Kind::SaveFile:
            return "save-file";
        case ScriptedPrompt::Kind::Folder:
            return "folder";
        case ScriptedPrompt::Kind::Modal:
            return "modal";
    }
    return "?";
}

// previous_ is read from platform::prompt() before this object is installed, so the destructor can
// put that prompt back.
ScriptedPrompt::ScriptedPrompt() : previous_(&platform::prompt()) { platform::installPrompt(this); }

// The previous prompt is restored before the leftover answers are reported, so nothing reaches
// this object while it is being destroyed.
ScriptedPrompt::~ScriptedPrompt() {
    platform::installPrompt(previous_);
    // After a fatal failure the rest of the script was never reached; saying so again is noise.
    if (!::testing::Test::HasFatalFailure()) expectAllAnswered();
}

// Each scripting call appends at the back while take() consumes from the front, so answers are
// matched to prompts in call order; returning *this lets calls chain.
ScriptedPrompt& ScriptedPrompt::answer(Answer a) {
    queue_.emplace_back(a);
    return *this;
}

ScriptedPrompt& ScriptedPrompt::timeOut() {
    queue_.emplace_back(TimeOut{});
    return *this;
}

ScriptedPrompt& ScriptedPrompt::answerInput(std::optional<QString> value) {
    queue_.emplace_back(InputAnswer{std::move(value)});
    return *this;
}

ScriptedPrompt& ScriptedPrompt::answerFile(QString path) {
    queue_.emplace_back(FileAnswer{std::move(path)});
    return *this;
}

ScriptedPrompt& ScriptedPrompt::onModal(std::function<int(QWidget*)> drive) {
    queue_.emplace_back(ModalAnswer{std::move(drive)});
    return *this;
}

// Inputs, file dialogs and modal windows are left out; the order is the order in which the prompts
// arrived.
QStringList ScriptedPrompt::messages() const {
    QStringList texts;
    for (const Shown& s : shown_)
        if (s.kind == Kind::Message || s.kind == Kind::TimedMessage) texts << s.text;
    return texts;
}

// After the failure a default Shown (a Message kind with empty texts) is returned, so callers can
// go on reading fields.
ScriptedPrompt::Shown ScriptedPrompt::last() const {
    if (shown_.empty()) {
        ADD_FAILURE() << "no prompt was shown";
        return {};
    }
    return shown_.back();
}

// Each leftover entry is named by its variant index; clearing keeps the destructor from reporting
// the same entries again.
void ScriptedPrompt::expectAllAnswered() {
    for (const Scripted& left : queue_)
        ADD_FAILURE() << "scripted " << scriptedKind(left.index()) << " was never used";
    queue_.clear();
}

// A queued answer of the wrong kind stays queued: it most likely belongs to the next prompt.
template <typename T>
std::optional<T> ScriptedPrompt::take(const Shown& prompt) {
    // The prompt is recorded before any check, so shown() also lists prompts that failed the test.
    shown_.push_back(prompt);
    if (queue_.empty()) {
        ADD_FAILURE() << "unexpected " << describe(prompt) << ": nothing left in the script";
        return std::nullopt;
    }
    if (!std::holds_alternative<T>(queue_.front())) {
        ADD_FAILURE() << "unexpected " << describe(prompt) << ": the script's next entry is "
                      << scriptedKind(queue_.front().index());
        return std::nullopt;
    }
    // The entry is moved out before pop_front() destroys it, which matters for a ModalAnswer
    // holding a std::function.
    T value = std::get<T>(std::move(queue_.front()));
    queue_.pop_front();
    return value;
}

// An empty script, an entry of another kind, or an answer that is not one of the offered buttons
// all give refusalOf(buttons). For example, a scripted answer with only an Ok button offered fails
// unless answersOf(Ok) contains it.
Answer ScriptedPrompt::message(const QString& text, const QString& title, platform::Icon icon,
                               Buttons buttons) {
    const Shown prompt{Kind::Message, text, title, icon, buttons, {}, {}, {}, 0};
    const auto scripted = take<Answer>(prompt);
    if (!scripted) return platform::refusalOf(buttons);
    const auto choices = platform::answersOf(buttons);
    if (std::find(choices.begin(), choices.end(), *scripted) == choices.end()) {
        ADD_FAILURE() << describe(prompt) << " has no button for the scripted answer "
                      << static_cast<int>(*scripted);
        return platform::refusalOf(buttons);
    }
    return *scripted;
}

Answer ScriptedPrompt::timedMessage(const QString& text, const QString& title, platform::Icon icon,
                                    Buttons buttons, int milliseconds) {
    Shown prompt{Kind::TimedMessage, text, title, icon, buttons, {}, {}, {}, milliseconds};
    // Recorded first so that a time-out, which skips take(), still shows up in shown().
    shown_.push_back(prompt);
    if (!queue_.empty() && std::holds_alternative<TimeOut>(queue_.front())) {
        queue_.pop_front();
        return platform::refusalOf(buttons);
    }
    // Removed again because take() records the prompt itself; without this pop a timed message
    // answered by a button would be listed twice.
    shown_.pop_back();
    // Otherwise it is answered as a plain message would be, recorded as a timed one.
    const auto scripted = take<Answer>(prompt);
    if (!scripted) return platform::refusalOf(buttons);
    const auto choices = platform::answersOf(buttons);
    if (std::find(choices.begin(), choices.end(), *scripted) == choices.end()) {
        ADD_FAILURE() << describe(prompt) << " has no button for the scripted answer "
                      << static_cast<int>(*scripted);
        return platform::refusalOf(buttons);
    }
    return *scripted;
}

std::optional<QString> ScriptedPrompt::input(const QString& text, const QString& title,
                                             const QString& defaultText) {
    Shown prompt{Kind::Input, text, title, {}, {}, defaultText, {}, {}, 0};
    const auto scripted = take<InputAnswer>(prompt);
    // A scripted nullopt (a cancelled input) and a failed take both give nullopt.
    return scripted ? scripted->value : std::nullopt;
}

QString ScriptedPrompt::fileDialog(Kind kind, const QString& title, const QString& directory,
                                   const QString& filter) {
    const auto scripted =
        take<FileAnswer>(Shown{kind, {}, title, {}, {}, {}, directory, filter, 0});
    // A failure gives an empty path, which is the same as a scripted cancel.
    return scripted ? scripted->path : QString();
}

QString ScriptedPrompt::openFile(const QString& title, const QString& directory,
                                 const QString& filter) {
    return fileDialog(Kind::OpenFile, title, directory, filter);
}

QString ScriptedPrompt::saveFile(const QString& title, const QString& directory,
                                 const QString& filter) {
    return fileDialog(Kind::SaveFile, title, directory, filter);
}

QString ScriptedPrompt::folder(const QString& title, const QString& directory) {
    return fileDialog(Kind::Folder, title, directory, {});
}

// The window's objectName and title are recorded so a test can tell modal windows apart; a null
// window still consumes its scripted entry and gives 0.
int ScriptedPrompt::showModal(QWidget* window) {
    Shown prompt{Kind::Modal, {}, {}, {}, {}, {}, {}, {}, 0};
    if (window) {
        prompt.text = window->objectName();
        prompt.title = window->windowTitle();
    }
    const auto scripted = take<ModalAnswer>(prompt);
    if (!scripted || !window) return 0;
    // The QPointer becomes null if the drive function deletes the window, so hide() is called only
    // on a window that still exists.
    QPointer<QWidget> guard(window);
    window->show();
    // Pending show events are delivered before the drive function runs; the second processEvents()
    // delivers the hide.
    QApplication::processEvents();
    const int result = scripted->drive(window);
    if (guard) guard->hide();
    QApplication::processEvents();
    return result;
}

}  // namespace test
