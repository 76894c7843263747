// The .xlsx writer, through libxlsxwriter. Cells are kept until save() so that the file is
// written in one go. The library opens its file by name, so it writes in a folder of this
// process's own and the book reaches its folder, which others may write, whole through SafeFile:
// a failed save leaves no half-written book, and no name there is followed as a link.
#include <xlsxwriter.h>

#include <QFile>
#include <map>
#include <tuple>

#include "platform/FilesPrivate.h"
#include "platform/Workbook.h"

namespace platform::workbook {

// Buffers the whole book until save. There is one SheetData per accepted addSheet, kept in order,
// and the defineName pairs are kept in call order. Cells are keyed by (row, column), so a second
// write to the same position replaces the first. It also means save visits cells row by row, with
// columns ascending within each row.
struct Writer::Impl {
    struct Entry {
        Cell cell;
        Style style;
    };
    struct SheetData {
        QString name;
        std::map<std::pair<int, int>, Entry> cells;
        std::map<int, double> widths;
        std::map<int, double> heights;
    };
    std::vector<SheetData> sheets;
    std::vector<std::pair<QString, QString>> names;
};

Writer::Writer() : d_(std::make_unique<Impl>()) {}
Writer::~Writer() = default;

// Refuses a name that is empty, longer than 31 characters, holds any of the seven characters in
// forbidden, or equals an existing sheet's name ignoring case. For example, after "Datos", "datos"
// is refused and nothing is added.
bool Writer::addSheet(const QString& name) {
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    if (name.isEmpty() || name.size() > 31) return false;
    for (QChar c : name)
        if (forbidden.contains(c)) return false;
    for (const auto& s : d_->sheets)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) return false;
    d_->sheets.push_back({name, {}, {}, {}});
    return true;
}

bool Writer::write(int row, int column, const Cell& cell, bool bold) {
    Style style;
    style.bold = bold;
    return write(row, column, cell, style);
}

// Cells go to the most recently added sheet, so addSheet must come first. Positions are
// zero-based, so row 1048575 and column 16383 are the last ones accepted. Text longer than 32767
// UTF-16 units is refused rather than stored.
bool Writer::write(int row, int column, const Cell& cell, const Style& style) {
    if (d_->sheets.empty() || row < 0 || column < 0 || row >= 1048576 || column >= 16384)
        return false;
    if (cell.type == Cell::Type::Text && cell.text.size() > 32767) return false;
    d_->sheets.back().cells[{row, column}] = {cell, style};
    return true;
}

// Silently ignored when there is no sheet yet or the column is out of range, like setRowHeight
// below. A later call for the same column overwrites the width.
void Writer::setColumnWidth(int column, double width) {
    if (!d_->sheets.empty() && column >= 0 && column < 16384)
        d_->sheets.back().widths[column] = width;
}

void Writer::setRowHeight(int row, double height) {
    if (!d_->sheets.empty() && row >= 0 && row < 1048576) d_->sheets.back().heights[row] = height;
}

// Empty cells are skipped rather than stored. On the first refused cell it returns false, and the
// cells before it stay buffered.
bool Writer::writeRow(int row, const std::vector<Cell>& cells) {
    for (size_t c = 0; c < cells.size(); ++c)
        if (!cells[c].isEmpty() && !write(row, static_cast<int>(c), cells[c])) return false;
    return true;
}

// Only emptiness is checked here; the library judges the name and the range during save.
bool Writer::defineName(const QString& name, const QString& range) {
    if (name.isEmpty() || range.isEmpty()) return false;
    d_->names.emplace_back(name, range);
    return true;
}

bool Writer::save(const QString& path, QString* error, bool shareWithGroup) {
    QString ignored;
    // Lets every later step write *error without checking for null.
    if (!error) error = &ignored;
    const files::PrivateFolder staging;
    if (!staging.isValid()) {
        *error = staging.errorString();
        return false;
    }
    const QString staged = staging.filePath(QStringLiteral("libro.xlsx"));
    const QByteArray tempName = QFile::encodeName(staged);

    lxw_workbook* wb = workbook_new(tempName.constData());
    if (!wb) {
        *error = QStringLiteral("No se pudo crear el libro");
        return false;
    }
    // One format per look in use; a plain non-date cell needs none.
    std::map<std::tuple<bool, double, int, bool, bool>, lxw_format*> formats;
    const auto formatFor = [&](const Style& st, bool date) -> lxw_format* {
        // A plain cell gets nullptr, the library's default format. A date always needs a format,
        // since that is where its number format is set.
        if (!date && !st.bold && st.size <= 0 && st.color < 0 && !st.centreAcross) return nullptr;
        const auto key = std::make_tuple(st.bold, st.size, st.color, st.centreAcross, date);
        if (const auto it = formats.find(key); it != formats.end()) return it->second;
        lxw_format* f = workbook_add_format(wb);
        if (date) format_set_num_format(f, "dd/mm/yyyy");
        if (st.bold) format_set_bold(f);
        if (st.size > 0) format_set_font_size(f, st.size);
        // The library reads 0 as "no colour": black has its own code.
        if (st.color >= 0)
            format_set_font_color(
                f, st.color == 0 ? LXW_COLOR_BLACK : static_cast<lxw_color_t>(st.color));
        if (st.centreAcross) format_set_align(f, LXW_ALIGN_CENTER_ACROSS);
        formats.emplace(key, f);
        return f;
    };
    bool ok = true;
    // Stops at the first sheet the library refuses or the first cell it fails to write. The rest
    // are not attempted, but the book is still closed below.
    for (const auto& s : d_->sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, s.name.toUtf8().constData());
        if (!ws) {
            ok = false;
            *error = QStringLiteral("Nombre de hoja no válido: %1").arg(s.name);
            break;
        }
        for (const auto& [c, width] : s.widths)
            worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width,
                                 nullptr);
        for (const auto& [r, height] : s.heights)
            worksheet_set_row(ws, static_cast<lxw_row_t>(r), height, nullptr);
        for (const auto& [at, entry] : s.cells) {
            const auto row = static_cast<lxw_row_t>(at.first);
            const auto col = static_cast<lxw_col_t>(at.second);
            const Cell& cell = entry.cell;
            lxw_format* plain = formatFor(entry.style, false);
            lxw_error e = LXW_NO_ERROR;
            switch (cell.type) {
                case Cell::Type::Empty:
                case Cell::Type::Unreadable:
                    break;  // nothing a reader could take back
                case Cell::Type::Number:
                    e = worksheet_write_number(ws, row, col, cell.number, plain);
                    break;
                case Cell::Type::Text:
                    e = worksheet_write_string(ws, row, col, cell.text.toUtf8().constData(), plain);
                    break;
                case Cell::Type::Boolean:
                    e = worksheet_write_boolean(ws, row, col, cell.boolean, plain);
                    break;
                // Only the date part is written; the time fields are always zero.
                case Cell::Type::Date: {
                    lxw_datetime dt{cell.date.year(),
                                    static_cast<uint8_t>(cell.date.month()),
                                    static_cast<uint8_t>(cell.date.day()),
                                    0,
                                    0,
                                    0};
                    e = worksheet_write_datetime(ws, row, col, &dt, formatFor(entry.style, true));
                    break;
                }
            }
            if (e != LXW_NO_ERROR) {
                ok = false;
                *error = QString::fromUtf8(lxw_strerror(e));
                break;
            }
        }
        if (!ok) break;
    }
    // Names go in only after every sheet exists. After any failure, here or above, this loop does
    // nothing.
    for (const auto& [name, range] : d_->names) {
        if (!ok) break;
        if (workbook_define_name(wb, name.toUtf8().constData(), range.toUtf8().constData()) !=
            LXW_NO_ERROR) {
            ok = false;
            *error = QStringLiteral("Nombre de rango no válido: %1").arg(name);
        }
    }
    // Called on every path once the book exists, since it writes the staged file and frees the
    // library's workbook. Its error is reported only when nothing failed earlier, so the first
    // message is kept.
    const lxw_error closed = workbook_close(wb);
    if (ok && closed != LXW_NO_ERROR) {
        ok = false;
        *error = QStringLiteral("No se puede escribir %1: %2")
                     .arg(path, QString::fromUtf8(lxw_strerror(closed)));
    }
    // The buffers are emptied whether or not the save succeeded, so another save needs its sheets
    // and cells added again.
    d_->sheets.clear();
    d_->names.clear();
    if (!ok) return false;
    // Only a fully closed book is handed to publishStaged, which places it at path.
    return files::publishStaged(staged, path, error, shareWithGroup);
}

}  // namespace platform::workbook
