// Reading OpenSSL's error queue.
#include "platform/PkiErrors.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <QStringList>

namespace platform::pki {

namespace {

// ERR_R_UNSUPPORTED counts from any library. The EVP reasons are checked only for errors raised by
// EVP, since reason numbers are defined per library.
bool saysUnsupported(unsigned long e) {
    const int reason = ERR_GET_REASON(e);
    if (reason == ERR_R_UNSUPPORTED) return true;
    if (ERR_GET_LIB(e) != ERR_LIB_EVP) return false;
    switch (reason) {
        case EVP_R_UNSUPPORTED_ALGORITHM:
        case EVP_R_UNSUPPORTED_CIPHER:
        case EVP_R_UNKNOWN_CIPHER:
        case EVP_R_UNSUPPORTED_PRF:
        case EVP_R_UNSUPPORTED_KEYLENGTH:
        case EVP_R_UNSUPPORTED_KEY_DERIVATION_FUNCTION:
        case EVP_R_UNKNOWN_PBE_ALGORITHM:
        case EVP_R_UNSUPPORTED_KEY_SIZE:
            return true;
        default:
            return false;
    }
}

}  // namespace

OpenSslErrors takeOpenSslErrors() {
    OpenSslErrors out;
    QStringList parts;
    // ERR_get_error removes the oldest error first and returns 0 once the queue is empty, so the
    // text lists the errors in the order they were raised.
    while (const unsigned long e = ERR_get_error()) {
        char buffer[256];
        // ERR_error_string_n cuts the text to the buffer and always terminates it.
        ERR_error_string_n(e, buffer, sizeof buffer);
        parts << QString::fromLatin1(buffer);
        // A single unsupported-algorithm error among several is enough to set the flag.
        out.unsupported = out.unsupported || saysUnsupported(e);
    }
    out.text = parts.join(QStringLiteral("; "));
    return out;
}

}  // namespace platform::pki
