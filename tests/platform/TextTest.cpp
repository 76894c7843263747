// Text helpers: XPath-style whitespace collapsing, trailing-blank trimming, accent-blind
// comparison.
#include <gtest/gtest.h>

#include "platform/Text.h"

namespace text = platform::text;

namespace {

// Reads each literal as UTF-8, so the accented letters and the U+00A0 case below arrive as single
// characters.
QString u(const char* s) { return QString::fromUtf8(s); }

TEST(Text, CollapseWhitespace) {
    // Only space, tab, CR and LF are folded and trimmed: the non-breaking spaces and the vertical
    // tab come back untouched because XML does not count them as whitespace.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {" \t\r\n ", ""},
        {"  Juan   Perez  ", "Juan Perez"},
        {"a\r\nb\tc \n d", "a b c d"},
        {"sin cambio", "sin cambio"},
        {"a\u00A0\u00A0b", "a\u00A0\u00A0b"},  // not XML whitespace
        {"a\vb", "a\vb"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(text::collapseWhitespace(u(in)).toStdString(), out) << in;
}

TEST(Text, TrimRightDropsTrailingSpacesOnly) {
    EXPECT_EQ(text::trimRight(u("  ABC  ")), u("  ABC"));
    // A trailing tab counts as content: only spaces are dropped.
    EXPECT_EQ(text::trimRight(u("ABC\t")), u("ABC\t"));
    EXPECT_EQ(text::trimRight(u("   ")), u(""));
}

TEST(Text, FoldAccents) {
    EXPECT_EQ(text::foldAccents(u("áéíóú ÁÉÍÓÚ üÜ àç")), u("aeiou AEIOU uU ac"));
    // By default ñ and Ñ are kept; only Enye::Fold turns them into n and N.
    EXPECT_EQ(text::foldAccents(u("Peña NUÑEZ")), u("Peña NUÑEZ"));
    EXPECT_EQ(text::foldAccents(u("Peña NUÑEZ"), text::Enye::Fold), u("Pena NUNEZ"));
    // Already decomposed input comes back composed.
    EXPECT_EQ(text::foldAccents(u("n\u0303o\u0301")), u("ño"));
    // Marks that stand alone, with no letter to sit on, are left as they are.
    EXPECT_EQ(text::foldAccents(u("°´ 1-A")), u("°´ 1-A"));
}

TEST(Text, EqualsCaseAccentBlind) {
    // Case and accents are ignored, but ñ never matches n, and trailing blanks still count.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"Efectivo", "efectivo", true},
        {"Efectivo", "ÉFECTIVO", true},
        {"Pensión", "PENSION", true},
        {"Pingüino", "pinguino", true},
        {"año", "AÑO", true},
        {"año", "ano", false},
        {"Efectivo", "Efectivo ", false},
        {"", "", true},
    };
    for (const auto& [a, b, equal] : cases) {
        EXPECT_EQ(text::equalsCaseAccentBlind(u(a), u(b)), equal) << a << " / " << b;
    }
}

}  // namespace
