// The connection settings and the principal taxpayer kept in the settings store.
#include "shell/ModValidaAltaAtebAjustes.h"

#include "platform/Settings.h"
#include "shell/modEncriptar.h"

namespace ModValidaAltaAteb {

namespace {

using platform::Settings;
using shell::CajasAltaAteb;

// The scrambled values and the box each one belongs to, in the order they are saved.
struct Revuelto {
    const char* clave;
    QString CajasAltaAteb::*caja;
};
const Revuelto kRevueltos[] = {
    {"CopyRegC", &CajasAltaAteb::txtanombrede},   {"sRFC", &CajasAltaAteb::txtRFC},
    {"sDireccion", &CajasAltaAteb::txtDireccion}, {"sColonia", &CajasAltaAteb::txtColonia},
    {"sCiudad", &CajasAltaAteb::txtCiudad},       {"sDelegacion", &CajasAltaAteb::txtDelegacion},
    {"sEstado", &CajasAltaAteb::txtEstado},       {"sPais", &CajasAltaAteb::txtPais},
    {"sCP", &CajasAltaAteb::txtCodigoPostal},     {"sEmail", &CajasAltaAteb::txtEmail},
};

const char* const kClaves[] = {"Server",  "UserName",   "Password", "Database", "CopyRegC",
                               "sRFC",    "sDireccion", "sColonia", "sCiudad",  "sDelegacion",
                               "sEstado", "sPais",      "sCP",      "sEmail"};

QString lee(const char* clave) { return Settings::value(kSeccion, QLatin1String(clave)); }

}  // namespace

void LeeAjustes(CajasAltaAteb& c) {
    const QString llave = modEncriptar::ClaveAjustes();
    c.txtServerName = lee("Server");
    c.txtUserName = lee("UserName");
    c.txtPassword = modEncriptar::Encriptar(lee("Password"), llave);
    c.txtDatabase = lee("Database");
    for (const Revuelto& r : kRevueltos) c.*r.caja = modEncriptar::Encriptar(lee(r.clave), llave);
}

bool GuardaAjustes(const CajasAltaAteb& c, QString* error) {
    const QString llave = modEncriptar::ClaveAjustes();
    Settings::setValue(kSeccion, QStringLiteral("Server"), c.txtServerName);
    Settings::setValue(kSeccion, QStringLiteral("UserName"), c.txtUserName);
    Settings::setValue(kSeccion, QStringLiteral("Password"), QString());
    Settings::setValue(kSeccion, QStringLiteral("Database"), c.txtDatabase);
    for (const Revuelto& r : kRevueltos) {
        QString valor = c.*r.caja;
        if (r.caja == &CajasAltaAteb::txtDireccion)
            valor = shell::ComponeCalle(c.txtDireccion, c.txtNumExterior, c.txtNumInterior);
        Settings::setValue(kSeccion, QLatin1String(r.clave), modEncriptar::Encriptar(valor, llave));
    }
    if (Settings::sync()) return true;
    if (error)
        *error = QStringLiteral("No se pudieron guardar los datos de conexión en la configuración");
    return false;
}

CopiaAjustes CopiaDeAjustes() {
    CopiaAjustes copia;
    for (const char* clave : kClaves) {
        const QString k = QLatin1String(clave);
        copia.append({k, Settings::contains(kSeccion, k)
                             ? std::optional<QString>(Settings::value(kSeccion, k))
                             : std::nullopt});
    }
    return copia;
}

bool RestauraAjustes(const CopiaAjustes& copia) {
    for (const auto& [clave, valor] : copia) {
        if (valor)
            Settings::setValue(kSeccion, clave, *valor);
        else
            Settings::remove(kSeccion, clave);
    }
    return Settings::sync();
}

}  // namespace ModValidaAltaAteb
