// Fixed-point decimal for money and quantities: never binary floating point.
#pragma once

#include <QString>
#include <compare>
#include <optional>

namespace platform {

// A signed decimal with six fractional digits held in a 128-bit integer.
// Rounding is always half away from zero.
class Decimal {
public:
    static constexpr int kScale = 6;

    constexpr Decimal() = default;
    Decimal(int units) : raw_(static_cast<__int128>(units) * kFactor) {}
    Decimal(long long units) : raw_(static_cast<__int128>(units) * kFactor) {}

    // Parses "-1234.5", "1,234.50", "$1,234.50", "  12 ", "1e3" is refused.
    // Digits beyond the sixth decimal are rounded half away from zero. C locale.
    static std::optional<Decimal> parse(const QString& text);
    // Like parse, but an empty or invalid text gives zero.
    static Decimal fromText(const QString& text);
    static Decimal fromRaw(__int128 raw) {
        Decimal d;
        d.raw_ = raw;
        return d;
    }

    __int128 raw() const { return raw_; }
    // Rounded to `places` decimals (0..6), half away from zero.
    Decimal rounded(int places) const;
    Decimal abs() const { return raw_ < 0 ? fromRaw(-raw_) : *this; }
    bool isZero() const { return raw_ == 0; }
    bool isNegative() const { return raw_ < 0; }
    long long integerPart() const;  // truncated toward zero
    // Canonical text: "-1234.5", "0", "12.000001"; no grouping, minimal decimals.
    QString toString() const;
    // Exactly `places` decimals after rounding: toFixed(2) of 1500 is "1500.00".
    QString toFixed(int places) const;
    // Nearest double, for display-only uses (charts, widgets); never for arithmetic.
    double toDouble() const;

    Decimal operator-() const { return fromRaw(-raw_); }
    Decimal operator+(const Decimal& o) const { return fromRaw(raw_ + o.raw_); }
    Decimal operator-(const Decimal& o) const { return fromRaw(raw_ - o.raw_); }
    // Products and quotients are rounded to six decimals, half away from zero.
    // They are exact up to the rounding for any operands whose result fits
    // (about 1.7e32); a result beyond that saturates at the largest magnitude.
    Decimal operator*(const Decimal& o) const;
    // Division by zero gives zero; callers that care check first.
    Decimal operator/(const Decimal& o) const;
    Decimal& operator+=(const Decimal& o) {
        raw_ += o.raw_;
        return *this;
    }
    Decimal& operator-=(const Decimal& o) {
        raw_ -= o.raw_;
        return *this;
    }
    Decimal& operator*=(const Decimal& o) { return *this = *this * o; }
    Decimal& operator/=(const Decimal& o) { return *this = *this / o; }
    bool operator==(const Decimal& o) const { return raw_ == o.raw_; }
    std::strong_ordering operator<=>(const Decimal& o) const { return raw_ <=> o.raw_; }

private:
    static constexpr __int128 kFactor = 1000000;
    __int128 raw_ = 0;
};

}  // namespace platform
