// The naming rule of a payroll document's files, as the payroll's own code calls it; the rule
// lives with the CFDI model, so that printing and the documents need no payroll for it.
#pragma once

#include "cfdi/NombreBaseDocumento.h"

namespace payroll {

using cfdi::CarpetaDocumento;
using cfdi::NombreBase;
using cfdi::NombreBaseDocumento;
using cfdi::NombreBaseDocumentoNuevo;
using cfdi::RutaDocumento;

}  // namespace payroll
