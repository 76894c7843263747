// Import of the SAT's payment-chain-type catalogue (sheet c_TipoCadenaPago).
#pragma once

#include <QString>

#include "platform/Db.h"

namespace Mod_Pagos_33 {

// Checks the workbook, the sheet "c_TipoCadenaPago" and the columns of "CAT_" + name, reads the
// sheet and replaces the rows of CAT_TIPOCADENAPAGO in one transaction (keys zero-filled to two
// digits, a repeated key keeping its first row). Shows its boxes; true when the table was
// replaced.
bool ImportaCatalogoPagos(platform::db::Connection& db, const QString& rutaLibro,
                          const QString& nombre);

}  // namespace Mod_Pagos_33
