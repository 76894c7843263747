// How the payroll import reads a workbook cell: missing, raw, cleaned, a date, an amount.
#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

#include "platform/Decimal.h"
#include "platform/Workbook.h"

namespace import::celdas {

using platform::workbook::Cell;

// Missing: the workbook holds nothing for the cell.
inline bool falta(const Cell& c) { return c.isEmpty(); }

// The raw value for the row table: a number stays a number (a double), anything else becomes
// its text. Nullopt with the reason for a cell that cannot be read and for a number of more
// than 15 significant digits, whose further digits the workbook did not keep (an 18-digit
// CLABE typed as a number): it is never stored with altered digits.
std::optional<QVariant> crudo(const Cell& c, QString* razon);
// The raw value's text (a number in plain digits).
std::optional<QString> texto(const Cell& c, QString* razon);
// The cleaned text: LimpiaCadena of the value's text.
std::optional<QString> limpio(const Cell& c, QString* razon);
// A date cell as its date; a text read day first or as yyyy-mm-dd. Nullopt with the reason
// when it is neither.
std::optional<QDate> fecha(const Cell& c, QString* razon);
// An amount: the cell's number, or a text that reads as a number. Nullopt with the reason.
std::optional<platform::Decimal> importe(const Cell& c, QString* razon);
// BANDERA=1: the number 1, or a text reading 1.
bool banderaUno(const Cell& c);

}  // namespace import::celdas
