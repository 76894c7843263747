// Opening a workbook by its content, and the sheet-as-table view.
#include "platform/Workbook.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "platform/WorkbookReaders.h"

namespace platform::workbook {

namespace detail {

Sheet tableOf(const QString& name, std::map<int, std::vector<Cell>>& rows) {
    Sheet sheet;
    sheet.name = name;
    auto hasValue = [](const std::vector<Cell>& cells) {
        for (const Cell& c : cells)
            if (!c.isEmpty()) return true;
        return false;
    };
    auto it = rows.begin();
    while (it != rows.end() && !hasValue(it->second)) ++it;
    if (it == rows.end()) return sheet;
    const int headerRow = it->first;
    for (const Cell& c : it->second) sheet.header.push_back(c.toText());
    int last = headerRow;
    for (auto r = std::next(it); r != rows.end(); ++r)
        if (hasValue(r->second)) last = r->first;
    auto r = std::next(it);
    for (int n = headerRow + 1; n <= last; ++n) {
        Row row;
        row.number = n;
        if (r != rows.end() && r->first == n) {
            row.cells = std::move(r->second);
            ++r;
        }
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

Cell dateCell(double serial, bool system1904) {
    Cell c;
    c.type = Cell::Type::Date;
    c.number = serial;
    const long long days = static_cast<long long>(std::floor(serial));
    if (system1904) {
        c.date = QDate(1904, 1, 1).addDays(days);
    } else if (days == 60) {
        c.date = QDate();  // 29/02/1900, a day the 1900 system counts but the calendar lacks
    } else if (days < 60) {
        c.date = QDate(1899, 12, 31).addDays(days);
    } else {
        c.date = QDate(1899, 12, 30).addDays(days);
    }
    return c;
}

}  // namespace detail

std::unique_ptr<Workbook> Workbook::open(const QString& path, QString* error) {
    QString ignored;
    if (!error) error = &ignored;
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("No se pudo abrir el archivo %1").arg(path);
        return nullptr;
    }
    const QByteArray head = file.read(8);
    file.close();
    if (head.startsWith("PK\x03\x04")) return detail::openXlsx(path, error);
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return detail::openXls(path, error);
    *error = QStringLiteral("El archivo no es un libro de Excel (.xlsx o .xls)");
    return nullptr;
}

}  // namespace platform::workbook
