// Running a report: binding fields, raising the section events and cutting the result into pages.
#include "platform/Report.h"

#include <QDate>
#include <QDateTime>
#include <QFontInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/Db.h"
#include "platform/NumberFormat.h"
#include "platform/ReportText.h"

namespace platform::report {

// The factories fill only the geometry, text and font; every other Control field keeps its
// default.
Control Control::label(QString name, int left, int top, int width, int height, QString caption,
                       double size, bool bold, Align align) {
    Control c;
    c.name = std::move(name);
    c.kind = Kind::Label;
    c.left = left, c.top = top, c.width = width, c.height = height;
    c.text = std::move(caption);
    c.fontSize = size, c.bold = bold, c.align = align;
    return c;
}

Control Control::field(QString name, int left, int top, int width, int height, QString dataField,
                       double size, bool bold, Align align, QString format) {
    // A field starts as an empty label; bindFields fills its text from dataField each time its
    // section is formatted.
    Control c = label(std::move(name), left, top, width, height, {}, size, bold, align);
    c.kind = Kind::Field;
    c.dataField = std::move(dataField);
    c.format = std::move(format);
    return c;
}

Control Control::shape(QString name, int left, int top, int width, int height) {
    Control c;
    c.name = std::move(name);
    c.kind = Kind::Shape;
    c.left = left, c.top = top, c.width = width, c.height = height;
    return c;
}

Control Control::line(QString name, int x1, int y1, int x2, int y2) {
    Control c;
    c.name = std::move(name);
    c.kind = Kind::Line;
    // A line keeps its start point in left/top and its run in width/height, which are negative for
    // a line going up or left.
    c.left = x1, c.top = y1, c.width = x2 - x1, c.height = y2 - y1;
    return c;
}

Control Control::image(QString name, int left, int top, int width, int height) {
    Control c = shape(std::move(name), left, top, width, height);
    c.kind = Kind::Image;
    return c;
}

Control Control::sub(QString name, int left, int top, int width, int height,
                     std::shared_ptr<Report> report) {
    Control c = shape(std::move(name), left, top, width, height);
    c.kind = Kind::SubReport;
    c.subReport = std::move(report);
    return c;
}

Control Control::pageBreak(QString name, int top) {
    // A page break has no box; layoutSection uses only its top, which it records in the band's
    // pageBreaks.
    Control c = shape(std::move(name), 0, top, 0, 0);
    c.kind = Kind::PageBreak;
    return c;
}

// Column names are matched without regard to case; with duplicate names the first one wins, and an
// absent column gives -1.
int Rows::indexOf(const QString& column) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(column, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Column names are read before the first next(), and the cursor is read to its end, so it is used
// up afterwards.
Rows Rows::fromCursor(db::Cursor& cursor) {
    Rows r;
    for (int i = 0; i < cursor.columnCount(); ++i) r.columns << cursor.columnName(i);
    while (cursor.next()) {
        QVariantList row;
        row.reserve(r.columns.size());
        for (int i = 0; i < r.columns.size(); ++i) row << cursor.value(i);
        r.rows.push_back(std::move(row));
    }
    return r;
}

namespace {

bool isDatePattern(const QString& format) {
    // Only date letters and separators count as a date pattern, so "dd/mm/yyyy hh:nn" matches
    // while "#,##0.00" does not.
    static const QRegularExpression date(QStringLiteral("^[dmyhnst/:\\-. ]+$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return date.match(format).hasMatch();
}

// "dd/mm/yyyy hh:nn:ss" as Qt writes it: months upper-case, minutes "mm" after hours.
QString qtDatePattern(const QString& vb) {
    // Example: "dd/mm/yyyy hh:nn" gives "dd/MM/yyyy HH:mm", and "hh:mm" gives "HH:mm" because m
    // follows an hour. A d or y resets that, so "hh:mm dd/mm" gives "HH:mm dd/MM".
    QString out;
    bool afterHour = false;
    for (int i = 0; i < vb.size(); ++i) {
        const QChar c = vb[i].toLower();
        if (c == u'h') {
            out += u'H';
            afterHour = true;
        } else if (c == u'n') {
            out += u'm';
        } else if (c == u'm') {
            out += afterHour ? u'm' : u'M';
        } else if (c == u'd' || c == u'y' || c == u's') {
            out += c;
            if (c == u'd' || c == u'y') afterHour = false;
        } else if (vb[i].isLetter()) {
            out += u'\'' + QString(vb[i]) + u'\'';  // a literal, such as the ISO "T"
        } else {
            out += vb[i];
        }
    }
    return out;
}

// Date and datetime values pass straight through; text is tried against the ISO forms in turn, and
// anything else gives an invalid QDateTime.
QDateTime asDateTime(const QVariant& value) {
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime();
    if (value.typeId() == QMetaType::QDate) return QDateTime(value.toDate(), QTime(0, 0));
    const QString t = value.toString().trimmed();
    for (const char* f : {"yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                          "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) return d;
    }
    return {};
}

}  // namespace

QString formatValue(const QVariant& value, const QString& format) {
    // Null or invalid values print as empty whatever the format.
    if (!value.isValid() || value.isNull()) return {};
    const bool isDouble = value.typeId() == QMetaType::Double;
    // Doubles use 15 significant digits, so 0.1 prints as "0.1" and not as its longer binary
    // expansion.
    const QString text = isDouble ? QString::number(value.toDouble(), 'g', 15) : value.toString();
    if (format.isEmpty()) return text;
    // A value that cannot be read as a date, or as a number for a number format, is shown as its
    // plain text instead of failing.
    if (isDatePattern(format)) {
        const QDateTime d = asDateTime(value);
        return d.isValid() ? d.toString(qtDatePattern(format)) : text;
    }
    const auto number = Decimal::parse(text.trimmed());
    return number ? formatNumber(*number, format) : text;
}

Report::Report() = default;

Report::~Report() {
    // onTerminate runs while the report is still whole, so the handler can read it.
    if (onTerminate) onTerminate(*this);
}

// Returns the first case-insensitive match, searching section by section. The pointer is valid
// only while sections_ keeps its elements.
Control* Report::control(const QString& name) {
    for (Section& s : sections_)
        for (Control& c : s.controls)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

QVariant Report::value(const QString& column) const {
    // Outside the rows every column reads as null; row_ is -1 when there are no rows.
    if (row_ < 0 || row_ >= static_cast<int>(data.rows.size())) return {};
    const int i = data.indexOf(column);
    return i < 0 ? QVariant() : data.rows[row_].value(i);
}

namespace {

using Band = Report::Band;

// The line colour is copied only for a bordered control, so a borderless one keeps Item's default.
Item textItem(const Control& c, double top, double height, std::vector<TextLine> lines) {
    Item it;
    it.type = Item::Type::Text;
    it.left = c.left, it.top = top, it.width = c.width, it.height = height;
    it.text = c.text;
    it.fontSize = c.fontSize, it.bold = c.bold, it.align = c.align;
    it.foreColor = c.foreColor, it.backColor = c.backColor;
    if (c.border) it.lineColor = c.lineColor;
    it.lineWidth = c.lineWidth;
    it.summary = c.summary;
    it.lines = std::move(lines);
    return it;
}

// Lays out one section as formatted: text that needs more lines than its box grows it, a
// sub-report grows with its rows; growth first fills the free space under the control and
// then pushes the controls below it down.
Band layoutSection(Section& s, double width = 0) {
    // A hidden section gives an empty band of height 0, so it takes no room on the page.
    Band band;
    if (!s.visible) return band;
    struct Placed {
        const Control* c;
        double natural;
        Band sub;
        double offset = 0;
        std::vector<TextLine> lines;
        double fontSize = 0;  // a shrunk text's size; 0 keeps the control's
    };
    std::vector<Placed> placed;
    for (const Control& c : s.controls) {
        if (!c.visible) continue;
        // `natural` starts at the designed height and grows only for wrapping text or a
        // sub-report.
        Placed p{&c, static_cast<double>(c.height), {}};
        if (c.kind == Kind::Label || c.kind == Kind::Field) {
            p.lines = layoutText(c.text, c.width, c.fontSize, c.bold, c.align);
            const double needed = p.lines.size() * lineHeight(c.fontSize, c.bold);
            // A text that cannot grow shrinks in half-point steps down to kMinFontSize and is then
            // cut to the lines that fit. For example, four lines of 12 need 48 in a 30-high box,
            // so the text shrinks.
            if (!c.canGrow && p.lines.size() > 1 && needed > c.height) {
                p.fontSize = c.fontSize;
                while (p.lines.size() > 1 &&
                       p.lines.size() * lineHeight(p.fontSize, c.bold) > c.height &&
                       p.fontSize - 0.5 >= kMinFontSize) {
                    p.fontSize -= 0.5;
                    p.lines = layoutText(c.text, c.width, p.fontSize, c.bold, c.align);
                }
                // The number of lines that fit, never fewer than 1; the 1e-9 keeps a box exactly
                // three lines high from flooring to 2 through rounding.
                const auto caben = static_cast<size_t>(
                    std::max(1.0, std::floor(c.height / lineHeight(p.fontSize, c.bold) + 1e-9)));
                if (p.lines.size() > caben) p.lines.resize(caben);
            } else if (p.lines.size() > 1 && needed > c.height) {
                p.natural = needed;
            }
        } else if (c.kind == Kind::SubReport && c.subReport) {
            // The sub-report runs over its own data during this format, and the control takes the
            // taller of its box and the sub-report's output.
            p.sub = c.subReport->runAsSubReport();
            p.natural = std::max<double>(c.height, p.sub.height);
        }
        placed.push_back(std::move(p));
    }
    // Indexes are sorted by top; stable_sort keeps declaration order for controls with equal tops.
    std::vector<size_t> order(placed.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return placed[a].c->top < placed[b].c->top; });
    // A control moves down as far as the furthest push of the growing controls above it; a
    // grower pushes only by what the free space under it (across its width) cannot take.
    for (size_t ci : order) {
        Placed& c = placed[ci];
        for (size_t gi : order) {
            const Placed& g = placed[gi];
            if (&g == &c || g.c->kind == Kind::Line) continue;
            // Example: a grower at top 10, height 20, needing 50 has extra 30. With the next
            // control under it at top 40, free is 10, so the push is 20, plus the grower's own
            // offset.
            const double extra = g.natural - g.c->height;
            const double bottom = g.c->top + g.c->height;
            // Only growers whose box ends at or above this control's top can push it.
            if (extra <= 0 || bottom > c.c->top) continue;
            double free = s.height - bottom;
            for (const Placed& o : placed)
                if (&o != &g && o.c->top >= bottom && o.c->left < g.c->left + g.c->width &&
                    o.c->left + o.c->width > g.c->left)
                    free = std::min<double>(free, o.c->top - bottom);
            const double push = extra - std::max(0.0, free);
            if (push > 0) c.offset = std::max(c.offset, g.offset + push);
        }
    }
    double maxBottom = 0;
    for (Placed& p : placed) {
        const Control& c = *p.c;
        const double top = c.top + p.offset;
        maxBottom = std::max(
            maxBottom, top + std::max<double>(p.natural, c.kind == Kind::Line ? 0 : c.height));
        switch (c.kind) {
            case Kind::Label:
            case Kind::Field:
                band.items.push_back(textItem(c, top, p.natural, std::move(p.lines)));
                // A shrunk text keeps its reduced size in the item it produces.
                if (p.fontSize > 0) band.items.back().fontSize = p.fontSize;
                break;
            case Kind::Shape: {
                Item it;
                it.type = Item::Type::Rect;
                it.left = c.left, it.top = top, it.width = c.width, it.height = c.height;
                it.backColor = c.backColor;
                it.lineColor = c.lineColor;
                it.lineWidth = c.lineWidth;
                band.items.push_back(std::move(it));
                break;
            }
            case Kind::Line: {
                Item it;
                it.type = Item::Type::Line;
                it.left = c.left, it.top = top, it.width = c.width, it.height = c.height;
                it.lineColor = c.lineColor;
                it.lineWidth = c.lineWidth;
                band.items.push_back(std::move(it));
                break;
            }
            case Kind::Image:
                if (!c.picture.isNull()) {
                    Item it;
                    it.type = Item::Type::Image;
                    it.left = c.left, it.top = top, it.width = c.width, it.height = c.height;
                    it.picture = c.picture;
                    it.smooth = c.smooth;
                    band.items.push_back(std::move(it));
                }
                break;
            case Kind::SubReport:
                // Sub-report items are shifted by the control's left and its placed top, and its
                // row boundaries become break points of this band.
                for (Item it : p.sub.items) {
                    it.left += c.left;
                    it.top += top;
                    band.items.push_back(std::move(it));
                }
                for (double b : p.sub.breaks) band.breaks.push_back(top + b);
                break;
            case Kind::PageBreak:
                band.pageBreaks.push_back(top);
                break;
        }
    }
    // A band is never shorter than its section's designed height.
    band.height = std::max<double>(s.height, maxBottom);
    std::sort(band.breaks.begin(), band.breaks.end());
    std::sort(band.pageBreaks.begin(), band.pageBreaks.end());
    // The section's own colour goes under its controls, across the printed width.
    if (s.backColor.isValid() && width > 0) {
        Item fondo;
        fondo.type = Item::Type::Rect;
        fondo.width = width, fondo.height = band.height;
        fondo.backColor = s.backColor;
        band.items.insert(band.items.begin(), std::move(fondo));
    }
    return band;
}

// Fields without a dataField keep whatever text they already have.
void bindFields(Report& r, Section& s) {
    for (Control& c : s.controls)
        if (c.kind == Kind::Field && !c.dataField.isEmpty())
            c.text = formatValue(r.value(c.dataField), c.format);
}

}  // namespace

// Places sections on pages, opening a page when one does not fit.
class Layouter {
public:
    explicit Layouter(Report& r) : r_(r) {
        doc_ = std::make_shared<Document>();
        doc_->width = r.pageWidth;
        doc_->height = r.pageHeight;
        doc_->watermark = r.watermark;
    }

    // Fields are bound and the page number set before the section's format event, so the handler
    // sees and can override both. The page number is a provisional value that finish rewrites.
    Band format(SectionType type) {
        Section& s = r_.section(type);
        if (!s.visible) return {};
        bindFields(r_, s);
        // The count of pages opened so far, with at least 1 for a section formatted before the
        // first page opens.
        const QString pagina = QString::number(std::max<size_t>(1, doc_->pages.size()));
        for (Control& c : s.controls)
            if (c.summary == Summary::PageNumber) c.text = pagina;
        if (s.format) s.format(r_);
        const int ancho =
            r_.printWidth > 0 ? r_.printWidth : r_.pageWidth - r_.marginLeft - r_.marginRight;
        return layoutSection(s, ancho);
    }

    // `antes` is a band placed above the page header: the report header when reportHeaderFirst is
    // set.
    void openPage(Band* antes = nullptr) {
        doc_->pages.emplace_back();
        y_ = r_.marginTop;
        if (antes) add(antes->items, 0, antes->height);
        const Section& header = r_.section(SectionType::PageHeader);
        if (header.visible && (header.height > 0 || !header.controls.empty())) {
            Band b = format(SectionType::PageHeader);
            add(b.items, 0, b.height);
        }
        // The body runs from bodyTop_ to bottom_. The footer space reserved is its designed
        // height, even if its formatted band turns out taller.
        bodyTop_ = y_;
        const Section& footer = r_.section(SectionType::PageFooter);
        footerHeight_ = footer.visible ? footer.height : 0;
        bottom_ = r_.pageHeight - r_.marginBottom - footerHeight_;
    }

    void closePage() {
        const Section& footer = r_.section(SectionType::PageFooter);
        if (footer.visible && (footer.height > 0 || !footer.controls.empty())) {
            Band b = format(SectionType::PageFooter);
            // The footer sits on the bottom margin at its formatted height, whatever the body
            // reached.
            y_ = r_.pageHeight - r_.marginBottom - b.height;
            add(b.items, 0, b.height);
        }
    }

    void place(Band band) {
        constexpr double slack = 0.5;
        // Splits at the first page break and recurses on each half, so further breaks in the lower
        // part are handled the same way.
        if (!band.pageBreaks.empty()) {
            // What lies above a switched-on page break ends its page; the rest starts the next.
            const double at = band.pageBreaks.front();
            Band above, below;
            for (Item& it : band.items) {
                // The 0.5 slack keeps an item lying exactly on the break from being split off by
                // rounding.
                if (it.top < at - slack) {
                    above.items.push_back(std::move(it));
                } else {
                    it.top -= at;
                    below.items.push_back(std::move(it));
                }
            }
            for (double b : band.breaks)
                (b < at ? above.breaks : below.breaks).push_back(b < at ? b : b - at);
            for (size_t i = 1; i < band.pageBreaks.size(); ++i)
                below.pageBreaks.push_back(band.pageBreaks[i] - at);
            above.height = at;
            below.height = std::max(0.0, band.height - at);
            place(std::move(above));
            nextPage();
            place(std::move(below));
            return;
        }
        for (;;) {
            const double room = bottom_ - y_;
            if (band.height <= room + slack) {
                add(band.items, 0, band.height);
                return;
            }
            // Rows of a list flow on to the next page; a section without rows to break
            // between moves whole.
            double cut = 0;
            // Takes the lowest break that still fits. For example, breaks at 20, 40 and 60 with a
            // room of 45 give a cut at 40.
            for (double b : band.breaks)
                if (b > slack && b <= room + slack) cut = b;
            // With no usable break, a band that would fit on an empty page starts a new page
            // instead of being split.
            if (cut <= 0 && y_ > bodyTop_ + slack && band.height <= bottom_ - bodyTop_ + slack) {
                nextPage();
                continue;
            }
            // A band too tall for any page still gets a fresh page first; on that fresh page it is
            // added whole.
            if (cut <= 0) {
                if (y_ > bodyTop_ + slack) {
                    nextPage();
                    continue;
                }
                add(band.items, 0, band.height);  // nothing to break at: it runs over the margin
                return;
            }
            Band rest;
            std::vector<Item> first;
            for (Item& it : band.items) {
                const double bottom = it.top + std::max(0.0, it.height);
                // Items wholly above the cut stay, and items wholly below move to the rest,
                // shifted up. A rectangle that straddles the cut is split into two; any other
                // straddling item stays whole on the first page.
                if (bottom <= cut + slack) {
                    first.push_back(std::move(it));
                } else if (it.top >= cut - slack) {
                    it.top -= cut;
                    rest.items.push_back(std::move(it));
                } else if (it.type == Item::Type::Rect) {
                    Item tail = it;
                    it.height = cut - it.top;
                    tail.top = 0;
                    tail.height = bottom - cut;
                    first.push_back(std::move(it));
                    rest.items.push_back(std::move(tail));
                } else {
                    first.push_back(std::move(it));
                }
            }
            add(first, 0, cut);
            for (double b : band.breaks)
                if (b > cut + slack) rest.breaks.push_back(b - cut);
            rest.height = band.height - cut;
            band = std::move(rest);
            nextPage();
        }
    }

    void nextPage() {
        closePage();
        openPage();
    }

    // Items are offset by the left margin and the current y. y advances by the band's height, not
    // by how far its items reach.
    void add(std::vector<Item>& items, double, double height) {
        Page& page = doc_->pages.back();
        for (Item& it : items) {
            it.left += r_.marginLeft;
            it.top += y_;
            page.items.push_back(std::move(it));
        }
        y_ += height;
    }

    // Page counts are known only now, so each summary text is filled in and laid out again. For
    // page 2 of 5 this gives "2", "5" or "2 / 5".
    std::shared_ptr<Document> finish() {
        const int count = static_cast<int>(doc_->pages.size());
        for (int p = 0; p < count; ++p)
            for (Item& it : doc_->pages[p].items) {
                if (it.summary == Summary::None) continue;
                it.text = it.summary == Summary::PageNumber ? QString::number(p + 1)
                          : it.summary == Summary::PageCount
                              ? QString::number(count)
                              : QStringLiteral("%1 / %2").arg(p + 1).arg(count);
                it.lines = layoutText(it.text, it.width, it.fontSize, it.bold, it.align);
            }
        return doc_;
    }

private:
    Report& r_;
    std::shared_ptr<Document> doc_;
    double y_ = 0, bodyTop_ = 0, bottom_ = 0;
    int footerHeight_ = 0;
};

bool Report::run(QString* error) {
    // A missing font stops the run before any event is raised.
    if (!fontAvailable()) {
        if (error)
            *error = QStringLiteral("No está instalada la fuente %1")
                         .arg(QString::fromLatin1(kFontFamily));
        return false;
    }
    // Pages from any earlier run are dropped first.
    pages_.reset();
    row_ = data.rows.empty() ? -1 : 0;
    if (onReportStart) onReportStart(*this);
    Layouter l(*this);
    // The report header is formatted before the first page opens, so its events run before the
    // page header's.
    Band header = l.format(SectionType::ReportHeader);
    // The first group's header too is formatted before the first page header.
    std::optional<Band> firstGroup;
    if (!groupField.isEmpty() && !data.rows.empty())
        firstGroup = l.format(SectionType::GroupHeader);
    // With reportHeaderFirst the report header goes above the page header; otherwise it is the
    // first body band.
    if (reportHeaderFirst) {
        l.openPage(&header);
    } else {
        l.openPage();
        l.place(std::move(header));
    }
    // Without a group field, one group header and footer wrap all the detail rows. The footer is
    // bound to the last row, or to no row when there are none.
    if (groupField.isEmpty()) {
        l.place(l.format(SectionType::GroupHeader));
        for (size_t i = 0; i < data.rows.size(); ++i) {
            row_ = static_cast<int>(i);
            l.place(l.format(SectionType::Detail));
        }
        l.place(l.format(SectionType::GroupFooter));
    } else {
        // A group's footer is formatted on its last row; at a break the next group's header is
        // formatted after the page closes and before the next opens, so that each page's header
        // and footer show what their own group set.
        QString key;
        bool breakPending = false;
        for (size_t i = 0; i < data.rows.size(); ++i) {
            row_ = static_cast<int>(i);
            // The group key is compared as text; any change from the previous row starts a new
            // group.
            const QString k = value(groupField).toString();
            const bool starts = i == 0 || k != key;
            if (i > 0 && starts) {
                // The closing group's footer is bound to that group's last row, then row_ is
                // restored.
                row_ = static_cast<int>(i) - 1;
                l.place(l.format(SectionType::GroupFooter));
                breakPending = section(SectionType::GroupFooter).newPageAfter;
                row_ = static_cast<int>(i);
            }
            if (starts) {
                // Closing the page before formatting the next header, and opening the next page
                // after, keeps each page footer on the old group's values and each page header on
                // the new one's.
                if (breakPending) l.closePage();
                Band header = i == 0 ? std::move(*firstGroup) : l.format(SectionType::GroupHeader);
                if (breakPending) l.openPage();
                breakPending = false;
                l.place(std::move(header));
            }
            key = k;
            l.place(l.format(SectionType::Detail));
        }
        // With no rows no group ever started, so no group footer is placed.
        if (!data.rows.empty()) l.place(l.format(SectionType::GroupFooter));
    }
    Band footer = l.format(SectionType::ReportFooter);
    footer.breaks.clear();  // the report footer moves whole
    l.place(std::move(footer));
    // The last page is closed before finish resolves the page counts.
    l.closePage();
    pages_ = l.finish();
    if (onReportEnd) onReportEnd(*this);
    return true;
}

// Stacks all sections into one band with no page header or footer, leaving the parent's layout to
// cut it into pages.
Report::Band Report::runAsSubReport() {
    Band all;
    row_ = data.rows.empty() ? -1 : 0;
    if (onReportStart) onReportStart(*this);
    auto append = [&](SectionType type) {
        Section& s = section(type);
        if (!s.visible) return;
        bindFields(*this, s);
        if (s.format) s.format(*this);
        Band b = layoutSection(s);
        // Each section boundary after the first becomes a break point, so a long sub-report can
        // flow onto the next page at any section edge.
        if (all.height > 0) all.breaks.push_back(all.height);
        for (double br : b.breaks) all.breaks.push_back(all.height + br);
        for (Item& it : b.items) {
            it.top += all.height;
            all.items.push_back(std::move(it));
        }
        all.height += b.height;
    };
    append(SectionType::ReportHeader);
    append(SectionType::GroupHeader);
    for (size_t i = 0; i < data.rows.size(); ++i) {
        row_ = static_cast<int>(i);
        append(SectionType::Detail);
    }
    append(SectionType::GroupFooter);
    append(SectionType::ReportFooter);
    if (onReportEnd) onReportEnd(*this);
    return all;
}

std::vector<const Item*> readingOrder(const Page& page) {
    std::vector<const Item*> out;
    for (const Item& it : page.items)
        if (it.type == Item::Type::Text && !it.text.isEmpty()) out.push_back(&it);
    // Texts whose tops differ by more than 20 are ordered top to bottom; nearer ones count as one
    // line and are ordered left to right.
    std::stable_sort(out.begin(), out.end(), [](const Item* a, const Item* b) {
        if (std::abs(a->top - b->top) > 20) return a->top < b->top;
        return a->left < b->left;
    });
    return out;
}

}  // namespace platform::report
