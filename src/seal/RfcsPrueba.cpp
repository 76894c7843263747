// The test RFCs read from the settings store.
#include "seal/RfcsPrueba.h"

#include "platform/Settings.h"

namespace seal {

QStringList RfcsCertificadoPrueba() {
    using platform::Settings;
    return {Settings::value(kSeccionAjustes, kAjusteRfcPrueba1, kRfcPrueba1PorOmision),
            Settings::value(kSeccionAjustes, kAjusteRfcPrueba2, kRfcPrueba2PorOmision)};
}

}  // namespace seal
