// The PRODIGIA clients' shared pieces (request templates, the account, the sender) and its
// stamping client (operation timbrado under the vendor's account at PRODIGIA).
#pragma once

#include <QString>
#include <optional>

#include "platform/Db.h"
#include "platform/Net.h"
#include "stamping/TimbrePac.h"

namespace pugi {
class xml_document;
}

namespace stamping {

// The vendor's account at PRODIGIA, its service namespace (the envelope's "tim" prefix) and its
// address when PACS has none.
inline const QString kAjusteProdigiaContrato = QStringLiteral("ProdigiaContrato");
inline const QString kAjusteProdigiaUsuario = QStringLiteral("ProdigiaUsuario");
inline const QString kAjusteProdigiaPassword = QStringLiteral("ProdigiaPassword");
inline const QString kAjusteProdigiaEspacio = QStringLiteral("ProdigiaEspacio");
inline const QString kAjusteProdigiaDireccion = QStringLiteral("ProdigiaDireccion");

// PRODIGIA's account and address: `direccionPacs` (PACS.URLPOST) when given, else the setting;
// nullopt with the reason (naming PRODIGIA, never the account's values) when something is
// missing. The SOAP action is always empty.
std::optional<CuentaPac> CuentaProdigia(const QString& direccionPacs, QString* faltante);

// The request kinds "TIMBRADO" and "CANCELACION": the template text (placeholders in the
// elements' texts), the qualified operation element and the answer element. Empty for any other
// kind.
QString PlantillaProdigia(const QString& tipo);
QString OperacionProdigia(const QString& tipo);
QString RespuestaProdigia(const QString& tipo);

// The template of `tipo` parsed, its tim namespace set from the account; false when the kind is
// unknown.
bool CargaPlantillaProdigia(pugi::xml_document& peticion, const QString& tipo,
                            const CuentaPac& cuenta);
// Sets contrato, usuario and passwd under /soapenv:Envelope/soapenv:Body/<operacion>.
void AsignaCredencialesProdigia(pugi::xml_document& peticion, const QString& operacion,
                                const CuentaPac& cuenta);

// Posts one request under `espera` (" Enviando petición, espere un momento... "),
// Content-Type "text/xml; charset=utf-8" and the SOAPAction header as given (empty too). Returns
// the answer's text when the PAC answered HTTP 200; otherwise an empty text and the failure in
// `error` (with the answer's text, or a SOAP fault's faultstring); `http`, when given, gets the
// whole exchange.
QString EnviaPeticionProdigia(const Espera& espera, const QString& url, const QString& soapAction,
                              const pugi::xml_document& peticion, QString& error,
                              platform::net::Response* http = nullptr);

// The stamping request for the CFDI text: the account, the text in cfdiXml's one CDATA section,
// opciones "REGRESAR_CON_ERROR_307_XML".
QByteArray SobreProdigia(const CuentaPac& cuenta, const QString& cfdi);

// Stores a failure text in TIMBRADO with the four stamp values empty, unless the document's row
// already holds a stamp (a UUID), which is then left as it is.
void GuardaErrorProdigia(platform::db::Connection& db, const QString& serie, long long folio,
                         const QString& texto);

// The verification text of the stamped CFDI and its QR image stored; false (`error` set when
// the image could not be stored) when the CFDI has no stamp or no image was stored.
bool GeneraQRProdigia(platform::db::Connection& db, const QString& serie, long long folio,
                      const pugi::xml_document& cfdiTimbrado, QString* error = nullptr);

// One attempt: sends the namespace-corrected document, stores the stamp of an answer "true" or
// "307" exactly as issued once the returned CFDI passes RevisaComprobanteTimbrado and its stamp
// RevisaTimbre, counts it for the day, stores its QR image and warns of a test stamp (the
// attempt's boxes carry the warning and the refusals).
// `cuenta.soapAction` is not used: PRODIGIA takes an empty one.
IntentoPac TimbraProdigia(platform::db::Connection& db, const QString& rutaXml,
                          const QString& serie, long long folio, const CuentaPac& cuenta);

// Reads an HTTP 200 answer to the request for the document sealed with `selloDocumento`; a stamp
// counts for `estacion`.
IntentoPac LeeRespuestaProdigia(platform::db::Connection& db, const QByteArray& respuesta,
                                const QString& serie, long long folio,
                                const QString& selloDocumento, const Estacion& estacion);

}  // namespace stamping
