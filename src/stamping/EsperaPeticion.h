// How a PAC request waits: the status window while the request runs off the user-interface
// thread, or, for callers without windows, the request run in place.
#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <optional>

#include "platform/Net.h"

namespace stamping {

class EsperaPeticion {
public:
    virtual ~EsperaPeticion() = default;
    // Runs `peticion` and returns once it has finished, telling the operator `leyenda` meanwhile.
    virtual void espera(const QString& leyenda, const std::function<void()>& peticion) = 0;
};

// The one in use: on the interface thread, the waiting window of shell::Servicios (EsperaPac)
// when start-up has filled it; otherwise, and always off the interface thread, requests run in
// place.
EsperaPeticion& espera();

// The most of a PAC's answer that is read; a larger one is cut off and counts as no answer.
inline constexpr qint64 kRespuestaPacMaxima = 4 * 1024 * 1024;

// While one lives, this thread's PAC requests end by `limite` at the latest (one overall limit
// for the retries of a PAC whose answer is in doubt).
class LimiteTiempoPac {
public:
    explicit LimiteTiempoPac(QDeadlineTimer limite);
    ~LimiteTiempoPac();
    LimiteTiempoPac(const LimiteTiempoPac&) = delete;
    LimiteTiempoPac& operator=(const LimiteTiempoPac&) = delete;

private:
    std::optional<QDeadlineTimer> anterior_;
};

// Posts a SOAP 1.1 request ("text/xml; charset=utf-8" and the SOAPAction given, an empty one
// too) with the settings' time-outs (within the thread's LimiteTiempoPac), reading at most
// kRespuestaPacMaxima bytes of the answer, while `leyenda` is shown.
platform::net::Response EnviaSoap(const QString& leyenda, const QString& direccion,
                                  const QString& soapAction, const QByteArray& sobre);

}  // namespace stamping
