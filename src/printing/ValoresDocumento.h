// The receipt prints what its XML carries: the loaded CFDI 4.0 document's values are put over the
// rows the layout is bound to, so that no stored column the writer changes, drops or never reads
// (a concept's keys and discount, a bank the writer leaves out, totals added before rounding)
// reaches the paper.
#pragma once

#include "cfdi/CfdiComprobante40.h"
#include "platform/Report.h"

namespace printing {

// Every row gets the document's value of each column that prints a document field; an
// attribute the document leaves out gives NULL (an empty field).
void PonValoresDocumento(const cfdi::Comprobante& documento, platform::report::Rows& filas);

}  // namespace printing
