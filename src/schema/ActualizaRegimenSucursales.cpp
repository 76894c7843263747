// The branch regime step.
#include "schema/ActualizaRegimenSucursales.h"

#include <utility>
#include <vector>

#include "platform/Text.h"

namespace schema {

namespace {

struct Regime {
    QString key;
    QString description;
};

// The first catalogue row whose key or description is the value, as the server's collations
// compared them: trailing blanks and case ignored, and accents too for the description.
QString keyOf(const std::vector<Regime>& catalogue, const QString& value) {
    const QString wanted = platform::text::trimRight(value);
    for (const Regime& r : catalogue)
        if (platform::text::trimRight(r.key).compare(wanted, Qt::CaseInsensitive) == 0 ||
            platform::text::equalsCaseAccentBlind(platform::text::trimRight(r.description), wanted))
            return r.key;
    return {};
}

}  // namespace

void ActualizaRegimenSucursales(platform::db::Connection& db) {
    std::vector<Regime> catalogue;
    {
        platform::db::Cursor c =
            db.query(QStringLiteral("SELECT C_REGIMENFISCAL, DESCRIPCION FROM CAT_REGIMENFISCAL"));
        if (!c.ok()) return;
        while (c.next()) catalogue.push_back({c.text(0), c.text(1)});
    }
    std::vector<std::pair<QString, QString>> branches;  // SUCURSAL, REGIMEN
    {
        platform::db::Cursor c =
            db.query(QStringLiteral("SELECT SUCURSAL, REGIMEN FROM SUCURSALES"));
        if (!c.ok()) return;
        while (c.next())
            if (!c.isNull(QStringLiteral("REGIMEN"))) branches.emplace_back(c.text(0), c.text(1));
    }
    for (const auto& [sucursal, regimen] : branches) {
        const QString key = keyOf(catalogue, regimen);
        // An unknown regime keeps its text: the company data window shows what to choose.
        if (key.trimmed().isEmpty() || key == regimen) continue;
        db.exec(QStringLiteral("UPDATE SUCURSALES SET REGIMEN = ? WHERE SUCURSAL = ?"),
                {key, sucursal});
    }
}

}  // namespace schema
