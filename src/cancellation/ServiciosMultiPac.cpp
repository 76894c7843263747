// The receiver-side dispatchers.
#include "cancellation/ServiciosMultiPac.h"

#include <exception>

#include "cancellation/ServiciosDfacture.h"
#include "cancellation/ValidacionPatrones.h"
#include "platform/Prompt.h"
#include "shell/Session.h"

namespace cancellation {

namespace {

// What is missing is said once, before any attempt: DFACTURE's account, the company's RFC, the
// signing material.
bool listo(platform::db::Connection& db, const QString& operacion, const QString& rfc,
           bool conMaterial) {
    if (rfc.trimmed().isEmpty()) {
        platform::prompt().message(
            QStringLiteral("La empresa no tiene RFC registrado; no se envió la consulta."),
            QString(), platform::Icon::Critical);
        return false;
    }
    return DfactureListo(db, operacion, conMaterial);
}

// Four attempts and still nothing: said unless the PAC's own answer was.
bool despacha(const std::function<bool()>& intento) {
    auto& sesion = shell::session();
    sesion.sMensajePac.clear();
    const bool resultado = DespachaServicio(intento);
    if (!resultado && sesion.sEstatusHttp != QStringLiteral("200") && sesion.sMensajePac.isEmpty())
        platform::prompt().message(
            QStringLiteral("El PAC DFACTURE no respondió a la consulta tras %1 intentos.")
                    .arg(kIntentosServicio) +
                (sesion.sEstatusHttp.isEmpty()
                     ? QString()
                     : QStringLiteral(" Estado HTTP: ") + sesion.sEstatusHttp),
            QString(), platform::Icon::Critical);
    return resultado;
}

}  // namespace

bool DespachaServicio(const std::function<bool()>& intento) {
    auto& sesion = shell::session();
    bool resultado = false;
    for (int i = 0; i < kIntentosServicio; ++i) {
        sesion.sEstatusHttp.clear();
        try {
            resultado = intento();
        } catch (const std::exception&) {
            return false;
        }
        if (resultado || sesion.sEstatusHttp == QStringLiteral("200")) break;
    }
    return resultado;
}

bool UuidAceptable(const QString& uuid) {
    InicializaExpresiones();
    // An empty text passes the pattern check but names no document.
    if (!uuid.isEmpty() && EvaluaExpresion(PatronesValidacion.value(kPatronUUID), uuid))
        return true;
    platform::prompt().message(
        QStringLiteral(
            "El Folio Fiscal que esta Ingresando, No cuenta con el Patrón recomendado por el SAT."),
        QString());
    return false;
}

bool ConsultaPendientesMultiPac(platform::db::Connection& db, const QString& rfc) {
    if (!listo(db, QStringLiteral("ConsultarPendientesCFDI"), rfc, false)) return false;
    return despacha([&] { return ConsultaPendientesDfacture(db, rfc); });
}

bool AceptacionRechazoMultiPac(platform::db::Connection& db, const QString& rfc,
                               const QString& uuid, const QString& accion) {
    if (!UuidAceptable(uuid) || !listo(db, QStringLiteral("AceptacionRechazoCFDI"), rfc, true))
        return false;
    return despacha([&] { return AceptacionRechazoDfacture(db, rfc, uuid, accion); });
}

bool ConsultaRelacionadosMultiPac(platform::db::Connection& db, const QString& rfc,
                                  const QString& uuid) {
    if (!UuidAceptable(uuid) || !listo(db, QStringLiteral("ConsultarRelacionadosCFDI"), rfc, true))
        return false;
    return despacha([&] { return ConsultaRelacionadosDfacture(db, rfc, uuid); });
}

}  // namespace cancellation
