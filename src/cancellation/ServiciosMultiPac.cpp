// The receiver-side dispatchers.
#include "cancellation/ServiciosMultiPac.h"

#include <exception>

#include "cancellation/ServiciosDfacture.h"
#include "cancellation/ValidacionPatrones.h"

namespace cancellation {

namespace {

using R = ResultadoServicio;

// What is missing is said once, before any attempt: DFACTURE's account, the company's RFC, the
// signing material.
R listo(platform::db::Connection& db, const QString& operacion, const QString& rfc,
        bool conMaterial) {
    // A blank or all-space RFC stops here, before DfactureListo is asked, so the missing RFC is
    // the only thing reported and no attempt is made.
    if (rfc.trimmed().isEmpty()) {
        R r;
        r.caja(QStringLiteral("La empresa no tiene RFC registrado; no se envió la consulta."),
               Tono::Error);
        return r;
    }
    return DfactureListo(db, operacion, conMaterial);
}

// Four attempts and still nothing: said unless the PAC's own answer was.
R despacha(const std::function<R()>& intento) {
    R r = DespachaServicio(intento);
    // The box is added only when the last attempt failed, was not answered with HTTP 200 and left
    // no message; for example, four attempts ending with status 503 give "...tras 4 intentos.
    // Estado HTTP: 503", while status 0 leaves out the HTTP part.
    if (!r.ok() && r.estatusHttp != 200 && r.mensaje.isEmpty())
        r.caja(QStringLiteral("El PAC DFACTURE no respondió a la consulta tras %1 intentos.")
                       .arg(kIntentosServicio) +
                   (r.estatusHttp == 0
                        ? QString()
                        : QStringLiteral(" Estado HTTP: ") + QString::number(r.estatusHttp)),
               Tono::Error);
    return r;
}

}  // namespace

R DespachaServicio(const std::function<R()>& intento) {
    R r;
    // Each attempt's result replaces r, so its boxes are gathered here to keep those of earlier
    // attempts.
    Cajas cajas;  // every attempt's, in order
    for (int i = 0; i < kIntentosServicio; ++i) {
        try {
            r = intento();
        } catch (const std::exception&) {
            // A throwing attempt yields a fresh result that carries only the boxes gathered before
            // it; nothing of r's last state survives.
            R fallido;
            fallido.cajas = std::move(cajas);
            return fallido;
        }
        cajas.insert(cajas.end(), r.cajas.begin(), r.cajas.end());
        // An answer with HTTP 200 ends the loop even when it is not Hecho, so a request the PAC
        // answered is not sent again.
        if (r.ok() || r.estatusHttp == 200) break;
    }
    // The last attempt's fields stand, but its boxes become the whole sequence, its own being the
    // last.
    r.cajas = std::move(cajas);
    return r;
}

R UuidAceptable(const QString& uuid) {
    // PatronesValidacion is read right after, so the expressions are set up first.
    InicializaExpresiones();
    R r;
    // An empty text passes the pattern check but names no document.
    if (!uuid.isEmpty() && EvaluaExpresion(PatronesValidacion.value(kPatronUUID), uuid))
        r.estado = R::Estado::Hecho;
    else
        r.caja(
            QStringLiteral("El Folio Fiscal que esta Ingresando, No cuenta con el Patrón "
                           "recomendado por el SAT."));
    return r;
}

R ConsultaPendientesMultiPac(platform::db::Connection& db, const QString& rfc,
                             const stamping::Espera& espera) {
    // Readiness is checked once, before any attempt, and a refusal returns undispatched; this
    // query passes false because it needs no signing material.
    if (R r = listo(db, QStringLiteral("ConsultarPendientesCFDI"), rfc, false); !r.ok()) return r;
    // The lambda captures by reference, and DespachaServicio calls it only before returning, while
    // these arguments are alive.
    return despacha([&] { return ConsultaPendientesDfacture(db, rfc, espera); });
}

R AceptacionRechazoMultiPac(platform::db::Connection& db, const QString& rfc, const QString& uuid,
                            const QString& accion, const stamping::Espera& espera) {
    // The UUID's form is checked before anything touches the database, so a malformed UUID costs
    // no query.
    if (R r = UuidAceptable(uuid); !r.ok()) return r;
    if (R r = listo(db, QStringLiteral("AceptacionRechazoCFDI"), rfc, true); !r.ok()) return r;
    return despacha([&] { return AceptacionRechazoDfacture(db, rfc, uuid, accion, espera); });
}

R ConsultaRelacionadosMultiPac(platform::db::Connection& db, const QString& rfc,
                               const QString& uuid, const stamping::Espera& espera) {
    if (R r = UuidAceptable(uuid); !r.ok()) return r;
    if (R r = listo(db, QStringLiteral("ConsultarRelacionadosCFDI"), rfc, true); !r.ok()) return r;
    return despacha([&] { return ConsultaRelacionadosDfacture(db, rfc, uuid, espera); });
}

}  // namespace cancellation
