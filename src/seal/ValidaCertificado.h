// The check that a certificate file may seal the company's documents.
#pragma once

#include <QString>
#include <optional>

#include "platform/PkiCertificate.h"

namespace seal {

// True when the certificate's key usage is that of a seal certificate, the SAT issued it (or the
// RFC is one of the test taxpayers'), its subject names the taxpayer, and it is valid now (its
// full notBefore and notAfter times, against the application's clock). Otherwise one message
// box per failed check, in the fixed order, and false. An empty path, or a file that is not a
// certificate, gives false without a message.
bool ValidaCertificado(const QString& ruta, const QString& nombre, const QString& rfc);
// The same, answering the certificate read, so that what was checked is what is used: the file is
// read once, without following a link at its name or its folder or waiting on a pipe there. A
// file that cannot be read is told in a box with the reader's words (its name and why).
std::optional<platform::pki::Certificate> CertificadoValido(const QString& ruta,
                                                            const QString& nombre,
                                                            const QString& rfc);

}  // namespace seal
