// Finding a document's own certificate by its number.
#include "seal/CertificadoDocumento.h"

#include <QDir>

#include "platform/PkiEncoding.h"
#include "platform/PkiSign.h"

namespace seal {

namespace pki = platform::pki;

namespace {

// The certificate of `ruta` when it reads and carries `numero`.
std::optional<CertificadoDocumento> deArchivo(const QString& ruta, const QString& numero) {
    auto certificado = pki::readCertificateFile(ruta);
    // An unreadable file and a certificate with a different number both give nullopt, so callers
    // simply move on to their next candidate.
    if (!certificado || certificado->number != numero) return std::nullopt;
    auto publica = pki::publicKeyOf(*certificado);
    if (!publica) return std::nullopt;
    // The Base64 form is taken before the certificate is moved into the result.
    QString base64 = certificado->base64();
    return CertificadoDocumento{std::move(*certificado), std::move(*publica), std::move(base64)};
}

}  // namespace

bool CertificadoDocumento::verifica(const QString& cadena, const QString& sello) const {
    const auto firma = pki::fromBase64(sello);
    // A seal that is not valid Base64 gives false without any check. The string is checked as
    // UTF-8 bytes, the same bytes ContextoSello::sella signs.
    return firma && pki::verifySha256(publica, pki::toUtf8(cadena), *firma);
}

std::optional<CertificadoDocumento> CertificadoDelDocumento(const ContextoSello& contexto,
                                                            const QString& numero, bool timbrado,
                                                            Resultado& falla) {
    // An unregistered series fails for every document. A registered series whose certificate did
    // not read fails only for documents still to be stamped, while stamped ones may still find
    // their certificate elsewhere.
    if (!contexto.registrada() || (!timbrado && !contexto.listo())) {
        falla = contexto.estado();
        return std::nullopt;
    }
    // If the series' certificate matches but its public key cannot be taken, the code falls
    // through to the cases below instead of returning.
    if (contexto.listo() && contexto.certificado().number == numero) {
        if (auto publica = pki::publicKeyOf(contexto.certificado()))
            return CertificadoDocumento{contexto.certificado(), std::move(*publica),
                                        contexto.certificadoBase64()};
    }
    // A document still to be stamped is never looked for beyond the series' own certificate, so
    // the error names both numbers.
    if (!timbrado) {
        falla = Resultado::falla(
            QStringLiteral("El certificado de la serie (%1) no es el del documento (%2).")
                .arg(contexto.certificado().number, numero));
        return std::nullopt;
    }
    const QDir carpeta(contexto.carpetaPrograma());
    // An empty number skips both searches and goes straight to the not-found reason.
    if (!numero.isEmpty()) {
        // Databases carried over from the older layout keep each certificate of the series.
        auto& db = contexto.db();
        if (db.tableExists(QStringLiteral("APROBACION"))) {
            auto c = db.query(QStringLiteral("SELECT ARCHCERTIFCADO FROM APROBACION "
                                             "WHERE SERIE = ? AND TRIM(CERTIFICADO) = ?"),
                              {contexto.serie(), numero});
            if (!c.ok()) {
                falla =
                    Resultado::falla(QStringLiteral("No se pudo leer APROBACION: ") + c.error());
                return std::nullopt;
            }
            // The first row whose file reads and carries the number wins. Blank file names are
            // skipped rather than joined to the bare folder.
            while (c.next()) {
                // Named as on the workstations that wrote it, perhaps with backslashes.
                const QString archivo =
                    c.text(0).trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
                if (archivo.isEmpty()) continue;
                if (auto hallado = deArchivo(carpeta.filePath(archivo), numero)) return hallado;
            }
        }
        // A replaced certificate stays in the program folder.
        const QStringList archivos =
            carpeta.entryList({QStringLiteral("*.cer")}, QDir::Files | QDir::Readable, QDir::Name);
        // The entries are sorted by name, so when two readable ".cer" files carry the number, the
        // first one by name is returned.
        for (const QString& archivo : archivos)
            if (auto hallado = deArchivo(carpeta.filePath(archivo), numero)) return hallado;
    }
    // This is reached when no candidate matched, including when there is no APROBACION table and
    // no matching file.
    falla = Resultado::falla(
        QStringLiteral("No se encontró el certificado %1 con que se selló el documento: no es el "
                       "de la serie y no está en sus aprobaciones ni en la carpeta del programa.")
            .arg(numero));
    return std::nullopt;
}

}  // namespace seal
