// Running PAC requests under the waiter their caller gives.
#include "stamping/EsperaPeticion.h"

#include <algorithm>

#include "platform/Prompt.h"
#include "stamping/PuntoDeCorte.h"

namespace stamping {

namespace {

// The deadline of the innermost live LimiteTiempoPac on this thread; empty while none lives, and
// then requests keep the settings' own total time-out.
thread_local std::optional<QDeadlineTimer> limiteActual;
thread_local bool envioUnico = false;

}  // namespace

void EsperaEn(const Espera& espera, const QString& leyenda, const std::function<void()>& peticion) {
    if (espera && !platform::fueraDeLaInterfaz())
        espera(leyenda, peticion);
    else
        peticion();
}

// Saves the outer limit and replaces it; the destructor puts it back, so nested guards stack and
// an inner limit lasts only for its scope.
LimiteTiempoPac::LimiteTiempoPac(QDeadlineTimer limite) : anterior_(limiteActual) {
    limiteActual = limite;
}

LimiteTiempoPac::~LimiteTiempoPac() { limiteActual = anterior_; }

EnvioUnico::EnvioUnico() : anterior_(envioUnico) { envioUnico = true; }

EnvioUnico::~EnvioUnico() { envioUnico = anterior_; }

platform::net::Response EnviaSoap(const Espera& espera, const QString& leyenda,
                                  const QString& direccion, const QString& soapAction,
                                  const QByteArray& sobre) {
    platform::net::Request peticion = platform::net::requestFromSettings(direccion);
    peticion.headers = {{"Content-Type", "text/xml; charset=utf-8"},
                        {"SOAPAction", soapAction.toUtf8()}};
    peticion.body = sobre;
    peticion.maxBodyBytes = kRespuestaPacMaxima;
    peticion.sendOnce = envioUnico;
    if (limiteActual) {
        // An expired limit still gives at least 1 ms. With 2500 ms left and 30 s in the settings,
        // min(2500, 30000) sends a 2500 ms time-out.
        const qint64 resta = std::max<qint64>(1, limiteActual->remainingTime());
        peticion.totalTimeoutMs =
            static_cast<int>(std::min<qint64>(resta, qint64(peticion.totalTimeoutSeconds) * 1000));
    }
    platform::net::Response respuesta;
    // Captured by reference: respuesta is filled whether the request runs in place or under
    // espera.
    EsperaEn(espera, leyenda, [&] { respuesta = platform::net::post(peticion); });
    if (respuesta.answered()) PuntoDeCorte("respuesta-recibida");
    return respuesta;
}

}  // namespace stamping
