// The connection settings and the principal taxpayer kept in the settings store.
#include "shell/ModValidaAltaAtebAjustes.h"

#include <stdexcept>

#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "shell/TOLVEXServidor.h"
#include "shell/modEncriptar.h"

namespace ModValidaAltaAteb {

namespace {

using platform::Settings;
using shell::CajasAltaAteb;

// The scrambled values and the box each one belongs to, in the order they are saved.
struct Revuelto {
    // Settings key under kSeccion that holds this value.
    const char* clave;
    // Pointer to a member of CajasAltaAteb, so that one loop can read or write each box through
    // c.*r.caja instead of naming the ten boxes one by one.
    QString CajasAltaAteb::*caja;
};
// LeeAjustes and GuardaAjustes both walk this table, so a value added here is read and saved the
// same way; its key must also go into kClaves, or CopiaDeAjustes will not snapshot it and
// RestauraAjustes cannot undo it.
const Revuelto kRevueltos[] = {
    {"CopyRegC", &CajasAltaAteb::txtanombrede},   {"sRFC", &CajasAltaAteb::txtRFC},
    {"sDireccion", &CajasAltaAteb::txtDireccion}, {"sColonia", &CajasAltaAteb::txtColonia},
    {"sCiudad", &CajasAltaAteb::txtCiudad},       {"sDelegacion", &CajasAltaAteb::txtDelegacion},
    {"sEstado", &CajasAltaAteb::txtEstado},       {"sPais", &CajasAltaAteb::txtPais},
    {"sCP", &CajasAltaAteb::txtCodigoPostal},     {"sEmail", &CajasAltaAteb::txtEmail},
};

// Every key that GuardaAjustes writes: the four plain connection values, then the ten keys of
// kRevueltos in the same order.
const char* const kClaves[] = {"Server",  "UserName",   "Password", "Database", "CopyRegC",
                               "sRFC",    "sDireccion", "sColonia", "sCiudad",  "sDelegacion",
                               "sEstado", "sPais",      "sCP",      "sEmail"};

QString lee(const char* clave) { return Settings::value(kSeccion, QLatin1String(clave)); }

// The server login's password is kept as the other secrets are; what an older build left
// there was scrambled.
QString leePassword() {
    // A value that platform::secrets recognises is decrypted, and a failed decryption reads as
    // empty text; anything else goes through the same Encriptar call that LeeAjustes uses for the
    // scrambled taxpayer values.
    const QString guardado = lee("Password");
    if (platform::secrets::isEncrypted(guardado))
        return platform::secrets::decrypt(guardado).value_or(QString());
    return modEncriptar::Encriptar(guardado, modEncriptar::ClaveAjustes());
}

}  // namespace

void LeeAjustes(CajasAltaAteb& c) {
    // The key is fetched once and used for all ten scrambled values.
    const QString llave = modEncriptar::ClaveAjustes();
    c.txtServerName = lee("Server");
    c.txtUserName = lee("UserName");
    c.txtPassword = leePassword();
    c.txtDatabase = lee("Database");
    // Encriptar with the same key that GuardaAjustes used turns each stored value back into the
    // box text.
    for (const Revuelto& r : kRevueltos) c.*r.caja = modEncriptar::Encriptar(lee(r.clave), llave);
}

bool GuardaAjustes(const CajasAltaAteb& c, QString* error) {
    const QString llave = modEncriptar::ClaveAjustes();
    // The embedded files have no logins: only a server's password is kept, encrypted.
    QString password;
    // The encryption runs before any setValue, so a failure returns with the store untouched; for
    // a data folder the password stays empty, and that empty value overwrites any password saved
    // earlier.
    if (TOLVEX::EsServidor(c.txtServerName)) {
        try {
            password = platform::secrets::encrypt(c.txtPassword);
        } catch (const std::runtime_error& e) {
            if (error)
                *error = QStringLiteral("No se pudo cifrar la contraseña del servidor: %1")
                             .arg(QString::fromUtf8(e.what()));
            return false;
        }
    }
    Settings::setValue(kSeccion, QStringLiteral("Server"), c.txtServerName);
    Settings::setValue(kSeccion, QStringLiteral("UserName"), c.txtUserName);
    Settings::setValue(kSeccion, QStringLiteral("Password"), password);
    Settings::setValue(kSeccion, QStringLiteral("Database"), c.txtDatabase);
    for (const Revuelto& r : kRevueltos) {
        QString valor = c.*r.caja;
        // Only the street box is stored with its exterior and interior numbers joined by
        // ComponeCalle, because the number boxes have no key of their own; LeeAjustes therefore
        // gives back the joined street in txtDireccion.
        if (r.caja == &CajasAltaAteb::txtDireccion)
            valor = shell::ComponeCalle(c.txtDireccion, c.txtNumExterior, c.txtNumInterior);
        Settings::setValue(kSeccion, QLatin1String(r.clave), modEncriptar::Encriptar(valor, llave));
    }
    // Values already set are left in place when sync fails; undoing them is the caller's job,
    // through CopiaDeAjustes and RestauraAjustes.
    if (Settings::sync()) return true;
    if (error)
        *error = QStringLiteral("No se pudieron guardar los datos de conexión en la configuración");
    return false;
}

CopiaAjustes CopiaDeAjustes() {
    CopiaAjustes copia;
    // An absent key is recorded as nullopt rather than as empty text, so that the restore removes
    // it instead of writing an empty value.
    for (const char* clave : kClaves) {
        const QString k = QLatin1String(clave);
        copia.append({k, Settings::contains(kSeccion, k)
                             ? std::optional<QString>(Settings::value(kSeccion, k))
                             : std::nullopt});
    }
    return copia;
}

bool RestauraAjustes(const CopiaAjustes& copia) {
    // A key that was absent before the save is removed again, and every other key gets its old
    // text back.
    for (const auto& [clave, valor] : copia) {
        if (valor)
            Settings::setValue(kSeccion, clave, *valor);
        else
            Settings::remove(kSeccion, clave);
    }
    return Settings::sync();
}

}  // namespace ModValidaAltaAteb
