// The command labels, keys and box exits that the shell's sign-in and taxpayer windows share.
#include "shell/forms/ComandosForma.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>

namespace shell::forms {

// The label belongs to `padre` through Qt's parent-child ownership. The font is copied, changed
// and set back, because changing the copy alone leaves the label's own font as it was.
QLabel* EtiquetaComando(const QString& nombre, const QString& texto, QWidget* padre) {
    auto* l = new QLabel(texto, padre);
    l->setObjectName(nombre);
    QFont f = l->font();
    f.setBold(true);
    f.setUnderline(true);
    l->setFont(f);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

bool ClicEnEtiqueta(QObject* obj, const QEvent* e, const QLabel* aceptar, const QLabel* cancelar,
                    const std::function<void()>& alAceptar,
                    const std::function<void()>& alCancelar) {
    // Presses and any other events return false, so they go on to the label and the caller's
    // filter as usual. Only the release runs a command, so one click runs it once.
    if (e->type() != QEvent::MouseButtonRelease) return false;
    if (obj == aceptar) {
        alAceptar();
        return true;
    }
    if (obj == cancelar) {
        alCancelar();
        return true;
    }
    return false;
}

bool TeclaDeComando(const QKeyEvent* e, const std::function<void()>& alAceptar,
                    const std::function<void()>& alCancelar) {
    // Return on the main keyboard and Enter on the keypad both accept. Any other key returns
    // false, so the caller lets it reach the box.
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            alAceptar();
            return true;
        case Qt::Key_Escape:
            alCancelar();
            return true;
        default:
            return false;
    }
}

bool SalidaQueValida(const QEvent* e) {
    if (e->type() != QEvent::FocusOut) return false;
    // The cast holds only because the event was checked as FocusOut just above. Any other reason,
    // such as a popup or another window taking focus, gives false.
    const Qt::FocusReason r = static_cast<const QFocusEvent*>(e)->reason();
    return r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason;
}

}  // namespace shell::forms
