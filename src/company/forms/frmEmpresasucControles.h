// Small builders of the company data window's controls, shared by the files that lay out its
// tabs.
#pragma once

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace frmEmpresasucControles {

// Sets the object name from a Latin-1 literal and hands back the same pointer with its own type,
// so each builder can wrap `new` in one expression.
template <typename T>
T* nombrado(T* w, const char* nombre) {
    w->setObjectName(QString::fromLatin1(nombre));
    return w;
}

// A `maximo` of zero or less leaves the box at QLineEdit's default maximum length.
inline QLineEdit* caja(QWidget* padre, const char* nombre, int maximo = 0) {
    auto* c = nombrado(new QLineEdit(padre), nombre);
    if (maximo > 0) c->setMaxLength(maximo);
    return c;
}

// NoInsert keeps text typed into an editable list from becoming a new item when Enter is pressed.
inline QComboBox* lista(QWidget* padre, const char* nombre, bool editable) {
    auto* c = nombrado(new QComboBox(padre), nombre);
    c->setEditable(editable);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

inline QLabel* etiqueta(QWidget* padre, const QString& texto, QWidget* companero = nullptr) {
    auto* l = new QLabel(texto, padre);
    if (companero) l->setBuddy(companero);
    return l;
}

// The icon comes from `padre`'s style, so `padre` must not be null.
inline QToolButton* guia(QWidget* padre, const char* nombre) {
    auto* b = nombrado(new QToolButton(padre), nombre);
    b->setIcon(padre->style()->standardIcon(QStyle::SP_MessageBoxInformation));
    b->setAutoRaise(true);
    b->setToolTip(QStringLiteral("Ver Tipo de Formato y Dimensiones de Imagen Requeridas"));
    return b;
}

// Starts hidden; the window shows it when an image file cannot be found.
inline QLabel* marcaFaltante(QWidget* padre, const char* nombre, const QString& texto) {
    auto* l = nombrado(new QLabel(texto, padre), nombre);
    l->setStyleSheet(QStringLiteral("color: red;"));
    l->hide();
    return l;
}

inline QLabel* iconoFaltante(QWidget* padre, const char* nombre) {
    auto* l = nombrado(new QLabel(padre), nombre);
    l->setPixmap(padre->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    l->hide();
    return l;
}

// Adds label and box as one row of a two-column grid of pairs.
inline void fila(QGridLayout* g, int renglon, int columna, QLabel* l, QWidget* w, int ancho = 1) {
    // `columna` counts pairs, not grid columns: pair 1 puts the label in grid column 2 and the box
    // in column 3, and `ancho` widens the box to the right.
    g->addWidget(l, renglon, columna * 2);
    g->addWidget(w, renglon, columna * 2 + 1, 1, ancho);
}

}  // namespace frmEmpresasucControles
