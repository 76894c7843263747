// Text measurement for reports.
#include "platform/ReportText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QRegularExpression>
#include <QTextOption>
#include <cmath>

namespace platform::report {

QFont reportFont(double pointSize, bool bold) {
    QFont f(QString::fromLatin1(kFontFamily));
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize * 20))));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::NoSubpixelAntialias));
    return f;
}

double lineHeight(double pointSize, bool bold) {
    const QFontMetricsF m(reportFont(pointSize, bold));
    return m.ascent() + m.descent();
}

std::vector<TextLine> layoutText(const QString& text, double width, double pointSize, bool bold,
                                 Align align) {
    std::vector<TextLine> out;
    if (text.isEmpty()) return out;
    const QFont font = reportFont(pointSize, bold);
    const QFontMetricsF m(font);
    const double lh = m.ascent() + m.descent();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    QString body = text;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList paragraphs = body.split(u'\n');
    for (const QString& paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            out.push_back({QString(), 0, out.size() * lh + m.ascent()});
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1.0, width));
            const QString part = paragraph.mid(line.textStart(), line.textLength());
            const QString shown = part.size() > 0 && part.back().isSpace() && line.textLength() > 0
                                      ? QString(part).remove(QRegularExpression(QStringLiteral("\\s+$")))
                                      : part;
            const double w = m.horizontalAdvance(shown);
            double x = 0;
            if (align == Align::Right) x = width - w;
            else if (align == Align::Center) x = (width - w) / 2;
            out.push_back({shown, x, out.size() * lh + m.ascent()});
        }
        layout.endLayout();
    }
    return out;
}

bool fontAvailable() {
    static const bool available =
        QFontDatabase::families().contains(QString::fromLatin1(kFontFamily));
    return available;
}

}  // namespace platform::report
