// The seniority in weeks counted in Sundays.
#include "catalogs/AntiguedadSemanas.h"

namespace catalogs {

namespace {

// The Sunday that opens the week of `d`.
QDate domingoDeSuSemana(const QDate& d) { return d.addDays(-(d.dayOfWeek() % 7)); }

}  // namespace

int AntiguedadSemanas(const QDate& inicio, const QDate& hoy) {
    return static_cast<int>(domingoDeSuSemana(inicio).daysTo(domingoDeSuSemana(hoy)) / 7);
}

}  // namespace catalogs
