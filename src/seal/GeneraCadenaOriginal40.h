// The CFDI 4.0 original string of a saved payroll receipt, and the document's electronic record.
#pragma once

#include <QString>

#include "platform/Db.h"
#include "seal/Autoria.h"
#include "seal/Resultado.h"

namespace seal {

// The widest original string DATOSELECTRONICA.CADENAORIG holds.
inline constexpr int kLargoMaximoCadena = 8000;
// The widest series DATOSELECTRONICA.SERIE holds.
inline constexpr int kLargoMaximoSerie = 5;

// Builds the receipt's original string and stores it, with the series' certificate number, in
// a new DATOSELECTRONICA row, opening the DATOS_RESPONSE row beside it; both in one
// transaction. A receipt that already has its row is left as it is (success). A missing receipt,
// concept, company row or series, an empty certificate number, a series wider than 5 characters
// or a string wider than 8000 stop it with the reason and write nothing. The row's QUIEN and
// DONDE are `autoria`'s.
Resultado GeneraCadenaOriginal40(platform::db::Connection& db, const QString& serie,
                                 long long folio, const Autoria& autoria);

// The DATOSELECTRONICA row of a new document's string (with its seal and digest when already
// made) and its DATOS_RESPONSE row when missing, in one transaction. A document that has its
// row already (another workstation sealed it meanwhile) keeps it: nothing is written and the
// reason says so. The row's QUIEN and DONDE are `autoria`'s.
Resultado GuardaCadenaOriginal(platform::db::Connection& db, const QString& serie, long long folio,
                               const QString& cadena, const QString& numeroCertificado,
                               const QString& sello, const QString& digesto,
                               const Autoria& autoria);
// The same two rows written in the transaction the caller holds, which must roll back on
// failure (the first row may stand): for runs that store many documents with one commit. False
// with an empty lastError() when the document has its DATOSELECTRONICA row already.
bool InsertaCadenaOriginal(platform::db::Connection& db, const QString& serie, long long folio,
                           const QString& cadena, const QString& numeroCertificado,
                           const QString& sello, const QString& digesto, const Autoria& autoria);

}  // namespace seal
