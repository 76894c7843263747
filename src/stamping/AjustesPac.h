// The PACs' settings (section VELSARIO): addresses, service namespaces and accounts that no
// table gives, and the verification page of the QR text.
#pragma once

#include <QString>

namespace stamping {

inline const QString kSeccionAjustes = QStringLiteral("VELSARIO");

// A plain setting; `porOmision` when it is absent.
QString AjusteTexto(const QString& clave, const QString& porOmision = {});
// A password setting, stored encrypted: one found in the clear is used and rewritten encrypted;
// one that cannot be decrypted reads as empty. Read from the file as it is now, whatever this
// session read before.
QString AjusteSecreto(const QString& clave, const QString& porOmision = {});
// Why the stored password setting does not open with this user's key, in words with what to do
// and the file's full path; empty when it opens, is not set or was typed in the clear. Read from
// the file as it is now.
QString PorQueNoAbreAjusteSecreto(const QString& clave);
// The same for a PAC's password setting, naming the PAC first; empty likewise.
QString PorQueNoAbreContrasenaPac(const QString& pac, const QString& clave);
// What an account refused for that reason adds: nothing was sent.
inline const QString kSinEnvioPorContrasena = QStringLiteral("\nNo se le envió el documento.");
// Stores a password setting encrypted (false when it could not be encrypted or written).
bool GuardaAjusteSecreto(const QString& clave, const QString& valor);

// DFACTURE's stamping endpoint, service namespace and reseller account.
inline const QString kAjusteDfactureDireccion = QStringLiteral("DfactureDireccion");
inline const QString kAjusteDfactureEspacio = QStringLiteral("DfactureEspacio");
inline const QString kAjusteDfactureUsuario = QStringLiteral("DfactureUsuario");
inline const QString kAjusteDfacturePassword = QStringLiteral("DfacturePassword");

// Without the vendor's directory: the PACs tried, in this order, among those whose settings are
// complete (names separated by commas).
inline const QString kAjustePacsActivos = QStringLiteral("PacsActivos");
inline const QString kPacsActivosOmision = QStringLiteral("DFACTURE,ATEB,PRODIGIA");

// The SAT's public verification page that the QR text points to.

}  // namespace stamping
