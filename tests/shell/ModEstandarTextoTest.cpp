// Tests of the text clean-up routines and the keys taken out of list texts.
#include <gtest/gtest.h>

#include "shell/ModEstandarTexto.h"

namespace {

using ModEstandar::EscapaApostrofes;
using ModEstandar::LimpiaCadena;
using ModEstandar::ObtenClaveNumerica;
using ModEstandar::ObtenClaveSeparador;

TEST(LimpiaCadena, CleansText) {
    const std::pair<const char16_t*, const char16_t*> casos[] = {
        {u"", u""},
        {u"    ", u""},
        {u" O'Brien, S.A. ", u"OBrien S.A."},
        // The typographic apostrophe and the acute accent give one apostrophe.
        {u"José’s", u"José's"},
        {u"D´Angelo", u"D'Angelo"},
        {u"Nº 5", u"No 5"},
        {u"1°", u"1o"},
        {u"1ª", u"1a"},
        {u"a  (b)", u"a b"},
        // A character removed at the end can leave one blank there.
        {u"x (", u"x "},
        {u"uno\r\ndos", u"unodos"},
        {u"a\tb\vc\bd`e", u"abcde"},
        {u"ØxøyØ", u"xy"},
        {u"“cita”", u"\"cita”"},
        {u"dice \"hola\"", u"dice \"hola\""},
        {u"a   b    c", u"a b c"},
        // Removals inside a text can bring blanks together.
        {u"a , b", u"a b"},
        {u"  ''  ", u""},
        // Tabs at the ends are not blanks: they go in a later step.
        {u"\t hola \t", u" hola "},
    };
    for (const auto& [entrada, esperado] : casos)
        EXPECT_EQ(LimpiaCadena(QString::fromUtf16(entrada)), QString::fromUtf16(esperado))
            << QString::fromUtf16(entrada).toStdString();
}

TEST(EscapaApostrofes, DoublesEveryApostropheOnly) {
    EXPECT_EQ(EscapaApostrofes(QStringLiteral("O'Brien")), QStringLiteral("O''Brien"));
    EXPECT_EQ(EscapaApostrofes(QStringLiteral("''")), QStringLiteral("''''"));
    EXPECT_EQ(EscapaApostrofes(QStringLiteral("sin cambios´’")), QStringLiteral("sin cambios´’"));
}

TEST(ObtenClaveNumerica, CollectsDigitsAndCommasOrKeepsTheText) {
    const std::pair<const char*, const char*> casos[] = {
        {"02 Sueldos", "02"},
        {"Sueldos", "Sueldos"},
        {"001 Ingreso 2024", "0012024"},
        {"1,000 pesos", "1,000"},
        {"Otros", "Otros"},
        {"", ""},
        {"  ", "  "},
        {"A-1.5", "15"},
    };
    for (const auto& [entrada, esperado] : casos)
        EXPECT_EQ(ObtenClaveNumerica(QString::fromUtf8(entrada)), QString::fromUtf8(esperado))
            << entrada;
}

TEST(ObtenClaveSeparador, TakesTheKeyBeforeTheDelimiterOrByLength) {
    struct C {
        const char* texto;
        const char* delim;
        int longitud;
        const char* esperado;
    };
    const C casos[] = {
        {"01 - Efectivo", "-", -1, "01"},
        {"01 - Efectivo", "-", 2, "01"},
        {"01 - Efectivo", "-", 20, ""},
        {"", "-", -1, ""},
        {"Efectivo", "-", -1, "Efectivo"},
        {" 99 ", "-", -1, "99"},
        {"612 Personas", " ", -1, "612"},
        {"01 - Efectivo", "-", 3, "01 "},
        {"abc", "", -1, "abc"},
    };
    for (const C& c : casos)
        EXPECT_EQ(
            ObtenClaveSeparador(QString::fromUtf8(c.texto), QString::fromUtf8(c.delim), c.longitud),
            QString::fromUtf8(c.esperado))
            << c.texto << " / " << c.longitud;
}

}  // namespace
