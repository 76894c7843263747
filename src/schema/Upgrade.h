// The machinery shared by every schema-upgrade step: probes of the catalogue,
// statements whose refusal becomes the pending failure, and the checks that
// report it in a box and clear it.
#pragma once

#include <QString>
#include <optional>

#include "platform/Db.h"

namespace schema {

// What a column probe answers: the column's SQL Server type name and max length.
struct ColumnProbe {
    QString DataType;
    int Length = 0;
    bool is(const QString& type) const { return DataType.compare(type, Qt::CaseInsensitive) == 0; }
};

class Upgrade {
public:
    explicit Upgrade(platform::db::Connection& db) : db_(db) {}
    platform::db::Connection& db() { return db_; }

    // Probes. nullopt: the probe failed, its failure is pending and the step must not
    // act on a table whose state it does not know.
    // Column probe: present -> the column's type; missing -> an empty optional inside.
    std::optional<std::optional<ColumnProbe>> column(const QString& table, const QString& column);
    // Table probe (user tables only).
    std::optional<bool> table(const QString& table);
    // Count probe: the first column of the first row as trimmed text ("0", "1", ...).
    std::optional<QString> count(const QString& sql, const platform::db::Params& params = {});
    // Row probe: whether the query returns a row.
    std::optional<bool> rows(const QString& sql, const platform::db::Params& params = {});

    // Statements. A refusal becomes the pending failure and the caller goes on.
    bool run(const QString& sql, const platform::db::Params& params = {});
    // ALTER TABLE ADD: `definition` is the column's declared type and constraints.
    bool addColumn(const QString& table, const QString& column, const QString& definition);
    // ALTER COLUMN; nothing is rebuilt when the column already has that type.
    bool alterColumn(const QString& table, const QString& column, const QString& declaredType,
                     std::optional<bool> nullable = std::nullopt);
    bool dropColumn(const QString& table, const QString& column);
    bool dropTable(const QString& table);

    // Checks: with a failure pending, one critical box with the text (and, for the
    // described form, the failure's description and a blank), then the failure is cleared.
    void check(const QString& text, const QString& title);
    void checkDescribed(const QString& text, const QString& title);

    // Runs one step as a unit: when any of its probes or statements failed, none of
    // its changes stays, so the next run finds the step still to do.
    template <typename Body>
    void step(Body&& body) {
        stepFailed_ = false;
        platform::db::Transaction tx(db_);
        body();
        if (!stepFailed_) tx.commit();
    }

    // Marks a failure the step found itself (a probe that could not be read, ...).
    void fail(const QString& description);
    // Forgets the pending failure without a box, for statements whose failure is not reported,
    // so that it does not surface at a later table's check.
    void dismiss() { pending_.reset(); }
    bool pending() const { return pending_.has_value(); }
    const QString& pendingDescription() const { return *pending_; }
    // Whether any statement or probe failed since the last reset (a routine's failure indication).
    bool anyFailure() const { return anyFailure_; }
    void resetFailureIndication() { anyFailure_ = false; }

private:
    platform::db::Connection& db_;
    std::optional<QString> pending_;
    bool anyFailure_ = false;
    bool stepFailed_ = false;
};

}  // namespace schema
