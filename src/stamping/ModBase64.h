// Standard Base64 (RFC 4648: "=" padding, no line breaks) over bytes and over texts taken as one
// byte per character, with a strict decoder.
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace stamping::ModBase64 {

// The decoder's refusal: number -2147221504 and one of the two descriptions below.
struct ErrorBase64 : std::runtime_error {
    explicit ErrorBase64(const char* descripcion) : std::runtime_error(descripcion) {}
    long numero() const { return -2147221504L; }
};
inline constexpr const char* kErrorLongitud =
    "Length of Base64 encoded input string is not a multiple of 4.";
inline constexpr const char* kErrorCaracter = "Illegal character in Base64 encoded data.";

// One byte per character: U+0000..U+00FF give their own value, anything else "?".
QByteArray TextoABytes(const QString& texto);
// Each byte becomes the character of the same code point.
QString BytesATexto(const QByteArray& bytes);

QString CodificaBase64(const QString& texto);
QString CodificaBase64Bytes(const QByteArray& bytes);
// Throws ErrorBase64. An empty text gives an empty text without any check.
QString DecodificaBase64(const QString& texto);
QByteArray DecodificaBase64Bytes(const QString& texto);

}  // namespace stamping::ModBase64
