// Hexadecimal text to number and to characters.
#include "seal/Hexadecimal.h"

namespace seal {

namespace {

int digito(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}

}  // namespace

// Digits are read from the right with weights 1, 16, 256 and so on: "1F" gives 15·1 + 1·16 = 31. A
// double stays exact only up to 13 hex digits.
double HexADecimal(const QString& texto) {
    double valor = 0;
    double peso = 1;
    for (qsizetype i = texto.size() - 1; i >= 0; --i) {
        const int d = digito(texto[i]);
        if (d < 0) return 0;
        valor += d * peso;
        peso *= 16;
    }
    return valor;
}

QString HexATexto(const QString& texto) {
    QString salida;
    for (qsizetype i = 0; i < texto.size(); i += 2) {
        const int alto = digito(texto[i]);
        const int bajo = i + 1 < texto.size() ? digito(texto[i + 1]) : -1;
        int codigo = 0;
        // "4G" gives code 4 (the lone first digit) and "G4" gives 0. Each pair yields one UTF-16
        // unit.
        if (alto >= 0) codigo = bajo >= 0 ? alto * 16 + bajo : alto;
        salida += QChar(static_cast<char16_t>(codigo));
    }
    return salida;
}

}  // namespace seal
