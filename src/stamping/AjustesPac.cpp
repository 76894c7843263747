// Reading the PACs' settings, passwords decrypted.
#include "stamping/AjustesPac.h"

#include <stdexcept>

#include "platform/Secrets.h"
#include "platform/Settings.h"

namespace stamping {

using platform::Settings;

QString AjusteTexto(const QString& clave, const QString& porOmision) {
    return Settings::value(kSeccionAjustes, clave, porOmision).trimmed();
}

QString AjusteSecreto(const QString& clave, const QString& porOmision) {
    if (!Settings::contains(kSeccionAjustes, clave)) return porOmision;
    const QString guardado = Settings::value(kSeccionAjustes, clave);
    if (guardado.isEmpty()) return {};
    if (platform::secrets::isEncrypted(guardado))
        return platform::secrets::decrypt(guardado).value_or(QString());
    // Typed into the store by hand: used, and kept encrypted from now on.
    GuardaAjusteSecreto(clave, guardado);
    return guardado;
}

QString PorQueNoAbreAjusteSecreto(const QString& clave) {
    if (!Settings::contains(kSeccionAjustes, clave)) return {};
    const QString guardado = Settings::value(kSeccionAjustes, clave);
    if (platform::secrets::whyNotOpened(guardado).isEmpty()) return {};
    // This user's own settings: only its own key opens them, so typing the value again mends it.
    return QStringLiteral(
               "La contraseña %1 de la configuración de este usuario (VELSARIO.conf, sección "
               "[VELSARIO]) no abre con su clave: se guardó con otra. Escríbala de nuevo ahí; se "
               "cifra al usarla.")
        .arg(clave);
}

bool GuardaAjusteSecreto(const QString& clave, const QString& valor) {
    try {
        Settings::setValue(kSeccionAjustes, clave, platform::secrets::encrypt(valor));
    } catch (const std::runtime_error&) {
        return false;
    }
    return Settings::sync();
}

}  // namespace stamping
