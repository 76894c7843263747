// PKCS#12 writing and reading over OpenSSL.
#include "platform/PkiPkcs12.h"

#include <openssl/crypto.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include "platform/PkiErrors.h"

namespace platform::pki {

namespace {

// Deleter overloads, so that each unique_ptr below releases its OpenSSL object with that object's
// own free call.
struct Free {
    void operator()(X509* p) const { X509_free(p); }
    void operator()(PKCS12* p) const { PKCS12_free(p); }
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};

// Holds a password's bytes and wipes them with OPENSSL_cleanse when the holder goes out of scope,
// so the UTF-8 copy made from the QString is not left in freed memory; an empty array has nothing
// to wipe.
struct Secret {
    QByteArray bytes;
    ~Secret() {
        if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    }
};

// d2i_X509 moves only the local pointer p, so the QByteArray is left untouched; a null result
// means the bytes are not a DER certificate.
std::unique_ptr<X509, Free> parse(const QByteArray& der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    return std::unique_ptr<X509, Free>(d2i_X509(nullptr, &p, der.size()));
}

}  // namespace

std::optional<QByteArray> makePkcs12(const PrivateKey& key, const Certificate& certificate,
                                     const QString& password, const QString& friendlyName) {
    // Refuses a null key, or a key whose public half is not the certificate's, so a container
    // never pairs a key with a certificate it does not belong to.
    if (key.isNull() || !keyMatchesCertificate(key, certificate)) return std::nullopt;
    auto cert = parse(certificate.der);
    if (!cert) return std::nullopt;
    Secret pass{password.toUtf8()};
    // An empty friendly name is passed as nullptr below, so no name attribute is written; `name`
    // must stay alive until PKCS12_create returns.
    const QByteArray name = friendlyName.toUtf8();
    // Zero NIDs take OpenSSL 3's defaults: AES-256-CBC under PBKDF2, which need no legacy cipher.
    std::unique_ptr<PKCS12, Free> p12(
        PKCS12_create(pass.bytes.constData(), friendlyName.isEmpty() ? nullptr : name.constData(),
                      key.handle(), cert.get(), nullptr, 0, 0, 0, 0, 0));
    // Each failure drains OpenSSL's error queue, so stale entries do not turn up in a later call's
    // report.
    if (!p12) {
        takeOpenSslErrors();
        return std::nullopt;
    }
    // i2d_PKCS12 with a null output pointer allocates the buffer itself; it is copied into a
    // QByteArray and then released with OPENSSL_free.
    unsigned char* out = nullptr;
    const int length = i2d_PKCS12(p12.get(), &out);
    if (length <= 0) {
        takeOpenSslErrors();
        return std::nullopt;
    }
    QByteArray der(reinterpret_cast<const char*>(out), length);
    OPENSSL_free(out);
    return der;
}

std::optional<Pkcs12Contents> readPkcs12(const QByteArray& der, const QString& password) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    std::unique_ptr<PKCS12, Free> p12(d2i_PKCS12(nullptr, &p, der.size()));
    Secret pass{password.toUtf8()};
    EVP_PKEY* rawKey = nullptr;
    X509* rawCert = nullptr;
    // The password is given in the same UTF-8 form that makePkcs12 uses. The null CA argument
    // skips any extra chain certificates.
    if (!p12 || PKCS12_parse(p12.get(), pass.bytes.constData(), &rawKey, &rawCert, nullptr) != 1) {
        takeOpenSslErrors();
        return std::nullopt;
    }
    // Ownership is taken before the null check, so a container that yields only a key or only a
    // certificate still frees the part it did give.
    std::unique_ptr<EVP_PKEY, Free> keyOwner(rawKey);
    std::unique_ptr<X509, Free> certOwner(rawCert);
    if (!rawKey || !rawCert) return std::nullopt;
    unsigned char* out = nullptr;
    // The certificate goes back to DER and through readCertificate, so the caller gets the same
    // Certificate type that the rest of the PKI layer reads.
    const int length = i2d_X509(rawCert, &out);
    if (length <= 0) {
        takeOpenSslErrors();
        return std::nullopt;
    }
    const QByteArray certDer(reinterpret_cast<const char*>(out), length);
    OPENSSL_free(out);
    auto certificate = readCertificate(certDer);
    if (!certificate) return std::nullopt;
    // The key moves into a shared_ptr freed by EVP_PKEY_free, the same ownership that PrivateKey
    // gets from readPrivateKey.
    return Pkcs12Contents{PrivateKey(std::shared_ptr<EVP_PKEY>(keyOwner.release(), EVP_PKEY_free)),
                          *certificate};
}

}  // namespace platform::pki
