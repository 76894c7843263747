// Putting laid-out pages on a painter, and the PDF, RTF and workbook writers.
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "platform/Qr.h"
#include "platform/Report.h"
#include "platform/ReportText.h"
#include "platform/SharedFolderFile.h"
#include "platform/Workbook.h"

namespace platform::report {

namespace {

// The width is at least one twip, so a zero or negative width still draws a visible line; flat
// caps and mitred joins make lines stop at their end points and give rectangles square corners.
QPen linePen(const Item& it) {
    QPen pen(it.lineColor);
    pen.setWidthF(std::max(1, it.lineWidth));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// Black at index 0 and white at index 1: the checks below compare whole colour tables, so this
// order is the one every accepted picture ends up with.
const QList<QRgb> kBlackWhite{qRgb(0, 0, 0), qRgb(255, 255, 255)};

// A picture of only black and white pixels (a QR code) as one bit a pixel, black first in
// the colour table, which the PDF writer stores as a small grey image; a null image when the
// picture has any other colour.
QImage blackAndWhite(const QImage& picture) {
    // A one-bit symbol as the QR drawing makes it (or stored white first) needs no conversion.
    if (picture.format() == QImage::Format_Mono) {
        // Already black first: returned as it is.
        if (picture.colorTable() == kBlackWhite) return picture;
        // Stored white first: inverting each index bit turns every white pixel's index 0 into 1,
        // which the new black-first table also reads as white, so the picture looks the same.
        if (picture.colorTable() == QList<QRgb>{kBlackWhite[1], kBlackWhite[0]}) {
            QImage flipped = picture.copy();
            flipped.invertPixels();
            flipped.setColorTable(kBlackWhite);
            return flipped;
        }
    }
    // Only fully opaque pure black or pure white passes; any grey, other colour or transparency
    // makes the picture unsuitable.
    const auto two = [](QRgb c) {
        return qAlpha(c) == 255 && ((c & 0xffffff) == 0 || (c & 0xffffff) == 0xffffff);
    };
    // Converted to ARGB32 so each scanline can be read as QRgb values; a picture already in that
    // format is used as it is.
    const QImage rgb = picture.format() == QImage::Format_ARGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_ARGB32);
    // Every pixel is checked, and the first one that is not black or white ends the search with a
    // null image.
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (!two(line[x])) return {};
    }
    // Threshold dithering maps each pixel to one of the two table entries; if the result's table
    // is not black first, the null image sends the caller to its fallback.
    QImage mono = rgb.convertToFormat(QImage::Format_Mono, kBlackWhite, Qt::ThresholdDither);
    return mono.colorTable() == kBlackWhite ? mono : QImage();
}

// A picture whose pixels must stay squares: enlarged by a whole factor without blending, so no
// reader smooths the edges between them.
QImage sharpPicture(const QImage& picture, double widthInches) {
    // A picture that is not pure black and white comes back null here and is handled by the
    // fallback below.
    QImage base = blackAndWhite(picture);
    // Other one-bit pictures would go into a PDF as a stencil of the pen's colour: keep real
    // pixels.
    if (base.isNull())
        base = picture.depth() == 1 ? picture.convertToFormat(QImage::Format_RGB32) : picture;
    // Enlarged only up to about 200 pixels an inch: enough for readers to keep edges sharp,
    // small enough to write quickly.
    const int wanted = static_cast<int>(std::ceil(widthInches * 200));
    // The whole factor rounds up so the result reaches the wanted density: a 1.5 inch box wants
    // 300 pixels, and a 29 pixel symbol gets (300 + 28) / 29 = 11, giving 319 pixels. A zero-width
    // picture is treated as one pixel wide.
    const int factor = std::max(1, (wanted + base.width() - 1) / std::max(1, base.width()));
    // A picture already at least as dense as wanted is not enlarged.
    if (factor == 1) return base;
    // One-bit symbols keep their format through qr::enlarge; any other picture is scaled without
    // filtering, so each pixel becomes a block of identical pixels.
    if (base.format() == QImage::Format_Mono) return qr::enlarge(base, factor);
    return base.scaled(base.width() * factor, base.height() * factor, Qt::IgnoreAspectRatio,
                       Qt::FastTransformation);
}

}  // namespace

// An index outside the document draws nothing. save and restore leave the caller's painter as it
// was.
void paintPage(QPainter& p, const Document& d, int index, const QRectF& target, bool fillWhite) {
    if (index < 0 || index >= static_cast<int>(d.pages.size())) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::LosslessImageRendering, true);
    p.translate(target.topLeft());
    // Maps twips onto the target; a target of another shape stretches the page rather than keeping
    // its proportions.
    p.scale(target.width() / d.width, target.height() / d.height);
    if (fillWhite) p.fillRect(QRectF(0, 0, d.width, d.height), Qt::white);
    // The watermark is fitted inside the page keeping its proportions, centred, and drawn before
    // the items so it lies under them.
    if (!d.watermark.isNull()) {
        QSizeF s = d.watermark.size();
        s.scale(d.width, d.height, Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(
            QRectF((d.width - s.width()) / 2, (d.height - s.height()) / 2, s.width(), s.height()),
            d.watermark);
    }
    // Items are painted in their stored order, so a later item covers an earlier one where they
    // overlap.
    for (const Item& it : d.pages[index].items) {
        const QRectF box(it.left, it.top, it.width, it.height);
        switch (it.type) {
            case Item::Type::Rect:
                if (it.backColor.isValid()) p.fillRect(box, it.backColor);
                if (it.lineColor.isValid()) {
                    p.setPen(linePen(it));
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(box);
                }
                break;
            // A line runs from the box's top left corner to its far corner; without a line colour
            // it draws nothing.
            case Item::Type::Line:
                if (it.lineColor.isValid()) {
                    p.setPen(linePen(it));
                    p.drawLine(QPointF(it.left, it.top),
                               QPointF(it.left + it.width, it.top + it.height));
                }
                break;
            // Smooth one-bit pictures are drawn as RGB, not as a stencil in the pen's colour;
            // pictures that must stay sharp go through sharpPicture, with the item's width
            // converted from twips to inches.
            case Item::Type::Image:
                p.setRenderHint(QPainter::SmoothPixmapTransform, it.smooth);
                p.drawImage(box, it.smooth ? (it.picture.depth() == 1
                                                  ? it.picture.convertToFormat(QImage::Format_RGB32)
                                                  : it.picture)
                                           : sharpPicture(it.picture, it.width / 1440.0));
                break;
            // Background first, then the border, then each laid-out line at the item's corner plus
            // the line's offset, with its baseline as the y coordinate; empty lines are skipped.
            case Item::Type::Text:
                if (it.backColor.isValid()) p.fillRect(box, it.backColor);
                if (it.lineColor.isValid()) {
                    p.setPen(linePen(it));
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(box);
                }
                p.setFont(reportFont(it.fontSize, it.bold));
                p.setPen(it.foreColor);
                for (const TextLine& line : it.lines)
                    if (!line.text.isEmpty())
                        p.drawText(QPointF(it.left + line.x, it.top + line.baseline), line.text);
                break;
        }
    }
    p.restore();
}

// The size in pixels is twips times dpi over 1440, rounded: a Letter page at 96 dpi is 816 by
// 1056. An index outside the document gives a blank white picture.
QImage renderPage(const Document& d, int index, double dpi) {
    QImage image(static_cast<int>(std::lround(d.width * dpi / 1440)),
                 static_cast<int>(std::lround(d.height * dpi / 1440)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paintPage(p, d, index, QRectF(0, 0, image.width(), image.height()));
    return image;
}

namespace {

// The message is stored only when the caller asked for one; the false result lets callers return
// this call directly.
bool fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

// Exact Letter dimensions use the named size; any other size goes in points, which are twips
// divided by 20.
QPageSize pageSizeOf(const Document& d) {
    if (d.width == kLetterWidth && d.height == kLetterHeight) return QPageSize(QPageSize::Letter);
    return QPageSize(QSizeF(d.width / 20.0, d.height / 20.0), QPageSize::Point);
}

}  // namespace

bool writePdf(const Document& d, const QString& file, QString* error, Sharing sharing) {
    // An empty document or a missing font fails before any file is opened.
    if (d.pages.empty()) return fail(error, QStringLiteral("El reporte no tiene páginas"));
    if (!fontAvailable())
        return fail(
            error,
            QStringLiteral("No está instalada la fuente %1").arg(QString::fromLatin1(kFontFamily)));
    // Written under a name of its own and renamed over the PDF's: a link planted at its name,
    // in a folder others may write, is replaced rather than written through.
    files::SafeFile out(file);
    // Group sharing is asked for before the file is opened, as the header requires.
    if (sharing == Sharing::FolderGroup) out.shareWithFolderGroup();
    if (!out.open()) return fail(error, out.errorString());
    {
        // The writer and painter live in this block so the PDF is finished before the file is
        // committed.
        QPdfWriter writer(out.device());
        writer.setPageSize(pageSizeOf(d));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("VELSARIO"));
        QPainter p;
        // On this failure the file is returned without a commit.
        if (!p.begin(&writer))
            return fail(error, QStringLiteral("No se puede escribir %1").arg(file));
        // At 1200 dots an inch the page's device size is what paintPage scales the twips onto.
        const QRectF page(0, 0, writer.width(), writer.height());
        for (size_t i = 0; i < d.pages.size(); ++i) {
            if (i > 0) writer.newPage();
            // No white fill: the PDF page keeps its own background.
            paintPage(p, d, static_cast<int>(i), page, false);
        }
        p.end();
    }
    if (!out.commit()) return fail(error, out.errorString());
    return true;
}

namespace {

QByteArray rtfText(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == u'\n') {
            out += "\\line ";
        } else if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u >= 0xA0 && u <= 0xFF) {
            // The document's code page (Latin-1 part of 1252) keeps readers without Unicode
            // right.
            out += "\\'" + QByteArray::number(u, 16);
        } else {
            // The cast gives code points above 0x7FFF as negatives, as the signed 16-bit form
            // expects.
            out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + '?';
        }
    }
    return out;
}

}  // namespace

bool writeRtf(const Document& d, const QString& file, QString* error, Sharing sharing) {
    // One font, the report family, as font 0; the paper size is given directly in twips.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss ";
    rtf += kFontFamily;
    rtf += ";}}\n";
    rtf +=
        "\\paperw" + QByteArray::number(d.width) + "\\paperh" + QByteArray::number(d.height) + "\n";
    for (size_t i = 0; i < d.pages.size(); ++i) {
        if (i > 0) rtf += "\\page\n";
        // Positions are lost: each text item becomes its own paragraph in reading order, keeping
        // only size, bold and alignment.
        for (const Item* it : readingOrder(d.pages[i])) {
            // RTF sizes are half points: an 8 point item gives \fs16.
            rtf += "{\\pard\\plain\\f0\\fs" + QByteArray::number(std::lround(it->fontSize * 2));
            if (it->bold) rtf += "\\b";
            if (it->align == Align::Right)
                rtf += "\\qr";
            else if (it->align == Align::Center)
                rtf += "\\qc";
            rtf += ' ';
            rtf += rtfText(it->text);
            rtf += "\\par}\n";
        }
    }
    rtf += "}\n";
    QString reason;
    // Unlike the PDF writer, an empty document still writes a file, holding only the header.
    const bool written = sharing == Sharing::FolderGroup
                             ? files::writeFileSharedWithGroup(file, rtf, &reason)
                             : files::writeFile(file, rtf, &reason);
    return written || fail(error, reason);
}

namespace {

// Starts of the grid's columns or rows: positions closer than `minimum` share one.
std::vector<double> gridStarts(std::vector<double> positions, double minimum) {
    // After sorting, a position opens a new cell only when it is at least `minimum` past the last
    // start; with a minimum of 1011, positions 0, 500, 1200 and 1400 give starts 0 and 1200.
    std::sort(positions.begin(), positions.end());
    std::vector<double> starts;
    for (double p : positions)
        if (starts.empty() || p - starts.back() >= minimum) starts.push_back(p);
    return starts;
}

// The last start at or before the position, with half a twip of tolerance; positions before the
// first start fall in cell 0. With starts 0 and 1200, position 1400 is cell 1.
size_t cellOf(const std::vector<double>& starts, double p) {
    size_t i = 0;
    while (i + 1 < starts.size() && starts[i + 1] <= p + 0.5) ++i;
    return i;
}

}  // namespace

bool writeXlsx(const Document& d, const QString& file, const XlsxOptions& options, QString* error,
               Sharing sharing) {
    // Kept at least one twip so the grid never collapses to zero spacing.
    const double minCol = std::max(1, options.minColumnWidth);
    const double minRow = std::max(1, options.minRowHeight);

    std::vector<std::vector<const Item*>> sheets;
    if (options.multiSheet) {
        for (const Page& page : d.pages) sheets.push_back(readingOrder(page));
    } else {
        sheets.emplace_back();
        for (const Page& page : d.pages)
            for (const Item* it : readingOrder(page)) sheets.back().push_back(it);
    }
    // Keyed by each item's address in its page, this stacks page i at i times the page height;
    // with one sheet per page it stays empty and every offset is 0.
    std::map<const Item*, double> pageOffset;  // one sheet: pages follow one another
    if (!options.multiSheet)
        for (size_t i = 0; i < d.pages.size(); ++i)
            for (const Item& it : d.pages[i].items)
                pageOffset[&it] = static_cast<double>(i) * d.height;

    workbook::Writer book;
    for (size_t s = 0; s < sheets.size(); ++s) {
        book.addSheet(QStringLiteral("Hoja%1").arg(s + 1));
        // count is checked first, so reading the map never inserts into it.
        const auto top = [&](const Item* it) {
            return it->top + (pageOffset.count(it) ? pageOffset[it] : 0);
        };
        std::vector<double> lefts, tops;
        for (const Item* it : sheets[s]) {
            lefts.push_back(it->left);
            tops.push_back(top(it));
        }
        const std::vector<double> columns = gridStarts(lefts, minCol);
        const std::vector<double> rows = gridStarts(tops, minRow);
        std::map<std::pair<size_t, size_t>, std::pair<QString, bool>> cells;
        for (const Item* it : sheets[s]) {
            // Items that land in one cell share it: their texts are joined with spaces, and the
            // cell is bold if any of them is.
            auto& cell = cells[{cellOf(rows, top(it)), cellOf(columns, it->left)}];
            cell.first = cell.first.isEmpty() ? it->text : cell.first + u' ' + it->text;
            cell.second = cell.second || it->bold;
        }
        for (size_t c = 0; c < columns.size(); ++c) {
            // Each column spans the gap to the next start, never less than the minimum; the last
            // column gets the minimum.
            const double span = c + 1 < columns.size() ? columns[c + 1] - columns[c] : minCol;
            book.setColumnWidth(static_cast<int>(c), std::max(span, minCol) / 105.0);
        }
        for (size_t r = 0; r < rows.size(); ++r) {
            const double span = r + 1 < rows.size() ? rows[r + 1] - rows[r] : minRow;
            // Row heights are in points, capped at 409, the spreadsheet format's tallest row.
            book.setRowHeight(static_cast<int>(r), std::min(409.0, std::max(span, minRow) / 20.0));
        }
        // The map's order writes cells row by row; each text is cut to 32767 characters, the most
        // a cell can hold.
        for (const auto& [at, cell] : cells)
            book.write(static_cast<int>(at.first), static_cast<int>(at.second),
                       workbook::Cell::ofText(cell.first.left(32767)), cell.second);
    }
    QString reason;
    if (!book.save(file, &reason, sharing == Sharing::FolderGroup)) return fail(error, reason);
    return true;
}

}  // namespace platform::report
