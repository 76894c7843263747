// The DFACTURE stamping client: operation TimbrarCFDI33 under the reseller account.
#pragma once

#include <QString>

#include "platform/Db.h"
#include "stamping/TimbrePac.h"

namespace stamping {

// DFACTURE's account and addresses: the SOAP action and address of its PACS row, else the
// settings (namespace + "IWSTimbradoSOAP/TimbrarCFDI33"); nullopt with the reason when something
// is missing.
std::optional<CuentaPac> CuentaDfacture(const QString& soapActionPacs, const QString& direccionPacs,
                                        QString* faltante);

// The request's envelope: user, password and the file's bytes without line breaks in Base64
// without padding.
QByteArray SobreDfacture(const CuentaPac& cuenta, const QByteArray& archivo);

// One attempt: sends the document, stores the stamp of code "100" or "506" once it passes
// RevisaTimbre (and, for "506", the returned CFDI RevisaComprobanteTimbrado), counts it for the
// day and stores its QR image. The attempt carries its message and HTTP status.
IntentoPac TimbraDfacture(platform::db::Connection& db, const QString& rutaXml,
                          const QString& serie, long long folio, const CuentaPac& cuenta);

// Reads an HTTP 200 answer to the request for the document sealed with `selloDocumento`; a stamp
// counts for `estacion`.
IntentoPac LeeRespuestaDfacture(platform::db::Connection& db, const QByteArray& respuesta,
                                const QString& serie, long long folio,
                                const QString& selloDocumento, const Estacion& estacion);

}  // namespace stamping
