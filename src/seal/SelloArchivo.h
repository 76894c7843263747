// The sealer and the seal checker on key and certificate files named by the caller.
#pragma once

#include <QString>

namespace seal {

// The seal of `texto` (RSA-SHA256 of its UTF-8 bytes, standard Base64) with the key file opened
// with `password`. Empty after "La contraseña no corresponde al archivo key" when the key does
// not open, after a plain statement when its cipher cannot be used here, and silently when the
// key cannot sign.
QString GeneraSelloArchivo(const QString& texto, const QString& password, const QString& rutaLlave);

// Opens a seal with the certificate file's public key and gives the SHA-256 digest it carries in
// hexadecimal. Empty, after its message, when the seal is empty, the certificate cannot be read,
// its key has another length than the seal or does not open it.
QString VerificaSelloArchivo(const QString& sello, const QString& rutaCertificado);

}  // namespace seal
