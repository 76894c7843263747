// What cancellation's logic tells the operator travels back in its results, never shown from
// here: the windows show the boxes, in the order they were added.
#pragma once

#include <QString>

#include "platform/Cajas.h"

namespace cancellation {

using platform::AgregaCaja;
using platform::Caja;
using platform::Cajas;
using platform::Tono;

// One service of the receiver's side (related documents, pending requests, acceptance or
// rejection): how it ended, the code and message its PAC answered, the HTTP status of the last
// exchange, and the boxes to show.
struct [[nodiscard]] ResultadoServicio {
    enum class Estado {
        NoEnviado,     // refused before anything went out (the reason in the boxes)
        SinRespuesta,  // no answer came
        Respondido,    // answered, but not with the outcome asked for
        Hecho,         // answered with the outcome asked for
    };
    Estado estado = Estado::NoEnviado;
    QString codigo;
    QString mensaje;
    int estatusHttp = 0;  // 0 when nothing went out
    Cajas cajas;
    bool ok() const { return estado == Estado::Hecho; }
    void caja(const QString& texto, Tono tono = Tono::Ninguno, const QString& titulo = {}) {
        AgregaCaja(cajas, texto, tono, titulo);
    }
};

}  // namespace cancellation
