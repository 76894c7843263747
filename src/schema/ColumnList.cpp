// Parsing of the textual column lists of the schema steps.
#include "schema/ColumnList.h"

#include <QRegularExpression>
#include <QStringList>

namespace schema {

namespace {

// Tracks parenthesis depth so that commas inside types are kept. "A decimal(18,2), B int" splits
// into "A decimal(18,2)" and "B int". simplified() collapses runs of whitespace to single spaces,
// which the single-space searches in columnList depend on.
QStringList splitTopLevel(const QString& text) {
    QStringList items;
    QString current;
    int depth = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('(')) ++depth;
        if (c == QLatin1Char(')')) --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            items << current.simplified();
            current.clear();
            continue;
        }
        current += c;
    }
    // A blank text after the last comma is dropped, so a trailing comma adds no item.
    if (!current.trimmed().isEmpty()) items << current.simplified();
    return items;
}

// The \b means a type must be one of the listed words, not just start with one: "CHARACTER" does
// not match, because "char" is followed by a letter there.
bool isText(const QString& type) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*(n?varchar|n?char|n?text)\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(type).hasMatch();
}

}  // namespace

std::vector<ColumnDef> columnList(const QString& text) {
    std::vector<ColumnDef> columns;
    for (QString item : splitTopLevel(text)) {
        ColumnDef c;
        const int space = item.indexOf(QLatin1Char(' '));
        c.name = item.left(space);
        QString type = item.mid(space + 1);
        // " IDENTITY" and " NOT NULL" are both 9 characters long, hence chop(9). IDENTITY is
        // stripped first, so "int NOT NULL IDENTITY" loses both suffixes and leaves the type
        // "int".
        if (type.endsWith(QLatin1String(" IDENTITY"))) {
            c.identity = c.notNull = true;
            type.chop(9);
        }
        if (type.endsWith(QLatin1String(" NOT NULL"))) {
            c.notNull = true;
            type.chop(9);
        }
        c.type = type;
        columns.push_back(c);
    }
    return columns;
}

TableDef tableOf(const QString& name, const QString& columns) {
    TableDef t;
    t.name = name;
    t.columns = columnList(columns);
    return t;
}

// Text types get the collation appended, so "varchar(10)" becomes "varchar(10) COLLATE NOCASE".
// Other types such as "int" or "money" are returned unchanged.
QString columnDefinition(const QString& type) {
    return isText(type) ? type + QStringLiteral(" COLLATE NOCASE") : type;
}

}  // namespace schema
