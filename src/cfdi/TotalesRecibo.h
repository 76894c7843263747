// A stored receipt's figures as its document states them, for the reports and windows that
// show them: its complement's lines rounded as written and the totals added from those lines,
// never the totals stored with the receipt.
#pragma once

#include <QString>
#include <optional>

#include "cfdi/CfdiNomina12.h"
#include "cfdi/TotalesNomina.h"
#include "platform/Db.h"
#include "platform/Decimal.h"

namespace cfdi {

struct TotalesRecibo {
    nomina12::Nomina nomina;       // the complement with its written lines and totals
    ImportesComprobante importes;  // SubTotal, Descuento and Total
};

// nullopt, with the reason in `error`, when the receipt is missing or a table cannot be read.
std::optional<TotalesRecibo> LeeTotalesRecibo(platform::db::Connection& db, const QString& serie,
                                              long long folio, QString* error);

// The Total the document of each NOMINAS row aliased `alias` states, as one SQL expression over
// its lines for a statement that lists many receipts: the same figure as LeeTotalesRecibo's
// importes.Total (each amount rounded to the cent as written, halves away from zero; a class of
// perceptions or deductions adding up to nothing or less left out), as a number of units.
QString ExpresionTotalRecibo(const QString& alias);

// The Total a sealed payroll original string states (3.3 or 4.0): the amount just before the
// document type "N", after the issue date. nullopt when the text states none.
std::optional<platform::Decimal> TotalDeCadenaOriginal(const QString& cadena);

// The total of the receipt's sealed document, as the SAT and the PAC know it: the one its stored
// original string (DATOSELECTRONICA.CADENAORIG) states; for a receipt without one, what its
// lines add up to as the XML writer states it. Never the total stored in NOMINAS, which
// receipts saved by earlier versions keep unrounded. `cadena`, when the caller already read it,
// spares the read. nullopt, with the reason in `error`, when the receipt cannot be read.
std::optional<platform::Decimal> TotalSellado(platform::db::Connection& db, const QString& serie,
                                              long long folio, QString* error,
                                              const std::optional<QString>& cadena = std::nullopt);

}  // namespace cfdi
