// The dispatchers of the receiver's cancellation services: each asks DFACTURE, whatever the list
// of active PACs holds, up to four times.
#pragma once

#include <QString>
#include <functional>

#include "platform/Db.h"

namespace cancellation {

inline constexpr int kIntentosServicio = 4;

// Runs `intento` up to four times, emptying sEstatusHttp before each: it stops after an attempt
// that returns true or after which sEstatusHttp reads "200". The result is the last attempt's;
// an exception thrown by an attempt ends the dispatch with false.
bool DespachaServicio(const std::function<bool()>& intento);

// The pending cancellation requests addressed to the company's RFC.
bool ConsultaPendientesMultiPac(platform::db::Connection& db, const QString& rfc);

// Accepts or rejects (`accion` "Aceptacion" or "Rechazo") the request of `uuid`. A UUID that is
// not of the SAT's form is refused (said) and nothing is sent.
bool AceptacionRechazoMultiPac(platform::db::Connection& db, const QString& rfc,
                               const QString& uuid, const QString& accion);

// The documents related to `uuid`, stored in CRELACIONADO. The same refusal of a malformed UUID.
bool ConsultaRelacionadosMultiPac(platform::db::Connection& db, const QString& rfc,
                                  const QString& uuid);

// Whether `uuid` has the SAT's form; shows the refusal when it has not.
bool UuidAceptable(const QString& uuid);

}  // namespace cancellation
