// A panel whose content scrolls when the window is smaller than it, as on a small screen.
#pragma once

#include <QScrollArea>

namespace shell::forms {

class PanelDesplazable : public QScrollArea {
public:
    // Takes `contenido` over.
    explicit PanelDesplazable(QWidget* contenido, QWidget* parent = nullptr);
    // As large as the content, so that a window with room shows it whole.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

}  // namespace shell::forms
