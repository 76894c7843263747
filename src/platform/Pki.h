// Certificates, keys and signatures through OpenSSL; for now the certificate's number.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform::pki {

// The certificate number (NoCertificado) of a DER certificate: the SAT writes it into the
// serial as ASCII digits, so the serial's bytes read as text give "30001000000500003416".
// nullopt when the data is not a certificate or its serial is not such a number.
std::optional<QString> certificateNumber(const QByteArray& der);

}  // namespace platform::pki
