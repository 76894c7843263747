// What a step of a document's road tells its caller: done, or stopped with the reason to show.
#pragma once

#include <QString>

namespace seal {

struct Resultado {
    bool ok = true;
    QString mensaje;  // why the step stopped; empty when it did not

    static Resultado exito() { return {}; }
    static Resultado falla(const QString& mensaje) { return {false, mensaje}; }
};

}  // namespace seal
