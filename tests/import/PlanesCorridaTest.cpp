// The bulk run's statements for one receipt, as the engine plans them: none reads the whole of a
// table that grows with the payroll (the staged rows, the run's record, the stored documents),
// so that each receipt costs the same in a payroll of a hundred thousand as in one of ten.
#include <gtest/gtest.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <functional>

#include "CorridaPrueba.h"
#include "NominasEstacionadas.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/IndicesSerieFolio.h"
#include "schema/StagingTablesLock.h"
#include "support/MotorPrueba.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace pruebaimportacion;

const QString kSerie = QStringLiteral("NOM");

struct Sentencia {
    QString sql;
    platform::db::Params params;
};

class PlanesCorridaTest : public BaseCorrida {
protected:
    // Whether the statement is one of the receipt `folio`: one of its bound values, or a
    // "FOLIO = n" of its text, is the folio.
    static bool deRecibo(const Sentencia& s, long long folio) {
        for (const platform::db::Param& p : s.params) {
            bool ok = false;
            const long long v = p.value().toString().trimmed().toLongLong(&ok);
            if (ok && v == folio) return true;
        }
        static const QRegularExpression literal(QStringLiteral("FOLIO\\s*=\\s*'?(\\d+)"),
                                                QRegularExpression::CaseInsensitiveOption);
        for (auto m = literal.globalMatch(s.sql); m.hasNext();)
            if (m.next().captured(1).toLongLong() == folio) return true;
        return false;
    }

    // The tables the plan of `s` reads whole, by upper-case name: a scan, or an index the engine
    // builds for the statement alone (which reads the table whole to build it).
    QStringList recorridos(const Sentencia& s) {
        return test::enServidor() ? recorridosServidor(s) : recorridosEmbebido(s);
    }

    QStringList recorridosEmbebido(const Sentencia& s) {
        // The plan names a table by its alias where the statement gives one.
        static const QRegularExpression tabla(
            QStringLiteral("\\b(?:FROM|JOIN|UPDATE|INTO)\\s+(\\w+)(?:\\s+(?:AS\\s+)?(\\w+))?"),
            QRegularExpression::CaseInsensitiveOption);
        static const QSet<QString> palabras = {"WHERE",  "ON",    "SET",   "INNER", "LEFT",
                                               "JOIN",   "CROSS", "ORDER", "GROUP", "VALUES",
                                               "SELECT", "USING", "LIMIT", "UNION", "DEFAULT"};
        QHash<QString, QString> nombres;
        for (auto m = tabla.globalMatch(s.sql); m.hasNext();) {
            const auto t = m.next();
            const QString nombre = t.captured(1).toUpper();
            nombres.insert(nombre, nombre);
            const QString alias = t.captured(2).toUpper();
            if (!alias.isEmpty() && !palabras.contains(alias)) nombres.insert(alias, nombre);
        }
        auto plan = db.query(QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql, s.params);
        if (!plan.ok()) return {QStringLiteral("sin plan: ") + plan.error()};
        static const QRegularExpression paso(QStringLiteral("^(SCAN|SEARCH) (\\w+)(.*)$"));
        QStringList r;
        while (plan.next()) {
            const auto m = paso.match(plan.text("detail"));
            if (!m.hasMatch()) continue;
            const QString nombre = m.captured(2).toUpper();
            if (m.captured(1) == QLatin1String("SCAN") ||
                m.captured(3).contains(QLatin1String("AUTOMATIC")))
                r << nombres.value(nombre, nombre);
        }
        return r;
    }

    // The statement with its bound values written in: the server's driver prepares a statement
    // that has any, and a prepared statement cannot be explained.
    static QString conValores(const Sentencia& s) {
        QString r;
        size_t siguiente = 0;
        bool enTexto = false;
        for (const QChar c : s.sql) {
            if (c == QLatin1Char('\'')) enTexto = !enTexto;
            if (c != QLatin1Char('?') || enTexto || siguiente >= s.params.size()) {
                r += c;
                continue;
            }
            const QVariant v = s.params[siguiente++].value();
            switch (v.typeId()) {
                case QMetaType::UnknownType:
                case QMetaType::QByteArray:
                    r += QStringLiteral("NULL");
                    break;
                case QMetaType::Int:
                case QMetaType::LongLong:
                case QMetaType::Double:
                case QMetaType::Bool:
                    r += v.toString();
                    break;
                case QMetaType::QDateTime:
                    r += v.toDateTime().toString(QStringLiteral("''yyyy-MM-dd HH:mm:ss''"));
                    break;
                default:
                    r += QLatin1Char('\'') +
                         v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
                         QLatin1Char('\'');
            }
        }
        return r;
    }

    // On the server, with sequential scans priced out: a table that still gets one, or an index
    // read whole, has no index for the statement's lookup, whatever the table's size.
    QStringList recorridosServidor(const Sentencia& s) {
        EXPECT_TRUE(db.exec(QStringLiteral("SET enable_seqscan = off")))
            << db.lastError().toStdString();
        QString json, error;
        {
            auto plan = db.query(QStringLiteral("EXPLAIN (FORMAT JSON) ") + conValores(s));
            if (plan.ok() && plan.next())
                json = plan.text(0);
            else
                error = plan.error();
        }
        EXPECT_TRUE(db.exec(QStringLiteral("RESET enable_seqscan")));
        if (json.isEmpty()) return {QStringLiteral("sin plan: ") + error};
        QStringList r;
        std::function<void(const QJsonObject&)> recorre = [&](const QJsonObject& n) {
            const QString tipo = n["Node Type"].toString();
            const bool entero =
                tipo == "Seq Scan" ||
                ((tipo == "Index Scan" || tipo == "Index Only Scan") && !n.contains("Index Cond"));
            if (entero && n.contains("Relation Name")) r << n["Relation Name"].toString().toUpper();
            for (const auto& h : n["Plans"].toArray()) recorre(h.toObject());
        };
        for (const auto& p : QJsonDocument::fromJson(json.toUtf8()).array())
            recorre(p.toObject()["Plan"].toObject());
        return r;
    }

    // Runs `corrida` with every statement of `db` observed; those of the receipt `folio` are
    // kept.
    void observa(long long folio, const std::function<void()>& corrida) {
        std::vector<Sentencia> todas;
        db.setStatementObserver([&](const QString& sql, const platform::db::Params& params) {
            todas.push_back({sql, params});
        });
        corrida();
        db.setStatementObserver({});
        for (const Sentencia& s : todas)
            if (deRecibo(s, folio)) delRecibo.push_back(s);
    }

    // The statements of the receipts seen (each once) that read whole a table growing with the
    // payroll (the staging tables, the run's record and every table that holds a document's
    // rows), as "TABLE: statement". `vistas` gets the statements looked at, `sobreCrecientes`
    // how many of them name such a table.
    QStringList leenEnteras(QSet<QString>* vistas, int* sobreCrecientes) {
        QSet<QString> crecen = {"IMPNOMI", "IMPNOMIEXPORTA", "IMPNOMIEXPORTA2", "IMPCORRIDA"};
        for (const QString& t : schema::TablasSerieFolio()) crecen.insert(t.toUpper());
        QStringList completos;
        *sobreCrecientes = 0;
        for (const Sentencia& s : delRecibo) {
            const QString inicio = s.sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
            if (!QStringList{"SELECT", "INSERT", "UPDATE", "DELETE", "WITH"}.contains(inicio) ||
                vistas->contains(s.sql))
                continue;
            vistas->insert(s.sql);
            bool creciente = false;
            for (const QString& t : crecen)
                creciente =
                    creciente || s.sql.contains(QRegularExpression(
                                     "\\b" + t + "\\b", QRegularExpression::CaseInsensitiveOption));
            *sobreCrecientes += creciente;
            for (const QString& t : recorridos(s))
                if (crecen.contains(t) || t.startsWith(QLatin1String("sin plan")))
                    completos << t + QStringLiteral(": ") + s.sql.left(160);
        }
        return completos;
    }

    static bool leeEstacionadas(const QSet<QString>& vistas) {
        return std::any_of(vistas.begin(), vistas.end(),
                           [](const QString& sql) { return sql.contains("FROM IMPNOMI WHERE"); });
    }

    // A pending run of one staged receipt that was never saved, as a stop leaves it.
    void dejaCorridaPendiente(long long folio) {
        QString error;
        ASSERT_TRUE(estacionada::inserta(db, estacionada::valida(kSerie, folio), &error))
            << error.toStdString();
        ASSERT_TRUE(schema::StagingTablesLock::ensureRunTable(db));
        ejecuta("INSERT INTO IMPCORRIDA (ORDEN, SERIE, FOLIO, ESTADO) VALUES (1, 'NOM', ?, 'N')",
                {folio});
    }

    void terminaPendiente(long long folio) {
        observa(folio, [&] {
            const auto r = importacion::TerminaCorridaPendiente(db, servicios());
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_EQ(r.timbrados, 1) << r.lineas.join('\n').toStdString();
        });
    }

    // The sign-in's schema steps, with no box.
    void entra() {
        test::ScriptedPrompt callado;
        schema::ActualizaBaseDatosEmpresa(db, {});
        EXPECT_TRUE(callado.shown().empty()) << callado.messages().join('\n').toStdString();
    }

    // IMPNOMI's indexes as their columns.
    QStringList indices() {
        QStringList r;
        for (const auto& i : db.indexes("IMPNOMI")) r << i.columns.join(',').toUpper();
        return r;
    }

    std::vector<Sentencia> delRecibo;
};

TEST_F(PlanesCorridaTest, NoStatementOfAReceiptReadsAWholeTableThatGrowsWithThePayroll) {
    pruebapac::ServidorPac pac("DFACTURE", esperado(), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    apunta(pac.direccion(""));
    // One receipt per run, so that the whole run is on this connection: the three kinds of the
    // valid receipts (overtime, subsidy and a related CFDI; bonus and severance), then one with
    // every row that hangs on a perception, deduction or other payment.
    const Fila todo = {{"P001G", "1000"},
                       {"P019G", "100"},
                       {"DIASHESIMPLES", 1},
                       {"HORASSIMPLES", 1},
                       {"HSTOT", "100"},
                       {"P014I", "100"},
                       {"P014DINCAI", 2},
                       {"P039E", "500"},
                       {"JB_TEXHIBICION", "500"},
                       {"P045E", "300"},
                       {"AT_VMERCADO", "300"},
                       {"AT_POTORGARSE", "200"},
                       {"P023G", "50"},
                       {"SI_TPAGADO", "50"},
                       {"D006R", "50"},
                       {"DINCAPACIDADR", 1},
                       {"OP002", "10"},
                       {"SE_SCAUSADO", "15"},
                       {"OP004", "20"},
                       {"CSF_SALFAV", "100"},
                       {"CSF_ANIO", 2023},
                       {"CSF_RSFAV", "80"},
                       {"TIPOREGIMEN", "02 Sueldos"},
                       {"UUID_DOCREL", "6F1B1D2A-3C4E-4F50-8A9B-0C1D2E3F4A5B"}};
    const QList<long long> folios = {7002, 7003, 7004, 7005};
    for (long long folio : folios) {
        SCOPED_TRACE(folio);
        QString error;
        ASSERT_TRUE(estacionada::inserta(db,
                                         folio == 7005 ? estacionada::fila(kSerie, folio, todo)
                                                       : estacionada::valida(kSerie, folio),
                                         &error))
            << error.toStdString();
        observa(folio, [&] {
            const auto r = importacion::GeneraNominasImportadas(db, servicios());
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_EQ(r.noGuardados, 0) << r.lineas.join('\n').toStdString();
        });
    }
    EXPECT_EQ(pac.emitidos(), 4) << "every receipt stamped";
    // The finish of a run stopped before its receipt was saved.
    {
        const long long folio = 7006;
        dejaCorridaPendiente(folio);
        terminaPendiente(folio);
    }

    QSet<QString> vistas;
    int sobreCrecientes = 0;
    const QStringList completos = leenEnteras(&vistas, &sobreCrecientes);
    // The run's statements were seen: the staged receipt's reads among them.
    EXPECT_GT(sobreCrecientes, 20);
    EXPECT_TRUE(leeEstacionadas(vistas));
    EXPECT_EQ(completos, QStringList());
    // What the runs stamped of the valid receipts is each a sound receipt (7005 carries every
    // hanging row for its statements, amounts the SAT's payroll rules would not take together).
    for (long long folio : {7002, 7003, 7004, 7006}) revisaTimbrado(folio);
}

// A run left unfinished in a staging table of the layout from before its index (none): the
// sign-in indexes it and keeps its rows, a second sign-in changes nothing, and its finish reads
// the staged receipt by its index.
TEST_F(PlanesCorridaTest, TheSignInIndexesTheStagedRowsOfAnUnfinishedRun) {
    pruebapac::ServidorPac pac("DFACTURE", esperado(), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    apunta(pac.direccion(""));
    ejecuta("DROP INDEX IX_IMPNOMI_SERIE_FOLIO");
    ASSERT_EQ(indices(), QStringList());
    const long long folio = 7009;
    dejaCorridaPendiente(folio);

    entra();
    EXPECT_EQ(indices(), QStringList{"SERIE,FOLIO"});
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM IMPNOMI WHERE FOLIO = ?", {folio}), 1);
    QStringList cambios;
    db.setStatementObserver([&](const QString& sql, const platform::db::Params&) {
        const QString inicio = sql.trimmed().section(' ', 0, 0).toUpper();
        if (inicio == "CREATE" || inicio == "DROP" || inicio == "ALTER") cambios << sql;
    });
    entra();
    db.setStatementObserver({});
    EXPECT_EQ(cambios, QStringList());
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM IMPNOMI WHERE FOLIO = ?", {folio}), 1);

    terminaPendiente(folio);
    QSet<QString> vistas;
    int sobreCrecientes = 0;
    const QStringList completos = leenEnteras(&vistas, &sobreCrecientes);
    EXPECT_TRUE(leeEstacionadas(vistas));
    EXPECT_EQ(completos, QStringList());
    revisaTimbrado(folio);
}

}  // namespace
