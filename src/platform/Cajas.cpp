// Results' boxes on screen.
#include "platform/Cajas.h"

#include "platform/Prompt.h"

namespace platform {

namespace {

// Tono::Ninguno, and any value outside the enum, fall through to Icon::None.
Icon icono(Tono tono) {
    switch (tono) {
        case Tono::Informacion:
            return Icon::Information;
        case Tono::Aviso:
            return Icon::Warning;
        case Tono::Error:
            return Icon::Critical;
        case Tono::Ninguno:
            break;
    }
    return Icon::None;
}

}  // namespace

void PresentaCajas(const Cajas& cajas) {
    // One box at a time, in vector order, each with OK only; an empty list shows nothing.
    for (const Caja& c : cajas) prompt().message(c.texto, c.titulo, icono(c.tono), Buttons::Ok);
}

}  // namespace platform
