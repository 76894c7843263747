// The certificate that sealed a stored document, found by the number the document carries: a
// series renews its certificate while its older documents keep theirs, and rewriting one of
// them needs only that certificate (never the key that went with it).
#pragma once

#include <QString>
#include <optional>

#include "platform/PkiCertificate.h"
#include "platform/PkiKey.h"
#include "seal/ContextoSello.h"
#include "seal/Resultado.h"

namespace seal {

struct CertificadoDocumento {
    platform::pki::Certificate certificado;
    platform::pki::PublicKey publica;
    QString base64;  // as the CFDI's Certificado attribute carries it

    // Whether `sello` (standard Base64) is the seal of `cadena` under this certificate.
    bool verifica(const QString& cadena, const QString& sello) const;
};

// The certificate numbered `numero`: the series' own when it is that one. For a stamped
// document (`timbrado`), else the file of the series' APROBACION row whose CERTIFICADO is that
// number (ARCHCERTIFCADO, relative to the program folder), else a ".cer" file of the program
// folder with that number; a document still to be stamped goes to a PAC with the series'
// certificate only. nullopt, with the reason in `falla` (naming the number when no certificate
// has it), otherwise; a series that is not registered fails as the context says.
std::optional<CertificadoDocumento> CertificadoDelDocumento(const ContextoSello& contexto,
                                                            const QString& numero, bool timbrado,
                                                            Resultado& falla);

}  // namespace seal
