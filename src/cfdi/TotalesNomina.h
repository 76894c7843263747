// The totals of a payroll receipt as the sums of its lines as they are written: a PAC adds the
// written lines, so a total rounded on its own (two lines of 0.005 give 0.01 + 0.01, their stored
// sum 0.01) is refused.
#pragma once

#include <optional>

#include "cfdi/CfdiComprobante33.h"
#include "cfdi/CfdiComprobante40.h"
#include "cfdi/CfdiNomina12.h"
#include "platform/Decimal.h"

namespace cfdi {

// The complement's totals from its written lines, classed by the SAT's types: perceptions 022,
// 023 and 025 are separation, 039 and 044 retirement, the rest wages; deduction 002 is income
// tax. A class's total is left out when it adds up to nothing; TotalGravado and TotalExento are
// always written. TotalOtrosPagos is written with the other payments, or always when
// `otrosPagosSiempre` (wage earners).
void SumaTotalesNomina(nomina12::Nomina& nomina, bool otrosPagosSiempre);

// An amount as the document writes it: rounded to two, halves away from zero.
platform::Decimal ImporteEscrito(const platform::Decimal& valor);

// A written amount or total of the model as a number; an absent one is zero.
platform::Decimal ValorEscrito(const std::optional<QString>& texto);

// The written lines of one key added up, as a report shows them: perceptions (taxed plus
// exempt) and deductions by Clave, other payments and incapacities by their type. nullopt when
// the receipt has no such line.
std::optional<platform::Decimal> SumaPercepcionesClave(const nomina12::Nomina& nomina,
                                                       const QString& clave);
std::optional<platform::Decimal> SumaDeduccionesClave(const nomina12::Nomina& nomina,
                                                      const QString& clave);
std::optional<platform::Decimal> SumaOtrosPagosTipo(const nomina12::Nomina& nomina,
                                                    const QString& tipo);
std::optional<platform::Decimal> SumaIncapacidadesTipo(const nomina12::Nomina& nomina,
                                                       const QString& tipo);

// SubTotal (perceptions plus other payments), Descuento (deductions, when above zero) and Total
// from the complement's totals.
struct ImportesComprobante {
    QString SubTotal;
    std::optional<QString> Descuento;
    QString Total;
};
ImportesComprobante ImportesDeNomina(const nomina12::Nomina& nomina);

// Those amounts on the document, and the one concept's value, amount and discount from them.
void SumaTotalesComprobante(Comprobante& comprobante);
void SumaTotalesComprobante(v33::Comprobante& comprobante);

}  // namespace cfdi
