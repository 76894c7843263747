// Indexes by series and folio on every table that holds a payroll document's rows, so that
// loading, sealing and deleting one document reads only its own rows.
#pragma once

#include <QStringList>

#include "platform/Db.h"

namespace schema {

// The tables: NOMINAS (keyed by branch first), DETNOMINA and its detail tables, the related
// CFDI, the electronic data and the PAC responses.
const QStringList& TablasSerieFolio();

// Creates IX_<table>_SERIE_FOLIO on (SERIE, FOLIO) where missing, on each of those tables that
// exists, and IX_DATOSELECTRONICA_UUID on the stamps' UUID; no column or key changes. All or
// nothing; running it again changes nothing. False when a statement failed.
bool CreaIndicesSerieFolio(platform::db::Connection& db);

}  // namespace schema
