// The mail providers of the company window and their presets.
#include "company/ProveedoresCorreo.h"

#include <array>

namespace company {

namespace {

struct Proveedor {
    const char16_t* nombre;
    PresetCorreo preset;
};

// Each provider's public submission host; 465 takes TLS from the start, 587 upgrades with
// STARTTLS. Outlook.com no longer takes submissions on 25, so Hotmail uses 587.
const std::array<Proveedor, 6>& proveedores() {
    static const std::array<Proveedor, 6> lista = {{
        {u"Otro", {QString(), QStringLiteral("25"), false, false}},
        {u"Windows Live Hotmail",
         {QStringLiteral("smtp-mail.outlook.com"), QStringLiteral("587"), true, true}},
        {u"Gmail", {QStringLiteral("smtp.gmail.com"), QStringLiteral("465"), true, true}},
        {u"Yahoo", {QStringLiteral("smtp.mail.yahoo.com"), QStringLiteral("465"), true, true}},
        {u"Prodigy Telmex",
         {QStringLiteral("smtp.prodigy.net.mx"), QStringLiteral("587"), true, false}},
        {u"AOL", {QStringLiteral("smtp.aol.com"), QStringLiteral("587"), true, false}},
    }};
    return lista;
}

}  // namespace

const QStringList& ProveedoresCorreo() {
    static const QStringList nombres = [] {
        QStringList r;
        for (const Proveedor& p : proveedores()) r << QString::fromUtf16(p.nombre);
        return r;
    }();
    return nombres;
}

std::optional<PresetCorreo> PresetProveedor(const QString& proveedor) {
    for (const Proveedor& p : proveedores())
        if (proveedor == QString::fromUtf16(p.nombre)) return p.preset;
    return std::nullopt;
}

}  // namespace company
