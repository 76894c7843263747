// The key test: a key file, its password and a certificate file belong together.
#pragma once

#include <QString>

namespace seal {

// The fixed text that the test seals, in the form of an original string.
inline const QString kTextoPruebaLlave =
    QStringLiteral("||2.0|XX|5|2010-06-09T12:05:00|55390|2008|ingreso");

// Seals the fixed text with the key opened by the password and opens the seal with the
// certificate. True when both succeed; each failed step shows its own message. The files are
// read where they are, so a candidate can be tested before it is copied into place.
bool PruebaLlaveCertificado(const QString& rutaCertificado, const QString& rutaLlave,
                            const QString& password);

}  // namespace seal
