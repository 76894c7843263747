#include "platform/ui/WheelGuard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>
#include <QWidget>

namespace platform::ui {

namespace {

const char* const kName = "platform_ui_WheelGuard";

// The boxes whose value the wheel steps: lists, and number, date and time boxes.
bool stepsWithWheel(const QObject* o) {
    return qobject_cast<const QComboBox*>(o) || qobject_cast<const QAbstractSpinBox*>(o);
}

// Hands the wheel to the widgets around `box`, innermost first, as Qt hands on a wheel nobody
// took: the first that takes it (a scroll area with room to scroll) keeps it.
void passOn(QWidget* box, const QWheelEvent& wheel) {
    QPointF position = wheel.position();
    for (QWidget* w = box; !w->isWindow() && !w->testAttribute(Qt::WA_NoMousePropagation);) {
        position += w->pos();
        w = w->parentWidget();
        if (!w) return;
        QWheelEvent around(position, wheel.globalPosition(), wheel.pixelDelta(), wheel.angleDelta(),
                           wheel.buttons(), wheel.modifiers(), wheel.phase(), wheel.inverted(),
                           wheel.source(), wheel.pointingDevice());
        around.setTimestamp(wheel.timestamp());
        around.ignore();
        QCoreApplication::sendEvent(w, &around);
        if (around.isAccepted()) return;
    }
}

class WheelGuard : public QObject {
public:
    explicit WheelGuard(QObject* parent) : QObject(parent) { setObjectName(kName); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && stepsWithWheel(watched)) {
            // Qt's boxes take the focus from the wheel alone; only a click or the keyboard
            // gives it here.
            auto* box = static_cast<QWidget*>(watched);
            if (box->focusPolicy() == Qt::WheelFocus) box->setFocusPolicy(Qt::StrongFocus);
        } else if (event->type() == QEvent::Wheel && stepsWithWheel(watched)) {
            auto* box = static_cast<QWidget*>(watched);
            if (box->hasFocus()) return false;
            passOn(box, *static_cast<QWheelEvent*>(event));
            // Handed on already: Qt must not hand it on a second time.
            event->accept();
            return true;
        }
        return false;
    }
};

}  // namespace

void installWheelGuard(QApplication& app) {
    if (app.findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly)) return;
    app.installEventFilter(new WheelGuard(&app));
}

}  // namespace platform::ui
