// The workbook layer: .xlsx and .xls read as sheets of typed cells (a header row and data
// rows), and .xlsx written. Files are opened read-only and the reader is chosen by content.
// Nothing read from a file is trusted: references beyond Excel's grid, parts that unpack beyond
// kMaxPartBytes, a read of an .xlsx that would hold more than kMaxWorkbookBytes and damaged data
// fail the read with a message; no call throws.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform::workbook {

// Excel's grid: no reference beyond it is read.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;
// The most one part of an .xlsx may unpack to, well above the SAT's largest sheet. A sheet read
// row by row (Workbook::eachRow) is bounded by the grid instead.
constexpr long long kMaxPartBytes = 100LL * 1024 * 1024;
// The most a sheet read row by row may unpack to: Excel's 1,048,576 rows of a payroll sheet as
// our writer gives them take some 1.3 GB; only the row being read is held.
constexpr long long kMaxStreamedPartBytes = 2048LL * 1024 * 1024;
// What may be built from one part, counted as it inflates: the SAT's largest catalogue sheet
// holds under 2 million elements and a 100,000-receipt payroll from our own writer under 1
// million shared strings, so each limit leaves twice that or more.
// The workbook, its relationships and its styles (Excel keeps at most 64,000 cell formats).
constexpr long long kMaxSmallPartElements = 400000;
// Shared strings (built a megabyte of the list at a time), and a sheet that is read as a
// document tree because it is not of the plain form writers give.
constexpr long long kMaxTreeElements = 4000000;
// A sheet read whole into memory without a tree (Workbook::sheet).
constexpr long long kMaxSheetElements = 8000000;
// The most nodes (elements, attributes, runs of text, CDATA sections) one document tree built
// from a part may hold, some 64 bytes each: every part read as a tree is bounded by it besides
// its element limit, so that an element with millions of attributes weighs what it counts.
// The styles of Excel's 64,000 cell formats hold under a million, a sheet of the catalogue size
// read as a tree is bounded by kMaxTreeElements first.
constexpr long long kMaxTreeNodes = 3000000;
// The most one read of an .xlsx may hold at once, estimated as it is built: the parts being
// unpacked, the trees and rows made of them, and the shared strings, which are kept for the
// workbook's life. Each part stays under its own limits above, but parts within them could
// together take far more than one workbook should; past this the read is refused, naming the
// part it was reading. The SAT's largest catalogue sheet takes some 160 MB, a million shared
// strings of a payroll some 220 MB.
constexpr long long kMaxWorkbookBytes = 256LL * 1024 * 1024;
// An .xls workbook whose sheets' DIMENSIONS give more cells than this, summed over its sheets
// (the reader allocates every position of every sheet as it opens the file), is refused before
// it is read: the SAT's largest catalogue sheet needs some 1.2 million (65,536 rows of 18
// columns), and a payroll workbook's two sheets (288 columns together) hold 27,000 receipts.
constexpr long long kMaxXlsCells = 8000000;

// "A1" style name of a cell (column from 0, row from 1).
QString cellName(int column, int row);

// One cell with the type the workbook gave it; no per-column guessing.
struct Cell {
    // Unreadable: the file holds something for the cell that is not a value (a formula never
    // calculated, text that is not UTF-8); `text` says what, for the caller's message.
    enum class Type { Empty, Number, Text, Date, Boolean, Unreadable };
    Type type = Type::Empty;
    double number = 0;  // Number; for Date the serial as the workbook holds it
    QString text;       // Text; for Unreadable the reason
    QDate date;         // Date (invalid for the 1900 system's phantom 29 February)
    bool boolean = false;

    static Cell ofNumber(double v) {
        Cell c;
        c.type = Type::Number;
        c.number = v;
        return c;
    }
    static Cell ofText(const QString& v) {
        Cell c;
        c.type = Type::Text;
        c.text = v;
        return c;
    }
    static Cell ofDate(const QDate& d);
    static Cell ofBoolean(bool v) {
        Cell c;
        c.type = Type::Boolean;
        c.boolean = v;
        return c;
    }
    static Cell unreadable(const QString& why) {
        Cell c;
        c.type = Type::Unreadable;
        c.text = why;
        return c;
    }

    bool isEmpty() const { return type == Type::Empty; }
    // The value as text: numbers in plain decimal (15 significant digits) below 10^15 and in
    // exponent form above ("1.23456789012346E+17"), dates dd/mm/yyyy, booleans True/False; an
    // unreadable cell gives no text.
    QString toText() const;
    bool operator==(const Cell& o) const;
};

// Text of a number as the provider converts it (see Cell::toText).
QString numberText(double v);

struct Row {
    int number = 0;  // the workbook's row number, 1-based
    // The cells that hold something, by column (from 0) in column order: a cell far to the
    // right costs no room for the columns before it.
    std::vector<std::pair<int, Cell>> cells;
};

// A sheet as a table: its first row is the header, the rows after it up to the last one
// holding a value are the data (empty rows between them included).
struct Sheet {
    QString name;
    std::vector<QString> header;
    std::vector<Row> rows;

    // The column whose header equals `name` ignoring case and surrounding blanks; -1 if none.
    int column(const QString& name) const;
    // The cell of `row` in column `index`; an empty cell where the row has none.
    const Cell& cell(const Row& row, int index) const;
};

class Workbook {
public:
    virtual ~Workbook() = default;

    // Opens `path` read-only; the format is told by the file's first bytes. The file is read
    // once, as the file layer reads (a link or anything but a regular file at the name is
    // refused at once in words naming it), into a copy of this process's own that the readers
    // open. Null with the reason in `error` (in Spanish) when it is not a readable workbook.
    static std::unique_ptr<Workbook> open(const QString& path, QString* error);

    // Each sheet as its name followed by "$", then the named ranges where the format has them.
    virtual QStringList tables() const = 0;
    // The headers of every sheet: each sheet's first row only. Empty with the reason in `error`
    // when a sheet cannot be read.
    QStringList columns(QString* error);
    // Reads sheet `name` (with or without the trailing "$", case-blind). Nullopt with the reason
    // in `error` when it is missing or cannot be read.
    std::optional<Sheet> sheet(const QString& name, QString* error);
    // Reads sheet `name` a row at a time, without holding it whole where the format allows (a
    // sheet of the plain form writers give is then bounded by Excel's grid, not by
    // kMaxPartBytes): `header` gets the sheet's name and header (no rows), then `row` each later
    // row holding a value, in order. A call returning false stops the reading, which then
    // returns true; what a call throws passes through. False with the reason in `error` when
    // the sheet is missing or cannot be read.
    bool eachRow(const QString& name, const std::function<bool(const Sheet&)>& header,
                 const std::function<bool(const Row&)>& row, QString* error);

    // What the caller holds, in bytes, of the sheets it has read from this workbook (a
    // catalogue in parts keeps each part's rows while it reads the next): every later read of an
    // .xlsx counts it with its own against kMaxWorkbookBytes, as one read of the whole.
    void setHeldByCaller(long long bytes) { heldByCaller_ = bytes; }
    long long heldByCaller() const { return heldByCaller_; }

private:
    static std::unique_ptr<Workbook> openChecked(const QString& path, QString* error);

    long long heldByCaller_ = 0;
    std::shared_ptr<void> copy_;  // the private copy the readers open, kept while they may

protected:
    // What each format implements; the public calls turn anything thrown into an error.
    virtual QStringList readColumns(QString* error) = 0;
    virtual std::optional<Sheet> readSheet(const QString& name, QString* error) = 0;
    // By default the sheet read whole, then given row by row.
    virtual bool readEachRow(const QString& name, const std::function<bool(const Sheet&)>& header,
                             const std::function<bool(const Row&)>& row, QString* error);
};

// How a written cell looks; each default leaves the workbook's own.
struct Style {
    bool bold = false;
    double size = 0;            // font size in points; 0 the default
    int color = -1;             // font colour as 0xRRGGBB; -1 the default (automatic)
    bool centreAcross = false;  // horizontal alignment "centre across selection"
};

// Writes an .xlsx. Cells are addressed from 0; dates are shown dd/mm/yyyy.
class Writer {
public:
    Writer();
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Adds a sheet and makes it the one written to; false when the name is refused.
    bool addSheet(const QString& name);
    bool write(int row, int column, const Cell& cell, bool bold = false);
    bool write(int row, int column, const Cell& cell, const Style& style);
    bool writeRow(int row, const std::vector<Cell>& cells);
    // Layout of the current sheet: widths in characters, heights in points.
    void setColumnWidth(int column, double width);
    void setRowHeight(int row, double height);
    // A workbook-level name for a range such as "=Hoja!$A$1:$B$3".
    bool defineName(const QString& name, const QString& range);
    // Writes the file whole; a link at its name is replaced, never written through. With
    // `shareWithGroup`, the folder's group and the group's bits where the group may write it.
    // False with the reason in `error`. The writer is spent afterwards.
    bool save(const QString& path, QString* error, bool shareWithGroup = false);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace platform::workbook
