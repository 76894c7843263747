// The groups of steps of the schema upgrade, in their order, and the statements they share.
#pragma once

#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

#include "schema/BaseSchema.h"
#include "schema/CatalogSeeds.h"
#include "schema/Upgrade.h"

namespace schema::steps {

// The titles of the upgrade's message boxes.
inline const QString kTolvexFam = QStringLiteral("TOLVEXFAM");
inline const QString kTolvexFac = QStringLiteral("TOLVEXFAC");
inline const QString kTolvexFacf = QStringLiteral("TOLVEXFACF");
inline const QString kVelsario = QStringLiteral("VELSARIO");

// The fill of text columns: empty text, which a null QString would not bind as.
inline const QVariant kEmptyText = QVariant(QStringLiteral(""));

// The step groups, each running its steps in order.
void invoiceColumns(Upgrade& up);   // invoice, note, customer, article, cancellation columns
void payrollTables(Upgrade& up);    // receipt tables, catalogues and their seeds
void payrollCatalogs(Upgrade& up);  // regime re-seed, worker payment columns, key correction
void payroll12Tables(Upgrade& up);  // payroll 1.2 detail tables and columns
void payroll12Keys(Upgrade& up);    // catalogue keys of payroll 1.2
void otherPayments(Upgrade& up);    // other-payment types, parent rows, widths, periods, tariffs
void lastRows(Upgrade& up);         // last catalogue rows, receipt and mail columns

// The statements below stop at their first failure: the step is then undone as a whole.

// A column a step appends, with the value that rows already stored receive (none: NULL).
struct NewColumn {
    QString name;
    QString type;  // SQL Server type, so the probes read it back
    QVariant fill = {};
};

// Appends each column the table lacks. A column is filled only when it was just added, so
// stored values are never overwritten; a column already there is left as it is, so a step
// that an earlier attempt left half-done is completed. False when a probe or statement failed.
bool appendColumns(Upgrade& up, const QString& table, const std::vector<NewColumn>& columns);
// Gives each column the type; a column already of that type is not rebuilt.
bool alterColumns(Upgrade& up, const QString& table, const QStringList& columns,
                  const QString& type, std::optional<bool> nullable = std::nullopt);
// Drops those of the columns that the table has.
bool dropColumns(Upgrade& up, const QString& table, const QStringList& columns);
// Creates the table when it is missing: true when created now, false when it was there,
// nullopt when the probe or the statement failed.
std::optional<bool> createTable(Upgrade& up, const TableDef& table);
// Whether the table holds no row; nullopt when it cannot be read.
std::optional<bool> isEmpty(Upgrade& up, const QString& table);

// Seed rows: inserted in list order, one row each, so each takes the next identity.
bool insertTypes(Upgrade& up, const QString& table, const std::vector<seeds::KeyText>& rows);
bool insertKeyTexts(Upgrade& up, const QString& table, const std::vector<seeds::KeyText>& rows);
// Completion rows: only the keys that no row holds yet in `keyColumn` go in, in list order.
bool insertMissingTypes(Upgrade& up, const QString& table, const QString& keyColumn,
                        const std::vector<seeds::KeyText>& rows);
bool insertMissingKeyTexts(Upgrade& up, const QString& table,
                           const std::vector<seeds::KeyText>& rows);

// The answer of a column probe read as its test: nullopt when the probe failed.
inline bool columnMissing(const std::optional<std::optional<ColumnProbe>>& probe) {
    return probe && !*probe;
}
// Present with the given type and a length below `limit`.
inline bool columnNarrower(const std::optional<std::optional<ColumnProbe>>& probe,
                           const QString& type, int limit) {
    return probe && *probe && (**probe).is(type) && (**probe).Length < limit;
}

}  // namespace schema::steps
