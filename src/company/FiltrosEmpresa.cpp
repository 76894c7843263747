// Keystroke filters of the company data window's boxes.
#include "company/FiltrosEmpresa.h"

#include <QStringView>

namespace company::filtros {

namespace {

// Capitals and Ñ only; a small letter is dropped by any filter using this set.
constexpr QStringView kLetras = u"ABCDEFGHIJKLMNÑOPQRSTUVWXYZ";
constexpr QStringView kNumerosLetras = u"0123456789ABCDEFGHIJKLMNÑOPQRSTUVWXYZ/-+*. ";
constexpr QStringView kLetrasSignos = u"ABCDEFGHIJKLMNÑOPQRSTUVWXYZ/-+*. ";
constexpr QStringView kNumeros = u"0123456789";
// Unlike the other capital sets, this one has no Ñ, so SoloNumLetrasSinEspacio drops it instead of
// keeping it.
constexpr QStringView kNumLetrasSinEspacio = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-/";
constexpr QStringView kCalculos = u"0123456789.";
constexpr QStringView kUrl = u"0123456789ABCDEFGHIJKLMNÑOPQRSTUVWXYZ/-";
constexpr QStringView kDominio =
    u"0123456789abcdefghijklmñnopqrstuvwxyzABCDEFGHIJKLMNÑOPQRSTUVWXYZ-./";
constexpr QStringView kMail =
    u"@abcdefghijklmnñopqrstuvwxyzABCDEFGHIJKLMNÑOPQRSTUVWXYZ0123456789!#$%&'*+-/=?^_{}~.";

// Carriage return (Enter) and Backspace pass before any set is consulted.
bool esControl(QChar c) { return c == u'\r' || c == u'\b'; }

// A null QChar tells the caller to drop the key; for example, SoloNumeros('a') gives QChar().
QChar filtra(QChar c, QStringView permitidos) {
    if (esControl(c)) return c;
    return permitidos.contains(c) ? c : QChar();
}

// The set is checked first, so Ñ becomes N only where the set admits Ñ; a Ñ outside the set is
// dropped.
QChar sinEnie(QChar c, QStringView permitidos) {
    const QChar r = filtra(c, permitidos);
    return r == u'Ñ' ? QChar(u'N') : r;
}

}  // namespace

QChar SoloLetrasSinEspacio(QChar c) { return filtra(c, kLetras); }
QChar SoloNumerosLetras(QChar c) { return filtra(c, kNumerosLetras); }
QChar SoloLetras(QChar c) { return filtra(c, kLetrasSignos); }
QChar SoloNumeros(QChar c) { return filtra(c, kNumeros); }
QChar SoloNumLetrasSinEspacio(QChar c) { return filtra(c, kNumLetrasSinEspacio); }
QChar SoloNumerosCalculos(QChar c) { return filtra(c, kCalculos); }
QChar SoloURL(QChar c) { return sinEnie(c, kUrl); }
QChar SoloDominio(QChar c) { return sinEnie(c, kDominio); }
QChar SoloMail(QChar c) { return sinEnie(c, kMail); }

}  // namespace company::filtros
