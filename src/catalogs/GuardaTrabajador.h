// The one statement that writes an employee record: an INSERT for a new employee, an UPDATE of
// the editor's 38 columns for an existing one.
#pragma once

#include <QString>

#include "catalogs/RegistroTrabajador.h"
#include "platform/Db.h"

namespace catalogs {

// Adds the employee; ID comes from the table, PLAZO and RegimenFiscalReceptor stay NULL.
// False with the database's reason in `error` when the row could not be written.
bool InsertaTrabajador(platform::db::Connection& cn, const RegistroTrabajador& r,
                       QString* error = nullptr);

// Rewrites the 38 columns of employee `id`; the other columns keep their values. False with
// the reason when the statement failed or no such employee exists.
bool ActualizaTrabajador(platform::db::Connection& cn, long long id, const RegistroTrabajador& r,
                         QString* error = nullptr);

}  // namespace catalogs
