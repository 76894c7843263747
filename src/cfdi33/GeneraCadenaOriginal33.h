// The CFDI 3.3 original string of a saved payroll receipt, stored as the document's electronic
// record.
#pragma once

#include <QString>

#include "platform/Db.h"
#include "seal/Autoria.h"
#include "seal/Resultado.h"

namespace cfdi33 {

// Builds the receipt's 3.3 original string ("||3.3|...||") and stores it, with the certificate
// number of the series' first APROBACION row, in a new DATOSELECTRONICA row, with the
// DATOS_RESPONSE row beside it, in one transaction; seal::GeneraSello seals it afterwards. A
// receipt that already has its row is left as it is (success, nothing read). A missing receipt,
// company row, concept row or APROBACION row, a series wider than 5 characters or a string
// wider than 8000 stop it with the reason before anything is written. The row's QUIEN and DONDE
// are `autoria`'s.
seal::Resultado GeneraCadenaOriginal33(platform::db::Connection& db, const QString& serie,
                                       long long folio, const seal::Autoria& autoria);

}  // namespace cfdi33
