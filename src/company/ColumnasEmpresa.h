// The columns and values that the company save writes to VARSIS and to the branch row.
#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "company/GuardaEmpresa.h"
#include "platform/Db.h"

namespace company {

using Columnas = std::vector<std::pair<QString, platform::db::Param>>;

// The 54 columns of VARSIS in their order. Updating (`actualiza`) trims the name without
// suffix, the attribute and the provider; a password left as stored (nullopt) is skipped on an
// update and written empty on an insert. nullopt when a number box holds no number or a
// password cannot be encrypted, with the reason in `error`.
std::optional<Columnas> ColumnasVarsis(const CapturaEmpresa& d, bool actualiza, const Auditoria& a,
                                       QString* error);

// The branch's columns: on an insert the 26 columns with SUCURSAL 1 and the series as typed;
// on an update the other 25, with the series as the option for documents without series says.
Columnas ColumnasSucursal(const CapturaEmpresa& d, bool actualiza, const Auditoria& a);

}  // namespace company
