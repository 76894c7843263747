// The numeric box that may be empty.
#include "catalogs/forms/NumberBox.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace catalogs::forms {

NumberBox::NumberBox(int decimales, QWidget* parent) : QLineEdit(parent), decimales_(decimales) {
    // The pattern allows an optional minus sign, up to 15 whole digits and up to `decimales`
    // decimals. With 2 decimals, "-12.34" is accepted and "1.234" is not; with 0 decimals no point
    // is allowed.
    const QString patron = decimales > 0
                               ? QStringLiteral("-?\\d{0,15}(\\.\\d{0,%1})?").arg(decimales)
                               : QStringLiteral("-?\\d{0,15}");
    setValidator(new QRegularExpressionValidator(QRegularExpression(patron), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

std::optional<platform::Decimal> NumberBox::value() const {
    const QString t = text().trimmed();
    // An empty or blank box has no value, which is how the box is left empty.
    if (t.isEmpty()) return std::nullopt;
    return platform::Decimal::parse(t);
}

void NumberBox::setValue(const std::optional<platform::Decimal>& valor) {
    // The value is rounded to the box's decimals, so 2 decimals show 3.456 as 3.46. No value
    // clears the text.
    setText(valor ? valor->rounded(decimales_).toString() : QString());
}

}  // namespace catalogs::forms
