// Shows a window of which a run keeps one open, creating and loading it on first use.
#pragma once

#include <QPointer>

namespace shell::forms {

// When `unica` holds no window, makes one with `crea`, to be deleted on closing, and loads it;
// then shows the window, brings it forward and activates it.
template <class Ventana, class Crea>
Ventana* MuestraUnica(QPointer<Ventana>& unica, Crea crea) {
    if (!unica) {
        unica = crea();
        unica->setAttribute(Qt::WA_DeleteOnClose);
        unica->Form_Load();
    }
    unica->show();
    unica->raise();
    unica->activateWindow();
    unica->Form_Activate();
    return unica;
}

}  // namespace shell::forms
