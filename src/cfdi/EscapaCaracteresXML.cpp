// Escaping of attribute values.
#include "cfdi/EscapaCaracteresXML.h"

namespace cfdi {

QString EscapaCaracteresXML(const QString& texto) {
    QString r = texto;
    // The ampersand goes first so the entities written afterwards stay as they are.
    r.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    r.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    r.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    r.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    r.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    return r;
}

}  // namespace cfdi
