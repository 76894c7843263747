// Parsing, rounding, exact multiplication and division, and text forms of Decimal.
#include "platform/Decimal.h"

#include <cstdint>
#include <limits>

namespace platform {

namespace {

using u128 = unsigned __int128;

// Spelled out: numeric_limits need not know __int128 in strict standard mode.
constexpr u128 kMaxMagnitude = ~u128(0) >> 1;
constexpr __int128 kMaxRaw = static_cast<__int128>(kMaxMagnitude);

u128 magnitude(__int128 v) { return v < 0 ? u128(0) - static_cast<u128>(v) : static_cast<u128>(v); }

__int128 powerOfTen(int exponent) {
    __int128 result = 1;
    for (int i = 0; i < exponent; ++i) result *= 10;
    return result;
}

// Full 256-bit product of two unsigned 128-bit values, as high and low halves.
struct Wide {
    u128 hi = 0;
    u128 lo = 0;
};

Wide multiplyWide(u128 a, u128 b) {
    const u128 mask = std::numeric_limits<std::uint64_t>::max();
    const u128 a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
    const u128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const u128 mid = (p00 >> 64) + (p01 & mask) + (p10 & mask);
    return {p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64), (p00 & mask) | (mid << 64)};
}

// round(|a| * |b| / |c|) half away from zero, with the sign of the operands. The
// intermediate product is 256 bits wide, so nothing is lost before the division;
// a result beyond the 128-bit range saturates at its ends.
__int128 mulDivRounded(__int128 a, __int128 b, __int128 c) {
    const bool negative = ((a < 0) != (b < 0)) != (c < 0);
    const u128 divisor = magnitude(c);
    const Wide n = multiplyWide(magnitude(a), magnitude(b));

    u128 quotient = 0;
    u128 remainder = 0;
    bool overflow = false;
    if (n.hi == 0) {
        quotient = n.lo / divisor;
        remainder = n.lo % divisor;
    } else if (n.hi >= divisor) {
        overflow = true;  // the quotient needs more than 128 bits
    } else {
        // Shift-subtract long division; the remainder stays below the divisor
        // (at most 2^127), so shifting it left never loses a bit.
        remainder = n.hi;
        for (int bit = 127; bit >= 0; --bit) {
            remainder = (remainder << 1) | ((n.lo >> bit) & 1);
            quotient <<= 1;
            if (remainder >= divisor) {
                remainder -= divisor;
                quotient |= 1;
            }
        }
    }
    if (!overflow && remainder >= divisor - remainder) ++quotient;
    if (overflow || quotient > kMaxMagnitude) return negative ? -kMaxRaw : kMaxRaw;
    const __int128 signedQuotient = static_cast<__int128>(quotient);
    return negative ? -signedQuotient : signedQuotient;
}

QString digitsOf(u128 value) {
    if (value == 0) return QStringLiteral("0");
    char buffer[48];
    int pos = sizeof buffer;
    while (value != 0) {
        buffer[--pos] = static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    }
    return QString::fromLatin1(buffer + pos, static_cast<qsizetype>(sizeof buffer) - pos);
}

// The six fractional digits of a magnitude, zero padded.
QString sixDecimals(u128 value) {
    return digitsOf(value % 1000000).rightJustified(Decimal::kScale, QLatin1Char('0'));
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

std::optional<Decimal> Decimal::parse(const QString& text) {
    const QString s = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = s.size();
    bool negative = false;
    auto takeSign = [&] {
        if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
            negative = s[i] == QLatin1Char('-');
            ++i;
            return true;
        }
        return false;
    };
    // A sign and a dollar sign, in either order: "-$1.00" and "$-1.00".
    const bool signFirst = takeSign();
    if (i < n && s[i] == QLatin1Char('$')) {
        ++i;
        if (!signFirst) takeSign();
    }

    const __int128 limit = kMaxRaw / kFactor;
    __int128 units = 0;
    int integerDigits = 0;
    // Integer part: digit groups separated by single commas ("1,234", "12,34").
    while (i < n) {
        if (isDigit(s[i])) {
            const int digit = s[i].unicode() - '0';
            if (units > (limit - digit) / 10) return std::nullopt;
            units = units * 10 + digit;
            ++integerDigits;
            ++i;
        } else if (s[i] == QLatin1Char(',') && integerDigits > 0 && i + 1 < n &&
                   isDigit(s[i + 1])) {
            ++i;
        } else {
            break;
        }
    }

    __int128 fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(s[i])) {
            const int digit = s[i].unicode() - '0';
            if (fractionDigits < kScale) {
                fraction = fraction * 10 + digit;
            } else if (fractionDigits == kScale) {
                roundUp = digit >= 5;  // half away from zero on the magnitude
            }
            ++fractionDigits;
            ++i;
        }
    }
    if (i != n || integerDigits + fractionDigits == 0) return std::nullopt;

    for (int k = fractionDigits; k < kScale; ++k) fraction *= 10;
    const u128 whole = static_cast<u128>(units * kFactor);
    const u128 rest = static_cast<u128>(fraction) + (roundUp ? 1 : 0);
    if (rest > kMaxMagnitude - whole) return std::nullopt;
    const __int128 raw = static_cast<__int128>(whole + rest);
    return fromRaw(negative ? -raw : raw);
}

Decimal Decimal::fromText(const QString& text) { return parse(text).value_or(Decimal()); }

Decimal Decimal::rounded(int places) const {
    if (places >= kScale) return *this;
    if (places < 0) places = 0;
    const __int128 unit = powerOfTen(kScale - places);
    __int128 q = raw_ / unit;
    const __int128 r = raw_ % unit;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice >= unit) q += raw_ < 0 ? -1 : 1;
    return fromRaw(q * unit);
}

long long Decimal::integerPart() const { return static_cast<long long>(raw_ / kFactor); }

QString Decimal::toString() const {
    // One buffer and one allocation: this runs for every amount bound to a statement.
    const u128 m = magnitude(raw_);
    char buffer[64];
    int pos = sizeof buffer;
    unsigned fraction = static_cast<unsigned>(m % 1000000);
    u128 whole = m / 1000000;
    int places = kScale;
    while (places > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    for (int i = 0; i < places; ++i) {
        buffer[--pos] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    if (places > 0) buffer[--pos] = '.';
    if (whole == 0) buffer[--pos] = '0';
    if (whole <= static_cast<u128>(UINT64_MAX)) {
        for (auto w = static_cast<uint64_t>(whole); w != 0; w /= 10)
            buffer[--pos] = static_cast<char>('0' + w % 10);
    } else {
        for (; whole != 0; whole /= 10)
            buffer[--pos] = static_cast<char>('0' + static_cast<int>(whole % 10));
    }
    if (raw_ < 0) buffer[--pos] = '-';
    return QString::fromLatin1(buffer + pos, static_cast<qsizetype>(sizeof buffer) - pos);
}

QString Decimal::toFixed(int places) const {
    if (places < 0) places = 0;
    const Decimal r = rounded(places);
    const u128 m = magnitude(r.raw_);
    QString text = digitsOf(m / 1000000);
    if (places > 0) {
        QString fraction = sixDecimals(m);
        if (places < kScale) fraction.truncate(places);
        text += QLatin1Char('.') + fraction.leftJustified(places, QLatin1Char('0'));
    }
    return r.raw_ < 0 ? QLatin1Char('-') + text : text;
}

double Decimal::toDouble() const { return toString().toDouble(); }

Decimal Decimal::operator*(const Decimal& o) const {
    return fromRaw(mulDivRounded(raw_, o.raw_, kFactor));
}

Decimal Decimal::operator/(const Decimal& o) const {
    if (o.raw_ == 0) return Decimal();
    return fromRaw(mulDivRounded(raw_, kFactor, o.raw_));
}

}  // namespace platform
