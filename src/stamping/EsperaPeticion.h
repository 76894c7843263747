// How a PAC request waits: the status window while the request runs off the user-interface
// thread, or, for callers without windows, the request run in place. Whoever starts the
// request says which.
#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <optional>

#include "platform/Net.h"

namespace stamping {

// Runs `peticion` and returns once it has finished, telling the operator `leyenda` meanwhile
// (the program's status window). Empty: the request runs in place.
using Espera = std::function<void(const QString& leyenda, const std::function<void()>& peticion)>;

// Runs `peticion` under `espera` on the interface thread; off it (a bulk run's worker), or
// without `espera`, in place: a waiting window lives on the interface thread only.
void EsperaEn(const Espera& espera, const QString& leyenda, const std::function<void()>& peticion);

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

// While one lives, each of this thread's PAC requests goes out at most once
// (platform::net::Request::sendOnce): for a request the PAC acts on, such as a cancellation, the
// caller's attempts are the requests the PAC received.
class EnvioUnico {
public:
    EnvioUnico();
    ~EnvioUnico();
    EnvioUnico(const EnvioUnico&) = delete;
    EnvioUnico& operator=(const EnvioUnico&) = delete;

private:
    bool anterior_;
};

// Posts a SOAP 1.1 request ("text/xml; charset=utf-8" and the SOAPAction given, an empty one
// too) with the settings' time-outs (within the thread's LimiteTiempoPac; once under EnvioUnico),
// reading at most kRespuestaPacMaxima bytes of the answer, while `leyenda` is shown under
// `espera` (EsperaEn).
platform::net::Response EnviaSoap(const Espera& espera, const QString& leyenda,
                                  const QString& direccion, const QString& soapAction,
                                  const QByteArray& sobre);

}  // namespace stamping
