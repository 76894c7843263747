// Reading a stored receipt's figures through the complement's own loader.
#include "cfdi/TotalesRecibo.h"

#include <QRegularExpression>

#include "cfdi/CargaNomina12.h"

namespace cfdi {

std::optional<TotalesRecibo> LeeTotalesRecibo(platform::db::Connection& db, const QString& serie,
                                              long long folio, QString* error) {
    // Which detail tables hold rows of the receipt, so that empty ones are not read.
    auto n = db.query(
        QStringLiteral(
            "SELECT N.*, "
            "EXISTS (SELECT 1 FROM DETNOMINAPERCEPCIONES WHERE SERIE = ? AND FOLIO = ?) "
            "AS HAY_PERCEPCIONES, "
            "EXISTS (SELECT 1 FROM DETNOMINAPERCEPCIONESJUBILACION WHERE SERIE = ? AND FOLIO = ?) "
            "AS HAY_JUBILACION, "
            "EXISTS (SELECT 1 FROM DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION "
            "WHERE SERIE = ? AND FOLIO = ?) AS HAY_SEPARACION, "
            "EXISTS (SELECT 1 FROM DETNOMINADEDUCCIONES WHERE SERIE = ? AND FOLIO = ?) "
            "AS HAY_DEDUCCIONES, "
            "EXISTS (SELECT 1 FROM DETNOMINAPERCEPCIONESOTROSPAGOS WHERE SERIE = ? AND FOLIO = ?) "
            "AS HAY_OTROSPAGOS, "
            "EXISTS (SELECT 1 FROM DETNOMINAINCAPACIDAD WHERE SERIE = ? AND FOLIO = ?) "
            "AS HAY_INCAPACIDADES, "
            "(SELECT RFC FROM VARSIS LIMIT 1) AS EMPRESA_RFC "
            "FROM NOMINAS N WHERE N.SERIE = ? AND N.FOLIO = ?"),
        {serie, folio, serie, folio, serie, folio, serie, folio, serie, folio, serie, folio, serie,
         folio});
    if (!n.ok()) {
        if (error) *error = QStringLiteral("No se pudo leer NOMINAS: ") + n.error();
        return std::nullopt;
    }
    if (!n.next()) {
        if (error)
            *error = QStringLiteral("No existe el recibo de nómina %1%2.").arg(serie).arg(folio);
        return std::nullopt;
    }
    auto nomina = CargaNomina12(db, n, serie, folio, n.text("EMPRESA_RFC"), error);
    if (!nomina) return std::nullopt;
    TotalesRecibo t{std::move(*nomina), {}};
    t.importes = ImportesDeNomina(t.nomina);
    return t;
}

namespace {

// A stored amount in cents as the document writes it. Counted first in millionths: the embedded
// engine keeps amounts as binary numbers (2.675 is 2.67499...), which the loader reads through
// their decimal text; six places hold every amount a money column keeps.
QString centavos(const QString& columna) {
    const QString u =
        QStringLiteral("CAST(ROUND(COALESCE(%1, 0) * 1000000) AS BIGINT)").arg(columna);
    return QStringLiteral(
               "CASE WHEN %1 >= 0 THEN (%1 + 5000) / 10000 ELSE -((5000 - %1) / 10000) END")
        .arg(u);
}

QString lineas(const QString& tabla, const QString& p, const QString& d, const QString& o,
               const QString& alias) {
    return QStringLiteral(
               "SELECT %1 AS P, %2 AS D, %3 AS O FROM %4 L WHERE L.SERIE = %5.SERIE AND "
               "L.FOLIO = %5.FOLIO")
        .arg(p, d, o, tabla, alias);
}

}  // namespace

QString ExpresionTotalRecibo(const QString& alias) {
    const QString cero = QStringLiteral("0");
    const QString todas =
        lineas(QStringLiteral("DETNOMINAPERCEPCIONES"),
               centavos(QStringLiteral("L.IMPORTEGRAVADO")) + QStringLiteral(" + ") +
                   centavos(QStringLiteral("L.IMPORTEEXENTO")),
               cero, cero, alias) +
        QStringLiteral(" UNION ALL ") +
        lineas(QStringLiteral("DETNOMINADEDUCCIONES"), cero,
               centavos(QStringLiteral("L.IMPORTEGRAVADO")), cero, alias) +
        QStringLiteral(" UNION ALL ") +
        lineas(QStringLiteral("DETNOMINAPERCEPCIONESOTROSPAGOS"), cero, cero,
               centavos(QStringLiteral("L.IMPORTE")), alias);
    // SubTotal (perceptions stated only above zero, plus other payments) less Descuento
    // (deductions stated only above zero), as ImportesDeNomina adds them.
    return QStringLiteral(
               "(SELECT (CASE WHEN SUM(X.P) > 0 THEN SUM(X.P) ELSE 0 END + COALESCE(SUM(X.O), 0) - "
               "CASE WHEN SUM(X.D) > 0 THEN SUM(X.D) ELSE 0 END) / 100.0 FROM (%1) X)")
        .arg(todas);
}

std::optional<platform::Decimal> TotalDeCadenaOriginal(const QString& cadena) {
    // Serie and Folio come before the date and may read "N"; between the date and the Total only
    // numbers and the currency's code stand.
    static const QRegularExpression fecha(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}$"));
    const QStringList campos = cadena.split(u'|');
    qsizetype desde = -1;
    for (qsizetype i = 0; i < campos.size(); ++i) {
        if (desde < 0) {
            if (fecha.match(campos[i]).hasMatch()) desde = i;
            continue;
        }
        if (i > desde + 1 && campos[i] == QLatin1String("N"))
            if (const auto total = platform::Decimal::parse(campos[i - 1])) return total;
    }
    return std::nullopt;
}

std::optional<platform::Decimal> TotalSellado(platform::db::Connection& db, const QString& serie,
                                              long long folio, QString* error,
                                              const std::optional<QString>& cadena) {
    QString sellada;
    if (cadena) {
        sellada = *cadena;
    } else {
        auto c = db.query(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = ? "
                                         "AND FOLIO = ?"),
                          {serie, folio});
        if (!c.ok()) {
            if (error) *error = QStringLiteral("No se pudo leer DATOSELECTRONICA: ") + c.error();
            return std::nullopt;
        }
        if (c.next()) sellada = c.text(0);
    }
    if (const auto total = TotalDeCadenaOriginal(sellada)) return total;
    const auto t = LeeTotalesRecibo(db, serie, folio, error);
    if (!t) return std::nullopt;
    return platform::Decimal::fromText(t->importes.Total);
}

}  // namespace cfdi
