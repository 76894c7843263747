// Numbers written through Visual-Basic-style format patterns ("#,##0.00", "$#,##0.00", "0.00##").
#pragma once

#include <QString>

#include "platform/Decimal.h"

namespace platform {

// Formats a value with a pattern made of an optional literal prefix, digit
// placeholders and an optional literal suffix. In the placeholders a "0" is a
// digit always written and a "#" one written only when significant; a ","
// among the integer placeholders asks for thousands grouping; a "." is the
// decimal point. The integer part is always written whole. The value is rounded
// at the last decimal placeholder, half away from zero; a negative result takes
// "-" before the prefix ("-$1,234.50"), and a result that rounds to zero takes
// no sign. C locale: point and comma whatever the workstation says. An empty
// pattern gives the canonical text.
QString formatNumber(const Decimal& value, const QString& pattern);

// "#,##0.00": amounts shown to people.
QString formatMoney(const Decimal& value);

// "0.00": amounts written into documents and files.
QString fixed2(const Decimal& value);

}  // namespace platform
