// The CFDI 3.3 original string of a loaded payroll receipt: the model read the way the SAT's
// cadenaoriginal_3_3 transformation reads the XML written from it.
#pragma once

#include <QString>

#include "cfdi/CfdiComprobante33.h"

namespace cfdi33 {

// "||3.3|...||", the payroll complement's part included.
QString CadenaOriginal33(const cfdi::v33::Comprobante& comprobante);

}  // namespace cfdi33
