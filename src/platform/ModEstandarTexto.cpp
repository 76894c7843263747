// Text routines shared by every window.
#include "platform/ModEstandarTexto.h"

namespace ModEstandar {

namespace {

// Only the blank (not tabs or other white space) is trimmed, as callers rely on.
QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return s.mid(b, e - b);
}

}  // namespace

QString LimpiaCadena(const QString& texto) {
    const QString trimmed = trimBlanks(texto);
    QString out;
    out.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        switch (c.unicode()) {
            case u'\r':
            case u'\n':
            case u'\t':
            case u'\v':
            case u'\b':
            case u'`':
            case u'ø':
            case u'Ø':
            case u'\'':
            case u',':
            case u'(':
            case u')':
                break;
            case u'°':
            case u'º':
                out += u'o';
                break;
            case u'ª':
                out += u'a';
                break;
            // Acute accent and ’ are typed for an apostrophe; store one.
            case u'´':
            case u'\u2019':
                out += u'\'';
                break;
            case u'\u201C':
                out += u'"';
                break;
            default:
                out += c;
        }
    }
    // Runs of blanks, wherever they stand, become one blank.
    QString collapsed;
    collapsed.reserve(out.size());
    for (const QChar c : out) {
        if (c == u' ' && collapsed.endsWith(u' ')) continue;
        collapsed += c;
    }
    return collapsed;
}

QString EscapaApostrofes(const QString& texto) {
    QString out = texto;
    return out.replace(u'\'', QStringLiteral("''"));
}

QString ObtenClaveNumerica(const QString& texto) {
    QString clave;
    for (const QChar c : texto) {
        if ((c >= u'0' && c <= u'9') || c == u',') clave += c;
    }
    return clave.isEmpty() ? texto : clave;
}

QString ObtenClaveSeparador(const QString& texto, const QString& delimitador, int longitud) {
    if (texto.isEmpty()) return {};
    if (longitud < 0) {
        if (delimitador.isEmpty()) return texto.trimmed();
        return texto.section(delimitador, 0, 0).trimmed();
    }
    return texto.size() < longitud ? QString() : texto.left(longitud);
}

}  // namespace ModEstandar
