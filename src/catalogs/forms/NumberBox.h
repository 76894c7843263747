// A text box for a number that may also hold nothing.
#pragma once

#include <QLineEdit>
#include <optional>

#include "platform/Decimal.h"

namespace catalogs::forms {

class NumberBox : public QLineEdit {
    Q_OBJECT

public:
    // Typing is limited to an optional minus sign, digits and up to `decimales` decimals.
    explicit NumberBox(int decimales, QWidget* parent = nullptr);

    // The number shown; nullopt for an empty box or a text that is no number yet ("-", ".").
    std::optional<platform::Decimal> value() const;
    // Shows the number rounded to the box's decimals in plain form; nullopt empties the box.
    void setValue(const std::optional<platform::Decimal>& valor);
    int decimals() const { return decimales_; }

private:
    int decimales_;
};

}  // namespace catalogs::forms
