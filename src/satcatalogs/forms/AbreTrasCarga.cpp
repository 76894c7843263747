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

void abrePendientes() {
    QWidget* principal = shell::session().frmPrincipal;
    if (principal && !principal->isVisible()) {
        QTimer::singleShot(50, abrePendientes);
        return;
    }
    // The last opened comes in front: the window the operator was asked to use first opens last.
    const QStringList lista = std::exchange(pendientes(), {});
    for (auto v = lista.crbegin(); v != lista.crend(); ++v) shell::Ventanas::abre(*v);
}

}  // namespace

void AbreTrasCarga(const QString& ventana) {
    pendientes() << ventana;
    if (pendientes().size() == 1) QTimer::singleShot(0, abrePendientes);
}
