// Tests of the amount in words.
#include <gtest/gtest.h>

#include "shell/IniciaProyectoImporte.h"

namespace {

using IniciaProyecto::ImporteConLetra;
using platform::Decimal;

// The parse result is dereferenced without a check, so every amount given here must parse.
Decimal d(const char* texto) { return *Decimal::parse(QString::fromLatin1(texto)); }

// The words alone: an amount in a currency other than pesos ends in " 00/100 X".
QString palabras(const char* importe) {
    // For a whole amount the text ends in " 00/100 X", nine characters; dropping them leaves the
    // words, so "16" gives " DIECISEIS".
    const QString r = ImporteConLetra(d(importe), QStringLiteral("X"));
    return r.left(r.size() - QStringLiteral(" 00/100 X").size());
}

// Pesos are wrapped in parentheses and end in "M.N."; other currencies are trimmed and put in
// capitals. Zero gives no words, a negative amount reads as its absolute value, and 7.3 shows as
// 30/100.
TEST(ImporteConLetra, WholeTextInPesosAndOtherCurrencies) {
    EXPECT_EQ(ImporteConLetra(d("1234.56"), QStringLiteral("PESOS")),
              QStringLiteral("( UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS 56/100 M.N.)"));
    EXPECT_EQ(ImporteConLetra(d("99.50"), QStringLiteral("dolares ")),
              QStringLiteral(" NOVENTA Y NUEVE 50/100 DOLARES"));
    EXPECT_EQ(ImporteConLetra(d("0"), QStringLiteral("PESOS")),
              QStringLiteral("( PESOS 00/100 M.N.)"));
    EXPECT_EQ(ImporteConLetra(d("0.75"), QStringLiteral(" pesos")),
              QStringLiteral("( PESOS 75/100 M.N.)"));
    EXPECT_EQ(ImporteConLetra(d("-5"), QStringLiteral("PESOS")),
              ImporteConLetra(d("5"), QStringLiteral("PESOS")));
    EXPECT_EQ(ImporteConLetra(d("7.3"), QStringLiteral("EUROS")),
              QStringLiteral(" SIETE 30/100 EUROS"));
}

// The amount is rounded to cents before it is written: 10.005 gives 01/100, 10.004999 gives
// 00/100, -0.995 becomes 1.00, or "UN", and 999.999 carries over to "UN MIL".
TEST(ImporteConLetra, RoundsToCentsHalfAwayFromZero) {
    EXPECT_EQ(ImporteConLetra(d("10.005"), QStringLiteral("X")), QStringLiteral(" DIEZ 01/100 X"));
    EXPECT_EQ(ImporteConLetra(d("10.004999"), QStringLiteral("X")),
              QStringLiteral(" DIEZ 00/100 X"));
    EXPECT_EQ(ImporteConLetra(d("-0.995"), QStringLiteral("X")), QStringLiteral(" UN 00/100 X"));
    EXPECT_EQ(ImporteConLetra(d("999.999"), QStringLiteral("X")),
              QStringLiteral(" UN MIL 00/100 X"));
}

// Covers the irregular forms: CIEN but CIENTO UN, VEINTIUN, UN MIL, and MILLON against MILLONES.
TEST(ImporteConLetra, WordsOfEveryGroup) {
    const std::pair<const char*, const char*> casos[] = {
        {"1", " UN"},
        {"10", " DIEZ"},
        {"16", " DIECISEIS"},
        {"20", " VEINTE"},
        {"21", " VEINTIUN"},
        {"22", " VEINTIDOS"},
        {"30", " TREINTA"},
        {"31", " TREINTA Y UN"},
        {"100", " CIEN"},
        {"101", " CIENTO UN"},
        {"115", " CIENTO QUINCE"},
        {"120", " CIENTO VEINTE"},
        {"500", " QUINIENTOS"},
        {"1000", " UN MIL"},
        {"10000", " DIEZ MIL"},
        {"15000", " QUINCE MIL"},
        {"21000", " VEINTIUN MIL"},
        {"100000", " CIEN MIL"},
        {"110000", " CIENTO DIEZ MIL"},
        {"201000", " DOSCIENTOS UN MIL"},
        {"1000000", " UN MILLON"},
        {"1000500", " UN MILLON QUINIENTOS"},
        {"2500000", " DOS MILLONES QUINIENTOS MIL"},
        {"15000000", " QUINCE MILLONES"},
        {"20000000", " VEINTE MILLONES"},
        {"35000000", " TREINTA Y CINCO MILLONES"},
        {"200000000", " DOSCIENTOS MILLONES"},
        {"100000001", "CIEN MILLONES UN"},
        {"150000000", "CIENTO CINCUENTA MILLONES"},
        // Only a millions group of exactly one is singular.
        {"21000000", " VEINTIUN MILLONES"},
        {"31000000", " TREINTA Y UN MILLONES"},
        {"101000000", "CIENTO UN MILLONES"},
        {"121000021", "CIENTO VEINTIUN MILLONES VEINTIUN"},
        {"999999999.99",
         " NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL "
         "NOVECIENTOS NOVENTA Y NUEVE"},
    };
    for (const auto& [importe, esperado] : casos) {
        // The one amount with cents does not end in 00/100, so palabras cannot strip it and the
        // whole text is compared.
        if (QByteArray(importe).endsWith(".99")) {
            EXPECT_EQ(ImporteConLetra(d(importe), QStringLiteral("X")),
                      QString::fromLatin1(esperado) + QStringLiteral(" 99/100 X"));
            continue;
        }
        EXPECT_EQ(palabras(importe), QString::fromLatin1(esperado)) << importe;
    }
}

// The limit applies after rounding: 999999999.995 rounds up to one thousand million and is
// refused, while -999999999.994 rounds to 999999999.99 and is accepted.
TEST(ImporteConLetra, RefusesAmountsOfOneThousandMillionOrMore) {
    for (const char* importe : {"1000000000", "-1000000000", "999999999.995", "123456789012"}) {
        EXPECT_FALSE(IniciaProyecto::ImporteExpresable(d(importe))) << importe;
        EXPECT_EQ(ImporteConLetra(d(importe), QStringLiteral("PESOS")),
                  IniciaProyecto::kImporteFueraDeRango)
            << importe;
    }
    EXPECT_TRUE(IniciaProyecto::ImporteExpresable(d("-999999999.994")));
}

}  // namespace
