// Opening the SAT's encrypted key files and matching keys with certificates over OpenSSL.
#include "platform/PkiKey.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <QFile>

#include "platform/PkiErrors.h"
#include "platform/SharedFolderFile.h"

namespace platform::pki {

namespace files = platform::files;

namespace {

struct Free {
    void operator()(X509_SIG* p) const { X509_SIG_free(p); }
    void operator()(PKCS8_PRIV_KEY_INFO* p) const { PKCS8_PRIV_KEY_INFO_free(p); }
    void operator()(X509* p) const { X509_free(p); }
};

std::shared_ptr<EVP_PKEY> own(EVP_PKEY* key) {
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

OSSL_PROVIDER* legacyProvider = nullptr;

bool loadLegacyProvider() {
    if (!legacyProvider) {
        // Keep the default provider available beside it.
        legacyProvider = OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
    }
    return legacyProvider != nullptr;
}

// Wipes a copy of the password when it goes.
struct Secret {
    QByteArray bytes;
    ~Secret() {
        if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    }
};

void fail(KeyReadError* error, KeyError code, const QString& detail) {
    if (error) *error = {code, detail};
}

// One decryption attempt with one form of the password.
PKCS8_PRIV_KEY_INFO* decrypt(const X509_SIG* encrypted, const QByteArray& password,
                             OpenSslErrors* errors) {
    PKCS8_PRIV_KEY_INFO* info =
        PKCS8_decrypt(encrypted, password.constData(), static_cast<int>(password.size()));
    *errors = takeOpenSslErrors();
    return info;
}

}  // namespace

int PrivateKey::sizeBytes() const { return key_ ? EVP_PKEY_get_size(key_.get()) : 0; }

int PublicKey::sizeBytes() const { return key_ ? EVP_PKEY_get_size(key_.get()) : 0; }

bool legacyProviderLoaded() { return legacyProvider != nullptr; }

std::optional<PrivateKey> readPrivateKey(const QByteArray& der, const QString& password,
                                         KeyReadError* error) {
    takeOpenSslErrors();
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    std::unique_ptr<X509_SIG, Free> encrypted(d2i_X509_SIG(nullptr, &p, der.size()));
    if (!encrypted) {
        fail(error, KeyError::NotAKey, takeOpenSslErrors().text);
        return std::nullopt;
    }
    // The key tools of the SAT take the password as typed; try its UTF-8 form, then its
    // single-byte form when the two differ.
    Secret utf8{password.toUtf8()};
    Secret latin1{password.toLatin1()};
    OpenSslErrors errors;
    PKCS8_PRIV_KEY_INFO* raw = decrypt(encrypted.get(), utf8.bytes, &errors);
    if (!raw && errors.unsupported && !legacyProviderLoaded() && loadLegacyProvider()) {
        raw = decrypt(encrypted.get(), utf8.bytes, &errors);
    }
    if (!raw && !errors.unsupported && latin1.bytes != utf8.bytes) {
        raw = decrypt(encrypted.get(), latin1.bytes, &errors);
    }
    std::unique_ptr<PKCS8_PRIV_KEY_INFO, Free> info(raw);
    if (!info) {
        if (errors.unsupported) {
            fail(error, KeyError::Unsupported,
                 (legacyProviderLoaded() ? QStringLiteral("")
                                         : QStringLiteral("OpenSSL's legacy provider is not "
                                                          "available; ")) +
                     errors.text);
        } else {
            fail(error, KeyError::WrongPassword, errors.text);
        }
        return std::nullopt;
    }
    EVP_PKEY* key = EVP_PKCS82PKEY(info.get());
    if (!key) {
        // Decrypted bytes that are no key: a wrong password that happened to pass the padding.
        fail(error, KeyError::WrongPassword, takeOpenSslErrors().text);
        return std::nullopt;
    }
    if (error) *error = {};
    return PrivateKey(own(key));
}

std::optional<PrivateKey> readPrivateKeyFile(const QString& path, const QString& password,
                                             KeyReadError* error) {
    QFile file;
    QString refused;
    if (!files::openEntryToRead(file, path, &refused)) {
        fail(error, KeyError::FileUnreadable, refused);
        return std::nullopt;
    }
    // The encrypted key is no secret without its password, but no copy of it outlives the call.
    Secret der{file.readAll()};
    return readPrivateKey(der.bytes, password, error);
}

std::optional<PublicKey> publicKeyOf(const Certificate& certificate) {
    const auto* p = reinterpret_cast<const unsigned char*>(certificate.der.constData());
    std::unique_ptr<X509, Free> cert(d2i_X509(nullptr, &p, certificate.der.size()));
    EVP_PKEY* key = cert ? X509_get_pubkey(cert.get()) : nullptr;
    takeOpenSslErrors();
    if (!key) return std::nullopt;
    return PublicKey(own(key));
}

bool keyMatchesCertificate(const PrivateKey& key, const Certificate& certificate) {
    const auto pub = publicKeyOf(certificate);
    if (key.isNull() || !pub) return false;
    const bool same = EVP_PKEY_eq(key.handle(), pub->handle()) == 1;
    takeOpenSslErrors();
    return same;
}

}  // namespace platform::pki
