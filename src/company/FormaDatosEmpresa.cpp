// The shape checks of the company data.
#include "company/FormaDatosEmpresa.h"

#include <QRegularExpression>
#include <QStringView>

namespace company {

namespace {

constexpr QStringView kLetras = u"ABCDEFGHIJKLMNÑOPQRSTUVWXYZ&";
constexpr QStringView kDigitos = u"1234567890";
constexpr QStringView kHomoclave = u"1234567890ABCDEFGHIJKLMNÑOPQRSTUVWXYZ&";

}  // namespace

bool RfcMalFormado(const QString& texto) {
    const qsizetype n = texto.size();
    if (n != 12 && n != 13) return true;
    const qsizetype letras = n - 9;
    for (qsizetype i = 0; i < n; ++i) {
        const QStringView conjunto = i < letras ? kLetras : i < letras + 6 ? kDigitos : kHomoclave;
        if (!conjunto.contains(texto[i])) return true;
    }
    return false;
}

bool CorreoMalEscrito(const QString& texto) {
    // "[.-]?" between word runs is written as "[.-]" after a whole run: the same texts match,
    // without the nested repetition that makes a long refused text take exponential time.
    static const QRegularExpression kCorreo(
        QStringLiteral("[A-Za-z0-9_]+(?:[.-][A-Za-z0-9_]+)*@[A-Za-z0-9_]+(?:[.-][A-Za-z0-9_]+)*"
                       "(?:\\.[A-Za-z0-9_]{2,3})+"));
    return !kCorreo.match(texto).hasMatch();
}

}  // namespace company
