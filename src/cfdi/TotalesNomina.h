// The totals of a payroll receipt as the sums of its lines as they are written: a PAC adds the
// written lines, so a total rounded on its own (two lines of 0.005 give 0.01 + 0.01, their stored
// sum 0.01) is refused.
#pragma once

#include "cfdi/CfdiComprobante40.h"
#include "cfdi/CfdiNomina12.h"

namespace cfdi {

// The complement's totals from its written lines, classed by the SAT's types: perceptions 022,
// 023 and 025 are separation, 039 and 044 retirement, the rest wages; deduction 002 is income
// tax. A class's total is left out when it adds up to nothing; TotalGravado and TotalExento are
// always written. TotalOtrosPagos is written with the other payments, or always when
// `otrosPagosSiempre` (wage earners).
void SumaTotalesNomina(nomina12::Nomina& nomina, bool otrosPagosSiempre);

// SubTotal (perceptions plus other payments), Descuento (deductions, when above zero) and Total
// from the complement's totals, and the one concept's value, amount and discount from them.
void SumaTotalesComprobante(Comprobante& comprobante);

}  // namespace cfdi
