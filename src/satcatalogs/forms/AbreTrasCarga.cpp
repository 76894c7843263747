#include "satcatalogs/forms/AbreTrasCarga.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "shell/Session.h"
#include "shell/Ventanas.h"

namespace {

QStringList& pendientes() {
    static QStringList p;
    return p;
}

// A window manager activates the main window a moment after it is shown, and gives the focus
// back to the child that had it, which then comes forward: once the main window is active, the
// window asked first is brought forward again (for two seconds at most).
void traeAlFrente(const QString& ventana, int intentos) {
    QWidget* principal = shell::session().frmPrincipal;
    if (!principal || !principal->isVisible()) return;  // closed meanwhile
    if (!principal->isActiveWindow() && intentos > 0) {
        QTimer::singleShot(50, [ventana, intentos] { traeAlFrente(ventana, intentos - 1); });
        return;
    }
    shell::Ventanas::abre(ventana);
}

void abrePendientes() {
    QWidget* principal = shell::session().frmPrincipal;
    if (principal && !principal->isVisible()) {
        QTimer::singleShot(50, abrePendientes);
        return;
    }
    // The last opened comes in front: the window the operator was asked to use first opens last.
    const QStringList lista = std::exchange(pendientes(), {});
    for (auto v = lista.crbegin(); v != lista.crend(); ++v) shell::Ventanas::abre(*v);
    if (lista.size() > 1)
        QTimer::singleShot(0, [primera = lista.first()] { traeAlFrente(primera, 40); });
}

}  // namespace

void AbreTrasCarga(const QString& ventana) {
    pendientes() << ventana;
    if (pendientes().size() == 1) QTimer::singleShot(0, abrePendientes);
}
