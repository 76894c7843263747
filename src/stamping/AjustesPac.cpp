// Reading the PACs' settings, passwords decrypted.
#include "stamping/AjustesPac.h"

#include <QDir>
#include <stdexcept>

#include "platform/Secrets.h"
#include "platform/Settings.h"

namespace stamping {

using platform::Settings;

QString AjusteTexto(const QString& clave, const QString& porOmision) {
    return Settings::value(kSeccionAjustes, clave, porOmision).trimmed();
}

QString AjusteSecreto(const QString& clave, const QString& porOmision) {
    // The box of a password that does not open says to write it again in the file: this session
    // reads what was written there meanwhile.
    Settings::reread();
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
    // Never told from a stale reading: the value may have been written again in the file.
    Settings::reread();
    if (!Settings::contains(kSeccionAjustes, clave)) return {};
    const QString guardado = Settings::value(kSeccionAjustes, clave);
    using platform::secrets::NotOpened;
    const NotOpened tipo = platform::secrets::whyNotOpenedKind(guardado);
    if (tipo == NotOpened::Opens) return {};
    const QString donde =
        QStringLiteral("La contraseña %1 de la configuración de este usuario (%2, sección [%3])")
            .arg(clave, QDir::toNativeSeparators(Settings::fileName()), kSeccionAjustes);
    // A value sealed for the databases, copied here by hand: its own words say why.
    if (tipo != NotOpened::OtherUsersKey)
        return donde + QStringLiteral(" no se puede leer. ") +
               platform::secrets::whyNotOpened(guardado);
    // This user's own settings: only its own key opens them, so typing the value again mends it.
    return donde + QStringLiteral(
                       " no abre con su clave (%1): se guardó con otra, la de otro usuario del "
                       "sistema o una que este ya no tiene. Escríbala de nuevo ahí; se cifra al "
                       "usarla.")
                       .arg(platform::secrets::keyFile());
}

QString PorQueNoAbreContrasenaPac(const QString& pac, const QString& clave) {
    const QString porQue = PorQueNoAbreAjusteSecreto(clave);
    if (porQue.isEmpty()) return {};
    return QStringLiteral("La contraseña del PAC %1 no se puede leer desde esta sesión.\n")
               .arg(pac) +
           porQue;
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
