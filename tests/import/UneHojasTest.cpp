// The join of the two staged sheets at the size of a large payroll: its result, and the plans the
// engine makes for its statements, which must read one row of the other sheet per row.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <functional>

#include "ImportacionPrueba.h"
#include "import/UneHojasImportadas.h"
#include "platform/Decimal.h"
#include "support/MotorPrueba.h"

namespace importprueba {
namespace {

constexpr int kRenglones = 10000;

// The RFC of worker `i`: distinct for every worker of the test.
QString rfcDe(int i) {
    static const char* kSigno = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const int dia = 1 + i % 28, mes = 1 + (i / 28) % 12, resto = i / 336;
    return QStringLiteral("PEGJ80%1%2%3%4A")
        .arg(mes, 2, 10, QLatin1Char('0'))
        .arg(dia, 2, 10, QLatin1Char('0'))
        .arg(QLatin1Char(kSigno[resto / 36 % 36]))
        .arg(QLatin1Char(kSigno[resto % 36]));
}

// How worker `i` stands on the sheets: spelled with trailing blanks or in lower case on one of
// them, missing from one, or given twice on the second.
struct Trabajador {
    QString exporta, exporta2;  // empty: not on that sheet
    bool doble = false;         // twice on the second sheet
};

Trabajador trabajador(int i) {
    const QString rfc = rfcDe(i);
    Trabajador t{rfc, rfc};
    if (i % 7 == 0) t.exporta2 = rfc + QStringLiteral("   ");
    if (i % 11 == 0) t.exporta = rfc.toLower() + QStringLiteral(" ");
    if (i % 1000 == 1) t.exporta2.clear();
    if (i % 1000 == 2) t.exporta.clear();
    if (i % 2500 == 3) t.doble = true;
    return t;
}

class UneHojasTest : public ImportacionPrueba {
protected:
    // The two sheets staged straight into their tables, as the loaders leave them.
    void estaciona() {
        platform::db::Transaction tx(db);
        ASSERT_TRUE(tx.ok()) << db.lastError().toStdString();
        std::vector<platform::db::Param> exporta, exporta2;
        for (int i = 0; i < kRenglones; ++i) {
            const Trabajador t = trabajador(i);
            if (!t.exporta.isEmpty())
                for (const platform::db::Param& p : std::initializer_list<platform::db::Param>{
                         i + 1, kSerie, t.exporta, QStringLiteral("TRABAJADOR %1").arg(i), 1, 0})
                    exporta.push_back(p);
            for (int k = 0; k < (t.doble ? 2 : 1) && !t.exporta2.isEmpty(); ++k)
                for (const platform::db::Param& p : std::initializer_list<platform::db::Param>{
                         t.exporta2, QStringLiteral("%1.25").arg(i), 1})
                    exporta2.push_back(p);
        }
        ASSERT_TRUE(db.insertRows(
            "IMPNOMIEXPORTA", {"FOLIO", "SERIE", "RFC", "NOMBRE", "BANDERA", "REGISTRAR"}, exporta))
            << db.lastError().toStdString();
        ASSERT_TRUE(db.insertRows("IMPNOMIEXPORTA2", {"RFC", "P001G", "BANDERA"}, exporta2))
            << db.lastError().toStdString();
        ASSERT_TRUE(tx.commit());
    }

    // The loops of an embedded-engine plan that run once per row of another loop and read their
    // whole table: a table loop after another at the same level, or one inside a correlated
    // subquery.
    QStringList recorridosInternos(const QString& sql) {
        struct Paso {
            int padre;
            QString detalle;
        };
        QHash<int, Paso> pasos;
        std::vector<int> orden;
        auto plan = db.query("EXPLAIN QUERY PLAN " + sql);
        EXPECT_TRUE(plan.ok()) << plan.error().toStdString();
        while (plan.next()) {
            const int id = static_cast<int>(plan.integer("id"));
            pasos.insert(id, {static_cast<int>(plan.integer("parent")), plan.text("detail")});
            orden.push_back(id);
        }
        const auto esTabla = [](const QString& d) {
            return d.startsWith("SCAN ") || d.startsWith("SEARCH ");
        };
        QStringList r;
        QSet<int> conTabla;  // parents with a table loop already
        for (const int id : orden) {
            const Paso& p = pasos[id];
            if (!esTabla(p.detalle)) continue;
            const bool interno =
                conTabla.contains(p.padre) || pasos.value(p.padre).detalle.startsWith("CORRELATED");
            conTabla.insert(p.padre);
            if (interno && p.detalle.startsWith("SCAN ")) r << p.detalle;
        }
        return r;
    }

    // The same on the server: a nested loop whose inner side, or a subplan run per row, reads a
    // staging table whole.
    QStringList recorridosInternosServidor(const QString& sql) {
        auto plan = db.query("EXPLAIN (FORMAT JSON) " + sql);
        EXPECT_TRUE(plan.ok()) << plan.error().toStdString();
        if (!plan.next()) return {"sin plan"};
        const QJsonArray todo = QJsonDocument::fromJson(plan.text(0).toUtf8()).array();
        QStringList r;
        std::function<void(const QJsonObject&, bool)> recorre = [&](const QJsonObject& n,
                                                                    bool porRenglon) {
            const QString tipo = n["Node Type"].toString();
            if (porRenglon && tipo == "Seq Scan" &&
                n["Relation Name"].toString().startsWith("impnomiexporta"))
                r << tipo + " " + n["Relation Name"].toString();
            const QJsonArray hijos = n["Plans"].toArray();
            // What the node says of its subplans, where a hashed one (run once) is named so.
            QJsonObject propio = n;
            propio.remove("Plans");
            const QString dicho = QString::fromUtf8(QJsonDocument(propio).toJson());
            for (int k = 0; k < hijos.size(); ++k) {
                const QJsonObject h = hijos[k].toObject();
                const QString nombre = h["Subplan Name"].toString();
                const bool subplan =
                    h["Parent Relationship"].toString() == "SubPlan" &&
                    !nombre.startsWith("hashed") &&
                    !dicho.contains(QRegularExpression("hashed " + nombre + "\\b"));
                recorre(h, porRenglon || subplan || (tipo == "Nested Loop" && k == 1));
            }
        };
        for (const auto& p : todo) recorre(p.toObject()["Plan"].toObject(), false);
        return r;
    }
};

TEST_F(UneHojasTest, DiezMilRenglonesSeUnenPorElIndiceDelRfc) {
    estaciona();
    std::vector<QString> sentencias;
    db.setStatementObserver([&](const QString& sql, const platform::db::Params&) {
        if (sql.contains("IMPNOMIEXPORTA")) sentencias.push_back(sql);
    });
    const auto r = import::UneHojasImportadas(db);
    db.setStatementObserver({});
    ASSERT_TRUE(r.ok) << r.error.toStdString();

    // What the sheets give, worker by worker: trailing blanks and case do not part a pair.
    int unidos = 0, duplicados = 0, soloExporta = 0, soloExporta2 = 0;
    for (int i = 0; i < kRenglones; ++i) {
        const Trabajador t = trabajador(i);
        if (t.exporta.isEmpty())
            ++soloExporta2;
        else if (t.exporta2.isEmpty())
            ++soloExporta;
        else if (t.doble)
            ++duplicados;
        else
            ++unidos;
    }
    ASSERT_GT(soloExporta, 0);
    ASSERT_GT(duplicados, 0);
    EXPECT_EQ(r.unidos, unidos);
    EXPECT_EQ(r.duplicados, duplicados);
    EXPECT_EQ(r.sinPareja.size(), soloExporta + soloExporta2);
    EXPECT_EQ(r.sinRecibo, soloExporta + soloExporta2 + duplicados);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM IMPNOMI")->toInt(), unidos);
    // A pair spelled apart on the two sheets keeps the Exporta row's RFC and the second's amounts.
    EXPECT_EQ(platform::Decimal::fromText(
                  db.scalar("SELECT P001G FROM IMPNOMI WHERE FOLIO = 78")->toString()),
              platform::Decimal::fromText("77.25"));
    EXPECT_EQ(db.scalar("SELECT RFC FROM IMPNOMI WHERE FOLIO = 78")->toString(),
              trabajador(77).exporta);

    // The join and both pairings, each planned with the index on the other sheet's key.
    int join = 0, pareos = 0;
    for (const QString& sql : sentencias) {
        join += sql.contains("INNER JOIN");
        pareos += sql.contains("NOT EXISTS");
        SCOPED_TRACE(sql.left(60).toStdString() + " … " + sql.right(140).toStdString());
        if (test::enServidor()) {
            EXPECT_EQ(recorridosInternosServidor(sql), QStringList());
        } else {
            EXPECT_EQ(recorridosInternos(sql), QStringList());
            if (sql.contains("INNER JOIN") || sql.contains("NOT EXISTS")) {
                auto plan = db.query("EXPLAIN QUERY PLAN " + sql);
                QString detalle;
                while (plan.next()) detalle += plan.text("detail") + "\n";
                EXPECT_TRUE(detalle.contains("_LLAVERFC")) << detalle.toStdString();
            }
        }
    }
    EXPECT_EQ(join, 1);
    EXPECT_EQ(pareos, 2);
}

}  // namespace
}  // namespace importprueba
