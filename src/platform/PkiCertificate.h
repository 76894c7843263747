// Reading of an X.509 seal certificate (.cer, DER): serial and number, names, validity, key
// usage, the taxpayer's RFC and the Base64 the CFDI carries.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform::pki {

// Key-usage bits as a flag word, bit n of the X.509 extension giving the value 2^n.
enum KeyUsage : unsigned {
    DigitalSignature = 1,
    NonRepudiation = 2,
    KeyEncipherment = 4,
    DataEncipherment = 8,
    KeyAgreement = 16,
    KeyCertSign = 32,
    CrlSign = 64,
    EncipherOnly = 128,
    DecipherOnly = 256,
};

// One attribute of a distinguished name: its short name ("CN", "O", "x500UniqueIdentifier")
// and its value as text.
struct NameAttribute {
    QString key;
    QString value;
    QString text() const { return key + QLatin1Char('=') + value; }
};

struct Certificate {
    QByteArray der;
    QString serialHex;  // upper-case hexadecimal of the serial's bytes
    // The SAT's certificate number: the serial's bytes read as characters, trimmed
    // ("30001000000500003416"), never a numeric conversion of the serial.
    QString number;
    QList<NameAttribute> issuer;   // in the certificate's order
    QList<NameAttribute> subject;  // in the certificate's order
    QDateTime notBefore;           // UTC
    QDateTime notAfter;            // UTC
    unsigned keyUsage = 0;         // KeyUsage bits; 0 when the certificate has no such extension
    // The first word of the subject's x500UniqueIdentifier ("EKU9003173C9 / VADA800927DJ3"
    // gives "EKU9003173C9"); empty when the subject has none.
    QString rfc;

    // The attributes as "key=value" joined by the delimiter.
    QString issuerText(const QString& delimiter) const;
    QString subjectText(const QString& delimiter) const;
    // The certificate as the CFDI's Certificado attribute carries it: standard Base64 of the DER.
    QString base64() const;
    // The subject's common name; empty when it has none.
    QString commonName() const;
    bool validAt(const QDateTime& moment) const {
        return moment >= notBefore && moment <= notAfter;
    }
};

// nullopt when the bytes are not a DER certificate; `error` then says why.
std::optional<Certificate> readCertificate(const QByteArray& der, QString* error = nullptr);
// Reads the file first; a missing or unreadable file is an error as well, and so is a link at
// its name, which is never followed (the copies live in a folder others may write).
std::optional<Certificate> readCertificateFile(const QString& path, QString* error = nullptr);

}  // namespace platform::pki
