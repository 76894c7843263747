// Text measurement for reports.
#include "platform/ReportText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <map>
#include <memory>

namespace platform::report {

namespace {

// Sizes are given in points and turned into pixels at 20 per point, which the header counts as
// twips: 10 pt gives pixel size 200. Sizes that round below one pixel are clamped to 1, so 0.01 pt
// (0.2) still gives a usable font.
QFont makeFont(double pointSize, bool bold) {
    QFont f(QString::fromLatin1(kFontFamily));
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize * 20))));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::NoSubpixelAntialias));
    return f;
}

// Fonts and their metrics are asked for thousands of times per receipt; a handful of sizes
// are in use. A font fills caches of its own as it is used, so each thread that lays out
// reports keeps its own.
struct Medidas {
    QFont font;
    QFontMetricsF metrics;
    double ascent, height;
};

// Entries are keyed by the size rounded to whole twips, so 10.01 pt and 10.02 pt (200.2 and 200.4)
// share the entry made for the first of them. The map is per thread and entries are never removed,
// so the reference returned stays valid for the thread's lifetime.
const Medidas& medidas(double pointSize, bool bold) {
    thread_local std::map<std::pair<int, bool>, std::unique_ptr<Medidas>> cache;
    auto& slot = cache[{static_cast<int>(std::lround(pointSize * 20)), bold}];
    if (!slot) {
        QFont f = makeFont(pointSize, bold);
        QFontMetricsF m(f);
        slot.reset(new Medidas{f, m, m.ascent(), m.ascent() + m.descent()});
    }
    return *slot;
}

}  // namespace

QFont reportFont(double pointSize, bool bold) { return medidas(pointSize, bold).font; }

double lineHeight(double pointSize, bool bold) { return medidas(pointSize, bold).height; }

std::vector<TextLine> layoutText(const QString& text, double width, double pointSize, bool bold,
                                 Align align) {
    std::vector<TextLine> out;
    if (text.isEmpty()) return out;
    const Medidas& md = medidas(pointSize, bold);
    const QFont& font = md.font;
    const QFontMetricsF& m = md.metrics;
    const double lh = md.height;
    // The baseline of each new line is its index times the line height plus the ascent: with
    // height 240 and ascent 190, the third line sits at 2*240+190 = 670. Right alignment with
    // width 1000 and text 400 wide puts x at 600.
    const auto place = [&](const QString& shown, double w) {
        double x = 0;
        if (align == Align::Right)
            x = width - w;
        else if (align == Align::Center)
            x = (width - w) / 2;
        out.push_back({shown, x, out.size() * lh + md.ascent});
    };
    // Most texts are one line that fits: no need to break them.
    if (!text.contains(u'\n') && !text.contains(u'\r')) {
        const double w = m.horizontalAdvance(text);
        if (w <= width) {
            place(text, w);
            return out;
        }
    }
    // Design metrics keep the break positions in unhinted widths, like the QFontMetricsF used to
    // place each line.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    QString body = text;
    // A CRLF pair becomes a single break, so a line end with both characters does not add an empty
    // paragraph.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList paragraphs = body.split(u'\n');
    for (const QString& paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            // An empty paragraph still takes a line, so "a\n\nb" yields three lines and keeps the
            // blank one's height.
            out.push_back({QString(), 0, out.size() * lh + md.ascent});
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A zero or negative width is raised to 1, so layout still ends, breaking the text
            // anywhere.
            line.setLineWidth(std::max(1.0, width));
            const QString part = paragraph.mid(line.textStart(), line.textLength());
            // Trailing blanks at a break are dropped before measuring, so right and centred lines
            // align on their visible text.
            const QString shown =
                part.size() > 0 && part.back().isSpace() && line.textLength() > 0
                    ? QString(part).remove(QRegularExpression(QStringLiteral("\\s+$")))
                    : part;
            place(shown, m.horizontalAdvance(shown));
        }
        layout.endLayout();
    }
    return out;
}

bool fontAvailable() {
    // Checked once per process, on the first call; a family installed later is not seen.
    static const bool available =
        QFontDatabase::families().contains(QString::fromLatin1(kFontFamily));
    return available;
}

}  // namespace platform::report
