// The system's names for the PKI layer's conversions and key readings, with the empty results
// that their callers take as failure.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/PkiKey.h"

namespace seal {

QString HexDeBytes(const QByteArray& bytes);     // empty for no bytes
QByteArray BytesDeHex(const QString& texto);     // empty when the text is not hexadecimal
QString Base64DeBytes(const QByteArray& bytes);  // standard, padded Base64; empty for no bytes
QByteArray BytesDeBase64(const QString& texto);  // empty when the text is not Base64

// The private key of a key file opened with its password; nullopt (with the reason in `error`)
// when the password does not open it, the file is unreadable or foreign, or its cipher cannot
// be used here.
std::optional<platform::pki::PrivateKey> LlavePrivadaDeArchivo(
    const QString& rutaLlave, const QString& password,
    platform::pki::KeyReadError* error = nullptr);
// The public key of a certificate file; nullopt when the certificate cannot be read.
std::optional<platform::pki::PublicKey> LlavePublicaDeCertificado(const QString& rutaCertificado);

}  // namespace seal
