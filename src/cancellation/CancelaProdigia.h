// PRODIGIA's cancellation (operation cancelar) through the stamping client's template, account and
// sender, with the SAT's reason and the substitute UUID.
#pragma once

#include <QString>

#include "platform/Db.h"
#include "platform/Decimal.h"

namespace cancellation {

// arregloUUID's one entry: UUID|receiver|issuer|total "#0.00"|reason, and |substitute for "01".
QString ArmaArregloUUID(const QString& uuid, const QString& rfcReceptor, const QString& rfcEmisor,
                        const platform::Decimal& total, const QString& motivo,
                        const QString& uuidSustituye);

// Sends the document's CANCELACION request with the series' CLAFIEL certificate, key and
// password to `endpoint` (PACS.URLPOSTCAN, else the ProdigiaDireccion setting). Accepted: the
// code (201 stored as "211") and the acknowledgement into DATOSELECTRONICA and CANCELACION and
// "CancelXMLAcuse..." beside the request; true. A refusal stores its code with an empty
// acknowledgement and is shown; false. No readable answer after the bounded attempts stores
// nothing; false. The request file is deleted when there is one.
bool CancelaProdigia(platform::db::Connection& db, const QString& rutaSolicitud, const QString& serie,
                     long long folio, const QString& endpoint);

}  // namespace cancellation
