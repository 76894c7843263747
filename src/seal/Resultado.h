// What a step of a document's road tells its caller: done, or stopped with the reason to show.
#pragma once

#include <QString>

#include "platform/Cajas.h"

namespace seal {

struct Resultado {
    bool ok = true;
    QString mensaje;  // why the step stopped; empty when it did not
    // The boxes of a step that opened its own sealing context, for the caller to show (a step
    // given a context leaves them in it).
    platform::Cajas cajas;

    static Resultado exito() { return {}; }
    static Resultado falla(const QString& mensaje) { return {false, mensaje, {}}; }
};

}  // namespace seal
