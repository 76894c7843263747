// The seniority in weeks: Sundays after the start up to and including today.
#include <gtest/gtest.h>

#include "catalogs/AntiguedadSemanas.h"

namespace {

// One row of the table: the start date, the day counted up to, and the expected count; nombre also
// becomes the instantiated test's name through the lambda at the end of the suite.
struct Caso {
    const char* nombre;
    QDate inicio;
    QDate hoy;
    int semanas;
};

// GoogleTest finds this overload by argument-dependent lookup and prints only the case name in
// failure messages, instead of the raw bytes of the struct.
void PrintTo(const Caso& caso, std::ostream* os) { *os << caso.nombre; }

class AntiguedadSemanasCaso : public ::testing::TestWithParam<Caso> {};

// The count is signed: when the start lies after today the table expects a negative number, e.g. a
// start on Sunday 22 June with today 4 June spans the Sundays 8, 15 and 22, giving -3.
TEST_P(AntiguedadSemanasCaso, CountsTheSundaysInBetween) {
    const Caso& c = GetParam();
    EXPECT_EQ(catalogs::AntiguedadSemanas(c.inicio, c.hoy), c.semanas);
}

// 7 June 2025 is a Saturday, 8 June a Sunday.
INSTANTIATE_TEST_SUITE_P(
    Tabla, AntiguedadSemanasCaso,
    ::testing::Values(Caso{"SameDay", QDate(2025, 6, 4), QDate(2025, 6, 4), 0},
                      Caso{"FourteenDaysBefore", QDate(2025, 5, 21), QDate(2025, 6, 4), 2},
                      Caso{"SaturdayToTheNextSunday", QDate(2025, 6, 7), QDate(2025, 6, 8), 1},
                      Caso{"SundayToTheSaturdayAfter", QDate(2025, 6, 1), QDate(2025, 6, 7), 0},
                      Caso{"SundayToTheNextSunday", QDate(2025, 6, 1), QDate(2025, 6, 8), 1},
                      Caso{"SixDaysAcrossASunday", QDate(2025, 6, 5), QDate(2025, 6, 11), 1},
                      Caso{"OverAYearEnd", QDate(2024, 12, 28), QDate(2025, 1, 5), 2},
                      Caso{"LeapDay", QDate(2024, 2, 29), QDate(2025, 2, 28), 52},
                      Caso{"StartInTheFuture", QDate(2025, 6, 22), QDate(2025, 6, 4), -3},
                      Caso{"StartTomorrowASunday", QDate(2025, 6, 8), QDate(2025, 6, 7), -1}),
    [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
