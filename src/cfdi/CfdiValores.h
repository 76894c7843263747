// The one set of value forms of the payroll CFDI: both the XML writer and the original string take
// every value through these, so that the two carry the same characters and digits.
#pragma once

#include <QDateTime>
#include <QString>

#include "platform/Decimal.h"

namespace cfdi::values {

// Number patterns of the document (C locale, halves away from zero, integer part whole), each as
// wide as the SAT's schema lets its attribute be.
inline const QString kTwoDecimals = QStringLiteral("0.00");
inline const QString kTwoToThreeDecimals = QStringLiteral("0.00#");
inline const QString kTwoToFourDecimals = QStringLiteral("0.00##");
inline const QString kThreeDecimals = QStringLiteral("0.000");
inline const QString kSixDecimals = QStringLiteral("0.000000");

// The characters of `value` that XML 1.0 can carry.
QString xmlCharactersOnly(const QString& value);

// A text as the SAT's transformation reads it: characters that XML cannot carry dropped, runs
// of blanks, tabs and line breaks made one blank, the ends trimmed.
QString text(const QString& value);
// LimpiaCadena's clean-up, then `text`.
QString cleaned(const QString& value);
// A catalogue key out of a stored "key description" text: ObtenClaveNumerica of its first word
// when that holds the key (else of the whole text), then the clean-up, which drops commas
// ("10 Jubilación, pensión, retiro." gives "10"; "02 Sueldos (... artículo 94 ...)" gives "02").
QString key(const QString& value);
// The code a stored text starts with: its leading digits ("622 Personas Morales, ..." gives
// "622"); a text that starts with no digit is taken whole, through `text`.
QString leadingCode(const QString& value);
// The value through a number pattern.
QString amount(const platform::Decimal& value, const QString& pattern);
// The plain number: no grouping or padding, decimals only when not zero (5.00 gives "5").
QString plainNumber(const platform::Decimal& value);
// A stored date as "yyyy-mm-dd"; a text that holds no ISO date is taken through `cleaned`.
QString date(const QString& stored);
// "yyyy-mm-ddThh:mm:ss".
QString dateTime(const QDateTime& value);

}  // namespace cfdi::values
