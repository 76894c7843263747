// What the company data window shows.
#include "company/DatosEmpresa.h"

namespace company {

namespace {

// Shared failure path: it uses the cursor's own error when it has one, otherwise the connection's
// last error; a null `error` only loses the message.
template <typename T>
std::optional<T> falla(platform::db::Connection& cn, const platform::db::Cursor& c,
                       QString* error) {
    if (error) *error = c.error().isEmpty() ? cn.lastError() : c.error();
    return std::nullopt;
}

// Names are put in capitals, and Fila::valor puts its lookup in capitals too, so a column is found
// whatever case the driver reports.
Fila filaDe(const platform::db::Cursor& c) {
    QVariantMap valores;
    for (int i = 0; i < c.columnCount(); ++i) valores.insert(c.columnName(i).toUpper(), c.value(i));
    return Fila(valores);
}

}  // namespace

bool Fila::esNulo(const QString& columna) const {
    const QVariant v = valor(columna);
    // An absent column gives an invalid QVariant, so it also counts as Null.
    return !v.isValid() || v.isNull();
}

QString Fila::texto(const QString& columna) const {
    return esNulo(columna) ? QString() : valor(columna).toString();
}

long long Fila::entero(const QString& columna) const {
    if (esNulo(columna)) return 0;
    bool ok = false;
    const long long n = valor(columna).toLongLong(&ok);
    // A value that does not convert, such as the text "abc", gives 0 just as a Null does.
    return ok ? n : 0;
}

platform::Decimal Fila::decimal(const QString& columna) const {
    if (esNulo(columna)) return platform::Decimal();
    const QVariant v = valor(columna);
    // A money column may come back as a binary number: read it through fixed notation.
    const QString t =
        v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 6) : v.toString();
    // fromText always gets plain digits: a double 12.5 arrives as "12.500000", never in exponent
    // form.
    return platform::Decimal::fromText(t);
}

std::optional<DatosEmpresa> LeeDatosEmpresa(platform::db::Connection& cn, QString* error) {
    DatosEmpresa datos;
    // Only the first row is read; with none, `varsis` stays nullopt and the call still succeeds.
    auto varsis = cn.query(QStringLiteral("SELECT * FROM VARSIS LIMIT 1"));
    if (!varsis.ok()) return falla<DatosEmpresa>(cn, varsis, error);
    if (varsis.next()) datos.varsis = filaDe(varsis);

    // COALESCE turns a Null IVA into 0 before it reaches the window.
    auto sucursal = cn.query(QStringLiteral(
        "SELECT SUCURSAL, REGIMEN, SERIEFACTURA, SERIENOTACREDITO, SERIENOTACARGO, "
        "SERIENOTADESCUENTO, SERIETRASLADO, COALESCE(IVA, 0) AS IVA FROM SUCURSALES LIMIT 1"));
    if (!sucursal.ok()) return falla<DatosEmpresa>(cn, sucursal, error);
    if (sucursal.next()) datos.sucursal = filaDe(sucursal);
    return datos;
}

std::optional<QStringList> EntradasRegimenFiscal(platform::db::Connection& cn, QString* error) {
    // There is no ORDER BY: entries follow whatever order the database returns.
    auto c = cn.query(QStringLiteral("SELECT C_REGIMENFISCAL, DESCRIPCION FROM CAT_REGIMENFISCAL"));
    if (!c.ok()) return falla<QStringList>(cn, c, error);
    QStringList entradas;
    while (c.next()) entradas << c.text(0) + QStringLiteral(" - ") + c.text(1);
    return entradas;
}

std::optional<QStringList> EntradasOrigenRecurso(platform::db::Connection& cn, QString* error) {
    auto c = cn.query(QStringLiteral("SELECT * FROM CAT_ORIGENRECURSO"));
    if (!c.ok()) return falla<QStringList>(cn, c, error);
    QStringList entradas;
    // hayFilas tells an empty catalogue from one whose keys are all Null: only the empty one gets
    // the import entry, while the other gives an empty list.
    bool hayFilas = false;
    while (c.next()) {
        hayFilas = true;
        if (!c.isNull(QStringLiteral("C_ORIGENRECURSO")))
            entradas << c.text(QStringLiteral("C_ORIGENRECURSO"));
    }
    if (!hayFilas) entradas << QStringLiteral("IMPORTAR CATÁLOGO DE ORIGENRECURSO");
    return entradas;
}

}  // namespace company
