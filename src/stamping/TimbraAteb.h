// The ATEB stamping client (operation GeneraTimbre, the company's own account) and its recovery
// of a stamp ATEB issued before (GeneraTimbreRec).
#pragma once

#include <QString>
#include <optional>

#include "platform/Db.h"
#include "stamping/TimbrePac.h"

namespace stamping {

inline const QString kAjusteAtebEspacio = QStringLiteral("AtebEspacio");
inline const QString kAjusteAtebDireccion = QStringLiteral("AtebDireccion");
inline const QString kAjusteAtebRecuperacion = QStringLiteral("AtebDireccionRecuperacion");

// The start of CuentaAteb's reason when the stored password does not open in this session (a key
// it cannot read or does not have): the place's fault, which no document should pay for.
inline const QString kClaveAtebIlegible =
    QStringLiteral("La contraseña de timbrado de la empresa no se puede leer");
// Where the company's ATEB password is typed again.
inline const QString kDondeClaveAteb =
    QStringLiteral("\"Datos de Contribuyente\" ▸ \"Variables del Sistema\"");

// Why the company's ATEB password (VARSIS.PASSWORDPAC) does not open in this session, in words
// that start with kClaveAtebIlegible and say why and what to do; empty when it opens or is not
// stored.
QString ContrasenaAtebIlegible(platform::db::Connection& db);
// ATEB's account (VARSIS.USUARIOPAC and PASSWORDPAC) and addresses: the PACS row's SOAP action
// and address, else the settings (namespace + "/GeneraTimbre"); nullopt with the reason when
// something is missing (a Null user or password: "Debe especificar usuario y contraseña para
// timbrado, TOLVEXFAC").
std::optional<CuentaPac> CuentaAteb(platform::db::Connection& db, const QString& soapActionPacs,
                                    const QString& direccionPacs, QString* faltante);

// The request of `operacion` ("GeneraTimbre" or "GeneraTimbreRec"): the account in the
// AuthenticationHeader and the file's bytes, line ends dropped, in standard Base64.
QByteArray SobreAteb(const CuentaPac& cuenta, const QString& operacion, const QByteArray& archivo);

// One attempt. After "El documento ya fue timbrado." the earlier stamp is recovered and stored
// like a fresh one; either is stored only once it passes RevisaTimbre, as the element ATEB
// issued. A test stamp gets its warning box once the QR image is stored.
IntentoPac TimbraAteb(platform::db::Connection& db, const QString& rutaXml, const QString& serie,
                      long long folio, const CuentaPac& cuenta);

// The earlier stamp of the document, or "Error"; `respuesta`, when given, gets the service's whole
// answer whenever one came, and `mensaje` the failure's reason (emptied once the request is
// built; empty when the service was not reached). An account without user or password adds its
// box to `cajas`.
QString RecuperaTimbreAteb(const QString& rutaXml, const QString& serie, long long folio,
                           const CuentaPac& cuenta, QByteArray* respuesta, QString* mensaje,
                           platform::Cajas& cajas);

}  // namespace stamping
