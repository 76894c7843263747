// The value forms shared by the payroll CFDI's two renderings.
#include "cfdi/CfdiValores.h"

#include <QDate>
#include <algorithm>

#include "platform/ModEstandarTexto.h"
#include "platform/NumberFormat.h"
#include "platform/Text.h"

namespace cfdi::values {

// XML 1.0 admits tab, line feed, carriage return and the characters from U+0020 on, except the
// surrogates that stand alone and U+FFFE, U+FFFF.
QString xmlCharactersOnly(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            out += c;
            out += value[++i];
            continue;
        }
        if (c.isSurrogate()) continue;
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') continue;
        if (u == 0xFFFE || u == 0xFFFF) continue;
        out += c;
    }
    return out;
}

QString text(const QString& value) {
    return platform::text::collapseWhitespace(xmlCharactersOnly(value));
}

QString cleaned(const QString& value) { return text(ModEstandar::LimpiaCadena(value)); }

QString key(const QString& value) {
    // The SAT's own wordings may carry numbers ("02 Sueldos (... del artículo 94 de LISR)"): a
    // text that starts with its key gives that first word's digits only.
    const QString primera = value.trimmed().section(u' ', 0, 0, QString::SectionSkipEmpty);
    const bool conClave =
        std::any_of(primera.begin(), primera.end(), [](QChar c) { return c.isDigit(); });
    return cleaned(ModEstandar::ObtenClaveNumerica(conClave ? primera : value));
}

QString leadingCode(const QString& value) {
    const QString t = text(value);
    qsizetype n = 0;
    while (n < t.size() && t[n] >= u'0' && t[n] <= u'9') ++n;
    return n > 0 ? t.left(n) : t;
}

QString amount(const platform::Decimal& value, const QString& pattern) {
    return platform::formatNumber(value, pattern);
}

QString plainNumber(const platform::Decimal& value) { return value.toString(); }

QString date(const QString& stored) {
    const QString t = stored.trimmed();
    const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (d.isValid() && (t.size() == 10 || t[10] == u' ' || t[10] == u'T'))
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    return cleaned(stored);
}

QString dateTime(const QDateTime& value) {
    return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

}  // namespace cfdi::values
