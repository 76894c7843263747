// A prompt that shows nothing: it keeps the message boxes for someone else to show later, in
// order, answering each with its first button. For code that must not open a window at that
// moment (a worker thread, an open write transaction).
#pragma once

#include <utility>
#include <vector>

#include "platform/Prompt.h"

namespace platform {

class CollectingPrompt : public Prompt {
public:
    struct Box {
        QString text, title;
        Icon icon = Icon::None;
    };

    CollectingPrompt() = default;
    CollectingPrompt(const CollectingPrompt&) = delete;
    CollectingPrompt& operator=(const CollectingPrompt&) = delete;

    // The boxes kept so far, which are then forgotten.
    std::vector<Box> take() { return std::exchange(boxes_, {}); }

    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) override {
        boxes_.push_back({text, title, icon});
        return answersOf(buttons).front();
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString folder(const QString&, const QString&) override { return {}; }
    int showModal(QWidget*) override { return 0; }

private:
    std::vector<Box> boxes_;
};

}  // namespace platform
