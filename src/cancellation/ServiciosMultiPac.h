// The dispatchers of the receiver's cancellation services: each asks DFACTURE, whatever the list
// of active PACs holds, up to four times.
#pragma once

#include <QString>
#include <functional>

#include "cancellation/Resultado.h"
#include "platform/Db.h"
#include "stamping/EsperaPeticion.h"

namespace cancellation {

inline constexpr int kIntentosServicio = 4;

// Runs `intento` up to four times: it stops after an attempt that succeeds or that was answered
// with HTTP 200. The result is the last attempt's, with every attempt's boxes in order; an
// exception thrown by an attempt ends the dispatch, not done.
ResultadoServicio DespachaServicio(const std::function<ResultadoServicio()>& intento);

// The pending cancellation requests addressed to the company's RFC. These dispatchers show
// nothing: the boxes come back in the result, in the order they were shown before. Their
// requests wait under `espera` (stamping::EsperaEn).
ResultadoServicio ConsultaPendientesMultiPac(platform::db::Connection& db, const QString& rfc,
                                             const stamping::Espera& espera);

// Accepts or rejects (`accion` "Aceptacion" or "Rechazo") the request of `uuid`. A UUID that is
// not of the SAT's form is refused (said) and nothing is sent.
ResultadoServicio AceptacionRechazoMultiPac(platform::db::Connection& db, const QString& rfc,
                                            const QString& uuid, const QString& accion,
                                            const stamping::Espera& espera);

// The documents related to `uuid`, stored in CRELACIONADO. The same refusal of a malformed UUID.
ResultadoServicio ConsultaRelacionadosMultiPac(platform::db::Connection& db, const QString& rfc,
                                               const QString& uuid, const stamping::Espera& espera);

// Whether `uuid` has the SAT's form: Hecho, else the refusal's box.
ResultadoServicio UuidAceptable(const QString& uuid);

}  // namespace cancellation
