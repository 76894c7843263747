// The document search's statements.
#include "cancellation/BusquedaCancelacion.h"

#include <QRegularExpression>

#include "cfdi/TotalesRecibo.h"
#include "platform/Decimal.h"

namespace cancellation {

namespace {

// The table name is spliced into the statement text rather than bound, so only a plain identifier
// passes: "NOMINAS" does, while an empty name, one with a dot or a space, or one starting with a
// digit does not.
bool nombrePlano(const QString& tabla) {
    static const QRegularExpression plano(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plano.match(tabla).hasMatch();
}

// Stores the message where the caller asked for it and gives the empty result, so every failure
// path reads the same.
template <typename T>
std::optional<T> falla(const QString& texto, QString* error) {
    if (error) *error = texto;
    return std::nullopt;
}

// Every row overwrites the previous one, so the last match wins; no row leaves nullopt with
// `error` untouched, while a cursor error after the loop gives nullopt with `error` set.
std::optional<Trabajador> ultimo(platform::db::Cursor c, QString* error) {
    std::optional<Trabajador> encontrado;
    while (c.next()) encontrado = Trabajador{c.text(0), c.text(1)};
    if (!c.ok()) return falla<Trabajador>(c.error(), error);
    return encontrado;
}

}  // namespace

QString TextoCeldaCancelacion(const FilaCancelacion& fila, int columna) {
    // The action column is answered before the range check, so it reads "Cancelar" whatever the
    // row holds; a column outside the array gives empty text.
    if (columna == ccAccion) return QStringLiteral("Cancelar");
    if (columna < 0 || columna >= kColumnasCancelacion) return {};
    const QVariant& v = fila[static_cast<size_t>(columna)];
    if (v.isNull()) return columna == ccTotal ? QStringLiteral("0") : QString();
    const QString texto = v.toString();
    // Only text of at least ten characters with dashes at positions 4 and 7 is rearranged from
    // yyyy-mm-dd to dd/mm/yyyy, dropping any time part; other text is shown as stored.
    if (columna == ccFecha && texto.size() >= 10 && texto[4] == u'-' && texto[7] == u'-')
        return texto.mid(8, 2) + u'/' + texto.mid(5, 2) + u'/' + texto.left(4);
    // The amount as its value, whatever scale the engine hands it back with ("1500.0000").
    if (columna == ccTotal) {
        if (const auto d = platform::Decimal::parse(texto)) return d->toString();
    }
    return texto;
}

ConsultaCancelacion ArmaBusquedaCancelacion(const FiltrosCancelacion& f) {
    ConsultaCancelacion consulta;
    // An invalid table gives an empty text, which BuscaDocumentosCancelacion reports as an error
    // instead of running it.
    if (!nombrePlano(f.tabla)) return consulta;
    // The action column is the grid's own: NULL here keeps the columns in the grid's order. A
    // NULL CANCELADA is a live document, as the browser lists it.
    QString sql = QStringLiteral(
        "SELECT NULL,F.SERIE,F.FOLIO,F.FECHA,F.NOMBRE,"
        "CASE WHEN COALESCE(F.CANCELADA,0)=0 THEN CASE WHEN RTRIM(COALESCE(D.UUID,''))<>'' "
        "THEN CASE WHEN D.CODIGOCANCELACION='211' THEN 'En Proceso De Cancelación' "
        "WHEN D.CODIGOCANCELACION='214' THEN 'En Proceso De Cancelación' ELSE 'Timbrada' END "
        "ELSE 'Sin Timbrar' END ELSE 'Cancelada' END STATUS,"
        "F.SUCURSAL,F.TOTAL,D.UUID,F.RFC,D.CADENAORIG FROM ");
    sql += f.tabla;
    sql += QStringLiteral(
        " AS F INNER JOIN DATOSELECTRONICA AS D ON F.SERIE=D.SERIE AND F.FOLIO=D.FOLIO ");
    bool filtrada = false;
    // The first condition opens WHERE and each later one joins with AND; each pushes its value as
    // it appends its placeholder, so the ? marks and `valores` stay in the same order.
    const auto filtro = [&](const char* condicion, const platform::db::Param& valor) {
        sql += filtrada ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ");
        sql += QLatin1String(condicion);
        consulta.valores.push_back(valor);
        filtrada = true;
    };
    if (!f.nombre.isEmpty()) filtro("F.NOMBRE=? ", f.nombre.trimmed());
    if (!f.rfc.isEmpty()) filtro("F.RFC=? ", f.rfc.trimmed());
    if (!f.serie.isEmpty()) filtro("F.SERIE=? ", f.serie.trimmed());
    if (f.folio != 0) filtro("F.FOLIO=? ", f.folio);
    if (f.conFechas && f.desde.isValid() && f.hasta.isValid()) {
        // Stored as ISO text with the time: before the start of the day after the last one.
        filtro("F.FECHA>=? ", f.desde.toString(Qt::ISODate));
        // The upper bound joins the lower one directly, since filtro already wrote WHERE or AND
        // before it; its value is the day after `hasta`, so a row at any time of that last day
        // falls below it.
        sql += QStringLiteral("and F.FECHA<? ");
        consulta.valores.emplace_back(f.hasta.addDays(1).toString(Qt::ISODate));
    }
    sql += filtrada ? QStringLiteral(" ORDER BY  F.FOLIO ASC")
                    : QStringLiteral(" ORDER BY  F.SERIE,F.FOLIO ASC");
    consulta.texto = sql;
    return consulta;
}

bool BuscaDocumentosCancelacion(platform::db::Connection& db, const FiltrosCancelacion& filtros,
                                std::vector<FilaCancelacion>& filas, QString* error) {
    const ConsultaCancelacion consulta = ArmaBusquedaCancelacion(filtros);
    if (consulta.texto.isEmpty()) {
        if (error) *error = QStringLiteral("Tabla de documentos no válida: ") + filtros.tabla;
        return false;
    }
    auto c = db.query(consulta.texto, consulta.valores);
    // The sealed original string after the grid's columns: the total shown is the one it states.
    std::vector<QString> cadenas;
    // Rows are appended after any the caller already had; `primera` marks where this search's rows
    // begin, so cadenas[i] pairs with filas[primera + i].
    const size_t primera = filas.size();
    while (c.ok() && c.next()) {
        FilaCancelacion& fila = filas.emplace_back();
        for (int i = 0; i < kColumnasCancelacion; ++i) fila[static_cast<size_t>(i)] = c.value(i);
        cadenas.push_back(c.text(kColumnasCancelacion));
    }
    // A read error returns with the rows read so far still appended and their totals not yet
    // replaced.
    if (!c.ok()) {
        if (error) *error = c.error();
        return false;
    }
    // The finished cursor is dropped before the per-row total look-ups run on the same connection.
    c = platform::db::Cursor();
    for (size_t i = 0; i < cadenas.size(); ++i) {
        FilaCancelacion& fila = filas[primera + i];
        const auto total = cfdi::TotalSellado(db, fila[ccSerie].toString(),
                                              fila[ccFolio].toLongLong(), error, cadenas[i]);
        // A failing total stops the search: earlier rows keep their sealed total, later ones the
        // stored column, and `error` is whatever TotalSellado set.
        if (!total) return false;
        fila[ccTotal] = total->toString();
    }
    return true;
}

std::optional<QStringList> SeriesSucursales(platform::db::Connection& db, QString* error) {
    auto c = db.query(QStringLiteral("SELECT SERIEFACTURA FROM SUCURSALES"));
    QStringList lista;
    while (c.next()) {
        const QString serie = c.text(0);
        // A whitespace-only series counts as missing and becomes a single space; any other value
        // is kept untrimmed.
        lista << (serie.trimmed().isEmpty() ? QStringLiteral(" ") : serie);
    }
    if (!c.ok()) return falla<QStringList>(c.error(), error);
    return lista;
}

std::optional<ListasTrabajadores> LeeListasTrabajadores(platform::db::Connection& db,
                                                        QString* error) {
    ListasTrabajadores listas;
    auto rfcs = db.query(
        QStringLiteral("SELECT RFC FROM TRABAJADORES WHERE RFC IS NOT NULL ORDER BY RFC ASC"));
    while (rfcs.next()) listas.rfcs << rfcs.text(0);
    // Names are read only after the RFCs were read without error; either failure discards both
    // lists.
    if (!rfcs.ok()) return falla<ListasTrabajadores>(rfcs.error(), error);
    auto nombres = db.query(QStringLiteral(
        "SELECT NOMBRE FROM TRABAJADORES WHERE NOMBRE IS NOT NULL ORDER BY NOMBRE ASC"));
    while (nombres.next()) listas.nombres << nombres.text(0);
    if (!nombres.ok()) return falla<ListasTrabajadores>(nombres.error(), error);
    return listas;
}

std::optional<Trabajador> TrabajadorPorNombre(platform::db::Connection& db, const QString& nombre,
                                              QString* error) {
    return ultimo(db.query(QStringLiteral("SELECT RFC, NOMBRE FROM TRABAJADORES WHERE NOMBRE=?"),
                           {nombre.trimmed()}),
                  error);
}

std::optional<Trabajador> TrabajadorPorRFC(platform::db::Connection& db, const QString& rfc,
                                           QString* error) {
    return ultimo(db.query(QStringLiteral("SELECT RFC, NOMBRE FROM TRABAJADORES WHERE RFC=?"),
                           {rfc.trimmed()}),
                  error);
}

}  // namespace cancellation
