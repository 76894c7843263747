// The mail providers the company window offers, with the outgoing-mail settings each presets.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace company {

struct PresetCorreo {
    QString servidor;  // empty for "Otro": the operator types the server
    QString puerto;
    bool autenticacion = false;
    bool ssl = false;
};

// The provider list in its order: "Otro", "Windows Live Hotmail", "Gmail", "Yahoo",
// "Prodigy Telmex", "AOL".
const QStringList& ProveedoresCorreo();

// The preset of the provider named exactly `proveedor` (case counts); nullopt for any other
// text, which leaves the mail settings as they are.
std::optional<PresetCorreo> PresetProveedor(const QString& proveedor);

}  // namespace company
