// Probes, statements and checks of the schema-upgrade steps.
#include "schema/Upgrade.h"

#include "platform/Prompt.h"

namespace schema {

// Sets three flags: pending_ for the next check's box, anyFailure_ until resetFailureIndication,
// and stepFailed_, which stops the running step from committing. A later failure replaces the
// pending text.
void Upgrade::fail(const QString& description) {
    pending_ = description.isEmpty() ? QStringLiteral("Error desconocido") : description;
    anyFailure_ = true;
    stepFailed_ = true;
}

// There are three answers: nullopt when the connection is closed or the catalogue read reports an
// error, an empty inner optional when no column matches, and otherwise the column's type and
// length.
std::optional<std::optional<ColumnProbe>> Upgrade::column(const QString& table,
                                                          const QString& column) {
    if (!db_.isOpen()) {
        fail(db_.lastError());
        return std::nullopt;
    }
    const auto columns = db_.columns(table);
    if (!db_.lastError().isEmpty()) {
        fail(db_.lastError());
        return std::nullopt;
    }
    // Names match without regard to case, so a probe for cantidad finds CANTIDAD.
    for (const auto& info : columns)
        if (info.name.compare(column, Qt::CaseInsensitive) == 0)
            return std::optional<ColumnProbe>(ColumnProbe{info.dataType, info.length});
    return std::optional<ColumnProbe>();
}

std::optional<bool> Upgrade::table(const QString& table) {
    const auto found = db_.hasTable(table);
    if (!found) fail(db_.lastError());
    return found;
}

std::optional<QString> Upgrade::count(const QString& sql, const platform::db::Params& params) {
    auto c = db_.query(sql, params);
    if (!c.ok()) {
        fail(c.error());
        return std::nullopt;
    }
    // No row gives an empty string, not a failure; a value read as " 12 " comes back as "12".
    return c.next() ? c.text(0).trimmed() : QString();
}

std::optional<bool> Upgrade::rows(const QString& sql, const platform::db::Params& params) {
    auto c = db_.query(sql, params);
    if (!c.ok()) {
        fail(c.error());
        return std::nullopt;
    }
    return c.next();
}

bool Upgrade::run(const QString& sql, const platform::db::Params& params) {
    if (db_.exec(sql, params)) return true;
    fail(db_.lastError());
    return false;
}

// The statement is built by plain text substitution, and a refusal becomes pending through run.
bool Upgrade::addColumn(const QString& table, const QString& column, const QString& definition) {
    return run(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, definition));
}

bool Upgrade::alterColumn(const QString& table, const QString& column, const QString& declaredType,
                          std::optional<bool> nullable) {
    if (db_.alterColumnType(table, column, declaredType, nullable)) return true;
    fail(db_.lastError());
    return false;
}

bool Upgrade::dropColumn(const QString& table, const QString& column) {
    if (db_.dropColumn(table, column)) return true;
    fail(db_.lastError());
    return false;
}

bool Upgrade::dropTable(const QString& table) {
    return run(QStringLiteral("DROP TABLE %1").arg(table));
}

// The pending failure is cleared before the box, and check never shows its description.
void Upgrade::check(const QString& text, const QString& title) {
    if (!pending_) return;
    pending_.reset();
    platform::prompt().message(text, title, platform::Icon::Critical, platform::Buttons::Ok);
}

void Upgrade::checkDescribed(const QString& text, const QString& title) {
    if (!pending_) return;
    const QString description = *pending_;
    pending_.reset();
    // For example, text "Error: " and failure "x" give "Error: x ".
    platform::prompt().message(text + description + QLatin1Char(' '), title,
                               platform::Icon::Critical, platform::Buttons::Ok);
}

}  // namespace schema
