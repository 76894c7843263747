// The .xls (BIFF) reader, through FreeXL.
#include <freexl.h>

#include <QFile>
#include <QLocale>

#include "platform/WorkbookReaders.h"

namespace platform::workbook::detail {

namespace {

// A Workbook over a FreeXL handle. tables, readColumns and readSheet rely on load having
// succeeded, which fills names_ in the workbook's order.
class XlsWorkbook final : public Workbook {
public:
    ~XlsWorkbook() override {
        if (handle_) freexl_close(handle_);
    }

    // The size claims are checked from the raw file first, because selecting a sheet would
    // allocate its cells. Only then is the file opened, the date mode read and every sheet name
    // fetched.
    bool load(const QString& path, QString* error) {
        // The reader allocates a cell for every position a sheet's DIMENSIONS claim as soon as it
        // takes the sheet: a claim past the bound refuses the workbook before that.
        if (const auto sizes = xlsSheetSizes(path)) {
            // Sums rows × columns over all sheets; each factor is at most 32 bits wide, so each
            // product fits in 64 bits. When xlsSheetSizes gives nullopt, both checks are skipped
            // and freexl_open judges the file.
            unsigned long long total = 0;
            for (const auto& s : *sizes) {
                total += s.rows * s.columns;
                // For example, a sheet claiming 65536 rows by 256 columns counts 16,777,216 cells.
                // It is refused on its own if that exceeds kMaxXlsCells, before the total is
                // compared.
                if (s.rows * s.columns <= static_cast<unsigned long long>(kMaxXlsCells)) continue;
                *error =
                    QStringLiteral(
                        "La hoja %1 del libro dice medir %2 renglones por %3 columnas, más de %4 "
                        "celdas, el límite de una hoja .xls que el sistema lee; el archivo está "
                        "dañado o fue alterado.")
                        .arg(s.name.left(31))
                        .arg(s.rows)
                        .arg(s.columns)
                        .arg(QLocale(QLocale::Spanish, QLocale::Mexico).toString(kMaxXlsCells));
                return false;
            }
            if (total > static_cast<unsigned long long>(kMaxXlsCells)) {
                *error =
                    QStringLiteral(
                        "Las %1 hojas del libro dicen medir en total %2 celdas, más de %3, el "
                        "límite de un libro .xls que el sistema lee; el archivo está dañado o "
                        "fue alterado.")
                        .arg(sizes->size())
                        .arg(QLocale(QLocale::Spanish, QLocale::Mexico).toString(total))
                        .arg(QLocale(QLocale::Spanish, QLocale::Mexico).toString(kMaxXlsCells));
                return false;
            }
        }
        // On failure the handle may already be set, so it is closed and cleared here; the
        // destructor then does not close it a second time.
        if (freexl_open(QFile::encodeName(path).constData(), &handle_) != FREEXL_OK) {
            if (handle_) freexl_close(handle_);
            handle_ = nullptr;
            *error = QStringLiteral("El archivo no es un libro de Excel 97-2003 válido");
            return false;
        }
        unsigned int info = 0;
        // If the date mode cannot be read, date1904_ keeps its false default.
        if (freexl_get_info(handle_, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
            date1904_ = info == FREEXL_BIFF_DATEMODE_1904;
        unsigned int count = 0;
        // A workbook with zero sheets is treated as a failure, the same as an unreadable count.
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0) {
            *error = QStringLiteral("El libro no tiene hojas");
            return false;
        }
        for (unsigned short i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(handle_, i, &name) != FREEXL_OK || !name) {
                *error = QStringLiteral("No se pudo leer el nombre de la hoja %1").arg(i + 1);
                return false;
            }
            names_ << QString::fromUtf8(name);
        }
        return true;
    }

    // Each sheet name is offered with a trailing '$'; readSheet accepts a name with or without it.
    QStringList tables() const override {
        QStringList r;
        for (const QString& n : names_) r << n + QLatin1Char('$');
        return r;
    }

protected:
    // Concatenates the non-empty header texts of every sheet in order, duplicates included. If any
    // sheet cannot be read, the whole result is an empty list, with error set by sheet.
    QStringList readColumns(QString* error) override {
        QStringList r;
        for (const QString& n : names_) {
            const auto s = sheet(n, error);
            if (!s) return {};
            for (const QString& h : s->header)
                if (!h.isEmpty()) r << h;
        }
        return r;
    }

    // Matches names ignoring case and takes the first match. Selecting that sheet makes FreeXL
    // read its cells, which is why load bounded the claims first.
    std::optional<Sheet> readSheet(const QString& name, QString* error) override {
        QString wanted = name;
        if (wanted.endsWith(QLatin1Char('$'))) wanted.chop(1);
        for (int i = 0; i < names_.size(); ++i) {
            if (names_[i].compare(wanted, Qt::CaseInsensitive) != 0) continue;
            unsigned int rowCount = 0;
            unsigned short colCount = 0;
            if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(i)) !=
                    FREEXL_OK ||
                freexl_worksheet_dimensions(handle_, &rowCount, &colCount) != FREEXL_OK) {
                *error = QStringLiteral("No se pudo leer la hoja %1").arg(names_[i]);
                return std::nullopt;
            }
            // A second bound, checking what FreeXL reports after selection against kMaxRows and
            // kMaxColumns.
            if (rowCount > static_cast<unsigned>(kMaxRows) || colCount > kMaxColumns) {
                *error = QStringLiteral(
                             "La hoja %1 dice medir %2 renglones y %3 columnas, más de lo que "
                             "cabe en una hoja de Excel (%4 renglones, %5 columnas).")
                             .arg(names_[i])
                             .arg(rowCount)
                             .arg(colCount)
                             .arg(kMaxRows)
                             .arg(kMaxColumns);
                return std::nullopt;
            }
            std::vector<Row> rows;
            // Rows are numbered from 1 and visited in ascending order, and cells within a row by
            // ascending column. Rows with no non-empty cell are dropped, which gives exactly the
            // form tableOf expects.
            for (unsigned int r = 0; r < rowCount; ++r) {
                Row row;
                row.number = static_cast<int>(r) + 1;
                for (unsigned short c = 0; c < colCount; ++c) {
                    FreeXL_CellValue v;
                    if (freexl_get_cell_value(handle_, r, c, &v) != FREEXL_OK) {
                        *error = QStringLiteral("Hoja %1, renglón %2: celda ilegible")
                                     .arg(names_[i])
                                     .arg(r + 1);
                        return std::nullopt;
                    }
                    Cell cell = cellOf(v);
                    if (!cell.isEmpty()) row.cells.emplace_back(c, std::move(cell));
                }
                if (!row.cells.empty()) rows.push_back(std::move(row));
            }
            return tableOf(names_[i], rows);
        }
        *error = QStringLiteral("No existe la hoja %1").arg(name);
        return std::nullopt;
    }

private:
    // Text and shared-string text go through textCell, so characters XML cannot carry make the
    // cell unreadable. Dates arrive as text: the first ten characters are parsed as an ISO date,
    // and any time part is dropped. Text that does not parse stays as text, times stay as text,
    // and any other type becomes an empty cell.
    Cell cellOf(const FreeXL_CellValue& v) const {
        switch (v.type) {
            case FREEXL_CELL_INT:
                return Cell::ofNumber(v.value.int_value);
            case FREEXL_CELL_DOUBLE:
                return Cell::ofNumber(v.value.double_value);
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                return v.value.text_value ? textCell(QString::fromUtf8(v.value.text_value))
                                          : Cell();
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME: {
                const QString text = QString::fromUtf8(v.value.text_value);
                const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
                return d.isValid() ? Cell::ofDate(d) : Cell::ofText(text);
            }
            case FREEXL_CELL_TIME:
                return Cell::ofText(QString::fromUtf8(v.value.text_value));
            default:
                return Cell();
        }
    }

    // Null until freexl_open has set it; load and the destructor close it only when it is set.
    const void* handle_ = nullptr;
    bool date1904_ = false;
    QStringList names_;
};

}  // namespace

std::unique_ptr<Workbook> openXls(const QString& path, QString* error) {
    auto wb = std::make_unique<XlsWorkbook>();
    if (!wb->load(path, error)) return nullptr;
    return wb;
}

}  // namespace platform::workbook::detail
