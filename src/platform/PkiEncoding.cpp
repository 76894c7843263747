// Hexadecimal, Base64 (padded and unpadded) and text-to-bytes conversions.
#include "platform/PkiEncoding.h"

namespace platform::pki {

namespace {

// A character's position in this string is its 6-bit Base64 value.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Both letter cases are accepted; anything else gives -1.
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}

}  // namespace

QString toHex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

std::optional<QByteArray> fromHex(const QString& text) {
    // Rejecting an odd length first keeps text[i + 1] in range. For example, "0aFF" gives bytes
    // 0x0A 0xFF.
    if (text.size() % 2 != 0) return std::nullopt;
    QByteArray out;
    out.reserve(text.size() / 2);
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int hi = hexValue(text[i]);
        const int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.append(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

QString toBase64(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

std::optional<QByteArray> fromBase64(const QString& text) {
    // The length check and the character check reject whitespace and line breaks. Qt's aborting
    // decoder then rejects a misplaced "=".
    if (text.size() % 4 != 0) return std::nullopt;
    for (QChar c : text) {
        if (base64Index(c) < 0 && c != u'=') return std::nullopt;
    }
    auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The decoding result converts to false when Qt found an error.
    if (!decoded) return std::nullopt;
    return *decoded;
}

QChar base64Char(int index) {
    if (index < 0 || index > 63) return {};
    return QChar::fromLatin1(kAlphabet[index]);
}

int base64Index(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z') return u - u'A';
    if (u >= u'a' && u <= u'z') return u - u'a' + 26;
    if (u >= u'0' && u <= u'9') return u - u'0' + 52;
    if (u == u'+') return 62;
    if (u == u'/') return 63;
    return -1;
}

QString toBase64Unpadded(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::OmitTrailingEquals));
}

QByteArray fromBase64Unpadded(const QString& text) {
    QByteArray out;
    // Past the end, a place reads -1 just as an invalid character does, so a short final group
    // only yields fewer bytes.
    auto index = [&text](qsizetype at) { return at < text.size() ? base64Index(text[at]) : -1; };
    for (qsizetype g = 0; g < text.size(); g += 4) {
        const int i1 = index(g), i2 = index(g + 1), i3 = index(g + 2), i4 = index(g + 3);
        // Two's complement masking: a -1 in the leading place still yields a byte.
        if (i2 >= 0) out.append(static_cast<char>((4 * i1 + i2 / 16) & 0xFF));
        if (i3 >= 0) out.append(static_cast<char>((16 * i2 + i3 / 4) & 0xFF));
        if (i4 >= 0) out.append(static_cast<char>((64 * i3 + i4) & 0xFF));
    }
    return out;
}

QByteArray toSingleByte(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    // Each UTF-16 unit becomes one byte, so a character outside the BMP becomes two "?".
    for (QChar c : text) out.append(c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?');
    return out;
}

QString fromSingleByte(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

QByteArray toUtf8(const QString& text) { return text.toUtf8(); }

}  // namespace platform::pki
