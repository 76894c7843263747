// The original string of a loaded payroll CFDI: the model read the way the SAT's published
// transformation reads the XML written from it.
#pragma once

#include <QString>

#include "cfdi/CfdiComprobante40.h"

namespace seal {

// "||4.0|...||": every attribute that enters the string, in the transformation's order, its
// value normalised as the transformation does (normalize-space).
QString CadenaOriginal(const cfdi::Comprobante& comprobante);

}  // namespace seal
