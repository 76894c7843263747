// Sealing with a key file and opening the seal with a certificate file.
#include "seal/SelloArchivo.h"

#include "platform/PkiSign.h"
#include "platform/Prompt.h"
#include "seal/MaterialSerie.h"
#include "seal/PkiConversiones.h"

namespace seal {

namespace pki = platform::pki;
using platform::Icon;

namespace {

const QString kGenerador = QStringLiteral("Generador de Sello");

// Every message here is a single OK box from the platform prompt.
void avisa(const QString& texto, const QString& titulo, Icon icono) {
    platform::prompt().message(texto, titulo, icono, platform::Buttons::Ok);
}

}  // namespace

QString GeneraSelloArchivo(const QString& texto, const QString& password,
                           const QString& rutaLlave) {
    pki::KeyReadError error;
    const auto llave = LlavePrivadaDeArchivo(rutaLlave, password, &error);
    if (!llave) {
        // Failures are told in a fixed order: first an unusable cipher, then a link or pipe at the
        // key path. Every remaining failure is told as a wrong password.
        if (error.code == pki::KeyError::Unsupported) {
            // Not the password's fault: say what stops the key from being read.
            avisa(QStringLiteral("El archivo key está cifrado con un algoritmo que este equipo no "
                                 "puede leer: ") +
                      error.detail,
                  kGenerador, Icon::Critical);
        } else if (const QString enlace = EnlaceQueNoSeSigue(rutaLlave); !enlace.isEmpty()) {
            avisa(enlace, kGenerador, Icon::Critical);
        } else {
            avisa(QStringLiteral("La contraseña no corresponde al archivo key"), kGenerador,
                  Icon::Information);
        }
        return {};
    }
    return pki::sealUtf8(*llave, texto);
}

QString VerificaSelloArchivo(const QString& sello, const QString& rutaCertificado) {
    // The seal is decoded before the emptiness check. An empty seal stops with the general error
    // box.
    const QByteArray firma = BytesDeBase64(sello);
    if (sello.isEmpty()) {
        avisa(QStringLiteral("A ocurrido un error en su certificado, archivo key o contraseña"),
              QString(), Icon::None);
        return {};
    }
    const auto publica = LlavePublicaDeCertificado(rutaCertificado);
    // An unreadable certificate is told as a key mismatch.
    if (!publica) {
        avisa(QStringLiteral("El certificado no corresponde a la llave proporcionada"), kGenerador,
              Icon::Information);
        return {};
    }
    const auto digesto = pki::recoverSha256Digest(*publica, firma);
    // A key whose length differs from the signature block is reported separately, in English,
    // before any other recovery failure.
    if (digesto.status == pki::RecoverStatus::KeyLengthMismatch) {
        avisa(QStringLiteral("Key length does not match length of signature block"), QString(),
              Icon::Critical);
        return {};
    }
    // An Ok status that still carries no digest also counts as failure.
    if (digesto.status != pki::RecoverStatus::Ok || digesto.digest.isEmpty()) {
        avisa(QStringLiteral("A ocurrido un error en su certificado,archivo key o contraseña"),
              QString(), Icon::None);
        return {};
    }
    // Returns the digest bytes in hexadecimal: a 32-byte SHA-256 digest gives 64 characters.
    return HexDeBytes(digesto.digest);
}

}  // namespace seal
