// The columns that the CFDI 4.0 payroll road reads and writes.
#pragma once

#include "platform/Db.h"

namespace schema {

// Appends each missing column: VARSIS Denominacion and FacAtrAdquirente; CLAFIEL
// TIPO_DOCUMENTO, SUCURSAL and CERTIFICADO; NOMINAS VersionCFDI, RegimenFiscalReceptor and
// Exportacion; DETNOMINA ObjetoImp; CAT_USOCFDI C_REGIMENFISCALRECEPTOR; TRABAJADORES
// RegimenFiscalReceptor. Fills no value and shows nothing.
void AgregaColumnas40(platform::db::Connection& db);

}  // namespace schema
