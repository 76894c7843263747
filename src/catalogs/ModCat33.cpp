// The entries of the SAT catalogue combos.
#include "catalogs/ModCat33.h"

#include <functional>

#include "shell/ModEstandarTexto.h"

namespace ModCat33 {

namespace {

// Runs the statement and turns each row into one entry through `texto`, in the order rows arrive;
// `error` is only written when a pointer is given.
std::optional<QStringList> lee(platform::db::Connection& cn, const QString& sql, QString* error,
                               const std::function<QString(const platform::db::Cursor&)>& texto) {
    auto c = cn.query(sql);
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    QStringList elementos;
    while (c.next()) elementos << texto(c);
    return elementos;
}

}  // namespace

std::optional<QStringList> ElementosFormaPago(platform::db::Connection& cn, QString* error) {
    return lee(
        cn, QStringLiteral("select C_FORMAPAGO,DESCRIPCION from CAT_FORMAPAGO"), error,
        [](const platform::db::Cursor& c) { return c.text(0) + QLatin1Char(' ') + c.text(1); });
}

std::optional<QStringList> ElementosMetodoPago(platform::db::Connection& cn, QString* error) {
    return lee(
        cn, QStringLiteral("select C_METODOPAGO,DESCRIPCION from CAT_METODOPAGO"), error,
        [](const platform::db::Cursor& c) {
            // The key and description are joined first, then cleaned and put in capitals as one
            // text.
            return ModEstandar::LimpiaCadena(c.text(0) + QLatin1Char(' ') + c.text(1)).toUpper();
        });
}

std::optional<QStringList> ElementosRegimenFiscal(platform::db::Connection& cn, QString* error) {
    return lee(cn, QStringLiteral("select C_REGIMENFISCAL,DESCRIPCION from CAT_REGIMENFISCAL"),
               error, [](const platform::db::Cursor& c) {
                   // Key and description joined by a spaced dash, unlike the single blank of the
                   // payment forms.
                   return c.text(0) + QStringLiteral(" - ") + c.text(1);
               });
}

std::optional<QStringList> ElementosEstados(platform::db::Connection& cn, QString* error) {
    // Only the first column, the key, becomes the entry; the description is read but not used.
    return lee(cn, QStringLiteral("select C_ESTADO,C_DESCRIPCION from CAT_ESTADOS"), error,
               [](const platform::db::Cursor& c) { return c.text(0); });
}

}  // namespace ModCat33
