// The prompt service shown on screen with Qt's message boxes and dialogs.
#pragma once

#include "platform/Prompt.h"

namespace platform::ui {

class QtPrompt final : public Prompt {
public:
    Answer message(const QString& text, const QString& title, Icon icon = Icon::None,
                   Buttons buttons = Buttons::Ok) override;
    // The box's own timer closes it; answered first, the timer dies with the box.
    Answer timedMessage(const QString& text, const QString& title, Icon icon, Buttons buttons,
                        int milliseconds) override;
    std::optional<QString> input(const QString& text, const QString& title,
                                 const QString& defaultText = {}) override;
    QString openFile(const QString& title, const QString& directory,
                     const QString& filter) override;
    QString saveFile(const QString& title, const QString& directory,
                     const QString& filter) override;
    QString folder(const QString& title, const QString& directory) override;
    // A QDialog runs exec(); any other window is made application-modal and waited for
    // until it is hidden, closed or destroyed, and 1 comes back.
    int showModal(QWidget* window) override;
};

}  // namespace platform::ui
