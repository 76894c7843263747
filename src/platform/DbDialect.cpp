// The program writes SQLite's dialect with SQL Server's type names; this is what the server
// engine needs changed: types and identity columns in table definitions (each column's declared
// type kept in its comment, for the catalogue probes), case-blind LIKE, rowid, quoted names.
#include "platform/DbDialect.h"

#include <QRegularExpression>

#include "platform/Db.h"

namespace platform::db {

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Inner quotes are doubled: it's becomes 'it''s'.
QString sqlText(const QString& v) {
    return QLatin1Char('\'') + QString(v).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// Rewrites outside string literals: quoted names fold to lower case as unquoted ones do
// ([name] as well), rowid is the row's place, IFNULL is COALESCE, and LIKE is case-blind
// as the embedded engine's is (under a deterministic collation, which LIKE needs).
QString rewriteTokens(const QString& sql) {
    QString out;
    out.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    QString lastWord;  // upper-cased, of the previous bare word
    while (i < n) {
        const QChar c = sql[i];
        // String literals are copied verbatim, with '' read as an escaped quote; an unterminated
        // literal runs to the end of the text. Clearing lastWord keeps a literal between NOT and
        // LIKE from joining them.
        if (c == QLatin1Char('\'')) {
            const qsizetype start = i++;
            while (i < n) {
                if (sql[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && sql[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out += QStringView(sql).mid(start, i - start);
            lastWord.clear();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('[')) {
            // A quoted name always comes out in double quotes, so [Name] and "Name" both become
            // "name"; an unclosed name runs to the end.
            const QChar close = c == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(']');
            const qsizetype start = ++i;
            while (i < n && sql[i] != close) ++i;
            const QString name = sql.mid(start, i - start);
            if (i < n) ++i;
            // The collations' names are the server's as written.
            if (lastWord == QLatin1String("COLLATE"))
                out += QLatin1Char('"') + name + QLatin1Char('"');
            else
                out += QLatin1Char('"') + name.toLower() + QLatin1Char('"');
            lastWord.clear();
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n')) out += sql[i++];
        } else if (isWordChar(c) && !c.isDigit()) {
            // Words start with a letter or an underscore; a digit goes through the last branch
            // alone, so the word rules never apply inside numbers such as 12.
            const qsizetype start = i;
            while (i < n && isWordChar(sql[i])) ++i;
            const QString word = sql.mid(start, i - start);
            const QString upper = word.toUpper();
            // A word right after a dot is a qualified name: t.ifnull is left alone, but t.rowid
            // still becomes t.ctid.
            const bool qualified = start > 0 && sql[start - 1] == QLatin1Char('.');
            if (upper == QLatin1String("ROWID")) {
                out += QStringLiteral("ctid");
            } else if (upper == QLatin1String("IFNULL") && !qualified) {
                out += QStringLiteral("COALESCE");
            } else if (upper == QLatin1String("LIKE") && !qualified) {
                // Example: for "x NOT LIKE 'a%'" the output so far ends "x NOT ", the collation is
                // placed before NOT, and the result is x COLLATE "C" NOT ILIKE 'a%'.
                if (lastWord == QLatin1String("NOT")) {
                    // "x NOT LIKE y": the collation goes before NOT.
                    const qsizetype at = out.lastIndexOf(QRegularExpression(
                        QStringLiteral(R"(\bNOT\s*$)"), QRegularExpression::CaseInsensitiveOption));
                    if (at >= 0) out.insert(at, QStringLiteral("COLLATE \"C\" "));
                    out += QStringLiteral("ILIKE");
                } else {
                    out += QStringLiteral("COLLATE \"C\" ILIKE");
                }
            } else {
                out += word;
            }
            // Rewritten words are remembered by their source spelling, so "NOT LIKE" is still seen
            // as a pair.
            lastWord = upper;
        } else {
            // Whitespace keeps the previous word, so "NOT   LIKE" still pairs; any other character
            // breaks the pair.
            if (!c.isSpace()) lastWord.clear();
            out += c;
            ++i;
        }
    }
    return out;
}

// One column definition as parseColumn splits it.
struct ColumnItem {
    QString name;         // as written, unquoted
    QString nameText;     // as written, quotes kept
    QString type;         // declared type, as written
    QString constraints;  // the rest
};

std::optional<ColumnItem> parseColumn(const QString& item) {
    // Group 1 is the name; group 2 is type words up to a constraint keyword, plus an optional
    // parenthesised size; group 3 is the rest. Example: "price decimal(18,2) NOT NULL" gives
    // price, decimal(18,2) and NOT NULL.
    static const QRegularExpression re(
        QStringLiteral(
            R"(^\s*("[^"]+"|[A-Za-z_][A-Za-z0-9_]*)\s*((?:(?!(?:NOT|NULL|PRIMARY|DEFAULT|COLLATE|CONSTRAINT|REFERENCES|UNIQUE|CHECK|GENERATED|AS)\b)[A-Za-z_]+\s*)*(?:\([^)]*\))?)(.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(item);
    if (!m.hasMatch()) return std::nullopt;
    ColumnItem c;
    c.nameText = m.captured(1);
    c.name = c.nameText.startsWith(QLatin1Char('"')) ? c.nameText.mid(1, c.nameText.size() - 2)
                                                     : c.nameText;
    // Table-level items such as PRIMARY KEY (a, b) are not columns and are left as written; a
    // quoted "primary" is still a column.
    static const QStringList constraints = {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"};
    if (constraints.contains(c.name.toUpper()) && !c.nameText.startsWith(QLatin1Char('"')))
        return std::nullopt;
    // Several type words are kept together, so "double precision" stays one type.
    c.type = m.captured(2).trimmed();
    c.constraints = m.captured(3).trimmed();
    return c;
}

// One column definition on the server; `declared` receives the type the probes report.
QString serverColumn(const ColumnItem& c, QString* declared) {
    // Example: "id INTEGER PRIMARY KEY AUTOINCREMENT" becomes "id integer GENERATED BY DEFAULT AS
    // IDENTITY PRIMARY KEY", with int recorded as the declared type whatever type was written.
    static const QRegularExpression autoinc(QStringLiteral(R"(\bPRIMARY\s+KEY\s+AUTOINCREMENT\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString constraints = c.constraints;
    if (autoinc.match(constraints).hasMatch()) {
        // The identity keeps its counter across deletes, as SQL Server's and SQLite's do.
        constraints.replace(autoinc, QStringLiteral("PRIMARY KEY"));
        *declared = QStringLiteral("int");
        return QStringLiteral("%1 integer GENERATED BY DEFAULT AS IDENTITY %2")
            .arg(c.nameText, constraints)
            .trimmed();
    }
    *declared = c.type.isEmpty() ? QStringLiteral("varchar(max)") : c.type;
    // A column with no type is recorded as varchar(max) and given whatever serverType makes of
    // that.
    QString type = serverType(*declared);
    // The case-blind collation only fits text.
    static const QRegularExpression nocase(QStringLiteral(R"(\bCOLLATE\s+NOCASE\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Text means a varchar(n) or text result from serverType; on other types COLLATE NOCASE is
    // removed, and on text it stays as written.
    const bool text = type.startsWith(QLatin1String("varchar")) || type == QLatin1String("text");
    if (!text) constraints.remove(nocase);
    return QStringLiteral("%1 %2 %3").arg(c.nameText, type, constraints).trimmed();
}

QString noteStatements(const QString& table, const QList<std::pair<ColumnItem, QString>>& columns) {
    // Each column's note follows as its own statement after ";\n", holding "name|declared", for
    // example 'price|decimal(18,2)'.
    QString out;
    for (const auto& [c, declared] : columns)
        out += QStringLiteral(";\nCOMMENT ON COLUMN %1.%2 IS %3")
                   .arg(table, c.nameText, sqlText(columnNote(c.name, declared)));
    return out;
}

QString translateCreateTable(const QString& sql) {
    static const QRegularExpression head(
        QStringLiteral(
            R"(^\s*CREATE\s+(?:TEMP(?:ORARY)?\s+)?TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?((?:"[^"]+"|[A-Za-z_][A-Za-z0-9_]*)(?:\.(?:"[^"]+"|[A-Za-z_][A-Za-z0-9_]*))?)\s*\()"),
        QRegularExpression::CaseInsensitiveOption);
    // The name may be schema-qualified and quoted; open is the position of the body's opening
    // parenthesis.
    const auto m = head.match(sql);
    if (!m.hasMatch()) return sql;
    const QString table = m.captured(1);
    const qsizetype open = m.capturedEnd(0) - 1;
    // The body's closing parenthesis.
    int depth = 0;
    qsizetype close = -1;
    QChar quote;
    // Parentheses inside quoted text are not counted.
    for (qsizetype i = open; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            close = i;
            break;
        }
    }
    if (close < 0) return sql;  // AS SELECT and the like stay as they are
    // Items that parseColumn rejects, the table constraints, stay verbatim; only columns are
    // rewritten and noted.
    QStringList items = splitItems(sql.mid(open + 1, close - open - 1));
    QList<std::pair<ColumnItem, QString>> noted;
    for (QString& item : items) {
        const auto c = parseColumn(item);
        if (!c) continue;
        QString declared;
        item = serverColumn(*c, &declared);
        noted.append({*c, declared});
    }
    QString tail = sql.mid(close + 1);
    static const QRegularExpression withoutRowid(QStringLiteral(R"(\bWITHOUT\s+ROWID\b)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // The server has no WITHOUT ROWID; any other table options after the body are kept.
    tail.remove(withoutRowid);
    return sql.left(open + 1) + items.join(QStringLiteral(", ")) + QLatin1Char(')') +
           tail.trimmed() + noteStatements(table, noted);
}

QString translateAddColumn(const QString& sql) {
    static const QRegularExpression head(
        QStringLiteral(
            R"(^\s*ALTER\s+TABLE\s+((?:"[^"]+"|[A-Za-z_][A-Za-z0-9_]*)(?:\.(?:"[^"]+"|[A-Za-z_][A-Za-z0-9_]*))?)\s+ADD\s+(?:COLUMN\s+)?)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = head.match(sql);
    if (!m.hasMatch()) return sql;
    // The rest after ADD is one column definition; a trailing semicolon is dropped so it does not
    // end up among the constraints.
    QString rest = sql.mid(m.capturedEnd(0)).trimmed();
    if (rest.endsWith(QLatin1Char(';'))) rest.chop(1);
    const auto c = parseColumn(rest);
    if (!c) return sql;
    QString declared;
    const QString column = serverColumn(*c, &declared);
    // The statement is always rebuilt with ADD COLUMN, followed by the column's note; an item that
    // is not a column returns the original text.
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(m.captured(1), column) +
           noteStatements(m.captured(1), {{*c, declared}});
}

// CAST(x AS INTEGER) reads the leading whole number of a text, 0 when there is none, as the
// embedded engine does; the server's cast refuses such text. The program's casts go through
// the session's function of that reading.
QString rewriteIntegerCasts(const QString& sql) {
    static const QRegularExpression cast(QStringLiteral(R"(\bCAST\s*\()"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression asInteger(
        QStringLiteral(R"(^\s+AS\s+(?:INTEGER|INT|BIGINT)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    qsizetype from = 0;
    while (true) {
        const auto m = cast.match(out, from);
        if (!m.hasMatch()) break;
        // The matching parenthesis, and the last top-level " AS " inside it.
        int depth = 1;
        QChar quote;
        qsizetype close = -1, as = -1;
        // The scan starts just after "CAST(" and records the last whitespace at the cast's own
        // depth that is followed by "AS ", so an inner CAST(... AS ...) is not taken for it.
        for (qsizetype i = m.capturedEnd(0); i < out.size(); ++i) {
            const QChar c = out[i];
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (--depth == 0) {
                    close = i;
                    break;
                }
            } else if (depth == 1 && c.isSpace() &&
                       out.mid(i + 1, 3).compare(QLatin1String("AS "), Qt::CaseInsensitive) == 0) {
                as = i;
            }
        }
        // Only casts to INTEGER, INT or BIGINT are rewritten; any other cast, or one without a
        // close, is skipped and the search resumes after its "CAST(".
        if (close < 0 || as < 0 || !asInteger.match(out.mid(as, close - as)).hasMatch()) {
            from = m.capturedEnd(0);
            continue;
        }
        // Example: CAST(qty AS INTEGER) becomes the session function applied to (qty)::text, with
        // the expression kept exactly as written.
        const QString expr = out.mid(m.capturedEnd(0), as - m.capturedEnd(0));
        const QString call = QStringLiteral("public.velsario_integer((%1)::text)").arg(expr);
        out.replace(m.capturedStart(0), close + 1 - m.capturedStart(0), call);
        // 24 is the length of the schema-qualified function name with its opening parenthesis.
        from = m.capturedStart(0) + 24;  // past the function's name; nested casts are found again
    }
    return out;
}

}  // namespace

QString serverType(const QString& declared) {
    const ColumnInfo info = describeDeclaredType(declared);
    const QString& t = info.dataType;
    // Fixed-size and variable text alike become varchar(n) when a length is known, otherwise
    // unbounded text.
    if (t == "varchar" || t == "nvarchar" || t == "char" || t == "nchar")
        // Kept as stored, not padded: the embedded engine stores char values as given too.
        return info.charLength > 0 ? QStringLiteral("varchar(%1)").arg(info.charLength)
                                   : QStringLiteral("text");
    if (t == "text" || t == "ntext" || t == "xml") return QStringLiteral("text");
    // Example: decimal with precision 18 and scale 2 becomes numeric(18,2).
    if (t == "decimal") return QStringLiteral("numeric(%1,%2)").arg(info.precision).arg(info.scale);
    if (t == "money") return QStringLiteral("numeric(19,4)");
    if (t == "smallmoney") return QStringLiteral("numeric(10,4)");
    // The embedded engine keeps any whole number of 64 bits in an int column.
    if (t == "int" || t == "bigint") return QStringLiteral("bigint");
    // bit and boolean become smallint, so truth values are stored as 0 and 1.
    if (t == "smallint" || t == "tinyint" || t == "bit") return QStringLiteral("smallint");
    if (t == "float") return QStringLiteral("double precision");
    if (t == "real") return QStringLiteral("real");
    // Dates stay ISO text, compared and cut as on the embedded engine.
    if (t == "datetime" || t == "smalldatetime" || t == "datetime2" || t == "date" || t == "time")
        return QStringLiteral("varchar(32)");
    if (t == "image" || t == "varbinary" || t == "binary" || t == "blob")
        return QStringLiteral("bytea");
    if (t == "uniqueidentifier") return QStringLiteral("varchar(36)");
    if (t == "boolean") return QStringLiteral("smallint");
    // Any type not listed is stored as text.
    return QStringLiteral("text");
}

// readColumnNote splits at the first bar, so a name containing '|' does not read back as written;
// the declared type may contain bars.
QString columnNote(const QString& name, const QString& declared) {
    return name + QLatin1Char('|') + declared;
}

bool readColumnNote(const QString& note, QString* name, QString* declared) {
    const qsizetype bar = note.indexOf(QLatin1Char('|'));
    // False when there is no bar, the name is empty, or nothing follows the bar; in the last case
    // name and declared are already written.
    if (bar <= 0) return false;
    *name = note.left(bar);
    *declared = note.mid(bar + 1);
    return !declared->isEmpty();
}

QString declaredFromServerType(const QString& serverType) {
    static const QRegularExpression re(
        QStringLiteral(R"(^([a-z ]+?)\s*(?:\((\d+)(?:,(\d+))?\))?$)"));
    // Catalogue names are matched in lower case with an optional (a) or (a,b) size. Example:
    // "character varying(40)" gives varchar(40).
    const auto m = re.match(serverType.trimmed().toLower());
    // Names that do not match, and any type not listed below, come back unchanged, with their
    // original case and spacing.
    if (!m.hasMatch()) return serverType;
    const QString t = m.captured(1);
    const QString a = m.captured(2), b = m.captured(3);
    if (t == "character varying")
        return a.isEmpty() ? QStringLiteral("varchar(max)") : QStringLiteral("varchar(%1)").arg(a);
    if (t == "character")
        return QStringLiteral("char(%1)").arg(a.isEmpty() ? QStringLiteral("1") : a);
    if (t == "text") return QStringLiteral("varchar(max)");
    // A bare numeric gives decimal(18,0), and numeric(10) gives decimal(10,0).
    if (t == "numeric")
        return a.isEmpty()
                   ? QStringLiteral("decimal(18,0)")
                   : QStringLiteral("decimal(%1,%2)").arg(a, b.isEmpty() ? QStringLiteral("0") : b);
    // Both whole-number types map back to int, matching the int to bigint mapping of serverType.
    if (t == "integer" || t == "bigint") return QStringLiteral("int");
    if (t == "double precision") return QStringLiteral("float");
    if (t == "bytea") return QStringLiteral("image");
    if (t == "boolean") return QStringLiteral("bit");
    // Every timestamp variant, for example "timestamp without time zone", maps to datetime.
    if (t.startsWith(QLatin1String("timestamp"))) return QStringLiteral("datetime");
    return serverType;
}

// The name is lower-cased and inner quotes are doubled: My"Col becomes "my""col".
QString serverIdentifier(const QString& name) {
    return QLatin1Char('"') + name.toLower().replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString translateForServer(const QString& sql) {
    static const QRegularExpression create(
        QStringLiteral(R"(^\s*CREATE\s+(?:TEMP(?:ORARY)?\s+)?TABLE\b)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression add(QStringLiteral(R"(^\s*ALTER\s+TABLE\s+\S+\s+ADD\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
    // Token rewriting runs first, so quoted names are already lower case when table definitions
    // are translated, and their notes record the lowered names; bare names keep their case as
    // written.
    QString out = rewriteIntegerCasts(rewriteTokens(sql));
    // Only one of the two definition rewrites applies, chosen by how the statement begins.
    if (create.match(out).hasMatch()) return translateCreateTable(out);
    if (add.match(out).hasMatch()) return translateAddColumn(out);
    return out;
}

QStringList splitItems(const QString& body) {
    QStringList items;
    int depth = 0;
    QChar quote;
    QString current;
    // Commas split only at depth zero and outside quotes; ', ", ` and [...] all count as quoting,
    // and items are trimmed.
    for (QChar c : body) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == '\'' || c == '"' || c == '`') {
            quote = c;
        } else if (c == '[') {
            quote = QLatin1Char(']');
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            items << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // A trailing empty item is dropped, but an empty item between two commas is kept: "a,,b" gives
    // a, an empty item, and b.
    if (!current.trimmed().isEmpty()) items << current.trimmed();
    return items;
}

}  // namespace platform::db
