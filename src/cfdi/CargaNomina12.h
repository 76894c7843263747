// Fills the payroll complement 1.2 of a saved receipt from NOMINAS and its detail tables.
#pragma once

#include <QString>
#include <optional>

#include "cfdi/CfdiNomina12.h"
#include "platform/Db.h"

namespace cfdi {

// `nomina` is positioned on the receipt's NOMINAS row; `rfcEmpresa` is VARSIS.RFC as stored.
// Every detail table is read by SERIE and FOLIO, in ascending PARTIDA; the totals are the sums of
// the lines as written (SumaTotalesNomina), not the stored ones. nullopt, with the reason
// in `error`, when a table cannot be read.
std::optional<nomina12::Nomina> CargaNomina12(platform::db::Connection& db,
                                              const platform::db::Cursor& nomina,
                                              const QString& serie, long long folio,
                                              const QString& rfcEmpresa, QString* error);

// Why the SAT cannot take the other payments as loaded: one whose key is blank once cleaned
// (older receipts were saved with such keys). Empty when every one has a key.
QString MotivoOtroPagoSinClave(const nomina12::Nomina& nomina, const QString& serie,
                               long long folio);

}  // namespace cfdi
