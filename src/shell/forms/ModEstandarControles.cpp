// Form helpers over a window's controls and list grids.
#include "shell/forms/ModEstandarControles.h"

#include <QAbstractItemModel>
#include <QTableWidget>
#include <QWidget>

namespace ModEstandar {

namespace {

// A widget is a tab stop when its focus policy includes TabFocus (TabFocus, StrongFocus and
// WheelFocus do; ClickFocus and NoFocus do not). It must also have no focus proxy, since focus
// given to it would be passed on to the proxy.
bool tomaTabulador(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) != 0 && w->focusProxy() == nullptr;
}

// True when `w` sits inside another control of the window (a spin box's line edit).
bool dentroDeControl(const QWidget* w, const QWidget* ventana) {
    // The climb stops at the window, so the window itself never makes a control count as inner,
    // even if it takes Tab.
    for (const QWidget* p = w->parentWidget(); p && p != ventana; p = p->parentWidget()) {
        if (tomaTabulador(p)) return true;
    }
    return false;
}

}  // namespace

QList<QWidget*> OrdenTabulacion(QWidget* ventana) {
    QList<QWidget*> controles;
    // The focus chain is a ring through every widget of the top-level window, so the walk ends
    // when it comes back to ventana. isAncestorOf drops the widgets that are in the chain but
    // outside ventana.
    for (QWidget* w = ventana->nextInFocusChain(); w && w != ventana; w = w->nextInFocusChain()) {
        if (!ventana->isAncestorOf(w) || !tomaTabulador(w) || dentroDeControl(w, ventana)) continue;
        controles << w;
    }
    return controles;
}

void DeshabilitaControles(QWidget* ventana, int primero, int ultimo) {
    const QList<QWidget*> controles = OrdenTabulacion(ventana);
    // A negative primero starts at 0, and the loop stops at the end of the list. With 5 controls,
    // (3, 10) disables indices 3 and 4. When primero is greater than ultimo, nothing changes.
    for (int i = std::max(primero, 0); i <= ultimo && i < controles.size(); ++i)
        controles[i]->setEnabled(false);
}

bool GridVacio(const QAbstractItemModel* modelo) {
    const int filas = modelo->rowCount();
    // Two or more rows count as data at once, even if their cells are blank; only a single row is
    // looked into.
    if (filas > 1) return false;
    if (filas == 0) return true;
    // For one row with the cells "" and "  ", every trimmed text is empty, so the list is empty.
    for (int c = 0; c < modelo->columnCount(); ++c) {
        if (!modelo->index(0, c).data(Qt::DisplayRole).toString().trimmed().isEmpty()) return false;
    }
    return true;
}

bool GridVacio(const QTableWidget* grid) { return GridVacio(grid->model()); }

}  // namespace ModEstandar
