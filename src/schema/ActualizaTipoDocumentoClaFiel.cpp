// The series document-type step.
#include "schema/ActualizaTipoDocumentoClaFiel.h"

#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace schema {

// Only series whose document type is blank are typed. A series present in several CLAFIEL rows is
// listed once, since the single UPDATE by SERIE covers them all.
void ActualizaTipoDocumentoClaFiel(platform::db::Connection& db) {
    // Everything is read before anything is written.
    QStringList untyped;
    {
        platform::db::Cursor c =
            db.query(QStringLiteral("SELECT SERIE, TIPO_DOCUMENTO FROM CLAFIEL"));
        if (!c.ok()) return;
        while (c.next()) {
            if (c.isNull(QStringLiteral("SERIE")) ||
                !c.text(QStringLiteral("TIPO_DOCUMENTO")).trimmed().isEmpty())
                continue;
            const QString serie = c.text(QStringLiteral("SERIE"));
            if (!untyped.contains(serie)) untyped << serie;
        }
    }
    std::vector<std::pair<QString, QString>> branches;  // SUCURSAL, SERIEFACTURA
    {
        platform::db::Cursor c =
            db.query(QStringLiteral("SELECT SUCURSAL, SERIEFACTURA FROM SUCURSALES"));
        if (!c.ok()) return;
        while (c.next())
            branches.emplace_back(c.text(QStringLiteral("SUCURSAL")),
                                  c.text(QStringLiteral("SERIEFACTURA")));
    }
    for (const QString& serie : untyped) {
        // The trimmed series is compared exactly with the untrimmed SERIEFACTURA, so series "A "
        // matches a branch holding "A" but not one holding "A ". With no break, the last matching
        // branch wins.
        const QString wanted = serie.trimmed();
        std::optional<QString> branch;
        for (const auto& [sucursal, serieFactura] : branches)
            if (serieFactura == wanted) branch = sucursal;
        // The WHERE uses the series as read, untrimmed, so it matches the stored rows.
        if (!branch) continue;
        // A failed update leaves that series for the next load; the others go on.
        db.exec(
            QStringLiteral("UPDATE CLAFIEL SET TIPO_DOCUMENTO = ?, SUCURSAL = ? WHERE SERIE = ?"),
            {QStringLiteral("Nominas"), *branch, serie});
    }
}

}  // namespace schema
