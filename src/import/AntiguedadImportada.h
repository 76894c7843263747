// The seniority of an imported payroll row and the check of its labour-relation dates.
#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace import {

// A date text as the workbook's people write it: day first (15/03/2024, 5/3/2024) or
// yyyy-mm-dd, whatever the machine's locale; nullopt when it is neither.
std::optional<QDate> LeeFechaImportada(const QString& texto);

// True when the dates are not acceptable: either text empty, or the start after the end.
// A text that is no date is no acceptable date either; `fechaInvalida` then says so.
bool ValidaFechasRelacionLaboralImportada(const QString& inicio, const QString& fin,
                                          bool* fechaInvalida = nullptr);

// "P" and the days counted inclusively ("P1D" for the same day, up to "P7D"), or from an
// inclusive span of 8 days the whole weeks ("P1W", "P52W"). Empty when a text is no date.
QString CalculaAntiguedadImportada(const QString& inicio, const QString& fin);
QString CalculaAntiguedadImportada(const QDate& inicio, const QDate& fin);

}  // namespace import
