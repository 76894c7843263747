// The report layer: a layout of sections and controls, filled from rows, paginated into pages
// of drawing items that one painter puts on screen, paper, PDF or a picture, and that the RTF
// and workbook writers read as text. Lengths are twips (1/1440 inch) throughout.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QRectF;

namespace platform::db {
class Cursor;
}

namespace platform::report {

inline constexpr int kLetterWidth = 12240;
inline constexpr int kLetterHeight = 15840;
// The smallest size a text that may not grow is shrunk to before it is cut.
inline constexpr double kMinFontSize = 5;
// The one family every report uses; metric-compatible with Arial.
inline constexpr const char* kFontFamily = "Liberation Sans";

// A PageBreak starts a new page at its top while it is visible (switched on); its section's
// events switch it on and off.
enum class Kind { Label, Field, Image, SubReport, Shape, Line, PageBreak };
enum class Align { Left, Center, Right };
// Page-count fields, filled when the run ends.
enum class Summary { None, PageNumber, PageCount, PageOfPages };

class Report;

struct Control {
    QString name;
    Kind kind = Kind::Label;
    int left = 0, top = 0, width = 0,
        height = 0;     // within the section; a Line runs corner to corner
    QString text;       // a Label's caption, a Field's text
    QString dataField;  // bound column (case-blind); filled before the section's event
    QString format;     // number pattern ("#,##0.00") or date pattern ("dd/mm/yyyy")
    double fontSize = 8;
    bool bold = false;
    QColor foreColor = Qt::black;
    QColor backColor;  // invalid: transparent
    QColor lineColor = Qt::black;
    int lineWidth = 15;   // borders and lines
    bool border = false;  // a text box framed like a Shape
    // False keeps a text inside its box: a text too long for it is drawn smaller (down to
    // kMinFontSize) and then cut to the lines the box holds, never over the controls below.
    bool canGrow = true;
    Align align = Align::Left;
    bool visible = true;
    // A PageNumber field reads its page's number while its section's event runs.
    Summary summary = Summary::None;
    QImage picture;
    bool smooth = true;  // false keeps each pixel a sharp square (codes read by machines)
    std::shared_ptr<Report> subReport;

    static Control label(QString name, int left, int top, int width, int height, QString caption,
                         double size = 8, bool bold = false, Align align = Align::Left);
    static Control field(QString name, int left, int top, int width, int height, QString dataField,
                         double size = 8, bool bold = false, Align align = Align::Left,
                         QString format = {});
    static Control shape(QString name, int left, int top, int width, int height);
    static Control line(QString name, int x1, int y1, int x2, int y2);
    static Control image(QString name, int left, int top, int width, int height);
    static Control sub(QString name, int left, int top, int width, int height,
                       std::shared_ptr<Report> report);
    static Control pageBreak(QString name, int top);
};

enum class SectionType {
    ReportHeader,
    PageHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    PageFooter,
    ReportFooter
};
inline constexpr int kSectionTypes = 7;

struct Section {
    int height = 0;
    bool visible = true;
    bool newPageAfter = false;  // a page break after the section; its events may switch it
    QColor backColor;           // invalid: transparent
    std::vector<Control> controls;
    std::function<void(Report&)> format;  // the section's Format event
};

// Rows a report runs over; columns found case-blind.
struct Rows {
    QStringList columns;
    std::vector<QVariantList> rows;
    int indexOf(const QString& column) const;
    // Reads every row of an open cursor.
    static Rows fromCursor(db::Cursor& cursor);
};

// One drawn thing on a page, in twips from the page's top left corner.
struct TextLine {
    QString text;
    double x = 0, baseline = 0;  // relative to the item's box
};
struct Item {
    enum class Type { Text, Image, Rect, Line } type = Type::Text;
    double left = 0, top = 0, width = 0, height = 0;
    QString text;
    std::vector<TextLine> lines;
    double fontSize = 8;
    bool bold = false;
    Align align = Align::Left;
    QColor foreColor = Qt::black;
    QColor backColor;
    QColor lineColor;  // invalid: no border
    int lineWidth = 15;
    QImage picture;
    bool smooth = true;
    Summary summary = Summary::None;
};
struct Page {
    std::vector<Item> items;
};
struct Document {
    int width = kLetterWidth, height = kLetterHeight;
    QImage watermark;
    std::vector<Page> pages;
};

class Report {
public:
    Report();
    virtual ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString caption;  // the viewer's title
    int pageWidth = kLetterWidth, pageHeight = kLetterHeight;
    int marginLeft = 1440, marginRight = 1440, marginTop = 1440, marginBottom = 1440;
    QImage watermark;    // drawn under every page's content when set
    int printWidth = 0;  // the sections' width (their back colour spans it); 0: page less margins
    bool reportHeaderFirst =
        false;  // the first page prints the report header above the page header
    // The column whose change starts a group: each group prints its header, its rows and its
    // footer. Empty: the group sections print once around all the rows.
    QString groupField;
    bool rulerVisible = false;
    int fromPage = 0, toPage = 0;  // printer range; -1 or 0 prints every page
    Rows data;

    Section& section(SectionType type) { return sections_[static_cast<int>(type)]; }
    // The control of that name in any section (case-blind), or nullptr.
    Control* control(const QString& name);
    // The current row's value of a column (case-blind); invalid when there is none.
    QVariant value(const QString& column) const;
    int currentRow() const { return row_; }

    // Events, in the order a run raises them: start, then the sections' Format events
    // (report header, group header, one detail per row, group footer, page footers as pages
    // fill, report footer), then end. The terminate event comes with destruction.
    std::function<void(Report&)> onReportStart, onReportEnd, onTerminate;

    // Lays out every page. False, with the reason, when it cannot (the font is missing).
    bool run(QString* error = nullptr);
    // The rendered pages; null before a run.
    std::shared_ptr<const Document> pages() const { return pages_; }

    // Laid-out section: items relative to its top left corner, and where it may break.
    struct Band {
        double height = 0;
        std::vector<Item> items;
        std::vector<double> breaks;
        std::vector<double> pageBreaks;  // switched-on page breaks: a new page starts at each
    };
    // A sub-report's sections laid out one under the other, with a break between rows; used
    // by the parent's run.
    Band runAsSubReport();

private:
    friend class Layouter;
    std::array<Section, kSectionTypes> sections_;
    int row_ = -1;
    std::shared_ptr<const Document> pages_;
};

// The text a bound value shows under a format: dates through day/month/year patterns, numbers
// through number patterns, anything else as it is. NULL gives "".
QString formatValue(const QVariant& value, const QString& format);

// Draws one page into `target` (device coordinates), scaled from twips.
void paintPage(QPainter& painter, const Document& document, int index, const QRectF& target,
               bool fillWhite = true);
// One page as a picture at `dpi`.
QImage renderPage(const Document& document, int index, double dpi);

// Writers. Each replaces the file only when it is whole; on failure the old file stays and
// `error` says why.
// Whom a written file is open to: the umask's bits (a file saved where the user chose), or also the
// folder's group where the group may write it (the files of a folder an office shares), given
// before it takes its name.
enum class Sharing { Umask, FolderGroup };
// A link at the name is replaced, never written through.
bool writePdf(const Document& document, const QString& file, QString* error = nullptr,
              Sharing sharing = Sharing::Umask);
bool writeRtf(const Document& document, const QString& file, QString* error = nullptr,
              Sharing sharing = Sharing::Umask);
struct XlsxOptions {
    bool multiSheet = true;
    int minColumnWidth = 1011;  // twips
    int minRowHeight = 128;     // twips
};
bool writeXlsx(const Document& document, const QString& file, const XlsxOptions& options = {},
               QString* error = nullptr, Sharing sharing = Sharing::Umask);

// Each page's text items in reading order (top to bottom, left to right).
std::vector<const Item*> readingOrder(const Page& page);

}  // namespace platform::report
