// The statements of the payroll catalogue windows.
#include "catalogs/EdicionCatalogos.h"

namespace catalogs {

namespace {

// For regimen this gives "SELECT ID,CLAVE,DESCRIPCION FROM REGIMENDECONTRATACION". The ID column
// comes first because `celda` counts from it.
QString listado(const ConfiguracionCatalogo& c) {
    return QStringLiteral("SELECT ") + c.columnas.join(QLatin1Char(',')) +
           QStringLiteral(" FROM ") + c.tabla;
}

// marcas(3) gives "?,?,?", and zero gives an empty string.
QString marcas(qsizetype n) {
    QStringList m;
    for (qsizetype i = 0; i < n; ++i) m << QStringLiteral("?");
    return m.join(QLatin1Char(','));
}

// The value of a field as it is bound: whole-number columns take a number.
platform::db::Param valor(const CampoCatalogo& campo, const QString& texto) {
    if (!campo.entero) return texto;
    bool ok = false;
    // Surrounding spaces are dropped, so " 12 " binds 12. Text that does not parse, such as "12a",
    // is bound as the text as typed and left for the database to reject.
    const long long n = texto.trimmed().toLongLong(&ok);
    return ok ? platform::db::Param(n) : platform::db::Param(texto);
}

// Returns false so callers can return it directly. A null `error` just discards the message.
bool falla(QString* error, const QString& texto) {
    if (error) *error = texto;
    return false;
}

}  // namespace

Consulta ConsultaCatalogo(Catalogo catalogo) { return {listado(Configuracion(catalogo)), {}}; }

// "50%_" becomes "50\%\_" and a backslash is doubled. This matches the ESCAPE '\' in
// BusquedaCatalogo.
QString EscapaPatronLike(const QString& texto) {
    QString r;
    r.reserve(texto.size());
    for (const QChar ch : texto) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            r += QLatin1Char('\\');
        r += ch;
    }
    return r;
}

Consulta BusquedaCatalogo(Catalogo catalogo, int opcion, const QString& texto) {
    const ConfiguracionCatalogo& c = Configuracion(catalogo);
    // A negative or too-large option index falls back to the unfiltered listing.
    if (opcion < 0 || opcion >= c.opciones.size()) return ConsultaCatalogo(catalogo);
    // The column comes from the catalogue's own options, the text is bound. A whole-number key
    // is matched by its digits: the column is read as text.
    return {listado(c) + QStringLiteral(" WHERE CAST(") + c.opciones[opcion].columna +
                QStringLiteral(" AS varchar(8000)) LIKE ? ESCAPE '\\'"),
            {EscapaPatronLike(texto) + QLatin1Char('%')}};
}

bool GuardaCatalogo(platform::db::Connection& cn, Catalogo catalogo, AccionCatalogo accion,
                    long long id, const QStringList& valores, QString* error) {
    const ConfiguracionCatalogo& c = Configuracion(catalogo);
    // A delete skips both the count check and the loop, so `valores` may be empty for it.
    if (accion != AccionCatalogo::Eliminar && valores.size() != c.campos.size())
        return falla(error, QStringLiteral("Faltan valores para ") + c.tabla);
    QStringList columnas;
    platform::db::Params params;
    for (qsizetype i = 0; i < c.campos.size() && accion != AccionCatalogo::Eliminar; ++i) {
        columnas << c.campos[i].columna;
        params.push_back(valor(c.campos[i], valores[i]));
    }
    QString sql;
    switch (accion) {
        case AccionCatalogo::Agregar:
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(c.tabla, columnas.join(QLatin1Char(',')), marcas(columnas.size()));
            break;
        case AccionCatalogo::Modificar:
            // With bancos this gives "UPDATE BANCOS SET CLAVE = ?, NOMBRECORTO = ?, NOMBRE = ?
            // WHERE ID = ?". The id is pushed after the field values to fill the last marker.
            sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?")
                      .arg(c.tabla, columnas.join(QStringLiteral(" = ?, ")));
            params.push_back(id);
            break;
        case AccionCatalogo::Eliminar:
            sql = QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(c.tabla);
            params.push_back(id);
            break;
    }
    if (!cn.exec(sql, params)) return falla(error, cn.lastError());
    // An insert is not checked for affected rows. For modify and delete, zero means no row had
    // that ID.
    if (accion != AccionCatalogo::Agregar && cn.rowsAffected() == 0)
        return falla(error,
                     QStringLiteral("El registro %1 ya no existe en %2").arg(id).arg(c.tabla));
    return true;
}

}  // namespace catalogs
