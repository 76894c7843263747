// A panel whose content scrolls when the window is smaller than it.
#include "shell/forms/PanelDesplazable.h"

#include <QScrollBar>
#include <QStyle>

namespace shell::forms {

PanelDesplazable::PanelDesplazable(QWidget* contenido, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(contenido);
}

QSize PanelDesplazable::sizeHint() const {
    const int marco = 2 * frameWidth();
    return widget() ? widget()->sizeHint() + QSize(marco, marco) : QScrollArea::sizeHint();
}

QSize PanelDesplazable::minimumSizeHint() const {
    const int barra = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return QSize(8 * barra, 6 * barra);
}

}  // namespace shell::forms
