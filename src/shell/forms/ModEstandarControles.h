// Form helpers over a window's controls and list grids: DeshabilitaControles, GridVacio.
#pragma once

#include <QList>

class QAbstractItemModel;
class QTableWidget;
class QWidget;

namespace ModEstandar {

// The window's controls in tab order; a control's position here is its tab index.
// Controls are the widgets that take focus with Tab (labels, images and lines do not),
// excluding the inner parts of a compound control (a spin box's editor) and widgets that
// hand their focus to a proxy.
QList<QWidget*> OrdenTabulacion(QWidget* ventana);

// Disables the controls whose tab index lies between `primero` and `ultimo`, both
// included. Nothing is ever enabled; labels and other controls without input are untouched.
void DeshabilitaControles(QWidget* ventana, int primero, int ultimo);

// True when a list holds no data: no row, or one row whose cells are all blank.
// The header is not a row here.
bool GridVacio(const QAbstractItemModel* modelo);
bool GridVacio(const QTableWidget* grid);

}  // namespace ModEstandar
