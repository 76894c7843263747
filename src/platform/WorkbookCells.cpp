// Cell values and the sheet-as-table view shared by both readers.
#include <algorithm>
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
    // Round to 15 significant digits, then print without exponent and without trailing zeros.
    std::snprintf(buf, sizeof buf, "%.14e", v);
    const double rounded = std::strtod(buf, nullptr);
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(rounded))));
    const int decimals = std::max(0, 14 - magnitude);
    std::snprintf(buf, sizeof buf, "%.*f", std::min(decimals, 340), rounded);
    QString s = QString::fromLatin1(buf);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

QString Cell::toText() const {
    switch (type) {
        case Type::Empty: return QString();
        case Type::Number: return numberText(number);
        case Type::Text: return text;
        case Type::Date:
            return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy"))
                                  : QStringLiteral("29/02/1900");
        case Type::Boolean: return boolean ? QStringLiteral("True") : QStringLiteral("False");
        case Type::Unreadable: return QString();
    }
    return QString();
}

bool Cell::operator==(const Cell& o) const {
    if (type != o.type) return false;
    switch (type) {
        case Type::Empty: return true;
        case Type::Number: return number == o.number;
        case Type::Text: return text == o.text;
        case Type::Date: return date == o.date;
        case Type::Boolean: return boolean == o.boolean;
        case Type::Unreadable: return text == o.text;
    }
    return false;
}

int Sheet::column(const QString& name) const {
    const QString wanted = name.trimmed();
    for (size_t i = 0; i < header.size(); ++i)
        if (header[i].trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

const Cell& Sheet::cell(const Row& row, int index) const {
    static const Cell empty;
    const auto at = std::lower_bound(row.cells.begin(), row.cells.end(), index,
                                     [](const std::pair<int, Cell>& c, int i) { return c.first < i; });
    return at != row.cells.end() && at->first == index ? at->second : empty;
}

QString cellName(int column, int row) {
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters + QString::number(row);
}

}  // namespace platform::workbook
