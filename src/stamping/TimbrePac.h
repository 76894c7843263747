// What the PAC clients share: a PAC's address and account, the outcome of one attempt, and the
// reading and storing of a TimbreFiscalDigital.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/Cajas.h"
#include "platform/Db.h"
#include "platform/Net.h"
#include "stamping/RegistraConsumoTimbrado.h"

namespace stamping {

// Where and as whom a client posts for one PAC.
struct CuentaPac {
    QString pac;         // "ATEB", "DFACTURE" or "PRODIGIA"
    QString soapAction;  // sent in the SOAPAction header
    QString direccion;   // the https address posted to
    QString espacio;     // the service's namespace, where the envelope needs it
    QString usuario, password, contrato;
    QString direccionRecuperacion;  // ATEB's stamp recovery service
    // Who counts the stamps it issues (the dispatcher's caller says).
    Estacion estacion;
};

// One attempt at one PAC.
struct IntentoPac {
    // The stamp and its QR image were stored (the client's result in the original).
    bool resultado = false;
    // The stamp is stored in DATOSELECTRONICA.
    bool timbreGuardado = false;
    // A stamp came but could not be stored: the answer was kept under XmlErrores.
    bool timbreSinGuardar = false;
    // ...because the database did not store it (the PAC's answer held a stamp of this document).
    bool timbreNoGuardado = false;
    // The document could not be read or the request built: nothing was sent to anyone.
    bool detener = false;
    // ...because of the place, not of the document: its file is a link, which is not followed.
    bool faltaDelLugar = false;
    // Whether the request may have reached the PAC; Answered with status 200 settles the attempt.
    platform::net::Reach alcance = platform::net::Reach::NotReached;
    int estatus = 0;
    QString uuid;
    // The stamp text stored, for the test-stamp warning.
    QString timbre;
    // What the attempt says to the operator (empty when all went well), and the HTTP status of
    // the request, empty when none was made.
    QString mensaje, estatusHttp;
    // The boxes it has for the operator, in order (the dispatcher hands them on).
    platform::Cajas cajas;
};

// The six values of a TimbreFiscalDigital 1.1 and the element's text.
struct TimbreFiscal {
    QString uuid, fechaTimbrado, rfcProvCertif, selloCfd, noCertificadoSat, selloSat;
    QString texto;
    // The namespace the tfd prefix has in the document the element was cut from, for an element
    // that does not declare it itself.
    QString espacio;
};

// The SAT's namespace of the stamp.
inline const QString kEspacioTimbreFiscal =
    QStringLiteral("http://www.sat.gob.mx/TimbreFiscalDigital");

// The stamp text built from its six values, in the order namespace declarations, Version, UUID,
// FechaTimbrado, RfcProvCertif, SelloCFD, NoCertificadoSAT, SelloSAT; values escaped.
QString TextoTimbre(const TimbreFiscal& t);
// The first tfd:TimbreFiscalDigital element of a document's text, cut exactly as it was issued,
// its values read by attribute name; nullopt when there is none or it is not well formed.
std::optional<TimbreFiscal> CortaTimbre(const QString& documento);

// Whether a stamp may be stored for the document whose seal is `selloDocumento`: its text is one
// tfd:TimbreFiscalDigital 1.1 element of the SAT's namespace with only the standard's attributes,
// whose values are the six values given; its SelloCFD is the document's seal; its UUID,
// FechaTimbrado, RfcProvCertif, NoCertificadoSAT and SelloSAT have the SAT's forms (SelloSAT:
// Base64 of 256 bytes). nullopt when it passes; otherwise the failed check, a Spanish clause that
// names it (for instance "su SelloCFD no es el sello del documento").
std::optional<QString> RevisaTimbre(const TimbreFiscal& t, const QString& selloDocumento);
// Whether the stamped CFDI an answer carries whole is the document sent: its cfdi:Comprobante's
// Sello is `selloDocumento`. nullopt when it is; otherwise the failed check, as RevisaTimbre's.
std::optional<QString> RevisaComprobanteTimbrado(const QString& cfdi,
                                                 const QString& selloDocumento);

// The Sello attribute of a CFDI's cfdi:Comprobante; empty when the text is not a CFDI or has none.
QString SelloComprobante(const QByteArray& cfdi);
// The seal stored for the document (DATOSELECTRONICA.SELLO, empty when it has none); nullopt,
// with the reason in `error`, when it cannot be read.
std::optional<QString> SelloGuardado(platform::db::Connection& db, const QString& serie,
                                     long long folio, QString* error = nullptr);
// The seal of the document about to be sent: its stored seal, which the file's Sello must be.
// Otherwise (no stored seal, a file without a Sello or with another one): nullopt, the attempt's
// message says why and `intento` stops the dispatcher (no stamp could ever be told to be this
// document's).
std::optional<QString> SelloATimbrar(platform::db::Connection& db, const QString& serie,
                                     long long folio, const QByteArray& documento,
                                     const QString& rutaXml, IntentoPac& intento);
// Whether the receipt was cancelled internally (NOMINAS.CANCELADA 1): it is never stamped.
bool CanceladoInternamente(platform::db::Connection& db, const QString& serie, long long folio);

// Whether an XML text refers to an entity that is not one of XML's own (a document without a
// DTD cannot declare one): such a text cannot be read, whatever a lenient parser makes of it.
bool EntidadNoDeclarada(const QByteArray& texto);
// An answer read with status 200 that is neither a stamp nor a refusal (no code, a code that
// cannot be read, a stamp under a code that is not a success): it is kept under XmlErrores, and
// the attempt counts as one that may have reached the PAC, so the document stays pending there.
// The attempt's message is `motivo` (a clause that names the PAC and the code), then the
// document, where the answer was kept and the PAC it stays pending at.
IntentoPac RespuestaDudosa(const platform::db::Connection& db, const QString& pac,
                           const QString& serie, long long folio, const QByteArray& respuesta,
                           const QString& motivo);

// A stamp that failed RevisaTimbre or RevisaComprobanteTimbrado: nothing is stored, the answer is
// kept under XmlErrores, the attempt's message names the PAC, the document and the failed check,
// and the attempt counts as a stamp not stored (the document stays pending at that PAC).
IntentoPac TimbreNoCorresponde(const platform::db::Connection& db, const QString& pac,
                               const QString& serie, long long folio, const QByteArray& respuesta,
                               const QString& motivo);

// Stores the stamp in the document's DATOSELECTRONICA row (values bound) and clears its pending
// mark, in one durable commit: from then on the stored UUID is what keeps the document. With
// `consumo` the day's stamp count goes into the same commit (RegistraConsumoTimbrado). False,
// with the reason in `error` and nothing changed, when the stamp fails RevisaTimbre for
// `selloDocumento`, its SelloCFD is not the seal stored for the document, the document already
// holds another UUID, its UUID is stored for another document, the row is missing or the update
// fails.
bool GuardaTimbre(platform::db::Connection& db, const QString& serie, long long folio,
                  const TimbreFiscal& t, const QString& selloDocumento, QString* error,
                  const Estacion* consumo = nullptr);
// Keeps a PAC answer whose stamp was not stored under the data folder's XmlErrores, so that the
// stamp can be recovered by hand. Returns the file's path, empty when it could not be written
// (`motivo`, when given, gets why: a link at XmlErrores is named as one).
QString GuardaRespuestaSinTimbre(const platform::db::Connection& db, const QString& pac,
                                 const QString& serie, long long folio, const QByteArray& respuesta,
                                 QString* motivo = nullptr);

// The document's file as a client sends it, read without following a link at its name. When it
// cannot be read: nullopt, the attempt's message says so and `intento` stops the dispatcher
// (nothing is sent to any PAC); a link is refused in words naming it, the place's fault.
std::optional<QByteArray> LeeDocumentoATimbrar(const QString& rutaXml, IntentoPac& intento);

// The message of a PAC answer that is not well-formed XML, with the parser's code and reason.
QString TextoRespuestaIlegible(int codigo, const QString& razon);

// The faultstring of an answer that is a SOAP fault (Envelope/Body/Fault, SOAP 1.1 or 1.2),
// blanks collapsed; nullopt for any other answer.
std::optional<QString> FallaSoap(const QByteArray& respuesta);
// How a SOAP fault is told to the operator: its faultstring, never the envelope.
QString TextoFallaSoap(const QString& falla);

// The transport's outcome as the clients report it: false, with the attempt's message set
// ("Error: " and the transport's explanation, or "Error Codigo de Estado Web Service Status: "
// followed, for a SOAP fault, by its faultstring), unless the PAC answered with HTTP 200. The
// attempt's HTTP status is set either way.
bool RevisaTransporte(const platform::net::Response& http, const QString& serie, long long folio,
                      IntentoPac& intento);

// After the stamp is stored: the day's count is the caller's; this makes and stores the QR image
// from the stored rows. False, with the reason in `error`, when it could not.
bool GeneraQRDocumento(platform::db::Connection& db, const QString& serie, long long folio,
                       QString* error);

}  // namespace stamping
