// The capture window's lists read from the company's tables, with bound values only.
#include "payroll/ListasCaptura.h"

namespace payroll {

namespace {

// T cannot be deduced from the arguments, so each caller names it; the cursor's error is copied
// only when `error` is not null.
template <class T>
std::optional<T> falla(const platform::db::Cursor& c, QString* error) {
    if (error) *error = c.error();
    return std::nullopt;
}

}  // namespace

// NULL branches are skipped and repeats are dropped while keeping the order of first appearance;
// the contains check scans the whole list for each row.
std::optional<QStringList> Sucursales(platform::db::Connection& cn, QString* error) {
    auto c = cn.query(QStringLiteral("SELECT SUCURSAL FROM SUCURSALES"));
    if (!c.ok()) return falla<QStringList>(c, error);
    QStringList r;
    while (c.next())
        if (!c.value(0).isNull() && !r.contains(c.text(0))) r << c.text(0);
    return r;
}

// Only the first matching row is read; an unknown branch yields empty Regimen and Cp, not nullopt.
std::optional<DatosSucursal> LeeDatosSucursal(platform::db::Connection& cn, const QString& sucursal,
                                              QString* error) {
    auto c = cn.query(QStringLiteral("SELECT CP, REGIMEN FROM SUCURSALES WHERE SUCURSAL = ?"),
                      {sucursal});
    if (!c.ok()) return falla<DatosSucursal>(c, error);
    DatosSucursal d;
    if (c.next()) {
        d.Regimen = c.text(QStringLiteral("REGIMEN"));
        d.Cp = c.text(QStringLiteral("CP"));
    }
    return d;
}

// COALESCE turns NULL into an empty series and the trimmed check turns any blank, such as "  ",
// into a single " ".
std::optional<QStringList> SeriesNominaSucursal(platform::db::Connection& cn,
                                                const QString& sucursal, QString* error) {
    auto c =
        cn.query(QStringLiteral("SELECT COALESCE(SERIE,'') AS SERIE FROM CLAFIEL "
                                "WHERE SUCURSAL = ? AND TIPO_DOCUMENTO = 'Nominas' ORDER BY SERIE"),
                 {sucursal});
    if (!c.ok()) return falla<QStringList>(c, error);
    QStringList r;
    while (c.next()) {
        const QString serie = c.text(0);
        r << (serie.trimmed().isEmpty() ? QStringLiteral(" ") : serie);
    }
    return r;
}

// The column spliced into the SQL is always one of two fixed literals; rows whose column is NULL
// or empty are left out.
std::optional<std::vector<Trabajador>> ListaTrabajadores(platform::db::Connection& cn,
                                                         OrdenTrabajadores orden, QString* error) {
    const QString columna =
        orden == OrdenTrabajadores::PorRFC ? QStringLiteral("RFC") : QStringLiteral("NOMBRE");
    auto c = cn.query(QStringLiteral("SELECT ID, %1 FROM TRABAJADORES WHERE COALESCE(%1,'') <> '' "
                                     "ORDER BY %1 ASC")
                          .arg(columna));
    if (!c.ok()) return falla<std::vector<Trabajador>>(c, error);
    std::vector<Trabajador> r;
    while (c.next()) r.push_back({c.integer(0), c.text(1)});
    return r;
}

// BANCOS takes its description from NOMBRECORTO and the other catalogues from DESCRIPCION; the
// table and the column are always fixed literals, and each entry is the key, one space and the
// description.
std::optional<QStringList> EntradasCatalogo(platform::db::Connection& cn, CatalogoCaptura catalogo,
                                            QString* error) {
    QString tabla, descripcion = QStringLiteral("DESCRIPCION");
    switch (catalogo) {
        case CatalogoCaptura::RegimenContratacion:
            tabla = QStringLiteral("REGIMENDECONTRATACION");
            break;
        case CatalogoCaptura::Bancos:
            tabla = QStringLiteral("BANCOS");
            descripcion = QStringLiteral("NOMBRECORTO");
            break;
        case CatalogoCaptura::RiesgoPuesto:
            tabla = QStringLiteral("RIESGOPUESTO");
            break;
        case CatalogoCaptura::TipoIncapacidad:
            tabla = QStringLiteral("TIPOINCAPACIDAD");
            break;
    }
    auto c =
        cn.query(QStringLiteral("SELECT CLAVE, %1 FROM %2 ORDER BY ID").arg(descripcion, tabla));
    if (!c.ok()) return falla<QStringList>(c, error);
    QStringList r;
    while (c.next()) r << c.text(0) + QLatin1Char(' ') + c.text(1);
    return r;
}

// Only the first row is read; when no row matches, `existe` stays false and `uuid` stays empty.
std::optional<UuidDocumento> BuscaUuid(platform::db::Connection& cn, const QString& serie,
                                       long long folio, QString* error) {
    auto c =
        cn.query(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                 {serie, folio});
    if (!c.ok()) return falla<UuidDocumento>(c, error);
    UuidDocumento r;
    if (c.next()) {
        r.existe = true;
        r.uuid = c.text(0);
    }
    return r;
}

// Column names are uppercased, so callers can look fields up in upper case whatever case the
// driver reports; each row keeps the SELECT's column order.
std::optional<std::vector<std::vector<std::pair<QString, QVariant>>>> BuscaTrabajador(
    platform::db::Connection& cn, OrdenTrabajadores columna, const QString& texto,
    std::optional<long long> id, QString* error) {
    QString sql =
        QStringLiteral("SELECT * FROM TRABAJADORES WHERE ") +
        (columna == OrdenTrabajadores::PorRFC ? QStringLiteral("RFC") : QStringLiteral("NOMBRE")) +
        QStringLiteral(" = ?");
    platform::db::Params params{texto};
    // A given id adds a second bound condition, narrowing the match to that worker.
    if (id) {
        sql += QStringLiteral(" AND ID = ?");
        params.push_back(*id);
    }
    auto c = cn.query(sql, params);
    if (!c.ok()) return falla<std::vector<std::vector<std::pair<QString, QVariant>>>>(c, error);
    std::vector<std::vector<std::pair<QString, QVariant>>> filas;
    while (c.next()) {
        std::vector<std::pair<QString, QVariant>> fila;
        for (int i = 0; i < c.columnCount(); ++i)
            fila.emplace_back(c.columnName(i).toUpper(), c.value(i));
        filas.push_back(fila);
    }
    return filas;
}

}  // namespace payroll
