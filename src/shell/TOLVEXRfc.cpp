// The structure check of a Mexican taxpayer key (RFC).
#include "shell/TOLVEXRfc.h"

#include <QStringView>

namespace TOLVEX {

namespace {

constexpr QStringView kLetras = u"ABCDEFGHIJKLMNÑOPQRSTUVWXYZabcdefghijklmnñopqrstuvwxyz&";
constexpr QStringView kDigitos = u"0123456789";

bool esLetra(QChar c) { return kLetras.contains(c); }
bool esDigito(QChar c) { return kDigitos.contains(c); }

}  // namespace

bool ValidaConfiguracionRFC(const QString& texto) {
    const qsizetype n = texto.size();
    if (n != 12 && n != 13) return true;
    const qsizetype letras = n - 9;  // 3 for a company, 4 for a person
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto[i];
        bool ok;
        if (i < letras)
            ok = esLetra(c);
        else if (i < letras + 6)
            ok = esDigito(c);
        else
            ok = esLetra(c) || esDigito(c);
        if (!ok) return true;
    }
    return false;
}

}  // namespace TOLVEX
