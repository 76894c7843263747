// The amount box of the capture window's totals.
#include "payroll/forms/CajaImporte.h"

#include "platform/NumberFormat.h"

namespace payroll::forms {

CajaImporte::CajaImporte(const QString& patron, QWidget* parent)
    : QLineEdit(parent), patron_(patron) {
    // Starts showing a formatted zero, not blank, so `value()` is 0 rather than nullopt until
    // `clearValue`.
    setReadOnly(true);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValue(platform::Decimal());
}

void CajaImporte::setValue(const std::optional<platform::Decimal>& valor) {
    valor_ = valor;
    // An empty optional shows blank text, while `numero()` still reads it as zero.
    setText(valor ? platform::formatNumber(*valor, patron_) : QString());
}

}  // namespace payroll::forms
