// Visual-Basic-style number patterns over Decimal.
#include "platform/NumberFormat.h"

namespace platform {

namespace {

bool isPlaceholder(QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#'); }

struct Pattern {
    QString prefix;
    QString suffix;
    int minIntegerDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;
};

// The digit section starts at the first placeholder (or a point right before
// one) and runs over placeholders, commas and one point; the rest is literal.
Pattern parsePattern(const QString& text) {
    Pattern p;
    qsizetype start = 0;
    while (start < text.size() && !isPlaceholder(text[start]) &&
           !(text[start] == QLatin1Char('.') && start + 1 < text.size() &&
             isPlaceholder(text[start + 1]))) {
        ++start;
    }
    p.prefix = text.left(start);

    qsizetype i = start;
    bool seenZero = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(',')) {
            p.grouping = true;
        } else if (isPlaceholder(c)) {
            // Placeholders after the first "0" are required as well.
            seenZero = seenZero || c == QLatin1Char('0');
            if (seenZero) ++p.minIntegerDigits;
        } else {
            break;
        }
    }
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        for (++i; i < text.size() && isPlaceholder(text[i]); ++i) {
            ++p.maxDecimals;
            // Up to the last "0", every decimal is written.
            if (text[i] == QLatin1Char('0')) p.minDecimals = p.maxDecimals;
        }
    }
    p.suffix = text.mid(i);
    return p;
}

QString groupThousands(const QString& digits) {
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype k = 0; k < n; ++k) {
        if (k > 0 && (n - k) % 3 == 0) out += QLatin1Char(',');
        out += digits[k];
    }
    return out;
}

}  // namespace

QString formatNumber(const Decimal& value, const QString& pattern) {
    if (pattern.isEmpty()) return value.toString();
    const Pattern p = parsePattern(pattern);

    const Decimal r = value.rounded(p.maxDecimals);
    // toFixed(6) gives every digit the type holds, sign apart.
    const QString plain = r.abs().toFixed(Decimal::kScale);
    const qsizetype point = plain.indexOf(QLatin1Char('.'));

    QString integer = plain.left(point);
    if (integer == QLatin1String("0")) integer.clear();  // "#" writes no lone zero
    integer = integer.rightJustified(p.minIntegerDigits, QLatin1Char('0'));
    if (p.grouping) integer = groupThousands(integer);

    QString decimals = plain.mid(point + 1).left(p.maxDecimals);
    decimals = decimals.leftJustified(p.maxDecimals, QLatin1Char('0'));
    while (decimals.size() > p.minDecimals && decimals.endsWith(QLatin1Char('0'))) decimals.chop(1);

    QString text = p.prefix + integer;
    if (!decimals.isEmpty()) text += QLatin1Char('.') + decimals;
    text += p.suffix;
    return r.isNegative() ? QLatin1Char('-') + text : text;
}

QString formatMoney(const Decimal& value) {
    return formatNumber(value, QStringLiteral("#,##0.00"));
}

QString fixed2(const Decimal& value) { return formatNumber(value, QStringLiteral("0.00")); }

}  // namespace platform
