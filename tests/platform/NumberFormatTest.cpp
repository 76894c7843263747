// Number patterns: grouping, required and optional digits, literal prefix, rounding and sign.
#include <gtest/gtest.h>

#include "platform/NumberFormat.h"

using platform::Decimal;

namespace {

Decimal dec(const char* text) { return Decimal::parse(QString::fromLatin1(text)).value(); }

TEST(NumberFormat, PatternTable) {
    struct Case {
        const char* value;
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        // Rounding half away from zero at the last written place.
        {"2.675", "0.00", "2.68"},
        {"1.005", "0.00", "1.01"},
        {"0.125", "0.00", "0.13"},
        {"0.125", "#,##0.00", "0.13"},
        {"-1.005", "0.00", "-1.01"},
        {"0.5", "0", "1"},
        {"-0.5", "0", "-1"},
        {"-0.004", "0.00", "0.00"},  // no negative zero
        {"-0.004", "$#,##0.00", "$0.00"},
        // Grouping, literal prefix and sign.
        {"-1234.5", "#,##0.00", "-1,234.50"},
        {"0", "#,##0.00", "0.00"},
        {"999.999", "#,##0.00", "1,000.00"},
        {"1234567.891", "$#,##0.00", "$1,234,567.89"},
        {"-1234.5", "$#,##0.00", "-$1,234.50"},
        {"1234.5", "$ #,##0.00", "$ 1,234.50"},
        {"123456.5", "#,##0.000000", "123,456.500000"},
        // No grouping: the integer part is written whole.
        {"1500", "0.00", "1500.00"},
        {"1234567.5", "######0.00", "1234567.50"},
        {"0.07", "####0.00", "0.07"},
        {"0.1234567", "0.000000", "0.123457"},
        // Optional decimals: trailing zeros dropped down to the required ones.
        {"12.5", "#0.00####", "12.50"},
        {"12.123456", "#0.00####", "12.123456"},
        {"12.1230", "#0.00####", "12.123"},
        {"16.66666", "######0.00##", "16.6667"},
        {"3.100055", "######0.000##", "3.10006"},
        {"3", "######0.000##", "3.000"},
        // Zero-padded integers.
        {"7", "00", "07"},
        {"7", "000", "007"},
        {"1234", "000", "1234"},
        {"5", "##000", "005"},
        {"16", "##0", "16"},
        {"0.4", "#", ""},  // "#" writes no lone zero
        {"0.25", "#.00", ".25"},
        {"1234.5", "", "1234.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            platform::formatNumber(dec(c.value), QString::fromLatin1(c.pattern)).toStdString(),
            c.expected)
            << c.value << " with " << c.pattern;
    }
}

TEST(NumberFormat, Shorthands) {
    EXPECT_EQ(platform::formatMoney(dec("1234567.125")), QStringLiteral("1,234,567.13"));
    EXPECT_EQ(platform::formatMoney(dec("-0.5")), QStringLiteral("-0.50"));
    EXPECT_EQ(platform::fixed2(dec("1234567.125")), QStringLiteral("1234567.13"));
}

}  // namespace
