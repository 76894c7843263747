// PRODIGIA's cancellation (operation cancelar) through the stamping client's template, account and
// sender, with the SAT's reason and the substitute UUID.
#pragma once

#include <QString>

#include "cancellation/RegistroCancelacion.h"
#include "platform/Db.h"
#include "platform/Decimal.h"
#include "stamping/EsperaPeticion.h"

namespace cancellation {

// arregloUUID's one entry: UUID|receiver|issuer|total "#0.00"|reason, and |substitute for "01".
QString ArmaArregloUUID(const QString& uuid, const QString& rfcReceptor, const QString& rfcEmisor,
                        const platform::Decimal& total, const QString& motivo,
                        const QString& uuidSustituye);

// Sends the document's CANCELACION request with the series' CLAFIEL certificate, key and
// password to `endpoint` (PACS.URLPOSTCAN, else the ProdigiaDireccion setting). Accepted (the
// UUID's code 201, stored as "211", 202, 211 or 214): the code and the acknowledgement into
// DATOSELECTRONICA and CANCELACION and "CancelXMLAcuse..." beside the request. A refusal, of the
// request or of the UUID, stores its code with an empty acknowledgement and writes no file. An
// empty or missing statusOk or code is a failed attempt; no readable answer after the bounded
// attempts stores nothing. Nothing is shown: the outcome comes back for the window to tell. The
// request file is deleted when there is one. With `conservaAnterior` (an earlier request is still
// open) a refusal stores nothing: GuardaRechazoAparte. With `turno` (the send's), an answer that
// finds it gone stores nothing, writes no acknowledgement file and is kept apart:
// GuardaRespuestaAparte.
RespuestaPac CancelaProdigia(platform::db::Connection& db, const QString& rutaSolicitud,
                             const QString& serie, long long folio, const QString& endpoint,
                             const stamping::Espera& espera, bool conservaAnterior = false,
                             const platform::db::ItemLock* turno = nullptr);

}  // namespace cancellation
