// How the payroll import reads a cell: an amount typed as a number is the decimal its text spells,
// and a cleaned text is LimpiaCadena's, whichever way each is worked out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "import/CeldasImportacion.h"
#include "shell/ModEstandarTexto.h"

namespace {

using platform::Decimal;
using platform::workbook::Cell;

struct NumeroImporte {
    double numero;
    const char* importe;
};

// Six decimals, rounded half up in size: 1234.5678905 becomes 1234.567891 and 1234.5678904 becomes
// 1234.56789, the trailing zero dropped. -0.0000004 rounds to "0", not "-0". 0.1+0.2 reads as 0.3,
// and 123456789012.345678 is cut to 15 significant digits, giving .346.
TEST(CeldasImportacion, ANumberAmountKeepsFifteenDigitsAndRoundsTheSixthDecimal) {
    for (const NumeroImporte& c :
         {NumeroImporte{1234.5678905, "1234.567891"}, NumeroImporte{1234.5678904, "1234.56789"},
          NumeroImporte{0.0000005, "0.000001"}, NumeroImporte{0.0000004999, "0"},
          NumeroImporte{-0.0000004, "0"}, NumeroImporte{-2.5000005, "-2.500001"},
          NumeroImporte{0.1 + 0.2, "0.3"}, NumeroImporte{123456789012.345678, "123456789012.346"},
          NumeroImporte{999999999999999.9, "1000000000000000"}, NumeroImporte{1e-300, "0"},
          NumeroImporte{-333.333, "-333.333"}}) {
        QString razon;
        const auto d = import::celdas::importe(Cell::ofNumber(c.numero), &razon);
        ASSERT_TRUE(d) << c.numero << " " << razon.toStdString();
        EXPECT_EQ(d->toString(), QString::fromLatin1(c.importe)) << c.numero;
    }
}

// The fixed seed makes each run draw the same numbers.
TEST(CeldasImportacion, ANumberAmountIsTheDecimalItsTextReads) {
    // Numbers of every size and shape below 10^15, each against its text read back.
    std::mt19937_64 azar(20240315);
    int vistos = 0;
    for (int i = 0; i < 200000; ++i) {
        double d = 0;
        // A third of the draws are raw bit patterns, a third are spread over scales from 10^-20
        // up, and a third sit on seven decimals plus 0, 5e-7 or 1e-6, near the sixth decimal's
        // rounding point.
        switch (i % 3) {
            case 0: {
                const uint64_t bits = azar();
                std::memcpy(&d, &bits, sizeof d);
                break;
            }
            case 1:
                d = std::uniform_real_distribution<double>(-1, 1)(azar) *
                    std::pow(10.0, static_cast<int>(azar() % 36) - 20);
                break;
            default:
                d = std::round(std::uniform_real_distribution<double>(-1e6, 1e6)(azar) * 1e7) /
                        1e7 +
                    5e-7 * static_cast<double>(azar() % 3);
        }
        // This skips NaN (the negated comparison is true for it), infinities, values of 10^15 or
        // more, and whole numbers.
        if (!(std::fabs(d) < 1e15) || d == std::trunc(d)) continue;
        ++vistos;
        QString razon;
        const auto leido = import::celdas::importe(Cell::ofNumber(d), &razon);
        // The expected value is the workbook's own text for the number, parsed as a decimal.
        const auto esperado = Decimal::parse(platform::workbook::numberText(d));
        ASSERT_TRUE(leido && esperado) << d;
        ASSERT_EQ(leido->toString(), esperado->toString()) << d;
    }
    // Guards against the filter above discarding most draws and leaving little tested.
    EXPECT_GT(vistos, 100000);
}

// The samples include blanks, tabs, a newline, typographic quotes, accented letters, DEL and the
// empty text.
TEST(CeldasImportacion, ACleanedTextIsLimpiaCadenas) {
    for (const char* t :
         {"PEGJ800101AB1", "Av. Reforma 10", " Av. Reforma", "Reforma ", "dos  blancos", "O'Brien",
          "coma, y (paréntesis)", "tab\there", "salto\n", "`x`", "5º piso", "’tilde´", "“cita”",
          "ñandú", "x", "", " ", "a-b/c.d_e@f#1", "del\x7F"}) {
        QString razon;
        const auto limpio = import::celdas::limpio(Cell::ofText(QString::fromUtf8(t)), &razon);
        ASSERT_TRUE(limpio) << t;
        // The cleaned cell must equal LimpiaCadena applied to the same text.
        EXPECT_EQ(*limpio, ModEstandar::LimpiaCadena(QString::fromUtf8(t))) << t;
    }
}

}  // namespace
