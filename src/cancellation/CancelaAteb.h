// ATEB's cancellation (CancelaCFDIs): the signed request in Base64 under the company's account.
#pragma once

#include <QString>

#include "cancellation/RegistroCancelacion.h"
#include "platform/Db.h"
#include "stamping/EsperaPeticion.h"

namespace cancellation {

// "&amp;" first, then "&gt;", "&lt;", "&quot;" and "&apos;" back to their characters.
QString RestauraCaracteresXML(const QString& texto);

// Why the company's ATEB password (VARSIS) cannot be sent from this session: it does not open
// here. Empty when it opens or is not there (the client itself says it is missing).
QString PasswordAtebIlegible(platform::db::Connection& db);

struct DireccionAteb {
    QString soapAction, endpoint, espacio;
};

// Sends the signed request at `rutaSolicitud` (its bytes but the final CR LF, in Base64), up to
// the bounded attempts while no usable answer comes, and records ATEB's word: EstatusUUID 201 as
// "211" and 202 with the acknowledgement (column and file `carpetaAcuse` + "CancelXMLAcuse..."),
// 203 and 205 alone (refused), an error answer with the whole answer (refused). An answer without
// an EstatusUUID or with an empty one is a failed attempt. Nothing is shown: the outcome comes
// back for the window to tell. The request file is deleted at the end. With `conservaAnterior`
// (an earlier request is still open) a refusal stores nothing: GuardaRechazoAparte. With `turno`
// (the send's), an answer that finds it gone stores nothing and is kept apart:
// GuardaRespuestaAparte.
RespuestaPac CancelaCFDIAteb(platform::db::Connection& db, const QString& rutaSolicitud,
                             const QString& carpetaAcuse, const QString& serie, long long folio,
                             const DireccionAteb& direccion, const stamping::Espera& espera,
                             bool conservaAnterior = false,
                             const platform::db::ItemLock* turno = nullptr);

}  // namespace cancellation
