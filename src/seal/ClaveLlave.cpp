// Encrypting and reading back the stored key password.
#include "seal/ClaveLlave.h"

#include "platform/Secrets.h"
#include "seal/Base64SinRelleno.h"

namespace seal {

QString GuardaClaveLlave(const QString& password) {
    // The stored secret's encryption is left entirely to the platform, and the throw the header
    // describes comes from there.
    return platform::secrets::encryptStored(password);
}

std::optional<QString> LeeClaveLlave(const QString& guardada) {
    // Only values the platform recognises as encrypted go to decrypt. Anything else is read as the
    // older unpadded Base64, which always yields some value.
    if (platform::secrets::isEncrypted(guardada)) return platform::secrets::decrypt(guardada);
    return DecodificaBase64SinRelleno(guardada);
}

QString PorQueNoSeLee(const QString& guardada) {
    const QString motivo = platform::secrets::whyNotOpened(guardada);
    // The newline is prepended only when the platform gives a reason.
    return motivo.isEmpty() ? QString() : QStringLiteral("\n") + motivo;
}

}  // namespace seal
