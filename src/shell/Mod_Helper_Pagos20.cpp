// Catalogue keys of the CFDI 4.0 combo boxes.
#include "shell/Mod_Helper_Pagos20.h"

#include <array>

#include "platform/Db.h"
#include "platform/Text.h"
#include "shell/Session.h"

namespace Mod_Helper_Pagos20 {

namespace {

// One catalogue: its table, its key column and the column compared when the key does not match.
struct Catalogo {
    const char* tabla;
    const char* clave;
    const char* descripcion;  // nullptr: the key alone is compared
};

// Indexes are fixed: callers pass them as numbers.
constexpr std::array<Catalogo, kCatalogos> kTablas = {{
    {"CAT_FORMAPAGO", "C_FORMAPAGO", "DESCRIPCION"},
    {"CAT_METODOPAGO", "C_METODOPAGO", "DESCRIPCION"},
    {"CAT_MONEDA", "C_MONEDA", "DESCRIPCION"},
    {"CAT_CLAVEPRODSERV", "C_CLAVEPRODSERV", "DESCRIPCION"},
    {"CAT_CLAVEUNIDAD", "C_CLAVEUNIDAD", "NOMBRE"},
    {"CAT_TIPODECOMPROBANTE", "C_TIPODECOMPROBANTE", "DESCRIPCION"},
    {"CAT_USOCFDI", "C_USOCFDI", "DESCRIPCION"},
    {"CAT_TIPORELACION", "C_TIPORELACION", "DESCRIPCION"},
    {"CAT_PAIS", "C_PAIS", "DESCRIPCION"},
    {"CAT_CODIGOPOSTAL", "C_CODIGOPOSTAL", nullptr},
    {"CAT_REGIMENFISCAL", "C_REGIMENFISCAL", "DESCRIPCION"},
    {"CAT_OBJETOIMP", "C_OBJETOIMP", "DESCRIPCION"},
    {"CAT_PERIODICIDAD", "C_PERIODICIDAD", "DESCRIPCION"},
    {"CAT_MESES", "C_MESES", "DESCRIPCION"},
    {"CAT_IMPUESTO", "C_IMPUESTO", "DESCRIPCION"},
}};

// Failure returns the same empty text as "no match"; only the error pointer tells the two apart.
QString falla(platform::db::Connection& cn, QString* error) {
    if (error) *error = cn.lastError();
    return {};
}

}  // namespace

int IndiceItemCombo(const QStringList& entradas, const QString& clave, const QString& delimitador) {
    for (int i = 0; i < entradas.size(); ++i) {
        const QString& entrada = entradas[i];
        if (entrada.isEmpty()) continue;
        // With an empty delimiter the whole entry is the only part, so it is both the first part
        // and the last.
        const QStringList partes =
            delimitador.isEmpty() ? QStringList{entrada} : entrada.split(delimitador);
        // Entries are tried in order and the first match wins. Example: "01 - Efectivo" split on
        // "-" gives "01 " and " Efectivo"; after trimming, clave "01" matches the first part and
        // "Efectivo" matches the last.
        if (partes.size() > 1 && partes.first().trimmed() == clave) return i;
        if (partes.last().trimmed() == clave) return i;
    }
    return -1;
}

QString ValidaClaveCatalogo(platform::db::Connection& cn, const QString& valor, int indice,
                            QString* error) {
    // No query is sent and error is not touched for an index outside the range.
    if (indice < 0 || indice >= kCatalogos) return {};
    const Catalogo& cat = kTablas[static_cast<size_t>(indice)];
    const QString tabla = QString::fromLatin1(cat.tabla);
    const QString clave = QString::fromLatin1(cat.clave);
    // Only trailing blanks are removed, so a value with leading blanks does not match its key.
    const QString buscado = platform::text::trimRight(valor);

    // The key column compares without regard to case, as the server's column collation did.
    // Names come from the table above; the value is bound.
    platform::db::Cursor porClave =
        cn.query(QStringLiteral("SELECT COALESCE(%1,'') AS CLAVE FROM %2 "
                                "WHERE %1 = ? COLLATE NOCASE LIMIT 1")
                     .arg(clave, tabla),
                 {buscado});
    if (!porClave.ok()) return falla(cn, error);
    // The key is returned as stored, so a key typed in a different case comes back in the
    // catalogue's own case.
    if (porClave.next()) return porClave.text(QStringLiteral("CLAVE"));
    // CAT_CODIGOPOSTAL has no description column, so an unmatched postal code ends here without a
    // second query.
    if (!cat.descripcion) return {};

    // SQLite cannot compare without accents, so the descriptions are compared here.
    platform::db::Cursor filas =
        cn.query(QStringLiteral("SELECT COALESCE(%1,'') AS CLAVE, %2 AS DESCRIPCION FROM %3")
                     .arg(clave, QString::fromLatin1(cat.descripcion), tabla));
    if (!filas.ok()) return falla(cn, error);
    while (filas.next()) {
        const QString descripcion =
            platform::text::trimRight(filas.text(QStringLiteral("DESCRIPCION")));
        // Descriptions also lose their trailing blanks before the case- and accent-blind
        // comparison.
        if (platform::text::equalsCaseAccentBlind(descripcion, buscado))
            return filas.text(QStringLiteral("CLAVE"));
    }
    return {};
}

QString ValidaClaveCatalogo(const QString& valor, int indice, QString* error) {
    return ValidaClaveCatalogo(shell::session().cnBaseDatos, valor, indice, error);
}

}  // namespace Mod_Helper_Pagos20
