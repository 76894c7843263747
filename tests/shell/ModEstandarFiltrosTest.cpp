// Tests of the keystroke filters, alone and bound to a text box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include "shell/ModEstandarFiltros.h"
#include "shell/forms/ModEstandarFiltroCaja.h"

namespace {

using namespace ModEstandar;

// Each case lists characters the filter must return unchanged and characters it must turn into a
// null QChar; the strings are UTF-16 so that accented letters and U+212A each stay one QChar.
struct CasoFiltro {
    const char* nombre;
    FiltroTecla filtro;
    const char16_t* pasan;
    const char16_t* caen;
};

// Carriage return and backspace sit in every kept set, so editing keys always pass, while the
// space, '.', '-' and '@' are dropped by SoloNumeros and SoloCaracteresRFC.
const CasoFiltro kFiltros[] = {
    {"SoloNumeros", SoloNumeros, u"0123456789\r\b", u"a.-ñ@ "},
    {"SoloCaracteresValidos", SoloCaracteresValidos, u"09azAZñÑáéíóúÁÉÍÓÚ\"/-+*.:_,()[]$%&#' \r\b",
     u"@!?=;<>{}~|\\^¿¡üÜøàè€\t\n\u212A"},
    {"SoloCaracteresRFC", SoloCaracteresRFC, u"09azAZñÑ&\r\b", u"-. @áÉ_\u212A"},
};

// A dropped character is reported as a null QChar, not as some replacement, which is why the test
// checks isNull rather than comparing against a value.
TEST(FiltrosTecla, KeepAllowedCharactersUnchangedAndDropTheRest) {
    for (const CasoFiltro& f : kFiltros) {
        for (const QChar c : QString::fromUtf16(f.pasan))
            EXPECT_EQ(f.filtro(c), c)
                << f.nombre << " should keep U+" << std::hex << int(c.unicode());
        for (const QChar c : QString::fromUtf16(f.caen))
            EXPECT_TRUE(f.filtro(c).isNull())
                << f.nombre << " should drop U+" << std::hex << int(c.unicode());
    }
}

TEST(FiltrosTecla, RfcKeepsEnyeAndCase) {
    EXPECT_EQ(SoloCaracteresRFC(u'Ñ'), QChar(u'Ñ'));
    EXPECT_EQ(SoloCaracteresRFC(u'ñ'), QChar(u'ñ'));
    EXPECT_EQ(SoloCaracteresRFC(u'b'), QChar(u'b'));
}

// FiltraTexto keeps a character only where the filter returns it non-null: "1a2.3 4" through
// SoloNumeros loses 'a', '.' and the blanks and gives "1234"; an empty text gives an empty text.
TEST(FiltrosTecla, FiltraTextoDropsWhatTheFilterDrops) {
    EXPECT_EQ(FiltraTexto(QStringLiteral("1a2.3 4"), SoloNumeros), QStringLiteral("1234"));
    EXPECT_EQ(FiltraTexto(QStringLiteral("peña-ñ@x&"), SoloCaracteresRFC),
              QStringLiteral("peñañx&"));
    EXPECT_EQ(FiltraTexto(QString(), SoloNumeros), QString());
}

// Each character goes out as a press and a release with key code 0 and the character as the event
// text, so the box sees only text, as from real typing.
void teclea(QLineEdit& caja, const QString& texto) {
    for (const QChar c : texto) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&caja, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&caja, &release);
    }
}

// The textChanged counter shows that the three digits each changed the text once and that 'a' and
// '.' were stopped before they reached the box.
TEST(AplicaFiltro, TypedKeysOutsideTheSetNeverReachTheBox) {
    QLineEdit caja;
    AplicaFiltro(&caja, SoloNumeros);
    int cambios = 0;
    QObject::connect(&caja, &QLineEdit::textChanged, [&] { ++cambios; });
    teclea(caja, QStringLiteral("1a2.3"));
    EXPECT_EQ(caja.text(), QStringLiteral("123"));
    EXPECT_EQ(cambios, 3);  // the dropped keys changed nothing, not even briefly
}

// The cursor sits between 'A' and 'B'; "x-ñ 1@" filtered by the RFC set leaves "xñ1", which gives
// "Axñ1B", and the cursor moves past the three inserted characters, from 1 to 4. The ASSERT stops
// the test where no clipboard keeps the text.
TEST(AplicaFiltro, PastedTextIsFilteredAndTheCursorFollows) {
    QLineEdit caja;
    AplicaFiltro(&caja, SoloCaracteresRFC);
    caja.setText(QStringLiteral("AB"));
    caja.setCursorPosition(1);
    QApplication::clipboard()->setText(QStringLiteral("x-ñ 1@"));
    ASSERT_EQ(QApplication::clipboard()->text(), QStringLiteral("x-ñ 1@")) << "no clipboard here";
    caja.paste();
    EXPECT_EQ(caja.text(), QStringLiteral("Axñ1B"));
    EXPECT_EQ(caja.cursorPosition(), 4);
}

// insert() goes through the filter just like typing does, while setText() does not.
TEST(AplicaFiltro, InsertedTextIsFilteredAndProgramTextIsKept) {
    QLineEdit caja;
    AplicaFiltro(&caja, SoloNumeros);
    caja.insert(QStringLiteral("12.50 MXN"));
    EXPECT_EQ(caja.text(), QStringLiteral("1250"));
    // What the program loads is not the operator's typing: it stays whole.
    caja.setText(QStringLiteral("1500.00"));
    EXPECT_EQ(caja.text(), QStringLiteral("1500.00"));
}

// If both filters were active, SoloNumeros would drop 'a'; "a1" shows that only SoloCaracteresRFC
// is left, and it drops '-'.
TEST(AplicaFiltro, ApplyingAgainReplacesTheFilter) {
    QLineEdit caja;
    AplicaFiltro(&caja, SoloNumeros);
    AplicaFiltro(&caja, SoloCaracteresRFC);
    teclea(caja, QStringLiteral("a1-"));
    EXPECT_EQ(caja.text(), QStringLiteral("a1"));
}

}  // namespace
