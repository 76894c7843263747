// The SAT's cancellation request (Cancelacion of http://cancelacfd.sat.gob.mx) with its enveloped
// XML signature (RSA-SHA1, Canonical XML 1.0), written beside the document for ATEB.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

#include "cancellation/Resultado.h"
#include "platform/Db.h"
#include "platform/PkiCertificate.h"
#include "platform/PkiKey.h"

namespace cancellation {

inline const QString kEspacioCancelacionSat = QStringLiteral("http://cancelacfd.sat.gob.mx");

// "&", ">", "<", the double quote and the apostrophe as entities, in that order.
QString EscapaTextoXML(const QString& texto);

// One UUID of a cancellation request with the SAT's reason ("01" to "04") and, for "01" only, the
// UUID that replaces it.
struct FolioCancelacion {
    QString uuid, motivo, sustituye;
};

// The request as it is digested, which is also its canonical form: the Cancelacion start tag
// (xmlns, xmlns:xsd, xmlns:xsi, Fecha, RfcEmisor) and Folios with one empty Folio element whose
// attributes (FolioSustitucion for "01", Motivo, UUID) stand in canonical order; no whitespace,
// no declaration. The values are escaped here.
QString TextoCancelacion(const QDateTime& fecha, const QString& rfcEmisor,
                         const FolioCancelacion& folio);
// Why the reason cannot go to the SAT as it stands (no reason, an unknown one, "01" without a
// valid substitute or with the document's own UUID); empty when it can.
QString MotivoInvalido(const FolioCancelacion& folio);
// The canonical SignedInfo (the text that is signed) over the Base64 SHA-1 digest.
QString TextoSignedInfo(const QString& digesto);
// Base64 of the SHA-1 of the UTF-8 text, CR LF taken as LF.
QString DigestoCancelacion(const QString& texto);

// The related-documents query as it is digested: PeticionConsultaRelacionados with the forwarding
// PAC's RFC, the receiver's RFC (escaped here) and the UUID, and its end tag at once.
QString TextoConsultaRelacionados(const QString& rfcPac, const QString& rfcReceptor,
                                  const QString& uuid);

// The signed document: the declaration, the request and its Signature (SignedInfo as written,
// SignatureValue, KeyInfo with the issuer, the serial and the certificate) before the request's
// end tag. nullopt, with the
// reason in `error`, when the key cannot sign.
std::optional<QString> FirmaXMLCancelacion(const QString& texto,
                                           const platform::pki::PrivateKey& llave,
                                           const platform::pki::Certificate& certificado,
                                           QString* error = nullptr);

struct SolicitudFirmada {
    bool ok = false;
    QString ruta;     // RUTA + "CancelXML" + serie + folio + ".xml"
    QString carpeta;  // the series' output folder, where the acknowledgement goes
    Cajas cajas;      // why it was not written, in order, for the window
};

// Builds, signs and writes the request of the document held in `tabla` ("NOMINAS"), with the
// reason and substitute its CANCELACION row holds, dated at the moment of signing (local time):
// the UTF-8 byte-order mark, the signed document and CR LF, replacing an older file. The series
// signs with its first active APROBACION row, else its CLAFIEL material. A failure is returned in
// `error` when given, and in the result's box; nothing is written then.
SolicitudFirmada GeneraXMLCancelacionFirmado(platform::db::Connection& db, const QString& serie,
                                             long long folio, const QString& tabla,
                                             QString* error = nullptr);

}  // namespace cancellation
