// DFACTURE's cancellation (CancelarCFDI) and its acknowledgement (AcuseCancelacion), under the
// reseller account of the stamping client.
#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

#include "cancellation/RegistroCancelacion.h"
#include "platform/Db.h"
#include "platform/Decimal.h"
#include "stamping/TimbrePac.h"

namespace cancellation {

// A DFACTURE request: the declaration, s:Envelope and s:Body, and the operation in the service's
// namespace with its children, in order, their texts escaped.
QByteArray SobreOperacionDfacture(const QString& operacion, const QString& espacio,
                                  const std::vector<std::pair<QString, QString>>& hijos);

// The total as DFACTURE takes it: plain decimal text with only the decimals it needs (250.50
// gives "250.5", 300 gives "300").
QString TotalDfacture(const platform::Decimal& total);

// The SAT's acknowledgement of the cancelled UUID: `a:acuse` decoded from Base64 (kept as it
// came when it is not Base64) from its first "<"; empty when the answer has none or none came.
QByteArray AcuseCancelacionDfacture(const stamping::CuentaPac& cuenta, const QString& uuid);

// Cancels the document with the series' material (APROBACION, else CLAFIEL) and records
// DFACTURE's code: 201 and 202 with the acknowledgement (column and file), the others alone.
// An empty, nil or missing code is a failed attempt and stores nothing. Nothing is shown: the
// outcome comes back for the window to tell. The request file at `rutaSolicitud` is deleted when
// there is one. With `conservaAnterior` (an earlier request is still open) a refusal stores
// nothing: GuardaRechazoAparte. With `turno` (the send's), an answer that finds it gone stores
// nothing and is kept apart: GuardaRespuestaAparte.
RespuestaPac CancelaCFDIDfacture(platform::db::Connection& db, const QString& rutaSolicitud,
                                 const QString& serie, long long folio, const QString& tabla,
                                 const QString& soapAction, const QString& endpoint,
                                 const stamping::Espera& espera, bool conservaAnterior = false,
                                 const platform::db::ItemLock* turno = nullptr);

// For a document the SAT now reports cancelled whose acknowledgement was never kept: fetches it
// from DFACTURE (the account and addresses of its PACS row) and stores it, column and file. True
// when one was stored; false with the reason otherwise, or with none when DFACTURE has no account.
// A file that could not be written adds its box to `cajas`.
// With `turno`, as GuardaCodigoCancelacion.
bool CompletaAcuseDfacture(platform::db::Connection& db, const QString& serie, long long folio,
                           QString* error, Cajas& cajas, const stamping::Espera& espera,
                           const platform::db::ItemLock* turno = nullptr);

}  // namespace cancellation
