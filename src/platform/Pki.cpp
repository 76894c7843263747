// Reading certificates with OpenSSL.
#include "platform/Pki.h"

#include <openssl/asn1.h>
#include <openssl/x509.h>

#include <memory>

namespace platform::pki {

namespace {
// Lets unique_ptr free the parsed certificate on every return path.
struct X509Deleter {
    void operator()(X509* x) const { X509_free(x); }
};
}  // namespace

std::optional<QString> certificateNumber(const QByteArray& der) {
    if (der.isEmpty()) return std::nullopt;
    const auto* data = reinterpret_cast<const unsigned char*>(der.constData());
    std::unique_ptr<X509, X509Deleter> cert(d2i_X509(nullptr, &data, der.size()));
    if (!cert) return std::nullopt;
    const ASN1_INTEGER* serial = X509_get0_serialNumber(cert.get());
    if (!serial) return std::nullopt;
    const unsigned char* bytes = ASN1_STRING_get0_data(serial);
    const int length = ASN1_STRING_length(serial);
    // A serial with no content bytes gives nullopt rather than an empty number.
    if (!bytes || length <= 0) return std::nullopt;
    QString number;
    // Each byte must be an ASCII digit. Bytes 0x33 0x30 give "30", while a single byte 0x01 gives
    // nullopt.
    for (int i = 0; i < length; ++i) {
        // Never the serial's numeric value: its bytes are the digits themselves.
        if (bytes[i] < '0' || bytes[i] > '9') return std::nullopt;
        number += QLatin1Char(char(bytes[i]));
    }
    return number;
}

}  // namespace platform::pki
