// How a PAC request waits: the status window while the request runs off the user-interface
// thread, or, for callers without windows, the request run in place.
#pragma once

#include <QString>
#include <functional>

#include "platform/Net.h"

namespace stamping {

class EsperaPeticion {
public:
    virtual ~EsperaPeticion() = default;
    // Runs `peticion` and returns once it has finished, telling the operator `leyenda` meanwhile.
    virtual void espera(const QString& leyenda, const std::function<void()>& peticion) = 0;
};

// The one in use; until a window one is installed, and always off the interface thread,
// requests run in place.
EsperaPeticion& espera();
// Installs `e` (not owned); nullptr goes back to running in place.
void instalaEspera(EsperaPeticion* e);

// Posts a SOAP 1.1 request ("text/xml; charset=utf-8" and the SOAPAction given, an empty one
// too) with the settings' time-outs, while `leyenda` is shown.
platform::net::Response EnviaSoap(const QString& leyenda, const QString& direccion,
                                  const QString& soapAction, const QByteArray& sobre);

}  // namespace stamping
