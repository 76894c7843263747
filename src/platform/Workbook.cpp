// Opening a workbook by its content, and the sheet-as-table view.
#include "platform/Workbook.h"

#include <QFile>
#include <cerrno>
#include <cmath>
#include <exception>
#include <new>

#include "platform/FilesPrivate.h"
#include "platform/WorkbookReaders.h"

namespace platform::workbook {

namespace detail {

// Takes the rows in ascending row-number order and moves them out of `rows`, which is why it needs
// a non-const reference. The first row holding something is the header, whatever its number.
Sheet tableOf(const QString& name, std::vector<Row>& rows) {
    Sheet sheet;
    sheet.name = name;
    if (rows.empty()) return sheet;
    auto it = rows.begin();
    // Header cells as text, by column, with no text for the columns left blank.
    for (const auto& [column, cell] : it->cells) {
        // The header grows to the highest column seen; a column with no cell keeps an empty
        // string, so header indexes match cell columns.
        if (sheet.header.size() <= static_cast<size_t>(column))
            sheet.header.resize(static_cast<size_t>(column) + 1);
        sheet.header[static_cast<size_t>(column)] = cell.toText();
    }
    const int headerRow = it->number;
    const int last = rows.back().number;
    // Every row number from the header to the last row holding something; the numbers are
    // bounded by Excel's grid, so the blanks between cost little.
    sheet.rows.reserve(static_cast<size_t>(last - headerRow));
    auto r = std::next(it);
    // Gaps get a Row with only its number and no cells: rows 1, 2 and 5 give data rows 2, 3, 4 and
    // 5, with 3 and 4 empty.
    for (int n = headerRow + 1; n <= last; ++n) {
        if (r != rows.end() && r->number == n) {
            sheet.rows.push_back(std::move(*r));
            ++r;
        } else {
            Row row;
            row.number = n;
            sheet.rows.push_back(std::move(row));
        }
    }
    return sheet;
}

// Keeps the characters XML 1.0 allows: tab, LF, CR, U+0020 to U+D7FF, U+E000 to U+FFFD, and a high
// surrogate followed by a low one. Anything else, such as U+0001 or a lone low surrogate, turns
// the cell unreadable, and the message pads the code to four hex digits ("U+0001").
Cell textCell(QString text) {
    const qsizetype n = text.size();
    const QChar* c = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        if (u >= 0x20 && u < 0xD800) continue;
        if (u == 0x09 || u == 0x0A || u == 0x0D || (u >= 0xE000 && u <= 0xFFFD)) continue;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && c[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        return Cell::unreadable(
            QStringLiteral("el texto lleva el carácter U+%1, que un CFDI no puede llevar "
                           "(el archivo está dañado o fue alterado)")
                .arg(QString::number(static_cast<uint>(u), 16).toUpper().rightJustified(4, u'0')));
    }
    return Cell::ofText(std::move(text));
}

Cell dateCell(double serial, bool system1904) {
    Cell c;
    c.type = Cell::Type::Date;
    c.number = serial;
    // The floor drops the time of day from the date only; `number` keeps the whole serial.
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

namespace {

QString outOfMemory() { return QStringLiteral("No hay memoria suficiente para leer el libro."); }

}  // namespace

QStringList Workbook::columns(QString* error) {
    QString ignored;
    // A null `error` is pointed at a local, so the readers can always write their reason.
    if (!error) error = &ignored;
    error->clear();
    // Anything the format reader throws becomes an empty list with words. Running out of memory
    // gets its own message, since e.what() alone would tell the user little.
    try {
        return readColumns(error);
    } catch (const std::bad_alloc&) {
        *error = outOfMemory();
    } catch (const std::exception& e) {
        *error =
            QStringLiteral("No se pudo leer el libro: %1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        *error = QStringLiteral("No se pudo leer el libro.");
    }
    return {};
}

std::optional<Sheet> Workbook::sheet(const QString& name, QString* error) {
    QString ignored;
    if (!error) error = &ignored;
    try {
        return readSheet(name, error);
    } catch (const std::bad_alloc&) {
        *error = outOfMemory();
    } catch (const std::exception& e) {
        *error = QStringLiteral("No se pudo leer la hoja %1: %2")
                     .arg(name, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        *error = QStringLiteral("No se pudo leer la hoja %1.").arg(name);
    }
    return std::nullopt;
}

bool Workbook::readEachRow(const QString& name, const std::function<bool(const Sheet&)>& header,
                           const std::function<bool(const Row&)>& row, QString* error) {
    auto whole = readSheet(name, error);
    if (!whole) return false;
    // The rows are moved out before `header` is called, so it sees the sheet's name and header
    // with no rows, as eachRow promises.
    std::vector<Row> rows = std::move(whole->rows);
    if (!header(*whole)) return true;
    for (const Row& r : rows)
        if (!r.cells.empty() && !row(r)) break;
    return true;
}

bool Workbook::eachRow(const QString& name, const std::function<bool(const Sheet&)>& header,
                       const std::function<bool(const Row&)>& row, QString* error) {
    QString ignored;
    if (!error) error = &ignored;
    try {
        return readEachRow(name, header, row, error);
    } catch (const std::bad_alloc&) {
        *error = outOfMemory();
    }
    return false;
}

std::unique_ptr<Workbook> Workbook::open(const QString& path, QString* error) {
    QString ignored;
    if (!error) error = &ignored;
    try {
        return openChecked(path, error);
    } catch (const std::bad_alloc&) {
        *error = outOfMemory();
    } catch (const std::exception& e) {
        *error =
            QStringLiteral("No se pudo abrir el libro: %1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        *error = QStringLiteral("No se pudo abrir el libro.");
    }
    return nullptr;
}

std::unique_ptr<Workbook> Workbook::openChecked(const QString& path, QString* error) {
    // The libraries open their file by name, and more than once: they get a copy in a folder of
    // this process's own, read once from the chosen name, so nothing put at that name meanwhile
    // (a link, a pipe, another file) is waited on or mixed into what is read.
    auto folder = std::make_shared<files::PrivateFolder>();
    QString copy, refusal;
    int why = 0;
    if (!files::copyToPrivate(path, *folder, &copy, &refusal, &why)) {
        *error = files::refusedByPlace(why) || why == EIO
                     ? refusal
                     : QStringLiteral("No se pudo abrir el archivo %1").arg(path);
        return nullptr;
    }
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("No se pudo abrir el archivo %1").arg(path);
        return nullptr;
    }
    const QByteArray head = file.read(8);
    file.close();
    std::unique_ptr<Workbook> book;
    // The four bytes that open a zip archive, as an .xlsx is, choose the .xlsx reader; the
    // eight-byte compound document signature chooses the .xls reader.
    if (head.startsWith("PK\x03\x04"))
        book = detail::openXlsx(copy, error);
    else if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        book = detail::openXls(copy, error);
    else
        *error = QStringLiteral("El archivo no es un libro de Excel (.xlsx o .xls)");
    // The readers may reopen the copy by name, so the private folder lives as long as the
    // workbook. On failure it is released when `folder` goes out of scope.
    if (book) book->copy_ = std::move(folder);
    return book;
}

}  // namespace platform::workbook
