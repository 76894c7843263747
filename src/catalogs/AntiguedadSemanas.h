// The seniority of an employee in weeks, as the record editor shows it.
#pragma once

#include <QDate>

namespace catalogs {

// Calendar weeks from `inicio` to `hoy` with Sunday as the first day of the week: the Sundays
// after `inicio` up to and including `hoy`. A start after `hoy` gives minus the Sundays after
// `hoy` up to and including the start.
int AntiguedadSemanas(const QDate& inicio, const QDate& hoy);

}  // namespace catalogs
