// Catalogue probes and column changes: SQL Server's ALTER COLUMN as a table rebuild.
#include <QRegularExpression>

#include "platform/Db.h"
#include "platform/DbDialect.h"

namespace platform::db {

namespace {
// A table name cut at its first dot; with no dot the schema stays "main", the embedded engine's
// name for the open database.
struct QualifiedName {
    QString schema = QStringLiteral("main");
    QString name;
};

// Splits only at a dot past the first character, so ".T" keeps the whole text as the name.
// Example: "A..B" has its dot at 1, so the schema is "A" and the name is ".B", whose leading dot
// is dropped to give "B"; "X.Y.Z" gives schema "X" and name "Y.Z".
QualifiedName split(const QString& qualified) {
    QualifiedName q;
    const int dot = qualified.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        q.schema = qualified.left(dot);
        q.name = qualified.mid(dot + 1);
        if (q.name.startsWith(QLatin1Char('.'))) q.name.remove(0, 1);  // CFDIKESTA..EMPRESAS
    } else {
        q.name = qualified;
    }
    return q;
}

// The schema is pasted into the catalogue probes with arg(), so only "main" (case-sensitive) or a
// name isValidDatabaseName accepts may reach them; any other schema reads as absent.
bool validSchema(const QString& schema) {
    return schema == QLatin1String("main") || Connection::isValidDatabaseName(schema);
}

// Doubles every embedded double quote and wraps the result: a"b becomes "a""b".
QString quoted(const QString& identifier) {
    return QLatin1Char('"') +
           QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The column name an item defines, or empty for a table constraint.
QString itemColumn(const QString& item, int* nameEnd) {
    // The item's first token is a double-quoted, bracketed or backticked name, or a bare
    // identifier; an item starting with anything else, such as a parenthesis or a digit, does not
    // match and is treated as having no column.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*("[^"]+"|\[[^\]]+\]|`[^`]+`|[A-Za-z_][A-Za-z0-9_]*))"));
    const auto m = re.match(item);
    if (!m.hasMatch()) return {};
    QString name = m.captured(1);
    static const QStringList constraints = {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"};
    // A leading constraint keyword, in any case, marks a table constraint; nameEnd is then left as
    // the caller set it.
    if (constraints.contains(name.toUpper())) return {};
    // nameEnd points past the closing delimiter, so retype keeps the name spelled and quoted as it
    // was.
    if (nameEnd) *nameEnd = m.capturedEnd(1);
    // Strips one delimiter from each side: "[Id]" gives Id.
    if (name.startsWith('"') || name.startsWith('[') || name.startsWith('`'))
        name = name.mid(1, name.size() - 2);
    return name;
}

// Returns the index of the first item whose column name matches case-blind, or -1; constraint
// items never match because their name is empty.
int findItem(const QStringList& items, const QString& column) {
    for (int i = 0; i < items.size(); ++i)
        if (itemColumn(items[i], nullptr).compare(column, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Replaces the type of one column definition, keeping its constraints.
QString retype(const QString& item, const QString& declaredType, std::optional<bool> nullable) {
    // nameEnd stays 0 for an item with no column name, and then the whole item is taken as rest.
    int nameEnd = 0;
    itemColumn(item, &nameEnd);
    QString rest = item.mid(nameEnd);
    // The type is a run of words that stops before the first constraint keyword, plus at most one
    // parenthesised group. Example: " varchar (20) NOT NULL DEFAULT ''" captures "varchar (20) "
    // and leaves "NOT NULL DEFAULT ''" as the constraints. Every part is optional, so the pattern
    // always matches, possibly with an empty type.
    static const QRegularExpression typeRe(
        QStringLiteral(
            R"(^\s*((?:(?!(?:NOT|NULL|PRIMARY|DEFAULT|COLLATE|CONSTRAINT|REFERENCES|UNIQUE|CHECK|GENERATED|AS)\b)[A-Za-z_]+\s*)*(?:\([^)]*\))?))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = typeRe.match(rest);
    QString constraints = rest.mid(m.capturedEnd(1)).trimmed();
    // With nullability given, every NULL or NOT NULL phrase is removed and the chosen one is put
    // first: "NOT NULL DEFAULT 0" with nullable true becomes "NULL DEFAULT 0". Without it the old
    // constraints stay exactly as written.
    if (nullable) {
        static const QRegularExpression nullRe(QStringLiteral(R"(\b(NOT\s+)?NULL\b)"),
                                               QRegularExpression::CaseInsensitiveOption);
        constraints.remove(nullRe);
        constraints = constraints.simplified();
        constraints.prepend(*nullable ? QStringLiteral("NULL ") : QStringLiteral("NOT NULL "));
    }
    // Name as written, the new type, then the constraints; the trim leaves no trailing space when
    // no constraints remain.
    return (item.left(nameEnd) + QLatin1Char(' ') + declaredType + QLatin1Char(' ') + constraints)
        .trimmed();
}
}  // namespace

// Embedded engine: a case-blind lookup in the schema's sqlite_master, true only when a row comes
// back. A query that yields no value reads as the table being absent.
bool Connection::tableExists(const QString& table) {
    if (server_) return serverRelationExists(table, false);
    const QualifiedName q = split(table);
    if (!validSchema(q.schema)) return false;
    return scalar(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name "
                                 "= ? COLLATE NOCASE")
                      .arg(q.schema),
                  {q.name})
        .has_value();
}

// Unlike tableExists, keeps a failed query (nullopt) apart from an absent table (false); an
// invalid schema still counts as absent, not as a failure.
std::optional<bool> Connection::hasTable(const QString& table) {
    if (server_) {
        if (!isOpen()) {
            fail(QStringLiteral("No hay conexión abierta"));
            return std::nullopt;
        }
        return serverRelationExists(table, false);
    }
    const QualifiedName q = split(table);
    if (!validSchema(q.schema)) return false;
    Cursor c = query(
        QStringLiteral(
            "SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")
            .arg(q.schema),
        {q.name});
    if (!c.ok()) return std::nullopt;
    return c.next();
}

// On the server no check is run and "ok" is returned. The embedded engine gives quick_check's
// first result text, and lastError_ when no value comes back.
QString Connection::integrityCheck() {
    if (!isOpen()) return QStringLiteral("No hay conexión abierta");
    if (server_) return QStringLiteral("ok");
    const auto check = scalar(QStringLiteral("PRAGMA quick_check"));
    return check ? check->toString() : lastError_;
}

bool Connection::viewExists(const QString& view) {
    if (server_) return serverRelationExists(view, true);
    const QualifiedName q = split(view);
    if (!validSchema(q.schema)) return false;
    return scalar(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'view' AND name = "
                                 "? COLLATE NOCASE")
                      .arg(q.schema),
                  {q.name})
        .has_value();
}

// Embedded engine: only the main database's tables, with the engine's own sqlite_ tables left out,
// sorted by name.
QStringList Connection::tables() {
    if (server_) return serverTables();
    QStringList names;
    Cursor c =
        query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                             "LIKE 'sqlite_%' ORDER BY name"));
    while (c.next()) names << c.text(0);
    return names;
}

// Position is cid plus one, so it is 1-based; a primary key column counts as not nullable even
// when it is declared without NOT NULL.
std::vector<ColumnInfo> Connection::columns(const QString& table) {
    if (server_) return serverColumns(table);
    std::vector<ColumnInfo> result;
    const QualifiedName q = split(table);
    if (!validSchema(q.schema)) return result;
    Cursor c = query(
        QStringLiteral(
            "SELECT cid, name, type, \"notnull\", pk FROM pragma_table_info(?, ?) ORDER BY cid"),
        {q.name, q.schema});
    while (c.next()) {
        ColumnInfo info = describeDeclaredType(c.text("type"));
        info.name = c.text("name");
        info.position = int(c.integer("cid")) + 1;
        info.nullable = c.integer("notnull") == 0 && c.integer("pk") == 0;
        result.push_back(info);
    }
    return result;
}

// The wanted names become ",A,B," and each column is tested with instr against ",NAME,", so only
// whole names match, in any case. Example: {id, Total} gives ",ID,TOTAL,", and column "id" looks
// for ",ID,", which is found. Only the tables of the main database are searched.
std::vector<std::pair<QString, ColumnInfo>> Connection::columnsNamed(const QStringList& names) {
    if (server_) return serverColumnsNamed(names);
    std::vector<std::pair<QString, ColumnInfo>> result;
    QStringList upper;
    for (const QString& n : names) upper << n.toUpper();
    Cursor c =
        query(QStringLiteral("SELECT m.name AS tabla, p.cid, p.name, p.type, p.\"notnull\", p.pk "
                             "FROM sqlite_master m "
                             "JOIN pragma_table_info(m.name) p WHERE m.type = 'table' AND "
                             "instr(?, ',' || upper(p.name) || ',') > 0 ORDER BY m.name, p.cid"),
              {QLatin1Char(',') + upper.join(QLatin1Char(',')) + QLatin1Char(',')});
    while (c.next()) {
        ColumnInfo info = describeDeclaredType(c.text("type"));
        info.name = c.text("name");
        info.position = int(c.integer("cid")) + 1;
        info.nullable = c.integer("notnull") == 0 && c.integer("pk") == 0;
        result.emplace_back(c.text("tabla"), info);
    }
    return result;
}

// The primary key comes first, then the other indexes in name order; each column name is
// upper-cased.
std::vector<IndexInfo> Connection::indexes(const QString& table) {
    if (server_) return serverIndexes(table);
    std::vector<IndexInfo> result;
    const QualifiedName q = split(table);
    if (!validSchema(q.schema)) return result;
    std::vector<IndexInfo> others;
    bool keyed = false;
    Cursor list =
        query(QStringLiteral(
                  "SELECT name, \"unique\", origin FROM pragma_index_list(?, ?) ORDER BY name"),
              {q.name, q.schema});
    std::vector<IndexInfo> found;
    while (list.next()) {
        IndexInfo info;
        info.name = list.text("name");
        info.unique = list.integer("unique") != 0;
        // Origin "pk" marks the index the engine made for a PRIMARY KEY constraint.
        info.primary = list.text("origin") == QLatin1String("pk");
        found.push_back(info);
    }
    // The index list is read whole first; each index's columns then come from a query of its own,
    // in key order.
    for (IndexInfo& info : found) {
        Cursor cols =
            query(QStringLiteral("SELECT name FROM pragma_index_info(?, ?) ORDER BY seqno"),
                  {info.name, q.schema});
        while (cols.next()) info.columns << cols.text(0).toUpper();
        if (info.primary) {
            keyed = true;
            result.insert(result.begin(), info);
        } else {
            others.push_back(info);
        }
    }
    // When no index has origin "pk", the key's columns come from table_info in pk order. The entry
    // made this way has no name, and a table without any key adds nothing.
    if (!keyed) {
        // An INTEGER PRIMARY KEY is the row's own number: no index of its own.
        IndexInfo key;
        key.unique = key.primary = true;
        Cursor pk = query(
            QStringLiteral("SELECT name FROM pragma_table_info(?, ?) WHERE pk > 0 ORDER BY pk"),
            {q.name, q.schema});
        while (pk.next()) key.columns << pk.text(0).toUpper();
        if (!key.columns.isEmpty()) result.insert(result.begin(), key);
    }
    result.insert(result.end(), others.begin(), others.end());
    return result;
}

// A linear search over columns(), so it serves both engines; the name is compared case-blind.
std::optional<ColumnInfo> Connection::columnInfo(const QString& table, const QString& column) {
    for (const ColumnInfo& info : columns(table))
        if (info.name.compare(column, Qt::CaseInsensitive) == 0) return info;
    return std::nullopt;
}

bool Connection::columnExists(const QString& table, const QString& column) {
    // The server path reuses the full column description.
    if (server_) return columnInfo(table, column).has_value();
    // Asked before each stamping: one row looked up, not every column described.
    const QualifiedName q = split(table);
    if (!validSchema(q.schema)) return false;
    return scalar(QStringLiteral(
                      "SELECT 1 FROM pragma_table_info(?, ?) WHERE name = ? COLLATE NOCASE"),
                  {q.name, q.schema, column})
        .has_value();
}

// Rebuilds a table from its own CREATE text: the items between the first "(" and the last ")" go
// to edit, and the text after ")" is kept as the new table's tail. Only columns present both
// before and after the edit are copied, so a removed item is not copied and an added one takes its
// default.
bool Connection::rebuildTable(const QString& table, const std::function<bool(QStringList&)>& edit) {
    auto sql = scalar(
        QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
        {table});
    if (!sql) return fail(QStringLiteral("No existe la tabla %1").arg(table));
    const QString create = sql->toString();
    const int open = create.indexOf(QLatin1Char('('));
    const int close = create.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return fail(QStringLiteral("No se pudo leer la definición de %1").arg(table));
    const QString tail = create.mid(close + 1);
    QStringList items = splitItems(create.mid(open + 1, close - open - 1));
    QStringList before;
    for (const QString& item : items)
        if (!itemColumn(item, nullptr).isEmpty()) before << itemColumn(item, nullptr);
    // edit refusing returns before the transaction starts, so nothing has changed.
    if (!edit(items)) return false;
    QStringList kept;
    for (const QString& item : items) {
        const QString name = itemColumn(item, nullptr);
        if (!name.isEmpty() && before.contains(name, Qt::CaseInsensitive)) kept << quoted(name);
    }

    // Any schema part is dropped: the temporary and final names are unqualified.
    const QString realName = split(table).name;
    const QString temp = realName + QStringLiteral("__rebuild");
    // Indexes and triggers are read before the drop, which removes them with the table; automatic
    // indexes have no SQL and come back with the CREATE itself.
    Cursor extras =
        query(QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ? COLLATE NOCASE "
                             "AND type IN ('index', 'trigger') AND sql IS NOT NULL"),
              {realName});
    QStringList extraSql;
    while (extras.next()) extraSql << extras.text(0);
    // The AUTOINCREMENT counter is read now, because DROP TABLE removes its row.
    const auto seq =
        scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"),
               {realName});

    // Every step below runs in this one transaction; a return before commit() leaves it
    // uncommitted.
    Transaction tx(*this);
    if (!tx.ok()) return false;
    const QString columnsList = kept.join(QStringLiteral(", "));
    // Creates the temporary table from the edited items and the old tail, copies the kept columns,
    // drops the original, then renames the copy to the original name. && stops at the first
    // failure.
    const bool ok =
        execRaw(QStringLiteral("CREATE TABLE %1 (%2)%3")
                    .arg(quoted(temp), items.join(QStringLiteral(", ")), tail)) &&
        execRaw(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                    .arg(quoted(temp), columnsList, quoted(realName))) &&
        execRaw(QStringLiteral("DROP TABLE %1").arg(quoted(realName))) &&
        execRaw(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(temp), quoted(realName)));
    if (!ok) return false;
    if (seq) {
        // Dropping the table dropped its counter; keep identities from being reused.
        if (!exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {realName}) ||
            !exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                  {realName, *seq}))
            return false;
    }
    // Recreated from their original SQL after the rename, so they name the rebuilt table again.
    for (const QString& extra : extraSql)
        if (!execRaw(extra)) return false;
    return tx.commit();
}

bool Connection::alterColumnType(const QString& table, const QString& column,
                                 const QString& declaredType, std::optional<bool> nullable) {
    const auto current = columnInfo(table, column);
    if (!current) return fail(QStringLiteral("No existe la columna %1.%2").arg(table, column));
    // SQLite keeps "(max)" as "(-1)"; spacing and case do not make another type.
    const auto normal = [](QString t) {
        return t.remove(QLatin1Char(' '))
            .toLower()
            .replace(QStringLiteral("(max)"), QStringLiteral("(-1)"));
    };
    // No nullability given means that none is asked to change.
    const bool sameNullable = !nullable || *nullable == current->nullable;
    // A column already of the type is left alone: on the server the change rewrites the whole
    // table under an exclusive lock, which a sign-in must never take for nothing.
    if (server_) {
        // On the server, the same spelling or the same server type (serverType) both count as no
        // change, so two declared spellings for one server type cost nothing.
        if (sameNullable && (normal(current->declaredType) == normal(declaredType) ||
                             serverType(current->declaredType) == serverType(declaredType)))
            return true;
        return serverAlterColumn(table, *current, declaredType, nullable);
    }
    if (normal(current->declaredType) == normal(declaredType) && sameNullable) return true;
    // Embedded engine: a rebuild with only this column's item retyped.
    return rebuildTable(table, [&](QStringList& items) {
        const int i = findItem(items, column);
        // The column was found by columnInfo but not in the CREATE text; failing here aborts
        // before the transaction starts.
        if (i < 0) return fail(QStringLiteral("No existe la columna %1.%2").arg(table, column));
        items[i] = retype(items[i], declaredType, nullable);
        return true;
    });
}

bool Connection::dropColumn(const QString& table, const QString& column) {
    // Existence is checked first on both engines, so a missing column is reported and nothing
    // runs.
    if (!columnExists(table, column))
        return fail(QStringLiteral("No existe la columna %1.%2").arg(table, column));
    if (server_) return serverDropColumn(table, column);
    return rebuildTable(table, [&](QStringList& items) {
        items.removeAt(findItem(items, column));
        return true;
    });
}

bool Connection::renameColumn(const QString& table, const QString& from, const QString& to) {
    // The embedded engine renames in place with ALTER TABLE RENAME COLUMN; no rebuild is needed.
    if (server_) return serverRenameColumn(table, from, to);
    return execRaw(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                       .arg(quoted(table), quoted(from), quoted(to)));
}

}  // namespace platform::db
