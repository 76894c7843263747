// Catalogue descriptions for the receipt.
#include "printing/ObtenDescripcionCatalogo.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace printing {

namespace {

// One selected column: its database name and the alias that the key/description filter matches.
struct Columna {
    const char* nombre;
    const char* alias;
};
// A catalogue table and its columns in SELECT order; the key must come first and the description
// second.
struct Catalogo {
    const char* tabla;
    std::vector<Columna> columnas;
};

// Table and column names come only from here; the key is always bound.
const std::vector<Catalogo>& catalogos() {
    static const std::vector<Catalogo> lista = {
        {"CAT_CLAVEPRODSERV", {{"C_CLAVEPRODSERV", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
        {"CAT_CLAVEUNIDAD", {{"C_CLAVEUNIDAD", "Clave"}, {"NOMBRE", "Descripcion"}}},
        {"CAT_METODOPAGO", {{"C_METODOPAGO", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
        {"CAT_MONEDA", {{"C_MONEDA", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
        {"CAT_OBJETOIMP", {{"C_OBJETOIMP", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
        {"CAT_REGIMENFISCAL", {{"C_REGIMENFISCAL", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
        {"CAT_TIPODECOMPROBANTE",
         {{"C_TIPODECOMPROBANTE", "Clave"}, {"DESCRIPCION", "Descripcion"}}},
        {"CAT_USOCFDI",
         {{"C_USOCFDI", "Clave"},
          {"DESCRIPCION", "Descripcion"},
          {"C_RegimenFiscalReceptor", "RegimenFiscalRecepto"}}},
    };
    return lista;
}

}  // namespace

std::optional<QString> ObtenDescripcionCatalogo(platform::db::Connection& db, const QString& tabla,
                                                const QString& columna, const QString& valor,
                                                QString* error) {
    // Names are compared without regard to case. Each table name is listed once, so at most one
    // entry matches.
    const Catalogo* catalogo = nullptr;
    for (const Catalogo& c : catalogos())
        if (tabla.compare(QString::fromLatin1(c.tabla), Qt::CaseInsensitive) == 0) catalogo = &c;
    if (!catalogo) {
        if (error) *error = QStringLiteral("Catálogo desconocido: %1").arg(tabla);
        return std::nullopt;
    }
    // Each item starts with a space, so the joined list reads, for example, "SELECT C_MONEDA AS
    // Clave, DESCRIPCION AS Descripcion FROM CAT_MONEDA".
    QStringList lista;
    for (const Columna& c : catalogo->columnas)
        lista << QStringLiteral(" %1 AS %2")
                     .arg(QString::fromLatin1(c.nombre), QString::fromLatin1(c.alias));
    QString sql = QStringLiteral("SELECT") + lista.join(u',') + QStringLiteral(" FROM ") +
                  QString::fromLatin1(catalogo->tabla);
    platform::db::Params valores;
    // Only the aliases "Clave" and "Descripcion" add a WHERE clause. Any other `columna`,
    // including the third alias of CAT_USOCFDI, adds none, and the first row of the whole table is
    // returned.
    for (const Columna& c : catalogo->columnas)
        if (columna == QString::fromLatin1(c.alias) &&
            (columna == QLatin1String("Clave") || columna == QLatin1String("Descripcion"))) {
            sql +=
                QStringLiteral(" WHERE ") + QString::fromLatin1(c.nombre) + QStringLiteral("=? ");
            valores.emplace_back(valor.trimmed());
        }
    auto cursor = db.query(sql, valores);
    if (!cursor.ok()) {
        if (error) *error = cursor.error();
        return std::nullopt;
    }
    // No matching row is not an error: the result is an empty string, not nullopt.
    if (!cursor.next()) return QString();
    // Only the first two columns are used; the extra CAT_USOCFDI column is read but not printed.
    return cursor.text(0) + QStringLiteral(" - ") + cursor.text(1);
}

}  // namespace printing
