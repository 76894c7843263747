// The SAT's verification text of a stamped CFDI.
#include "cfdi/TextoVerificacion.h"

#include "platform/NumberFormat.h"
#include "platform/Settings.h"

namespace cfdi {

// The configured page is trimmed, so stray spaces around the VELSARIO setting never reach the
// query string; the built-in page is used when the setting is absent.
QString PaginaVerificacion() {
    return platform::Settings::value(
               QStringLiteral("VELSARIO"), kAjustePaginaVerificacion,
               QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx"))
        .trimmed();
}

// The fields are joined in a fixed order with no escaping. The total goes through the same number
// pattern the header names, and only the seal's last 8 characters are kept.
QString TextoVerificacion(const QString& uuid, const QString& rfcEmisor, const QString& rfcReceptor,
                          const platform::Decimal& total, const QString& sello) {
    return PaginaVerificacion() + QStringLiteral("?id=") + uuid + QStringLiteral("&re=") +
           rfcEmisor + QStringLiteral("&rr=") + rfcReceptor + QStringLiteral("&tt=") +
           platform::formatNumber(total, QStringLiteral("#################0.00####")) +
           QStringLiteral("&fe=") + sello.right(8);
}

}  // namespace cfdi
