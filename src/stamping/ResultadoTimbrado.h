// What one document's stamping came to, as the dispatcher tells the XML writer and its callers.
#pragma once

#include <QString>

#include "platform/Cajas.h"

namespace stamping {

struct ResultadoTimbrado {
    enum class Estado {
        Timbrado,   // the stamp is stored in DATOSELECTRONICA
        Rechazado,  // a PAC answered and refused the document
        NoEnviado,  // no PAC received it
        Pendiente,  // a PAC may have stamped it: keep the document and ask that PAC again
    };
    Estado estado = Estado::NoEnviado;
    QString uuid, mensaje, estatusHttp;
    // The requests this dispatch sent to a PAC: none means a doubt it reports is an earlier one.
    int peticiones = 0;
    // The stamp and its QR image were both stored (a stored stamp without its image still counts
    // as Timbrado).
    bool completo = false;
    // Nothing was sent because no active PAC's account could be used, one of them for a password
    // this session cannot open: the place's fault, so a caller that can may keep the document.
    bool sinCuentaLegible = false;
    // Nothing was sent because the document's file at its name is a link, refused in words
    // naming it: the place's fault, never paid for by the document, which the caller keeps as it
    // is (nothing deleted, freed or marked).
    bool faltaDelLugar = false;
    // The boxes its clients have for the operator, in order: the caller shows them.
    platform::Cajas cajas;

    ResultadoTimbrado() = default;
    // A hook that only says whether the document was stamped.
    ResultadoTimbrado(bool timbrado)  // NOLINT(google-explicit-constructor)
        : estado(timbrado ? Estado::Timbrado : Estado::Rechazado), completo(timbrado) {}
    bool timbrado() const { return estado == Estado::Timbrado; }
};

}  // namespace stamping
