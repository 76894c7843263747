/*
 * Forwards each request to the function start-up stored in shell::servicios(), copying it before
 * the call, and reports false when that slot is empty.
 */
#include "documents/EntradasCorreo.h"

#include "shell/Servicios.h"

namespace documents {

bool OfreceCorreo(const QString& serie, long long folio) {
    const auto oferta = shell::servicios().OfreceCorreo;
    if (!oferta) return false;
    oferta(serie, folio);
    return true;
}

bool AbreEnvioDelDia(const QString& leyenda) {
    const auto envio = shell::servicios().AbreEnvioDelDia;
    if (!envio) return false;
    envio(leyenda);
    return true;
}

}  // namespace documents
