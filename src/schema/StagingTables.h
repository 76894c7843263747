// The payroll work tables and the import staging tables, as the staging step creates them.
#pragma once

#include <QStringList>
#include <vector>

#include "schema/BaseSchema.h"

namespace schema {

// The thirteen TEMP work tables in creation order; TEMPNOMINAS ends with COMP_RELACIONADOS.
const std::vector<TableDef>& payrollWorkTables();

// IMPNOMI, IMPNOMIEXPORTA and IMPNOMIEXPORTA2, in the order the step makes them. IMPNOMI is
// filled by a positional INSERT ... SELECT of the two sheets joined on RFC, so its column
// order is the sheets' order: receipt columns, amounts, detail columns.
const std::vector<TableDef>& importStagingTables();

// The key the two payroll sheets are joined and paired on: `column` (an RFC) with no trailing
// blanks, in one case, as the server compares text. Written alike in the statements and in the
// index that serves them, since an engine only uses an index on an expression written as its own.
QString stagedRfcKey(const QString& column);

// The indexes of a staging table: on the sheets' tables one on the RFC key, so that joining or
// pairing the sheets reads one row of the other sheet per row rather than all of them; on
// IMPNOMI one on series and folio, so that saving a receipt reads only its own staged rows.
struct StagingIndex {
    QString name;
    QString statement;  // CREATE INDEX IF NOT EXISTS ...
};
std::vector<StagingIndex> importStagingIndexes(const QString& table);

}  // namespace schema
