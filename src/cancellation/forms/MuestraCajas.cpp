// The cancellation results' boxes on screen.
#include "cancellation/forms/MuestraCajas.h"

#include "platform/Prompt.h"

namespace cancellation::forms {

namespace {

platform::Icon icono(Tono tono) {
    switch (tono) {
        case Tono::Informacion: return platform::Icon::Information;
        case Tono::Aviso: return platform::Icon::Warning;
        case Tono::Error: return platform::Icon::Critical;
        case Tono::Ninguno: break;
    }
    return platform::Icon::None;
}

}  // namespace

void MuestraCajas(const Cajas& cajas) {
    for (const Caja& c : cajas) platform::prompt().message(c.texto, c.titulo, icono(c.tono));
}

}  // namespace cancellation::forms
