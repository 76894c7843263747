// The seal certificate check: key usage, issuer, subject, RFC and validity.
#include "seal/ValidaCertificado.h"

#include <QStringList>

#include "platform/Clock.h"
#include "platform/PkiCertificate.h"
#include "platform/Prompt.h"
#include "platform/SharedFolderFile.h"
#include "seal/RfcsPrueba.h"

namespace seal {

namespace pki = platform::pki;

namespace {

// The SAT's issuer names as its certificates have carried them, compared case-sensitively.
const QStringList kEmisoresSat = {
    QStringLiteral("Servicio de Administración Tributaria"),
    QStringLiteral("A.C. del Servicio de Administración Tributaria"),
    QStringLiteral("Administración de Seguridad de la Información"),
    QStringLiteral("AUTORIDAD CERTIFICADORA"),
    QStringLiteral("AC DEL SERVICIO DE ADMINISTRACION TRIBUTARIA"),
};

// Only the issuer's first ten attributes are looked at.
constexpr int kAtributosEmisor = 10;

// Needs both digitalSignature and nonRepudiation, and refuses only when dataEncipherment and
// keyAgreement are both set. So signature, nonRepudiation and dataEncipherment without
// keyAgreement still pass.
bool usoDeSello(unsigned uso) {
    const bool firma = (uso & pki::DigitalSignature) && (uso & pki::NonRepudiation);
    const bool cifrado = (uso & pki::DataEncipherment) && (uso & pki::KeyAgreement);
    return firma && !cifrado;
}

bool emitidoPorSat(const pki::Certificate& c, const QString& rfc) {
    QString emisor;
    // The issuer text is ten slots, each "   " plus an attribute when there is one. A listed name
    // is found anywhere inside that text, and attributes past the tenth are never seen.
    for (int i = 0; i < kAtributosEmisor; ++i) {
        emisor += QStringLiteral("   ");
        if (i < c.issuer.size()) emisor += c.issuer[i].text();
    }
    for (const QString& nombre : kEmisoresSat) {
        if (emisor.contains(nombre)) return true;
    }
    // The test-RFC fallback compares the RFC as given, untrimmed, against the settings list.
    return RfcsCertificadoPrueba().contains(rfc);
}

void avisa(const QString& texto) {
    platform::prompt().message(texto, QString(), platform::Icon::None, platform::Buttons::Ok);
}

}  // namespace

bool ValidaCertificado(const QString& ruta, const QString& nombre, const QString& rfc) {
    return CertificadoValido(ruta, nombre, rfc).has_value();
}

std::optional<pki::Certificate> CertificadoValido(const QString& ruta, const QString& nombre,
                                                  const QString& rfc) {
    // An empty path and an unparseable certificate stop silently; only an unreadable file shows a
    // box.
    if (ruta.isEmpty()) return std::nullopt;
    QByteArray bytes;
    QString ilegible;
    if (!platform::files::readFile(ruta, &bytes, &ilegible)) {
        avisa(ilegible);
        return std::nullopt;
    }
    auto c = pki::readCertificate(bytes);
    if (!c) return std::nullopt;

    const bool uso = usoDeSello(c->keyUsage);
    const bool sat = emitidoPorSat(*c, rfc);
    const QString sujeto = c->subjectText(QStringLiteral(","));
    // The subject is upper-cased before the search, while the trimmed name is searched as given.
    // The RFC search at the next line uses the subject unchanged.
    const bool contribuyente = sujeto.toUpper().contains(nombre.trimmed());
    const bool rfcOk = sujeto.contains(rfc.trimmed());
    const QDateTime ahora = platform::Clock::now();
    // The comparisons are strict, so at exactly notAfter or notBefore the certificate is still
    // current.
    const bool vencido = ahora > c->notAfter;
    const bool antesDeVigencia = ahora < c->notBefore;

    // The RFC check is not among these conditions, so its box appears only when another check has
    // already failed.
    if (!vencido && !antesDeVigencia && uso && contribuyente && sat) return c;

    if (vencido) avisa(QStringLiteral("EL CERTIFICADO YA EXPIRO"));
    // Sealing with a certificate before its validity starts is refused by the SAT as well.
    if (antesDeVigencia) avisa(QStringLiteral("EL CERTIFICADO AUN NO ES VIGENTE"));
    // A failed key usage shows two boxes: this one, and the one about sealing further down.
    if (!uso) avisa(QStringLiteral("EL CERTIFICADO NO ES VALIDO"));
    if (!contribuyente) avisa(QStringLiteral("EL CERTIFICADO NO PERTENECE AL CONTRIBUYENTE"));
    if (!sat) avisa(QStringLiteral("EL CERTIFICADO NO PERTENECE AL SAT"));
    if (!uso) avisa(QStringLiteral("EL CERTIFICADO ES VALIDO PERO NO PARA FIRMAR SELLOS"));
    if (!rfcOk) avisa(QStringLiteral("EL CERTIFICADO NO PERTENECE AL RFC DEL CONTRIBUYENTE"));
    return std::nullopt;
}

}  // namespace seal
