// The report windows' lists and worker look-ups.
#include "reports/ListasReporte.h"

namespace reports {

namespace {

// This word stands for every worker, both in the lists and in the look-ups.
const QString kTodos = QStringLiteral("Todos");

std::optional<QStringList> lista(platform::db::Connection& db, const QString& sql, QString* error) {
    auto c = db.query(sql);
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    QStringList l;
    while (c.next()) {
        if (l.isEmpty()) l << kTodos;
        l << c.text(0);
    }
    return l;
}

std::optional<Trabajador> busca(platform::db::Connection& db, const QString& sql,
                                const QString& valor, QString* error) {
    if (valor == kTodos) return Trabajador{kTodos, kTodos};
    auto c = db.query(sql, {valor});
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    std::optional<Trabajador> t;
    // Each matching row overwrites the previous one, so the last row the query returns wins. With
    // no match the result stays `nullopt` and `error` is not touched.
    while (c.next())
        t = Trabajador{c.text(QStringLiteral("RFC")), c.text(QStringLiteral("NOMBRE"))};
    return t;
}

}  // namespace

std::optional<ListasTrabajadores> LeeListasTrabajadores(platform::db::Connection& db,
                                                        QString* error) {
    ListasTrabajadores l;
    auto rfcs = lista(
        db,
        QStringLiteral("SELECT DISTINCT RFC FROM NOMINAS WHERE RFC IS NOT NULL ORDER BY RFC ASC"),
        error);
    if (!rfcs) return std::nullopt;
    auto nombres = lista(
        db,
        QStringLiteral(
            "SELECT DISTINCT NOMBRE FROM NOMINAS WHERE NOMBRE IS NOT NULL ORDER BY NOMBRE ASC"),
        error);
    if (!nombres) return std::nullopt;
    l.rfcs = *rfcs;
    l.nombres = *nombres;
    return l;
}

std::optional<QStringList> LeeSeriesSucursales(platform::db::Connection& db, bool sinVacias,
                                               QString* error) {
    // `COALESCE` makes a null series read as empty, so `sinVacias` can drop it. When `sinVacias`
    // is false, blank series are kept as they are.
    auto c = db.query(QStringLiteral("SELECT COALESCE(SERIEFACTURA, '') FROM SUCURSALES"));
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    QStringList l;
    while (c.next()) {
        const QString s = c.text(0);
        if (sinVacias && s.trimmed().isEmpty()) continue;
        l << s;
    }
    return l;
}

std::optional<Trabajador> BuscaTrabajadorPorRFC(platform::db::Connection& db, const QString& rfc,
                                                QString* error) {
    return busca(db, QStringLiteral("SELECT RFC, NOMBRE FROM NOMINAS WHERE RFC=?"), rfc, error);
}

std::optional<Trabajador> BuscaTrabajadorPorNombre(platform::db::Connection& db,
                                                   const QString& nombre, QString* error) {
    // The columns are read by name, so their order in the SELECT does not matter.
    return busca(db, QStringLiteral("SELECT NOMBRE, RFC FROM NOMINAS WHERE NOMBRE=?"), nombre,
                 error);
}

}  // namespace reports
