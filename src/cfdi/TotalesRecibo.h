// A stored receipt's figures as its document states them, for the reports and windows that
// show them: its complement's lines rounded as written and the totals added from those lines,
// never the totals stored with the receipt.
#pragma once

#include <QString>
#include <optional>

#include "cfdi/CfdiNomina12.h"
#include "cfdi/TotalesNomina.h"
#include "platform/Db.h"

namespace cfdi {

struct TotalesRecibo {
    nomina12::Nomina nomina;        // the complement with its written lines and totals
    ImportesComprobante importes;   // SubTotal, Descuento and Total
};

// nullopt, with the reason in `error`, when the receipt is missing or a table cannot be read.
std::optional<TotalesRecibo> LeeTotalesRecibo(platform::db::Connection& db, const QString& serie,
                                              long long folio, QString* error);

}  // namespace cfdi
