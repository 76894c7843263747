// An amount written in Spanish words, as Mexican fiscal documents state their total.
#pragma once

#include <QString>

#include "platform/Decimal.h"

namespace IniciaProyecto {

// What ImporteConLetra gives for an amount it cannot word (1,000,000,000 or more).
extern const QString kImporteFueraDeRango;

// True when ImporteConLetra can word `importe`: its absolute value, rounded to cents, is
// below 1,000,000,000.
bool ImporteExpresable(const platform::Decimal& importe);

// The absolute value of `importe`, rounded to cents (halves away from zero), in capital
// words followed by its cents over 100 and the currency: "PESOS" gives
// "( UN MIL ... PESOS 56/100 M.N.)", any other currency " NOVENTA ... 50/100 DOLARES".
// Amounts that are not ImporteExpresable give kImporteFueraDeRango.
QString ImporteConLetra(const platform::Decimal& importe, const QString& moneda);

}  // namespace IniciaProyecto
