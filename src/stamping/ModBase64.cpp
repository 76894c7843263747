// The strict standard Base64 codec.
#include "stamping/ModBase64.h"

#include <array>

namespace stamping::ModBase64 {

namespace {

constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Built once on first use: each alphabet character maps to its index, every other code to 255,
// which the decoder rejects.
const std::array<unsigned char, 128>& tablaDecodifica() {
    static const std::array<unsigned char, 128> tabla = [] {
        std::array<unsigned char, 128> t{};
        t.fill(255);
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(kAlfabeto[i])] = static_cast<unsigned char>(i);
        return t;
    }();
    return tabla;
}

}  // namespace

QByteArray TextoABytes(const QString& texto) {
    QByteArray bytes(texto.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto.at(i).unicode();
        // Characters above U+00FF cannot be one byte and become '?', so such text does not come
        // back the same.
        bytes[i] = c <= 0xFF ? static_cast<char>(c) : '?';
    }
    return bytes;
}

QString BytesATexto(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

QString CodificaBase64Bytes(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

QString CodificaBase64(const QString& texto) { return CodificaBase64Bytes(TextoABytes(texto)); }

QByteArray DecodificaBase64Bytes(const QString& texto) {
    const QByteArray entrada = TextoABytes(texto);
    qsizetype largo = entrada.size();
    // The length is checked with its padding, before it is stripped; every trailing "=" goes, so
    // "====" decodes to nothing.
    if (largo % 4 != 0) throw ErrorBase64(kErrorLongitud);
    while (largo > 0 && entrada[largo - 1] == '=') --largo;
    const auto& tabla = tablaDecodifica();
    QByteArray salida;
    salida.reserve(largo * 3 / 4);
    // Bytes owed by the unpadded length: "QQ==" leaves 2 characters, and 2 * 3 / 4 = 1 byte, "A".
    const qsizetype total = largo * 3 / 4;
    // A position past the data that is not taken reads as "A" (0); one taken but holding "="
    // throws, as b1 of "Q===" does.
    auto valor = [&](qsizetype i, bool tomado) -> unsigned char {
        const unsigned char c =
            tomado ? static_cast<unsigned char>(i < entrada.size() ? entrada[i] : '=') : 'A';
        if (c > 127 || tabla[c] > 63) throw ErrorBase64(kErrorCaracter);
        return tabla[c];
    };
    for (qsizetype p = 0; p < largo;) {
        const unsigned char b0 = valor(p, true);
        const unsigned char b1 = valor(p + 1, true);
        const bool tercero = p + 2 < largo, cuarto = p + 3 < largo;
        const unsigned char b2 = valor(p + 2, tercero);
        const unsigned char b3 = valor(p + 3, cuarto);
        // Advances 4 in a full group, fewer in the last one, which ends the loop.
        p += 2 + (tercero ? 1 : 0) + (cuarto ? 1 : 0);
        const unsigned char o[3] = {static_cast<unsigned char>((b0 << 2) | (b1 >> 4)),
                                    static_cast<unsigned char>(((b1 & 15) << 4) | (b2 >> 2)),
                                    static_cast<unsigned char>(((b2 << 6) & 255) | b3)};
        // Bytes past total are the partial group's zero filler and are dropped.
        for (unsigned char byte : o)
            if (salida.size() < total) salida.append(static_cast<char>(byte));
    }
    return salida;
}

QString DecodificaBase64(const QString& texto) {
    if (texto.isEmpty()) return {};
    return BytesATexto(DecodificaBase64Bytes(texto));
}

}  // namespace stamping::ModBase64
