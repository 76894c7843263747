// The cancellation results' boxes on screen.
#include "cancellation/forms/MuestraCajas.h"

namespace cancellation::forms {

void MuestraCajas(const Cajas& cajas) { platform::PresentaCajas(cajas); }

}  // namespace cancellation::forms
