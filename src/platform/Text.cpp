// Whitespace collapsing, trailing-blank trimming and accent folding.
#include "platform/Text.h"

namespace platform::text {

namespace {

bool isXmlSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

// The combining diacritical marks block, which canonical decomposition splits off.
bool isCombiningMark(QChar c) { return c.unicode() >= 0x0300 && c.unicode() <= 0x036F; }

constexpr char16_t kCombiningTilde = 0x0303;

}  // namespace

QString collapseWhitespace(const QString& value) {
    QString out;
    out.reserve(value.size());
    bool pendingSpace = false;
    for (const QChar c : value) {
        if (isXmlSpace(c)) {
            // Whitespace only marks a space as pending, and only once text has been kept: leading
            // runs give nothing, and a trailing run leaves a space pending that is never written,
            // so "  a \t b  " gives "a b".
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace) out += QLatin1Char(' ');
        pendingSpace = false;
        out += c;
    }
    return out;
}

QString trimRight(const QString& value) {
    qsizetype end = value.size();
    while (end > 0 && value[end - 1] == QLatin1Char(' ')) --end;
    return value.left(end);
}

QString foldAccents(const QString& value, Enye enye) {
    // Decomposition splits a letter from its marks (é becomes e plus U+0301), so the loop can drop
    // the marks one by one.
    const QString decomposed = value.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed[i];
        if (isCombiningMark(c)) {
            // Keep the tilde that makes an N into an Ñ; drop every other mark.
            const bool enyeTilde =
                enye == Enye::Keep && c.unicode() == kCombiningTilde && i > 0 &&
                (decomposed[i - 1] == QLatin1Char('n') || decomposed[i - 1] == QLatin1Char('N'));
            if (!enyeTilde) continue;
        }
        out += c;
    }
    return out.normalized(QString::NormalizationForm_C);
}

bool equalsCaseAccentBlind(const QString& a, const QString& b) {
    return foldAccents(a).compare(foldAccents(b), Qt::CaseInsensitive) == 0;
}

bool isSafeFileNamePart(const QString& value) {
    // Any two dots in a row are refused, even inside a name such as "a..b", not only a whole ".."
    // part.
    if (value.contains(QLatin1String(".."))) return false;
    for (const QChar c : value) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

}  // namespace platform::text
