// The SAT's verification text of a stamped CFDI: what its QR code holds, on the stamp and on the
// printed receipt alike.
#pragma once

#include <QString>

#include "platform/Decimal.h"

namespace cfdi {

inline const QString kAjustePaginaVerificacion = QStringLiteral("PaginaVerificacionCfdi");

// The SAT's verification page (the setting PaginaVerificacionCfdi of the VELSARIO section).
QString PaginaVerificacion();

// page + "?id=" UUID + "&re=" issuer's RFC + "&rr=" receiver's RFC + "&tt=" total
// ("#################0.00####") + "&fe=" the seal's last 8 characters.
QString TextoVerificacion(const QString& uuid, const QString& rfcEmisor, const QString& rfcReceptor,
                          const platform::Decimal& total, const QString& sello);

}  // namespace cfdi
