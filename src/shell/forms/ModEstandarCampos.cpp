// The required-field check of the edit windows.
#include "shell/forms/ModEstandarCampos.h"

#include <QLineEdit>
#include <QPalette>

#include "platform/Prompt.h"

namespace ModEstandar {

namespace {

void pinta(QLineEdit* caja, const QColor& color) {
    QPalette p = caja->palette();
    p.setColor(QPalette::Base, color);
    caja->setPalette(p);
}

}  // namespace

// A filled box is repainted white, which undoes the yellow left by an earlier failed check. A box
// holding only spaces counts as empty, because the text is trimmed before the test.
bool CampoRequerido(QLineEdit* caja) {
    if (!caja->text().trimmed().isEmpty()) {
        pinta(caja, Qt::white);
        return false;
    }
    pinta(caja, QColor(255, 255, 128));
    // The name is the object name from its fourth character on, so "txtRFC" gives "RFC". A name of
    // three characters or fewer gives an empty field name in both texts.
    const QString campo = caja->objectName().mid(3);
    platform::prompt().message(
        QStringLiteral("El campo ") + campo + QStringLiteral(" es requerido"),
        QStringLiteral("TOLVEXFAC (Validando  el campo ") + campo + QStringLiteral(")"),
        platform::Icon::Warning, platform::Buttons::Ok);
    // The focus moves only after the message has been answered, so the operator lands on the box
    // to fill.
    caja->setFocus();
    return true;
}

}  // namespace ModEstandar
