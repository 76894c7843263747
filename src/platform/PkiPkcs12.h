// PKCS#12 containers of the PKI layer: a seal certificate with its private key under a password,
// as the signed requests of the stamping and cancellation services take them.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/PkiCertificate.h"
#include "platform/PkiKey.h"

namespace platform::pki {

// The DER of a PKCS#12 file holding the key and the certificate, both protected by `password`.
// nullopt when the key does not belong to the certificate or the container cannot be made.
std::optional<QByteArray> makePkcs12(const PrivateKey& key, const Certificate& certificate,
                                     const QString& password,
                                     const QString& friendlyName = QString());

struct Pkcs12Contents {
    PrivateKey key;
    Certificate certificate;
};
// Opens a PKCS#12 file's DER; nullopt for a wrong password or bytes that are not one.
std::optional<Pkcs12Contents> readPkcs12(const QByteArray& der, const QString& password);

}  // namespace platform::pki
