// Conversions and key readings over the PKI layer.
#include "seal/PkiConversiones.h"

#include "platform/PkiCertificate.h"
#include "platform/PkiEncoding.h"

namespace seal {

namespace pki = platform::pki;

QString HexDeBytes(const QByteArray& bytes) { return pki::toHex(bytes); }

// value_or folds a failed decode into an empty array, so callers cannot tell bad text from empty
// text.
QByteArray BytesDeHex(const QString& texto) { return pki::fromHex(texto).value_or(QByteArray()); }

QString Base64DeBytes(const QByteArray& bytes) { return pki::toBase64(bytes); }

QByteArray BytesDeBase64(const QString& texto) {
    return pki::fromBase64(texto).value_or(QByteArray());
}

std::optional<pki::PrivateKey> LlavePrivadaDeArchivo(const QString& rutaLlave,
                                                     const QString& password,
                                                     pki::KeyReadError* error) {
    // When a reason is asked for, it comes back in `error` as readPrivateKeyFile sets it.
    return pki::readPrivateKeyFile(rutaLlave, password, error);
}

// Only an unreadable certificate stops here. Otherwise the answer is whatever publicKeyOf gives
// for it.
std::optional<pki::PublicKey> LlavePublicaDeCertificado(const QString& rutaCertificado) {
    const auto certificado = pki::readCertificateFile(rutaCertificado);
    if (!certificado) return std::nullopt;
    return pki::publicKeyOf(*certificado);
}

}  // namespace seal
