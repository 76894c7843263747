// A box that shows an amount through a display pattern and may hold no value.
#pragma once

#include <QLineEdit>
#include <optional>

#include "platform/Decimal.h"

namespace payroll::forms {

class CajaImporte : public QLineEdit {
    Q_OBJECT

public:
    // The box is read-only: the program computes what it shows.
    explicit CajaImporte(const QString& patron, QWidget* parent = nullptr);

    std::optional<platform::Decimal> value() const { return valor_; }
    // Zero when empty, as sums read the box.
    platform::Decimal numero() const { return valor_.value_or(platform::Decimal()); }
    void setValue(const std::optional<platform::Decimal>& valor);
    void clearValue() { setValue(std::nullopt); }

private:
    QString patron_;
    std::optional<platform::Decimal> valor_;
};

// The display patterns of the capture window.
inline const QString kPatronDinero = QStringLiteral("$#,###,###,##0.00##");
inline const QString kPatronTotal = QStringLiteral("$#,###,###,###,##0.00");

}  // namespace payroll::forms
