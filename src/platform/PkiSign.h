// RSA seals of the PKI layer: RSASSA-PKCS1-v1_5 signing with SHA-256 (the CFDI's seal) and
// SHA-1 (the XML signature of the SAT's cancellation requests), and their checks.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/PkiKey.h"

namespace platform::pki {

// The PKCS#1 v1.5 signature of the SHA-256 digest of `message`: as many bytes as the modulus.
std::optional<QByteArray> signSha256(const PrivateKey& key, const QByteArray& message);
// The seal of a text as the CFDI takes it: the signature of its UTF-8 bytes in standard Base64.
// Empty when the key cannot sign.
QString sealUtf8(const PrivateKey& key, const QString& text);

// The PKCS#1 v1.5 signature of the SHA-1 digest of `message`: the EMSA-PKCS1-v1_5 encoding of
// the digest put through the raw private-key operation, as many bytes as the modulus.
std::optional<QByteArray> signSha1(const PrivateKey& key, const QByteArray& message);
bool verifySha1(const PublicKey& key, const QByteArray& message, const QByteArray& signature);
QByteArray sha1(const QByteArray& message);

// True when `signature` is the SHA-256 PKCS#1 v1.5 signature of `message` under the key.
bool verifySha256(const PublicKey& key, const QByteArray& message, const QByteArray& signature);

enum class RecoverStatus { Ok, KeyLengthMismatch, NotASignatureBlock };
struct RecoveredDigest {
    RecoverStatus status = RecoverStatus::NotASignatureBlock;
    QByteArray digest;  // the SHA-256 digest the signature carries, when Ok
};
QByteArray sha256(const QByteArray& message);

// Opens a signature with the public key and takes out the SHA-256 digest it carries, without
// comparing it with any message.
RecoveredDigest recoverSha256Digest(const PublicKey& key, const QByteArray& signature);

}  // namespace platform::pki
