// The statements the upgrade steps share: appended, altered and dropped columns, created
// tables, and seed and completion rows.
#include "schema/UpgradeSteps.h"

namespace schema::steps {

namespace {

// A case-blind test on the start of the type: 'varchar(13)' and 'NVARCHAR(50)' count as text,
// while 'decimal(18,2)' and 'money' do not.
bool isText(const QString& type) {
    const QString t = type.toLower();
    return t.startsWith(QLatin1String("varchar")) || t.startsWith(QLatin1String("char")) ||
           t.startsWith(QLatin1String("nvarchar")) || t.startsWith(QLatin1String("nchar"));
}

// Whether a row holds `key` in `keyColumn`; nullopt when it cannot be read.
std::optional<bool> hasKey(Upgrade& up, const QString& table, const QString& keyColumn,
                           const QString& key) {
    // The key is bound, not pasted; only the table and column names go into the statement text.
    return up.rows(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, keyColumn), {key});
}

bool insertType(Upgrade& up, const QString& table, const seeds::KeyText& row) {
    const QString key = QString::fromUtf8(row.key);
    // TIPO and CLAVE both receive the key.
    return up.run(
        QStringLiteral("INSERT INTO %1 (TIPO, CLAVE, CONCEPTO) VALUES (?, ?, ?)").arg(table),
        {key, key, QString::fromUtf8(row.text)});
}

bool insertKeyText(Upgrade& up, const QString& table, const seeds::KeyText& row) {
    return up.run(QStringLiteral("INSERT INTO %1 (CLAVE, DESCRIPCION) VALUES (?, ?)").arg(table),
                  {QString::fromUtf8(row.key), QString::fromUtf8(row.text)});
}

template <typename Insert>
bool insertMissing(Upgrade& up, const QString& table, const QString& keyColumn,
                   const std::vector<seeds::KeyText>& rows, Insert insert) {
    for (const auto& row : rows) {
        // Each key is probed right before its insert, so a key listed twice goes in once.
        const auto present = hasKey(up, table, keyColumn, QString::fromUtf8(row.key));
        // A failed probe stops the list; the rows inserted before it are undone with the step.
        if (!present) return false;
        if (!*present && !insert(up, table, row)) return false;
    }
    return true;
}

}  // namespace

bool appendColumns(Upgrade& up, const QString& table, const std::vector<NewColumn>& columns) {
    for (const NewColumn& c : columns) {
        const auto probe = up.column(table, c.name);
        if (!probe) return false;
        if (*probe) continue;
        // SQL Server compared text case-blind.
        const QString definition =
            isText(c.type) ? c.type + QStringLiteral(" COLLATE NOCASE") : c.type;
        if (!up.addColumn(table, c.name, definition)) return false;
        // The UPDATE has no WHERE, but it touches only the column just added, so every stored row
        // gets the fill and no other value changes.
        if (c.fill.isValid() &&
            !up.run(QStringLiteral("UPDATE %1 SET %2 = ?").arg(table, c.name), {c.fill}))
            return false;
    }
    return true;
}

bool alterColumns(Upgrade& up, const QString& table, const QStringList& columns,
                  const QString& type, std::optional<bool> nullable) {
    // Stops at the first failed alter. The type is passed as given, with no collation added as
    // appendColumns does.
    for (const QString& column : columns)
        if (!up.alterColumn(table, column, type, nullable)) return false;
    return true;
}

bool dropColumns(Upgrade& up, const QString& table, const QStringList& columns) {
    for (const QString& column : columns) {
        const auto probe = up.column(table, column);
        if (!probe) return false;
        // Absent columns are skipped; a failed probe or drop stops the list.
        if (*probe && !up.dropColumn(table, column)) return false;
    }
    return true;
}

std::optional<bool> createTable(Upgrade& up, const TableDef& table) {
    const auto exists = up.table(table.name);
    if (!exists) return std::nullopt;
    // The CREATE is not run for an existing table, so that table's definition is never compared.
    if (*exists) return false;
    if (!up.run(createStatement(table))) return std::nullopt;
    return true;
}

std::optional<bool> isEmpty(Upgrade& up, const QString& table) {
    // LIMIT 1 reads at most one row; no row gives true.
    const auto any = up.rows(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table));
    if (!any) return std::nullopt;
    return !*any;
}

bool insertTypes(Upgrade& up, const QString& table, const std::vector<seeds::KeyText>& rows) {
    for (const auto& row : rows)
        if (!insertType(up, table, row)) return false;
    return true;
}

bool insertKeyTexts(Upgrade& up, const QString& table, const std::vector<seeds::KeyText>& rows) {
    for (const auto& row : rows)
        if (!insertKeyText(up, table, row)) return false;
    return true;
}

bool insertMissingTypes(Upgrade& up, const QString& table, const QString& keyColumn,
                        const std::vector<seeds::KeyText>& rows) {
    // Keyed on the column the caller names, which for perceptions is TIPO in one step and CLAVE in
    // another.
    return insertMissing(up, table, keyColumn, rows, insertType);
}

bool insertMissingKeyTexts(Upgrade& up, const QString& table,
                           const std::vector<seeds::KeyText>& rows) {
    // Key-text catalogues are always matched on CLAVE.
    return insertMissing(up, table, QStringLiteral("CLAVE"), rows, insertKeyText);
}

}  // namespace schema::steps
