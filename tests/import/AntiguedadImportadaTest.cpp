// Seniority of an imported row and the check of its labour-relation dates.
#include <gtest/gtest.h>

#include "import/AntiguedadImportada.h"

namespace {

using import::CalculaAntiguedadImportada;
using import::ValidaFechasRelacionLaboralImportada;

struct Caso {
    int dias;
    const char* antiguedad;
};

// The expected texts show the end day is counted: 0 days apart is 1 day, P1D; 6 apart is 7 days,
// still P7D; 7 apart is 8 days, one whole week, P1W, the spare day dropped; 13 apart is 14 days,
// P2W; 364 apart is 365 days, P52W.
TEST(AntiguedadImportada, CountsDaysInclusivelyThenWholeWeeks) {
    const QDate inicio(2024, 1, 1);
    for (const Caso& c : {Caso{0, "P1D"}, Caso{6, "P7D"}, Caso{7, "P1W"}, Caso{12, "P1W"},
                          Caso{13, "P2W"}, Caso{364, "P52W"}}) {
        const QDate fin = inicio.addDays(c.dias);
        EXPECT_EQ(CalculaAntiguedadImportada(inicio, fin), QString::fromLatin1(c.antiguedad))
            << c.dias;
        // The text overload, fed ISO texts, must give the same seniority as the QDate overload.
        EXPECT_EQ(
            CalculaAntiguedadImportada(inicio.toString("yyyy-MM-dd"), fin.toString("yyyy-MM-dd")),
            QString::fromLatin1(c.antiguedad))
            << c.dias;
        // A false result means the pair is accepted, so the same day (0 days apart) passes as well
        // as every later end.
        EXPECT_FALSE(ValidaFechasRelacionLaboralImportada(inicio.toString("dd/MM/yyyy"),
                                                          fin.toString("dd/MM/yyyy")))
            << c.dias;
    }
}

TEST(AntiguedadImportada, RefusesReversedEmptyAndUnreadableDates) {
    // A true result means refused: an end one day before the start, or either date left empty.
    EXPECT_TRUE(ValidaFechasRelacionLaboralImportada("16/03/2024", "15/03/2024"));
    EXPECT_TRUE(ValidaFechasRelacionLaboralImportada("", "15/03/2024"));
    EXPECT_TRUE(ValidaFechasRelacionLaboralImportada("15/03/2024", ""));
    // The optional flag tells an unreadable date (month 13 here) apart from a reversed or empty
    // pair.
    bool invalida = false;
    EXPECT_TRUE(ValidaFechasRelacionLaboralImportada("15/13/2024", "15/03/2024", &invalida));
    EXPECT_TRUE(invalida);
    // The flag is still true from the call above, so this checks that an accepted pair writes
    // false into it rather than leaving it. It also shows a day-first text and an ISO text can be
    // mixed.
    EXPECT_FALSE(ValidaFechasRelacionLaboralImportada("5/3/2024", "2024-03-05", &invalida));
    EXPECT_FALSE(invalida);
    // A date that cannot be read gives an empty seniority, not an error.
    EXPECT_EQ(CalculaAntiguedadImportada("ayer", "2024-03-05"), "");
}

TEST(AntiguedadImportada, ReadsDayFirstWhateverTheLocale) {
    // Under a month-first default locale the day must still come first, so "03/15/2024" (month 15)
    // is refused.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(import::LeeFechaImportada("05/03/2024"), QDate(2024, 3, 5));
    EXPECT_EQ(import::LeeFechaImportada("2024-03-05"), QDate(2024, 3, 5));
    EXPECT_FALSE(import::LeeFechaImportada("03/15/2024"));
    // The C locale is restored so later tests do not read under this one.
    QLocale::setDefault(QLocale::c());
}

struct TextoFecha {
    const char* texto;
    QDate fecha;  // invalid: no date
};

// The cases show that blanks around the text are trimmed, one-digit days and months are accepted,
// the year must have four digits, day 29 of February is checked against leap years, each form
// keeps its own separator, and year 0999 is read but 0000 is not.
TEST(AntiguedadImportada, ReadsOnlyDayFirstAndIsoTexts) {
    for (const TextoFecha& c :
         {TextoFecha{"5/3/2024", QDate(2024, 3, 5)}, TextoFecha{" 05/03/2024 ", QDate(2024, 3, 5)},
          TextoFecha{"2024-3-5", QDate(2024, 3, 5)}, TextoFecha{"0999-12-31", QDate(999, 12, 31)},
          TextoFecha{"29/02/2024", QDate(2024, 2, 29)}, TextoFecha{"29/02/2023", {}},
          TextoFecha{"123/3/2024", {}}, TextoFecha{"5/3/24", {}}, TextoFecha{"5/3/20245", {}},
          TextoFecha{"2024-03-055", {}}, TextoFecha{"2024/03/05", {}}, TextoFecha{"5-3-2024", {}},
          TextoFecha{"05/03/2024x", {}}, TextoFecha{"05 /03/2024", {}}, TextoFecha{"", {}},
          TextoFecha{"/3/2024", {}}, TextoFecha{"0000-01-01", {}},
          TextoFecha{"\u0665/\u0663/\u0662\u0660\u0662\u0664", {}}}) {
        const auto leida = import::LeeFechaImportada(QString::fromUtf8(c.texto));
        EXPECT_EQ(leida.value_or(QDate()), c.fecha) << c.texto;
        // Besides the value, this checks that a returned date is never an invalid QDate.
        EXPECT_EQ(leida.has_value(), c.fecha.isValid()) << c.texto;
    }
}

}  // namespace
