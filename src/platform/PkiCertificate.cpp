// X.509 certificate facts over OpenSSL.
#include "platform/PkiCertificate.h"

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QFile>
#include <memory>

#include "platform/PkiEncoding.h"
#include "platform/PkiErrors.h"
#include "platform/SharedFolderFile.h"

namespace platform::pki {

namespace files = platform::files;

namespace {

// One deleter serves both OpenSSL types; overload resolution picks the free call by pointer type.
struct Free {
    void operator()(X509* p) const { X509_free(p); }
    void operator()(BIGNUM* p) const { BN_free(p); }
};

// For example, CN=A and O=B joined by ", " give "CN=A, O=B"; no attributes give an empty text.
QString joined(const QList<NameAttribute>& attributes, const QString& delimiter) {
    QStringList parts;
    for (const auto& a : attributes) parts << a.text();
    return parts.join(delimiter);
}

// Every entry is kept in the name's order, repeats included. A known OID gets its short name; an
// unknown one gets its dotted numeric form, which the flag 1 forces.
QList<NameAttribute> attributesOf(const X509_NAME* name) {
    QList<NameAttribute> out;
    const int count = X509_NAME_entry_count(name);
    for (int i = 0; i < count; ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        const ASN1_OBJECT* object = X509_NAME_ENTRY_get_object(entry);
        const int nid = OBJ_obj2nid(object);
        QString key;
        if (nid != NID_undef) {
            key = QString::fromLatin1(OBJ_nid2sn(nid));
        } else {
            char buffer[128];
            OBJ_obj2txt(buffer, sizeof buffer, object, 1);
            key = QString::fromLatin1(buffer);
        }
        unsigned char* utf8 = nullptr;
        // ASN1_STRING_to_UTF8 allocates the text, which is freed here. When it fails, the
        // attribute is still listed with an empty value.
        const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
        QString value;
        if (length >= 0) {
            value = QString::fromUtf8(reinterpret_cast<const char*>(utf8), length);
            OPENSSL_free(utf8);
        }
        out.append({key, value});
    }
    return out;
}

std::optional<QDateTime> timeOf(const ASN1_TIME* t) {
    struct tm parts {};
    if (!t || ASN1_TIME_to_tm(t, &parts) != 1) return std::nullopt;
    // struct tm counts years from 1900 and months from 0, hence the offsets.
    const QDate date(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    const QTime time(parts.tm_hour, parts.tm_min, parts.tm_sec);
    return QDateTime(date, time, Qt::UTC);
}

unsigned keyUsageOf(X509* cert) {
    const uint32_t ku = X509_get_key_usage(cert);
    // X509_get_key_usage returns all ones when the extension is absent, so that case maps to 0,
    // not to every flag.
    if (ku == UINT32_MAX) return 0;  // no extension
    // Each OpenSSL KU_ bit is mapped to its KeyUsage flag by name, not copied, so the flag word
    // follows the enum's layout.
    unsigned flags = 0;
    if (ku & KU_DIGITAL_SIGNATURE) flags |= DigitalSignature;
    if (ku & KU_NON_REPUDIATION) flags |= NonRepudiation;
    if (ku & KU_KEY_ENCIPHERMENT) flags |= KeyEncipherment;
    if (ku & KU_DATA_ENCIPHERMENT) flags |= DataEncipherment;
    if (ku & KU_KEY_AGREEMENT) flags |= KeyAgreement;
    if (ku & KU_KEY_CERT_SIGN) flags |= KeyCertSign;
    if (ku & KU_CRL_SIGN) flags |= CrlSign;
    if (ku & KU_ENCIPHER_ONLY) flags |= EncipherOnly;
    if (ku & KU_DECIPHER_ONLY) flags |= DecipherOnly;
    return flags;
}

std::optional<QByteArray> serialBytes(X509* cert) {
    // Going through a BIGNUM gives the serial's magnitude as big-endian bytes. For example, a
    // serial of 256 gives bytes 01 00 and serialHex "0100"; a serial of 0 gives no bytes.
    std::unique_ptr<BIGNUM, Free> bn(ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr));
    if (!bn) return std::nullopt;
    QByteArray bytes(BN_num_bytes(bn.get()), '\0');
    BN_bn2bin(bn.get(), reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

}  // namespace

QString Certificate::issuerText(const QString& delimiter) const {
    return joined(issuer, delimiter);
}

QString Certificate::subjectText(const QString& delimiter) const {
    return joined(subject, delimiter);
}

QString Certificate::base64() const { return toBase64(der); }

QString Certificate::commonName() const {
    for (const auto& a : subject) {
        if (a.key == QLatin1String("CN")) return a.value;
    }
    return {};
}

std::optional<Certificate> readCertificate(const QByteArray& der, QString* error) {
    // The queue is emptied first so a failure report carries only this parse's errors.
    ERR_clear_error();
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    std::unique_ptr<X509, Free> cert(d2i_X509(nullptr, &p, der.size()));
    // d2i_X509 advances `p` past what it parsed. Any bytes left after the certificate reject the
    // input, just as a parse failure does.
    if (!cert || p != reinterpret_cast<const unsigned char*>(der.constData()) + der.size()) {
        if (error) *error = QStringLiteral("not a DER certificate: ") + lastOpenSslError();
        return std::nullopt;
    }
    Certificate c;
    c.der = der;
    const auto serial = serialBytes(cert.get());
    const auto from = timeOf(X509_get0_notBefore(cert.get()));
    const auto until = timeOf(X509_get0_notAfter(cert.get()));
    if (!serial || !from || !until) {
        if (error) *error = QStringLiteral("the certificate's serial or validity cannot be read");
        return std::nullopt;
    }
    c.serialHex = toHex(*serial);
    // The serial's bytes are taken as Latin-1 characters, then outer whitespace is trimmed; no
    // digit check is made here.
    c.number = QString::fromLatin1(*serial).trimmed();
    c.issuer = attributesOf(X509_get_issuer_name(cert.get()));
    c.subject = attributesOf(X509_get_subject_name(cert.get()));
    c.notBefore = *from;
    c.notAfter = *until;
    c.keyUsage = keyUsageOf(cert.get());
    // Only the first x500UniqueIdentifier counts, cut at its first "/". "ABC / DEF" gives "ABC",
    // and a value with no "/" gives the whole value trimmed.
    for (const auto& a : c.subject) {
        if (a.key == QLatin1String("x500UniqueIdentifier")) {
            c.rfc = a.value.section(QLatin1Char('/'), 0, 0).trimmed();
            break;
        }
    }
    return c;
}

std::optional<Certificate> readCertificateFile(const QString& path, QString* error) {
    QFile file;
    QString refused;
    // The file layer's refusal text is passed on unchanged, and the certificate is not parsed.
    if (!files::openEntryToRead(file, path, &refused)) {
        if (error) *error = refused;
        return std::nullopt;
    }
    return readCertificate(file.readAll(), error);
}

}  // namespace platform::pki
