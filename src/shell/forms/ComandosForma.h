// The command labels, keys and box exits that the shell's sign-in and taxpayer windows share.
#pragma once

#include <functional>

class QEvent;
class QKeyEvent;
class QLabel;
class QObject;
class QString;
class QWidget;

namespace shell::forms {

// A bold, underlined label with a pointing hand, clicked as a command.
QLabel* EtiquetaComando(const QString& nombre, const QString& texto, QWidget* padre);

// A click released on `aceptar` or `cancelar` runs the matching command; true when it did.
bool ClicEnEtiqueta(QObject* obj, const QEvent* e, const QLabel* aceptar, const QLabel* cancelar,
                    const std::function<void()>& alAceptar,
                    const std::function<void()>& alCancelar);

// Enter and Return run `alAceptar`, Esc runs `alCancelar`; true when the key was one of them.
bool TeclaDeComando(const QKeyEvent* e, const std::function<void()>& alAceptar,
                    const std::function<void()>& alCancelar);

// True when the focus left a box by Tab, Backtab or the mouse: only those exits check the box,
// while a message box shown meanwhile does not.
bool SalidaQueValida(const QEvent* e);

}  // namespace shell::forms
