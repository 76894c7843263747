// The copy into the employee catalogue of the workers of the stored payroll receipts whose RFC
// it does not hold yet.
#pragma once

#include <QDate>
#include <QString>

#include "platform/Db.h"

namespace catalogs {

struct ResultadoImportacion {
    int copiados = 0;
    QString error;  // the database's reason when the run failed; nothing was copied then
    bool ok() const { return error.isEmpty(); }
};

// Walks every row of NOMINAS in the table's order and adds its worker to TRABAJADORES when no
// employee has its RFC (compared without surrounding blanks); later receipts of a worker
// already copied are skipped, and employees already there are never changed. The RFC is
// stored without surrounding blanks, the texts cleaned as the editor cleans them; PLAZO and
// NUMDIASPAGADOS are 0 and the three payment dates `hoy`. All or nothing.
ResultadoImportacion ImportaTrabajadores(platform::db::Connection& cn, const QDate& hoy);

}  // namespace catalogs
