// RSA keys of the PKI layer: the SAT's encrypted private key file (.key, PKCS#8 DER) opened with
// its password, the public key of a certificate, and whether the two belong together.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "platform/PkiCertificate.h"

struct evp_pkey_st;

namespace platform::pki {

// A key held by OpenSSL; copies share it, and it is released (and its private part cleared)
// with the last copy.
class PrivateKey {
public:
    PrivateKey() = default;
    explicit PrivateKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
    bool isNull() const { return !key_; }
    int sizeBytes() const;  // the modulus length: 256 for a 2048-bit key
    evp_pkey_st* handle() const { return key_.get(); }

private:
    std::shared_ptr<evp_pkey_st> key_;
};

class PublicKey {
public:
    PublicKey() = default;
    explicit PublicKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
    bool isNull() const { return !key_; }
    int sizeBytes() const;
    evp_pkey_st* handle() const { return key_.get(); }

private:
    std::shared_ptr<evp_pkey_st> key_;
};

enum class KeyError {
    None,
    FileUnreadable,  // the file is missing or cannot be read
    NotAKey,         // the bytes are not an encrypted PKCS#8 key
    WrongPassword,   // the password does not open it
    Unsupported,     // it is encrypted with an algorithm this installation cannot use
};

struct KeyReadError {
    KeyError code = KeyError::None;
    QString detail;  // OpenSSL's own words, for a report; never holds the password
};

// Opens an encrypted PKCS#8 DER key. Older keys use ciphers that OpenSSL 3 keeps in its legacy
// provider; it is loaded on first need, and when even that cannot read the key the error is
// Unsupported, so the caller can say so rather than blame the password.
std::optional<PrivateKey> readPrivateKey(const QByteArray& der, const QString& password,
                                         KeyReadError* error = nullptr);
// The same from a file; one that cannot be read, or a link at its name (never followed: the
// copies live in a folder others may write), is FileUnreadable with the words.
std::optional<PrivateKey> readPrivateKeyFile(const QString& path, const QString& password,
                                             KeyReadError* error = nullptr);

// Whether the legacy provider has been loaded by a key that needed it.
bool legacyProviderLoaded();

std::optional<PublicKey> publicKeyOf(const Certificate& certificate);
// True when the private key is the one whose public half the certificate carries.
bool keyMatchesCertificate(const PrivateKey& key, const Certificate& certificate);

}  // namespace platform::pki
