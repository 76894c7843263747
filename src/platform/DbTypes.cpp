// SQL Server's catalogue view of a column, derived from the type it was declared with.
#include <QRegularExpression>

#include "platform/Db.h"
#include "platform/DbDialect.h"

namespace platform::db {

namespace {
// Storage bytes of a decimal by its precision: up to 9 digits take 5, up to 19 take 9, up to 28
// take 13, wider ones 17; the default precision 18 gives 9.
int decimalBytes(int precision) {
    if (precision <= 9) return 5;
    if (precision <= 19) return 9;
    if (precision <= 28) return 13;
    return 17;
}
}  // namespace

// Rewrites each "(max)" size, in any case and spacing, to "(-1)" in CREATE or ALTER TABLE
// statements only: "create table t (a nvarchar( MAX ))" gets "nvarchar(-1)"; every other statement
// is returned unchanged.
QString translateStatement(const QString& sql) {
    static const QRegularExpression ddl(QStringLiteral(R"(^\s*(CREATE|ALTER)\s+TABLE\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (!ddl.match(sql).hasMatch()) return sql;
    static const QRegularExpression max(QStringLiteral(R"(\(\s*max\s*\))"),
                                        QRegularExpression::CaseInsensitiveOption);
    return QString(sql).replace(max, QStringLiteral("(-1)"));
}

// The server engine goes through translateForServer instead of the rewrite above.
QString translateStatement(const QString& sql, Engine engine) {
    return engine == Engine::Server ? translateForServer(sql) : translateStatement(sql);
}

ColumnInfo describeDeclaredType(const QString& declared) {
    ColumnInfo info;
    info.declaredType = declared.trimmed();
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*([A-Za-z_ ]+?)\s*(?:\(\s*(max|-?\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(declared);
    // A declaration the pattern cannot split, such as one with three arguments, keeps its whole
    // lower-cased text as its type and gets no sizes.
    if (!m.hasMatch()) {
        info.dataType = declared.trimmed().toLower();
        return info;
    }
    QString name = m.captured(1).toLower().simplified();
    const QString arg1 = m.captured(2).toLower();
    const QString arg2 = m.captured(3);
    // SQLite keeps "(max)" as "(-1)" in the declared type.
    const bool isMax = arg1 == QLatin1String("max") || arg1 == QLatin1String("-1");
    // n is 0 when the argument is absent or "max"; the branches below test those cases before they
    // use it.
    const int n = arg1.toInt();

    if (name == QLatin1String("integer")) name = QStringLiteral("int");
    if (name == QLatin1String("numeric")) name = QStringLiteral("decimal");
    // A decimal wider than the 15 digits SQLite's numeric storage keeps exactly is declared
    // "decimal text(p,s)": text affinity stores its canonical digits as they were bound.
    if (name == QLatin1String("decimal text")) name = QStringLiteral("decimal");
    info.dataType = name;

    if (name == "varchar" || name == "char" || name == "varbinary" || name == "binary") {
        // No size means one byte or character, as in plain char; max gives -1.
        info.length = isMax ? -1 : (arg1.isEmpty() ? 1 : n);
        info.charLength = info.length;
    } else if (name == "nvarchar" || name == "nchar") {
        // Byte length is twice the characters: nvarchar(50) gives 100 and 50, and a bare nchar
        // gives 2 and 1.
        info.length = isMax ? -1 : (arg1.isEmpty() ? 2 : 2 * n);
        info.charLength = isMax ? -1 : (arg1.isEmpty() ? 1 : n);
    } else if (name == "decimal") {
        // An absent precision is 18 and an absent scale 0: decimal(30,2) keeps precision 30, scale
        // 2 and length 17.
        info.precision = arg1.isEmpty() ? 18 : n;
        info.scale = arg2.isEmpty() ? 0 : arg2.toInt();
        info.length = decimalBytes(info.precision);
    } else if (name == "money") {
        info.length = 8;
        info.precision = 19;
        info.scale = 4;
    } else if (name == "smallmoney") {
        info.length = 4;
        info.precision = 10;
        info.scale = 4;
    } else if (name == "int") {
        info.length = 4;
        info.precision = 10;
    } else if (name == "bigint") {
        info.length = 8;
        info.precision = 19;
    } else if (name == "smallint") {
        info.length = 2;
        info.precision = 5;
    } else if (name == "tinyint" || name == "bit") {
        info.length = 1;
    } else if (name == "datetime" || name == "float" || name == "datetime2") {
        info.length = 8;
    } else if (name == "smalldatetime" || name == "real") {
        info.length = 4;
    } else if (name == "date") {
        info.length = 3;
    } else if (name == "text" || name == "ntext" || name == "image" || name == "uniqueidentifier") {
        info.length = 16;
    } else if (name == "xml") {
        info.length = -1;
    }
    return info;
}

}  // namespace platform::db
