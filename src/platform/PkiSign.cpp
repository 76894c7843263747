// RSA signing (SHA-256 and SHA-1), verification and digest recovery over OpenSSL's EVP API.
#include "platform/PkiSign.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "platform/PkiEncoding.h"
#include "platform/PkiErrors.h"

namespace platform::pki {

namespace {

// Deleters for the two context types. The pctx filled in by the DigestSign/DigestVerify init calls
// belongs to its EVP_MD_CTX and is never handed to these.
struct Free {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};

// Reinterprets a QByteArray's data as the unsigned bytes the EVP calls take, without copying.
const auto* bytes(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}

// Signs in two passes. The first EVP_DigestSign call, with a null buffer, gives the signature's
// maximum length; the second writes the signature. With a 2048-bit key both give 256.
std::optional<QByteArray> signWith(const EVP_MD* md, const PrivateKey& key,
                                   const QByteArray& message) {
    if (key.isNull()) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, Free> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    size_t length = 0;
    // The PKCS#1 v1.5 padding is set explicitly on the key context that the init call places in
    // pctx, so the key's own default does not choose the scheme; any failed step returns nullopt.
    if (!ctx || EVP_DigestSignInit(ctx.get(), &pctx, md, nullptr, key.handle()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, bytes(message), message.size()) != 1) {
        takeOpenSslErrors();
        return std::nullopt;
    }
    QByteArray signature(static_cast<qsizetype>(length), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       bytes(message), message.size()) != 1) {
        takeOpenSslErrors();
        return std::nullopt;
    }
    // Trimmed to the length reported by the second pass, which may be shorter than the first
    // pass's bound.
    signature.resize(static_cast<qsizetype>(length));
    return signature;
}

bool verifyWith(const EVP_MD* md, const PublicKey& key, const QByteArray& message,
                const QByteArray& signature) {
    if (key.isNull()) return false;
    std::unique_ptr<EVP_MD_CTX, Free> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    // Any failed step, including a signature that does not match, makes ok false; the && chain
    // stops at the first step that fails.
    const bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), &pctx, md, nullptr, key.handle()) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1 &&
                    EVP_DigestVerify(ctx.get(), bytes(signature), signature.size(), bytes(message),
                                     message.size()) == 1;
    // The error queue is drained whether or not the check passed, because a rejected signature
    // also leaves entries on it.
    takeOpenSslErrors();
    return ok;
}

QByteArray digestWith(const EVP_MD* md, const QByteArray& message) {
    // The buffer starts at EVP_MAX_MD_SIZE and is cut to the digest's real length: 20 bytes for
    // SHA-1, 32 for SHA-256.
    QByteArray digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    if (EVP_Digest(message.constData(), static_cast<size_t>(message.size()),
                   reinterpret_cast<unsigned char*>(digest.data()), &length, md, nullptr) != 1) {
        takeOpenSslErrors();
        // An empty array marks failure, since a successful digest is never empty.
        return {};
    }
    digest.resize(static_cast<qsizetype>(length));
    return digest;
}

}  // namespace

std::optional<QByteArray> signSha256(const PrivateKey& key, const QByteArray& message) {
    return signWith(EVP_sha256(), key, message);
}

std::optional<QByteArray> signSha1(const PrivateKey& key, const QByteArray& message) {
    return signWith(EVP_sha1(), key, message);
}

bool verifySha1(const PublicKey& key, const QByteArray& message, const QByteArray& signature) {
    return verifyWith(EVP_sha1(), key, message, signature);
}

QByteArray sha1(const QByteArray& message) { return digestWith(EVP_sha1(), message); }

// A text is sealed as its UTF-8 bytes and then Base64-encoded; a signing failure becomes an empty
// string instead of an error.
QString sealUtf8(const PrivateKey& key, const QString& text) {
    const auto signature = signSha256(key, toUtf8(text));
    return signature ? toBase64(*signature) : QString();
}

bool verifySha256(const PublicKey& key, const QByteArray& message, const QByteArray& signature) {
    return verifyWith(EVP_sha256(), key, message, signature);
}

QByteArray sha256(const QByteArray& message) { return digestWith(EVP_sha256(), message); }

RecoveredDigest recoverSha256Digest(const PublicKey& key, const QByteArray& signature) {
    // A null key gets the default RecoveredDigest, whose status is NotASignatureBlock.
    if (key.isNull()) return {};
    // A PKCS#1 signature is exactly as long as the modulus. For example, a 255-byte signature
    // under a 2048-bit key (256 bytes) is refused here before OpenSSL sees it.
    if (key.sizeBytes() != signature.size()) return {RecoverStatus::KeyLengthMismatch, {}};
    std::unique_ptr<EVP_PKEY_CTX, Free> ctx(EVP_PKEY_CTX_new(key.handle(), nullptr));
    size_t length = 0;
    // SHA-256 is set as the signature digest, so the recovered block is checked as a SHA-256
    // signature and only the digest comes out. A failure here, including a block that does not
    // unpad, gives the default status NotASignatureBlock.
    if (!ctx || EVP_PKEY_verify_recover_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()) != 1 ||
        EVP_PKEY_verify_recover(ctx.get(), nullptr, &length, bytes(signature), signature.size()) !=
            1) {
        takeOpenSslErrors();
        return {};
    }
    // Uses the same two-pass pattern as signing: size first, then the digest itself, trimmed to
    // the written length.
    QByteArray digest(static_cast<qsizetype>(length), '\0');
    if (EVP_PKEY_verify_recover(ctx.get(), reinterpret_cast<unsigned char*>(digest.data()), &length,
                                bytes(signature), signature.size()) != 1) {
        takeOpenSslErrors();
        return {};
    }
    digest.resize(static_cast<qsizetype>(length));
    return {RecoverStatus::Ok, digest};
}

}  // namespace platform::pki
