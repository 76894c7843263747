// The two readers behind Workbook::open, and what they share.
#pragma once

#include <vector>

#include "platform/Workbook.h"

namespace platform::workbook::detail {

std::unique_ptr<Workbook> openXlsx(const QString& path, QString* error);
std::unique_ptr<Workbook> openXls(const QString& path, QString* error);

// What an .xls says of each sheet's size, in the order the workbook lists them: its name and
// the rows and columns of its DIMENSIONS record (0 when it has none). Nullopt when the file's
// structure cannot be followed (the BIFF reader then judges it).
struct XlsSheetSize {
    QString name;
    unsigned long long rows = 0, columns = 0;
};
std::optional<std::vector<XlsSheetSize>> xlsSheetSizes(const QString& path);

// Rows as a reader found them (ascending row numbers, each at most once, none empty), made
// into the header-and-data view.
Sheet tableOf(const QString& name, std::vector<Row>& rows);

// A text cell, or an unreadable one when the text holds what XML 1.0 cannot carry (a NUL or
// another control character, a lone surrogate, U+FFFE, U+FFFF): such a text could not be stored
// as it is sealed.
Cell textCell(QString text);

// Date of a serial in the 1900 (with its phantom 29 February) or 1904 system.
Cell dateCell(double serial, bool system1904);

}  // namespace platform::workbook::detail
