// Byte conversions of the PKI layer: hexadecimal, standard and unpadded Base64, UTF-8 and the
// single-byte form of a text.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <optional>

namespace platform::pki {

// Two upper-case hexadecimal digits per byte; empty for no bytes.
QString toHex(const QByteArray& bytes);
// nullopt for an odd number of digits or a character that is not a hexadecimal digit.
std::optional<QByteArray> fromHex(const QString& text);

// Standard Base64 (RFC 4648): "=" padding, no line breaks.
QString toBase64(const QByteArray& bytes);
// Strict reading of standard Base64; nullopt when the text is not Base64.
std::optional<QByteArray> fromBase64(const QString& text);

// The RFC 4648 alphabet, index 0 to 63.
QChar base64Char(int index);  // null QChar outside 0..63
int base64Index(QChar c);     // -1 for a character outside the alphabet

// Standard Base64 with the "=" padding left off.
QString toBase64Unpadded(const QByteArray& bytes);
// The unpadded codec's reader: groups of four characters, each character outside the alphabet
// ("=" included) counting as -1 in its place, so padding only suppresses the bytes it stands for
// and a stray character spoils only the byte it completes.
QByteArray fromBase64Unpadded(const QString& text);

// The single-byte code of each character (Latin-1); a character without one becomes "?".
QByteArray toSingleByte(const QString& text);
QString fromSingleByte(const QByteArray& bytes);

QByteArray toUtf8(const QString& text);

}  // namespace platform::pki
