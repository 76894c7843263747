// The validation patterns: the substitute UUID's, entry 20, as a table.
#include <gtest/gtest.h>

#include "cancellation/ValidacionPatrones.h"

namespace {

TEST(ValidacionPatrones, TheUuidPatternTakesEitherCaseAndNothingElse) {
    // Fills PatronesValidacion. Each test calls it, so the table is ready whatever order the tests
    // run in.
    cancellation::InicializaExpresiones();
    // Twenty-one entries, so kPatronUUID, entry 20, is the last one.
    ASSERT_EQ(cancellation::PatronesValidacion.size(), 21);
    const QString uuid = cancellation::PatronesValidacion[cancellation::kPatronUUID];
    // The empty string passes, so this pattern alone does not reject an empty substitute box. A
    // value fails without hyphens, with braces, with any surrounding blank or newline, with a
    // non-hex digit, or at 35 characters.
    const struct {
        const char* texto;
        bool pasa;
    } casos[] = {
        {"6f0b8c1a-3d2e-4f5a-9b7c-1e2d3c4b5a69", true},
        {"6F0B8C1A-3D2E-4F5A-9B7C-1E2D3C4B5A69", true},
        {"6F0b8C1a-3D2E-4f5A-9B7C-1E2D3C4B5A69", true},
        {"", true},
        {"6F0B8C1A3D2E4F5A9B7C1E2D3C4B5A69", false},
        {"{6F0B8C1A-3D2E-4F5A-9B7C-1E2D3C4B5A69}", false},
        {" 6F0B8C1A-3D2E-4F5A-9B7C-1E2D3C4B5A69", false},
        {"6F0B8C1A-3D2E-4F5A-9B7C-1E2D3C4B5A69 ", false},
        {"6F0B8C1A-3D2E-4F5A-9B7C-1E2D3C4B5A69\n", false},
        {"6G0B8C1A-3D2E-4F5A-9B7C-1E2D3C4B5A69", false},
        {"6F0B8C1A-3D2E-4F5A-9B7C-1E2D3C4B5A6", false},
    };
    // EvaluaExpresion tells whether the whole text matches the pattern; a failing case prints its
    // text.
    for (const auto& c : casos)
        EXPECT_EQ(cancellation::EvaluaExpresion(uuid, QString::fromUtf8(c.texto)), c.pasa)
            << c.texto;
}

TEST(ValidacionPatrones, OtherEntriesAnchorTheirWholeText) {
    cancellation::InicializaExpresiones();
    const auto& p = cancellation::PatronesValidacion;
    // Entry 0 takes an upper-case RFC, with Ñ and & too. It refuses lower case and a date with
    // month 13.
    EXPECT_TRUE(cancellation::EvaluaExpresion(p[0], "EKU9003173C9"));
    EXPECT_TRUE(cancellation::EvaluaExpresion(p[0], "ÑAM&800101AB1"));
    EXPECT_FALSE(cancellation::EvaluaExpresion(p[0], "eku9003173C9"));
    EXPECT_FALSE(cancellation::EvaluaExpresion(p[0], "EKU9013173C9"));
    // Entry 16 accepts years up to 2099 only.
    EXPECT_TRUE(cancellation::EvaluaExpresion(p[16], "2099"));
    EXPECT_FALSE(cancellation::EvaluaExpresion(p[16], "2100"));
    EXPECT_TRUE(cancellation::EvaluaExpresion(p[15], "ABC123"));
    EXPECT_FALSE(cancellation::EvaluaExpresion(p[15], "ABC-23"));
    // Entry 2 refuses a pipe inside the text.
    EXPECT_FALSE(cancellation::EvaluaExpresion(p[2], "a|b"));
    // Some entries are copies: 10 equals 8, 12 equals 4, and 17 equals 15.
    EXPECT_EQ(p[10], p[8]);
    EXPECT_EQ(p[12], p[4]);
    EXPECT_EQ(p[17], p[15]);
}

}  // namespace
