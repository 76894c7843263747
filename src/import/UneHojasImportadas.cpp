#include "import/UneHojasImportadas.h"

#include <QSet>

#include "schema/StagingTables.h"

namespace import {

namespace {

// The key the server would compare: no trailing blanks, one case; the staging tables' index
// serves it, so the join and the pairings read one row of the other sheet per row.
QString llave(const QString& columna) { return schema::stagedRfcKey(columna); }

}  // namespace

UnionHojas UneHojasImportadas(platform::db::Connection& db) {
    UnionHojas r;
    auto falla = [&] {
        r.ok = false;
        r.error = db.lastError();
        return r;
    };

    // An RFC repeated on either sheet would join k x m rows under one folio.
    const QString repetidas =
        QStringLiteral(
            "SELECT %1 FROM IMPNOMIEXPORTA WHERE RFC IS NOT NULL GROUP BY %1 HAVING COUNT(*) > 1 "
            "UNION SELECT %2 FROM IMPNOMIEXPORTA2 WHERE RFC IS NOT NULL GROUP BY %2 HAVING "
            "COUNT(*) > 1")
            .arg(llave(QStringLiteral("RFC")), llave(QStringLiteral("RFC")));
    {
        auto c = db.query(
            QStringLiteral("SELECT RFC FROM IMPNOMIEXPORTA WHERE %1 IN (%2) ORDER BY FOLIO, RFC")
                .arg(llave(QStringLiteral("RFC")), repetidas));
        if (!c.ok()) return falla();
        QSet<QString> vistos;
        while (c.next()) {
            ++r.duplicados;
            const QString rfc = c.text(0);
            if (!vistos.contains(rfc.trimmed().toUpper())) {
                vistos.insert(rfc.trimmed().toUpper());
                r.rfcsDuplicados << rfc.trimmed();
            }
        }
    }
    if (r.duplicados > 0 &&
        !db.exec(
            QStringLiteral(
                "UPDATE IMPNOMIEXPORTA SET REGISTRAR = COALESCE(REGISTRAR, 0) + 1 WHERE %1 IN (%2)")
                .arg(llave(QStringLiteral("RFC")), repetidas)))
        return falla();

    // IMPNOMI's columns in order, each taken from the sheet that holds it; RFC, BANDERA and
    // REGISTRAR, on both, from the Exporta row.
    const auto destino = db.columns(QStringLiteral("IMPNOMI"));
    if (destino.empty()) {
        r.error = QStringLiteral("No existe la tabla IMPNOMI.");
        return r;
    }
    QSet<QString> deExporta;
    for (const auto& c : db.columns(QStringLiteral("IMPNOMIEXPORTA")))
        deExporta.insert(c.name.toUpper());
    QStringList nombres, fuentes;
    for (const auto& c : destino) {
        nombres << c.name;
        fuentes << (deExporta.contains(c.name.toUpper()) ? QStringLiteral("IE.")
                                                         : QStringLiteral("IE2.")) +
                       c.name;
    }
    const QString sql =
        QStringLiteral(
            "INSERT INTO IMPNOMI (%1) SELECT %2 FROM IMPNOMIEXPORTA AS IE INNER JOIN "
            "IMPNOMIEXPORTA2 AS IE2 ON %3 = %4 WHERE %3 NOT IN (%5)")
            .arg(nombres.join(QLatin1Char(',')), fuentes.join(QLatin1Char(',')),
                 llave(QStringLiteral("IE.RFC")), llave(QStringLiteral("IE2.RFC")), repetidas);
    if (!db.exec(sql)) return falla();
    r.unidos = db.rowsAffected();

    // A row without its pair leaves its folio unused: the report says which and why.
    const QString sinPar = QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 AS O WHERE %2 = %3)");
    {
        auto c = db.query(
            QStringLiteral(
                "SELECT FOLIO, RFC, COALESCE(REGISTRAR, 0) FROM IMPNOMIEXPORTA AS IE WHERE ") +
            sinPar.arg(QStringLiteral("IMPNOMIEXPORTA2"), llave(QStringLiteral("O.RFC")),
                       llave(QStringLiteral("IE.RFC"))) +
            QStringLiteral(" ORDER BY FOLIO"));
        if (!c.ok()) return falla();
        while (c.next()) {
            r.sinPareja << QStringLiteral(
                               "Folio %1 RFC %2: no tiene renglón en la hoja Exporta2; no se "
                               "generó su recibo")
                               .arg(c.text(0), c.text(1).trimmed());
            if (c.integer(2) == 0) ++r.sinRecibo;  // one with problems is counted below
        }
    }
    {
        auto c =
            db.query(QStringLiteral("SELECT RFC FROM IMPNOMIEXPORTA2 AS IE WHERE ") +
                     sinPar.arg(QStringLiteral("IMPNOMIEXPORTA"), llave(QStringLiteral("O.RFC")),
                                llave(QStringLiteral("IE.RFC"))) +
                     QStringLiteral(" ORDER BY RFC"));
        if (!c.ok()) return falla();
        while (c.next()) {
            r.sinPareja
                << QStringLiteral(
                       "RFC %1 de la hoja Exporta2: no tiene renglón en la hoja Exporta; no se "
                       "generó su recibo")
                       .arg(c.text(0).trimmed());
            ++r.sinRecibo;
        }
    }
    const auto conProblemas = db.scalar(
        QStringLiteral("SELECT COUNT(*) FROM IMPNOMIEXPORTA WHERE COALESCE(REGISTRAR, 0) <> 0"));
    if (!conProblemas) return falla();
    r.sinRecibo += conProblemas->toInt();
    r.ok = true;
    return r;
}

}  // namespace import
