// Table layouts written as text, one "NAME type [NOT NULL] [IDENTITY]" item per column.
#pragma once

#include <QString>
#include <vector>

#include "schema/BaseSchema.h"

namespace schema {

// "SERIE varchar(10), FOLIO int NOT NULL, ID int IDENTITY": items split at the commas outside
// parentheses; IDENTITY makes the column the table's counter (and NOT NULL).
std::vector<ColumnDef> columnList(const QString& text);
TableDef tableOf(const QString& name, const QString& columns);

// The type as a column definition of ours: text compares case-blind, as on SQL Server.
QString columnDefinition(const QString& type);

}  // namespace schema
