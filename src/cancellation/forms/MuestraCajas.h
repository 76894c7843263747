// Shows the boxes a cancellation result carries, in order.
#pragma once

#include "cancellation/Resultado.h"

namespace cancellation::forms {

void MuestraCajas(const Cajas& cajas);

// The result, once its boxes are shown.
template <class Resultado>
const Resultado& Muestra(const Resultado& r) {
    MuestraCajas(r.cajas);
    return r;
}

}  // namespace cancellation::forms
