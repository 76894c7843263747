// The two readers behind Workbook::open, and what they share.
#pragma once

#include <vector>

#include "platform/Workbook.h"

namespace platform::workbook::detail {

std::unique_ptr<Workbook> openXlsx(const QString& path, QString* error);
std::unique_ptr<Workbook> openXls(const QString& path, QString* error);

// Rows as a reader found them (ascending row numbers, each at most once, none empty), made
// into the header-and-data view.
Sheet tableOf(const QString& name, std::vector<Row>& rows);

// Date of a serial in the 1900 (with its phantom 29 February) or 1904 system.
Cell dateCell(double serial, bool system1904);

}  // namespace platform::workbook::detail
