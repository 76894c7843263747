// Staged receipts of the bulk generation's tests and benchmark: rows of IMPNOMI as the import
// leaves them, written with bound values.
#pragma once

#include <QString>

#include "payroll/RecibosPrueba.h"
#include "platform/Db.h"

namespace estacionada {

using nominaprueba::Fila;

// A clean staged row of a salaried worker paid 15 days, every amount 0 (BANDERA 1,
// REGISTRAR 0), with the columns of `valores` over it.
Fila fila(const QString& serie, long long folio, const Fila& valores = {});
// A receipt a PAC stamps, with totals that match its lines; folio % 3 picks the kind: plain
// wages; overtime, a subsidy caused and a related CFDI; bonus, vacation pay and a severance.
Fila valida(const QString& serie, long long folio);
// Writes the row into IMPNOMI; false with the reason.
bool inserta(platform::db::Connection& db, const Fila& fila, QString* error);

}  // namespace estacionada
