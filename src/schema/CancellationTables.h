// Layouts of the cancellation request table and of the three cancellation-query tables.
#pragma once

#include <vector>

#include "schema/BaseSchema.h"

namespace schema {

const TableDef& cancelacionTable();
// PPENDIENTES, ARECHAZO and CRELACIONADO, in the order they are created.
const std::vector<TableDef>& cancellationQueryTables();
// One of the three query tables by name; nullptr for another name.
const TableDef* cancellationQueryTable(const QString& name);

}  // namespace schema
