// Decimal: parsing, rounding half away from zero, exact products and quotients, text forms.
#include <gtest/gtest.h>

#include "platform/Decimal.h"

using platform::Decimal;

namespace platform {
// Readable failure messages.
void PrintTo(const Decimal& d, std::ostream* os) { *os << d.toString().toStdString(); }
}  // namespace platform

namespace {

// Only for texts the parser accepts: a refused text leaves the optional empty, and value() then
// throws, ending the test at that line.
Decimal dec(const char* text) { return Decimal::parse(QString::fromUtf8(text)).value(); }

// One row of the parse table: the input text and the text toString() should give back for it.
struct ParseCase {
    const char* text;
    const char* canonical;  // nullptr: refused
};

class DecimalParse : public ::testing::TestWithParam<ParseCase> {};

// Each row checks both ways in. A refused text gives parse() nothing, and fromText() turns the
// same text into zero instead of failing. An accepted one must print back in canonical form.
TEST_P(DecimalParse, AcceptsOrRefuses) {
    const ParseCase& c = GetParam();
    const auto parsed = Decimal::parse(QString::fromUtf8(c.text));
    if (c.canonical == nullptr) {
        EXPECT_FALSE(parsed.has_value()) << c.text;
        EXPECT_TRUE(Decimal::fromText(QString::fromUtf8(c.text)).isZero());
    } else {
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->toString(), QString::fromLatin1(c.canonical)) << c.text;
    }
}

// Accepted shapes are: a sign before or after one dollar sign, commas only in groups of three
// before the point, and surrounding whitespace. Values round to six decimals half away from zero,
// so -2.1234565 gives -2.123457 and 0.9999995 carries to 1. A 36-digit integer is beyond the range
// and is refused, not saturated.
INSTANTIATE_TEST_SUITE_P(
    Table, DecimalParse,
    ::testing::Values(
        ParseCase{"0", "0"}, ParseCase{"-1234.5", "-1234.5"}, ParseCase{"+7", "7"},
        ParseCase{"1,234.50", "1234.5"}, ParseCase{"$1,234.50", "1234.5"},
        ParseCase{"-$1,234,567.891", "-1234567.891"}, ParseCase{"$-3", "-3"},
        ParseCase{"  12 ", "12"}, ParseCase{"\t-0.5\n", "-0.5"}, ParseCase{".25", "0.25"},
        ParseCase{"5.", "5"}, ParseCase{"007.100", "7.1"}, ParseCase{"-0", "0"},
        ParseCase{"0.0000005", "0.000001"}, ParseCase{"0.0000004999", "0"},
        ParseCase{"-2.1234565", "-2.123457"}, ParseCase{"0.9999995", "1"},
        ParseCase{"123456789012345678901234.123456", "123456789012345678901234.123456"},
        ParseCase{"", nullptr}, ParseCase{"   ", nullptr}, ParseCase{".", nullptr},
        ParseCase{"-", nullptr}, ParseCase{"$", nullptr}, ParseCase{"1e3", nullptr},
        ParseCase{"1.2.3", nullptr}, ParseCase{"12a", nullptr}, ParseCase{"abc", nullptr},
        ParseCase{",123", nullptr}, ParseCase{"1,,234", nullptr}, ParseCase{"1,", nullptr},
        ParseCase{"1.234,5", nullptr}, ParseCase{"--1", nullptr}, ParseCase{"1 000", nullptr},
        ParseCase{"- 1", nullptr}, ParseCase{"$$1", nullptr},
        ParseCase{"999999999999999999999999999999999999", nullptr}));

// Exact decimal digits make the ties real. Here 1.005 to two places is 1.01, while a double
// holding 1.005 sits just below the tie. A negative value that rounds to zero is written without a
// sign, so -0.004 gives 0.00.
TEST(Decimal, RoundedAndFixedGoHalfAwayFromZero) {
    struct Case {
        const char* value;
        int places;
        const char* fixed;
    };
    const Case cases[] = {
        {"2.675", 2, "2.68"},
        {"1.005", 2, "1.01"},
        {"-1.005", 2, "-1.01"},
        {"0.125", 2, "0.13"},
        {"0.124999", 2, "0.12"},
        {"-0.004", 2, "0.00"},
        {"1500", 2, "1500.00"},
        {"2.5", 0, "3"},
        {"-2.5", 0, "-3"},
        {"9.9999", 3, "10.000"},
        {"1.2345675", 6, "1.234568"},
        {"3.1", 8, "3.10000000"},
    };
    for (const Case& c : cases) {
        const Decimal v = dec(c.value);
        EXPECT_EQ(v.toFixed(c.places), QString::fromLatin1(c.fixed)) << c.value;
        // rounded() must land on the same value as parsing the fixed text, so the two forms cannot
        // drift apart.
        EXPECT_EQ(v.rounded(c.places), dec(c.fixed)) << c.value;
    }
}

TEST(Decimal, ProductsAndQuotientsRoundToSixDecimals) {
    struct Case {
        const char* a;
        char op;
        const char* b;
        const char* result;
    };
    // Tracing the 256-bit row: (1e15 - 1e-6) squared is 1e30 - 2e9 + 1e-12, and the last term
    // rounds away, leaving 999999999999999999998000000000. Dividing by zero gives zero rather than
    // failing.
    const Case cases[] = {
        {"0.001", '*', "0.0005", "0.000001"},  // 5e-7 rounds up
        {"-0.001", '*', "0.0005", "-0.000001"},
        {"0.001", '*', "0.0004", "0"},
        {"1234.56", '*', "0.16", "197.5296"},
        {"1000000000000000", '*', "1000000000000000", "1000000000000000000000000000000"},
        {"999999999999999.999999", '*', "999999999999999.999999",
         "999999999999999999998000000000"},  // 256-bit intermediate product
        {"123456789012.345678", '*', "-3.5", "-432098761543.209873"},
        {"1", '/', "3", "0.333333"},
        {"2", '/', "3", "0.666667"},
        {"-2", '/', "3", "-0.666667"},
        {"1", '/', "-0.000001", "-1000000"},
        {"1000000000000000", '/', "0.000003", "333333333333333333333.333333"},
        {"1000000000000000000000000000000", '/', "3", "333333333333333333333333333333.333333"},
        {"2000000000000000000000000000000", '/', "-3", "-666666666666666666666666666666.666667"},
        {"10", '/', "0", "0"},
    };
    for (const Case& c : cases) {
        const Decimal r = c.op == '*' ? dec(c.a) * dec(c.b) : dec(c.a) / dec(c.b);
        EXPECT_EQ(r.toString(), QString::fromLatin1(c.result)) << c.a << c.op << c.b;
    }
}

TEST(Decimal, ResultsBeyondTheRangeSaturate) {
    // Shifting all ones right once clears the top bit, giving 2^127 - 1, the largest signed
    // 128-bit raw value.
    const Decimal largest = Decimal::fromRaw(static_cast<__int128>(~(unsigned __int128)0 >> 1));
    const Decimal big = dec("100000000000000000000000000000");  // 1e29
    // 1e29 squared is 1e58, and 1e29 / 0.000001 is 1e35. Both are past the range, so each clamps
    // to the largest value of its sign.
    EXPECT_EQ(big * big, largest);
    EXPECT_EQ(-big * big, -largest);
    EXPECT_EQ(big / dec("0.000001"), largest);
}

TEST(Decimal, ConversionsAndAccessors) {
    // integerPart() drops the fraction toward zero, so -12.75 gives -12, not -13.
    EXPECT_EQ(dec("-12.75").integerPart(), -12);
    EXPECT_EQ(dec("12.999999").integerPart(), 12);
    EXPECT_EQ(dec("-0.75").abs(), dec("0.75"));
    EXPECT_DOUBLE_EQ(dec("1234.56").toDouble(), 1234.56);
    EXPECT_EQ(Decimal(42).toString(), QStringLiteral("42"));
    EXPECT_EQ(Decimal(-3LL).toFixed(2), QStringLiteral("-3.00"));
    EXPECT_LT(dec("-0.000001"), Decimal());
    Decimal sum = dec("0.1");
    sum += dec("0.2");
    // 0.1 + 0.2 comes to exactly 0.3, unlike in binary floating point.
    EXPECT_EQ(sum, dec("0.3"));
}

}  // namespace
