// Cell values and the sheet-as-table view shared by both readers.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/Workbook.h"

namespace platform::workbook {

Cell Cell::ofDate(const QDate& d) {
    Cell c;
    c.type = Type::Date;
    c.date = d;
    // Serial in the 1900 system, as a written workbook stores it.
    const QDate base(1899, 12, 30);
    long long days = base.daysTo(d);
    if (days < 61) days -= 1;  // before 1 March 1900 the phantom 29 February is not counted
    c.number = static_cast<double>(days);
    return c;
}

QString numberText(double v) {
    if (!std::isfinite(v)) return QString();
    if (v == 0) return QStringLiteral("0");
    char buf[64];
    if (std::fabs(v) >= 1e15) {
        // 1.23456789012346E+17, as the providers converted large numbers.
        std::snprintf(buf, sizeof buf, "%.14E", v);
        QString s = QString::fromLatin1(buf);
        const int e = s.indexOf(QLatin1Char('E'));
        QString mantissa = s.left(e);
        QString exponent = s.mid(e + 1);
        while (mantissa.endsWith(QLatin1Char('0'))) mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.'))) mantissa.chop(1);
        const QChar sign = exponent.at(0);
        exponent = exponent.mid(1);
        while (exponent.size() > 2 && exponent.startsWith(QLatin1Char('0'))) exponent.remove(0, 1);
        return mantissa + QLatin1Char('E') + sign + exponent;
    }
    // Round to 15 significant digits, then print without exponent and without trailing zeros:
    // the digits and exponent of the scientific form placed around the decimal point.
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    if (ec != std::errc() || end >= buf + sizeof buf) return QString();
    *end = '\0';  // to_chars does not end the text; the exponent is read up to here
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative) ++p;
    char digits[15];
    int n = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    const int exponent = std::atoi(p + 1);
    while (n > 1 && digits[n - 1] == '0') --n;
    char out[400];  // room for the smallest subnormal written out in full
    int o = 0;
    if (negative) out[o++] = '-';
    if (exponent < 0) {
        out[o++] = '0';
        out[o++] = '.';
        for (int i = 1; i < -exponent; ++i) out[o++] = '0';
        for (int i = 0; i < n; ++i) out[o++] = digits[i];
    } else {
        for (int i = 0; i <= exponent; ++i) out[o++] = i < n ? digits[i] : '0';
        if (n > exponent + 1) {
            out[o++] = '.';
            for (int i = exponent + 1; i < n; ++i) out[o++] = digits[i];
        }
    }
    return QString::fromLatin1(out, o);
}

QString Cell::toText() const {
    switch (type) {
        case Type::Empty:
            return QString();
        case Type::Number:
            return numberText(number);
        case Type::Text:
            return text;
        case Type::Date:
            return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy"))
                                  : QStringLiteral("29/02/1900");
        case Type::Boolean:
            return boolean ? QStringLiteral("True") : QStringLiteral("False");
        case Type::Unreadable:
            return QString();
    }
    return QString();
}

bool Cell::operator==(const Cell& o) const {
    if (type != o.type) return false;
    switch (type) {
        case Type::Empty:
            return true;
        case Type::Number:
            return number == o.number;
        case Type::Text:
            return text == o.text;
        case Type::Date:
            return date == o.date;
        case Type::Boolean:
            return boolean == o.boolean;
        case Type::Unreadable:
            return text == o.text;
    }
    return false;
}

int Sheet::column(const QString& name) const {
    const QString wanted = name.trimmed();
    for (size_t i = 0; i < header.size(); ++i)
        if (header[i].trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

const Cell& Sheet::cell(const Row& row, int index) const {
    static const Cell empty;
    const auto at =
        std::lower_bound(row.cells.begin(), row.cells.end(), index,
                         [](const std::pair<int, Cell>& c, int i) { return c.first < i; });
    return at != row.cells.end() && at->first == index ? at->second : empty;
}

QString cellName(int column, int row) {
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26) letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters + QString::number(row);
}

}  // namespace platform::workbook
