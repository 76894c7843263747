// The answer text clean-up.
#include "stamping/LimpiaTextoXML.h"

namespace stamping {

QString LimpiaTextoXML(const QString& texto, int modo) {
    const QString marca = QStringLiteral("\u00EF\u00BB\u00BF");
    QString t = texto;
    // Mode 2 only drops the mark; ampersands, angle brackets and tabs stay.
    if (modo == 2) return t.remove(marca);
    // "&" goes first so the entities added next are not escaped twice.
    t.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'>', QStringLiteral("&gt;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'\'', QStringLiteral("&apos;"));
    return t.remove(marca).remove(u'\t');
}

}  // namespace stamping
