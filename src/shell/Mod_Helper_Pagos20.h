// Catalogue keys of the CFDI 4.0 combo boxes: finding an entry by key and turning a typed
// key or description into the catalogue's key.
#pragma once

#include <QString>
#include <QStringList>

namespace platform::db {
class Connection;
}

namespace Mod_Helper_Pagos20 {

// Position of the first entry whose key (the part before `delimitador`) or last part
// equals `clave` exactly, both trimmed; -1 when none does. Empty entries are skipped.
int IndiceItemCombo(const QStringList& entradas, const QString& clave, const QString& delimitador);

// Number of catalogues ValidaClaveCatalogo knows (indexes 0 to 14: CAT_FORMAPAGO ... CAT_IMPUESTO).
constexpr int kCatalogos = 15;

// The key of catalogue `indice` whose key equals `valor` ignoring case, or else whose
// description equals it ignoring case and accents ("efectivo" finds "01" of "Efectivo");
// trailing blanks are ignored. Empty when nothing matches, when the index is outside 0 to
// 14 (no query is sent) or when the query fails (the reason then goes to `error`).
QString ValidaClaveCatalogo(platform::db::Connection& cn, const QString& valor, int indice,
                            QString* error = nullptr);
// The same on the session's connection.
QString ValidaClaveCatalogo(const QString& valor, int indice, QString* error = nullptr);

}  // namespace Mod_Helper_Pagos20
