// Unpadded Base64 over single-byte text, through the PKI layer's codec.
#include "seal/Base64SinRelleno.h"

#include "platform/PkiEncoding.h"

namespace seal {

namespace pki = platform::pki;

QString CodificaBase64SinRelleno(const QString& texto) {
    // The text is first narrowed to one byte per character. How characters outside that range come
    // out depends on toSingleByte.
    return pki::toBase64Unpadded(pki::toSingleByte(texto));
}

QString DecodificaBase64SinRelleno(const QString& texto) {
    return pki::fromSingleByte(pki::fromBase64Unpadded(texto));
}

QString CaracterBase64(int indice) {
    const QChar c = pki::base64Char(indice);
    // A null QChar from the codec marks an index outside the alphabet, and it becomes an empty
    // string.
    return c.isNull() ? QString() : QString(c);
}

int IndiceBase64(const QString& caracter) {
    // An empty or multi-character text gives -1 without looking at the alphabet.
    if (caracter.size() != 1) return -1;
    return pki::base64Index(caracter[0]);
}

}  // namespace seal
