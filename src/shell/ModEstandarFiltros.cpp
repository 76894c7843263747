// Keystroke filters of the text boxes.
#include "shell/ModEstandarFiltros.h"

#include <QStringView>

namespace ModEstandar {

namespace {

// Both cases are listed: the filters ignore case, and an explicit set keeps odd Unicode
// case mappings (the Kelvin sign lowers to "k") out.
constexpr QStringView kDigitos = u"0123456789";
constexpr QStringView kRfc = u"0123456789abcdefghijklmnñopqrstuvwxyzABCDEFGHIJKLMNÑOPQRSTUVWXYZ&";
constexpr QStringView kValidos =
    u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZñÑáéíóúÁÉÍÓÚ"
    u"\"/-+*.:_,()[]$%&#' ";

QChar filtra(QChar c, QStringView permitidos) {
    if (c == u'\r' || c == u'\b') return c;
    return permitidos.contains(c) ? c : QChar();
}

}  // namespace

QChar SoloNumeros(QChar c) { return filtra(c, kDigitos); }
QChar SoloCaracteresValidos(QChar c) { return filtra(c, kValidos); }
QChar SoloCaracteresRFC(QChar c) { return filtra(c, kRfc); }

QString FiltraTexto(const QString& texto, FiltroTecla filtro) {
    QString out;
    out.reserve(texto.size());
    for (const QChar c : texto) {
        const QChar kept = filtro(c);
        if (!kept.isNull()) out += kept;
    }
    return out;
}

}  // namespace ModEstandar
