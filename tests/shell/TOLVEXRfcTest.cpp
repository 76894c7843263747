// Tests of the RFC structure check.
#include <gtest/gtest.h>

#include "shell/TOLVEXRfc.h"

namespace {

TEST(ValidaConfiguracionRFC, AnswersWhetherTheShapeIsWrong) {
    struct C {
        const char16_t* rfc;
        bool mal;
    };
    const C casos[] = {
        {u"XAXX010101000", false},  // person, generic
        {u"abc010203ab1", false},   // case is ignored
        {u"ÑAB010203AB1", false},   // Ñ belongs to the SAT's letters
        {u"PEÑA800101AB1", false},
        {u"A&B010203AB1", false},
        {u"ABC0102031Ñ&", false},
        {u"ABC01020XAB1", true},   // a letter among the digits
        {u"ABCD0102031A", true},   // a 12-character key with four letters
        {u"ABC0102031AB1", true},  // a 13-character key with three letters
        {u" ABC010203AB", true},   // not trimmed
        {u"ABC010203AB ", true},
        {u"ÁBC010203AB1", true},  // accented letters are not letters of an RFC
        {u"ABC010203A-1", true},
        {u"ABC010203AB", true},     // 11
        {u"ABCD010203AB12", true},  // 14
        {u"", true},
    };
    for (const C& c : casos)
        EXPECT_EQ(TOLVEX::ValidaConfiguracionRFC(QString::fromUtf16(c.rfc)), c.mal)
            << QString::fromUtf16(c.rfc).toStdString();
}

}  // namespace
