// Hexadecimal and Base64 conversions, padded and unpadded, and the hexadecimal readings of the
// certificate checks.
#include <gtest/gtest.h>

#include "platform/PkiEncoding.h"
#include "seal/Base64SinRelleno.h"
#include "seal/Hexadecimal.h"
#include "seal/PkiConversiones.h"

namespace {

namespace pki = platform::pki;
using namespace seal;

// Each entry holds one text and its expected unpadded Base64, and the test checks both directions
// from it.
struct CasoSinRelleno {
    const char* texto;
    const char* base64;
};

TEST(Base64SinRelleno, EncodesWithoutPaddingAndDecodesBack) {
    const CasoSinRelleno casos[] = {
        {"abc", "YWJj"}, {"ab", "YWI"}, {"a", "YQ"}, {"", ""}, {"12345678a", "MTIzNDU2Nzhh"}};
    for (const auto& c : casos) {
        const QString texto = QString::fromUtf8(c.texto);
        EXPECT_EQ(CodificaBase64SinRelleno(texto), QString::fromUtf8(c.base64)) << c.texto;
        EXPECT_EQ(DecodificaBase64SinRelleno(QString::fromUtf8(c.base64)), texto) << c.base64;
    }
}

// Decoding ignores any count of '='. A lone "Y" carries only 6 bits, fewer than a byte, so nothing
// comes out of it.
TEST(Base64SinRelleno, DecodingToleratesPaddingAndSpoilsOnlyTheByteAStrayCharacterCompletes) {
    const struct {
        const char* base64;
        QString texto;
    } casos[] = {
        {"YWI=", QStringLiteral("ab")},
        {"YWI=====", QStringLiteral("ab")},
        {"YQ==", QStringLiteral("a")},
        {"Y", QString()},
        // "*" counts as -1: the third byte becomes (64 * -1 + 35) & 255 = 227.
        {"YW*j", QStringLiteral("a") + QChar(227)},
    };
    for (const auto& c : casos)
        EXPECT_EQ(DecodificaBase64SinRelleno(QString::fromLatin1(c.base64)), c.texto) << c.base64;
}

TEST(Base64SinRelleno, UpperHalfCharactersTakeOneByteEach) {
    // The 12 characters take one Latin-1 byte each, so the code has (12 * 4 + 2) / 3 = 16
    // characters. Its agreement with toBase64Unpadded of toLatin1() shows the encoder works on
    // Latin-1 bytes, not UTF-8.
    const QString texto = QStringLiteral("Contraseña á");
    const QString codificado = CodificaBase64SinRelleno(texto);
    EXPECT_EQ(codificado, pki::toBase64Unpadded(texto.toLatin1()));
    EXPECT_EQ(codificado.size(), (texto.size() * 4 + 2) / 3);
    EXPECT_EQ(DecodificaBase64SinRelleno(codificado), texto);
}

// CaracterBase64 gives empty text outside 0..63. IndiceBase64 gives -1 for '=' and for empty text,
// which is the -1 that the stray "*" decoding case relies on.
TEST(Base64SinRelleno, AlphabetLookups) {
    EXPECT_EQ(CaracterBase64(0), QStringLiteral("A"));
    EXPECT_EQ(CaracterBase64(63), QStringLiteral("/"));
    EXPECT_EQ(CaracterBase64(-1), QString());
    EXPECT_EQ(CaracterBase64(64), QString());
    EXPECT_EQ(IndiceBase64(QStringLiteral("a")), 26);
    EXPECT_EQ(IndiceBase64(QStringLiteral("+")), 62);
    EXPECT_EQ(IndiceBase64(QStringLiteral("=")), -1);
    EXPECT_EQ(IndiceBase64(QString()), -1);
}

TEST(ConversionesPki, HexAndStandardBase64RoundTripAndRefuseMalformedText) {
    // The explicit size of 7 is needed because the literal starts with a zero byte; without it the
    // array would stop at that byte and hold nothing.
    const QByteArray bytes(
        "\x00\x01\xfe\xff"
        "abc",
        7);
    // HexDeBytes writes upper case, while BytesDeHex accepts lower case.
    EXPECT_EQ(HexDeBytes(bytes), QStringLiteral("0001FEFF616263"));
    EXPECT_EQ(BytesDeHex(QStringLiteral("0001feff616263")), bytes);
    EXPECT_EQ(Base64DeBytes(bytes), QStringLiteral("AAH+/2FiYw=="));
    EXPECT_EQ(BytesDeBase64(QStringLiteral("AAH+/2FiYw==")), bytes);

    EXPECT_EQ(HexDeBytes(QByteArray()), QString());
    // The standard decoders refuse what the unpadded one tolerates: an odd count of hex digits, a
    // non-hex digit, missing padding, a stray character, data after '=' and wrong padding all give
    // an empty array.
    for (const char* malo : {"ABC", "0G", "zz"})
        EXPECT_TRUE(BytesDeHex(QString::fromLatin1(malo)).isEmpty()) << malo;
    for (const char* malo : {"YWI", "YW*j", "YQ=a", "Y==="})
        EXPECT_TRUE(BytesDeBase64(QString::fromLatin1(malo)).isEmpty()) << malo;
}

// HexADecimal answers a double. Empty text and any text with a non-hex digit give 0, so "1G" reads
// as 0, not as 1.
TEST(Hexadecimal, ValueOfHexDigits) {
    const struct {
        const char* texto;
        double valor;
    } casos[] = {{"1F", 31}, {"1f", 31}, {"", 0}, {"1G", 0}, {"FFFF", 65535}, {"33", 51}};
    for (const auto& c : casos)
        EXPECT_EQ(HexADecimal(QString::fromLatin1(c.texto)), c.valor) << c.texto;
}

// Each pair of digits becomes one character, and a trailing single digit is read alone, so "F"
// gives 15. A pair with bad digits still gives a character, "4Z" as 4 and "ZZ" as 0, and the pairs
// after it are still read.
TEST(Hexadecimal, PairsBecomeCharacters) {
    EXPECT_EQ(HexATexto(QStringLiteral("414243")), QStringLiteral("ABC"));
    // "C3B3" becomes two separate Latin-1 characters; it is not decoded as UTF-8 into one.
    EXPECT_EQ(HexATexto(QStringLiteral("C3B3")), QString(QChar(0xC3)) + QChar(0xB3));
    EXPECT_EQ(HexATexto(QStringLiteral("4142F")), QStringLiteral("AB") + QChar(15));
    EXPECT_EQ(HexATexto(QStringLiteral("4Z")), QString(QChar(4)));
    EXPECT_EQ(HexATexto(QStringLiteral("ZZ41")), QString(QChar(0)) + QStringLiteral("A"));
}

}  // namespace
