// The RFC shape check of the employee editor.
#include "catalogs/FormaRFCTrabajador.h"

#include <QStringView>

namespace catalogs {

namespace {

// Capitals only: a lower-case letter or an accented vowel fails the check.
constexpr QStringView kLetras = u"ABCDEFGHIJKLMNÑOPQRSTUVWXYZ&";
constexpr QStringView kDigitos = u"1234567890";

}  // namespace

bool FormaRFCValida(const QString& texto) {
    const qsizetype n = texto.size();
    if (n != 12 && n != 13) return false;
    // A length of 13 gives 4 leading letters and 12 gives 3. Six digits follow, then the last
    // three may be letters or digits.
    const qsizetype letras = n - 9;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto[i];
        const bool letra = kLetras.contains(c);
        const bool digito = kDigitos.contains(c);
        const bool ok = i < letras ? letra : i < letras + 6 ? digito : letra || digito;
        if (!ok) return false;
    }
    return true;
}

}  // namespace catalogs
