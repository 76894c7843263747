// Running PAC requests under the installed waiter.
#include "stamping/EsperaPeticion.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>

#include "shell/Servicios.h"
#include "stamping/PuntoDeCorte.h"

namespace stamping {

namespace {

class EnSuLugar final : public EsperaPeticion {
public:
    void espera(const QString&, const std::function<void()>& peticion) override { peticion(); }
};

thread_local std::optional<QDeadlineTimer> limiteActual;

class Ventana final : public EsperaPeticion {
public:
    void espera(const QString& leyenda, const std::function<void()>& peticion) override {
        if (const auto& ventana = shell::servicios().EsperaPac) ventana(leyenda, peticion);
        else peticion();
    }
};

}  // namespace

EsperaPeticion& espera() {
    static EnSuLugar enSuLugar;
    static Ventana ventana;
    // A waiting window lives on the interface thread; a worker thread's requests run in place.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) return enSuLugar;
    return ventana;
}

LimiteTiempoPac::LimiteTiempoPac(QDeadlineTimer limite) : anterior_(limiteActual) {
    limiteActual = limite;
}

LimiteTiempoPac::~LimiteTiempoPac() { limiteActual = anterior_; }

platform::net::Response EnviaSoap(const QString& leyenda, const QString& direccion,
                                  const QString& soapAction, const QByteArray& sobre) {
    platform::net::Request peticion = platform::net::requestFromSettings(direccion);
    peticion.headers = {{"Content-Type", "text/xml; charset=utf-8"},
                        {"SOAPAction", soapAction.toUtf8()}};
    peticion.body = sobre;
    peticion.maxBodyBytes = kRespuestaPacMaxima;
    if (limiteActual) {
        const qint64 resta = std::max<qint64>(1, limiteActual->remainingTime());
        peticion.totalTimeoutMs =
            static_cast<int>(std::min<qint64>(resta, qint64(peticion.totalTimeoutSeconds) * 1000));
    }
    platform::net::Response respuesta;
    espera().espera(leyenda, [&] { respuesta = platform::net::post(peticion); });
    if (respuesta.answered()) PuntoDeCorte("respuesta-recibida");
    return respuesta;
}

}  // namespace stamping
