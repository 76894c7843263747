// The unique index of the stamps' UUIDs: a UUID is one document's.
#pragma once

#include <QString>

#include "platform/Db.h"

namespace schema {

inline const QString kIndiceUnicoUuid = QStringLiteral("UX_DATOSELECTRONICA_UUID");

// Creates UX_DATOSELECTRONICA_UUID, unique on DATOSELECTRONICA.UUID where it is not blank, when
// it is missing: then it first looks for UUIDs stored for more than one document and, while any
// remain, runs no DDL and reports them (series, folio, UUID) in one box. When the index exists
// it only reads the catalogue. IX_DATOSELECTRONICA_UUID is left as it is. True when the index is
// there at the end.
bool CreaIndiceUnicoUuid(platform::db::Connection& db);

}  // namespace schema
