// The RFCs of the SAT's test taxpayers, whose certificates pass the issuer check although the
// SAT's test authority issued them. A setting, so an installation can name others.
#pragma once

#include <QStringList>

namespace seal {

inline const QString kSeccionAjustes = QStringLiteral("VELSARIO");
inline const QString kAjusteRfcPrueba1 = QStringLiteral("RfcPruebaCertificado1");
inline const QString kAjusteRfcPrueba2 = QStringLiteral("RfcPruebaCertificado2");
inline const QString kRfcPrueba1PorOmision = QStringLiteral("EKU9003173C9");
inline const QString kRfcPrueba2PorOmision = QStringLiteral("AAA010101AAA");

// The two RFCs, from the settings store or their defaults.
QStringList RfcsCertificadoPrueba();

}  // namespace seal
