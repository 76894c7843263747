// A bulk run whose series' password, or whose PAC's, this session cannot open (the folder key it
// cannot read, values sealed under a key the company does not have): the place's fault is told
// in words and never paid for with the receipts, their folios or the staged rows.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "CorridaPrueba.h"
#include "import/FilasImportadas.h"
#include "platform/Clock.h"
#include "schema/StagingTablesLock.h"
#include "seal/ClaveLlave.h"
#include "seal/SecretosFueraDeAlcance.h"

namespace {

using namespace pruebaimportacion;
using test::Alcance;

const QString kSerie = QStringLiteral("NOM");
const QString kClaveAteb = QStringLiteral("Clave'Ateb&1");

struct Caso {
    const char* nombre;
    Alcance alcance;
};
const Caso kCasos[] = {{"the folder key unreadable", Alcance::CarpetaIlegible},
                       {"sealed under another folder's key", Alcance::OtraClave}};

class MaterialIlegibleTest : public BaseCorrida {
protected:
    void TearDown() override {
        platform::secrets::forgetSharedKeys();
        BaseCorrida::TearDown();
    }
    bool omite(const Caso& c) const {
        return c.alcance == Alcance::CarpetaIlegible && db.isServer();
    }
    // What says why, for each case: the key file that cannot be read, or the other key.
    void revisaMotivo(const QString& texto, const Caso& c, const test::SecretosFueraDeAlcance& s,
                      const QString& que) {
        EXPECT_TRUE(texto.contains(que)) << texto.toStdString();
        if (c.alcance == Alcance::CarpetaIlegible) {
            EXPECT_TRUE(texto.contains(s.archivoClave())) << texto.toStdString();
            EXPECT_TRUE(texto.contains("a quien administra la carpeta de datos"))
                << texto.toStdString();
        } else {
            EXPECT_TRUE(texto.contains("otra carpeta de datos")) << texto.toStdString();
        }
    }
    QStringList corrida() { return filas("SELECT FOLIO, ESTADO FROM IMPCORRIDA ORDER BY ORDEN"); }
    QStringList recibos() {
        return filas(
            "SELECT n.FOLIO, n.GENNOMINA, COALESCE(d.UUID, '') FROM NOMINAS n LEFT JOIN "
            "DATOSELECTRONICA d ON d.SERIE = n.SERIE AND d.FOLIO = n.FOLIO ORDER BY n.FOLIO");
    }
};

// A new run and the finish of a stopped one of three (two saved, one not): the series' password
// stops either before a receipt is saved or generated, in words, and the run stays to finish with
// its receipts, folios, record and staged rows. Once the password is typed again, the finish
// stamps all three.
TEST_F(MaterialIlegibleTest, ASeriesPasswordThisSessionCannotOpenLeavesTheRunToFinish) {
    long long base = 0;
    for (const Caso& c : kCasos) {
        for (const bool terminar : {false, true}) {
            SCOPED_TRACE(std::string(c.nombre) + (terminar ? ", finishing" : ", new run"));
            if (omite(c)) continue;
            pruebapac::ServidorPac pac("DFACTURE", esperado(),
                                       QJsonArray{QJsonObject{{"tipo", "100"}}},
                                       pruebapac::carpetaCa());
            apunta(pac.direccion(""));
            for (long long f = base + 1; f <= base + 3; ++f) estacionaValido(f);
            if (terminar) {
                ejecuta(
                    "INSERT INTO IMPCORRIDA (ORDEN, SERIE, FOLIO, ESTADO) "
                    "SELECT FOLIO, SERIE, FOLIO, 'N' FROM IMPNOMI");
                for (long long f = base + 1; f <= base + 2; ++f) {
                    platform::db::Transaction tx(db);
                    ASSERT_EQ(importacion::InsertaDocumentoImportado(
                                  db, kSerie, f, {platform::Clock::now(), "PRUEBAS", "EQUIPO1"}),
                              "");
                    ASSERT_TRUE(db.exec("UPDATE IMPCORRIDA SET ESTADO = 'S' WHERE FOLIO = ?", {f}));
                    ASSERT_TRUE(tx.commit());
                }
            }
            ASSERT_TRUE(schema::StagingTablesLock::ensureRunTable(db));
            test::SecretosFueraDeAlcance fuera(db, c.alcance);
            ejecuta("UPDATE CLAFIEL SET CLAVE = ? WHERE SERIE = ?",
                    {fuera.sella(nominaprueba::kPassword), kSerie});
            fuera.aplica();
            const QStringList guardados = recibos();
            const QStringList registro = corrida();

            const auto r = terminar ? importacion::TerminaCorridaPendiente(db, servicios())
                                    : importacion::GeneraNominasImportadas(db, servicios());
            EXPECT_FALSE(r.ok);
            revisaMotivo(r.error, c, fuera,
                         "la contraseña de su archivo key no se puede leer desde esta sesión");
            EXPECT_TRUE(r.error.contains("queda sin terminar")) << r.error.toStdString();
            EXPECT_EQ(recibos(), guardados) << "nothing saved, generated or deleted";
            EXPECT_EQ(cuenta("SELECT COUNT(*) FROM IMPNOMI"), 3);
            if (terminar)
                EXPECT_EQ(corrida(), registro);
            else
                EXPECT_EQ(corrida(), (QStringList{QStringLiteral("%1|N").arg(base + 1),
                                                  QStringLiteral("%1|N").arg(base + 2),
                                                  QStringLiteral("%1|N").arg(base + 3)}));
            EXPECT_TRUE(importacion::HayCorridaPendiente(db));
            EXPECT_TRUE(pac.peticiones().empty());
            EXPECT_EQ(cuenta("SELECT COUNT(*) FROM DATOS_RESPONSE WHERE FOLIO > ?", {base}), 0);

            // Typed again where the company's key opens it: the finish stamps each receipt once.
            fuera.deshace();
            ejecuta("UPDATE CLAFIEL SET CLAVE = ? WHERE SERIE = ?",
                    {seal::GuardaClaveLlave(nominaprueba::kPassword), kSerie});
            const auto fin = importacion::TerminaCorridaPendiente(db, servicios());
            ASSERT_TRUE(fin.ok) << fin.error.toStdString();
            for (long long f = base + 1; f <= base + 3; ++f) revisaTimbrado(f);
            EXPECT_EQ(pac.emitidos(), 3);
            EXPECT_FALSE(importacion::HayCorridaPendiente(db));
            base += 10;
        }
    }
}

// ATEB the only PAC active, its password out of this session's reach: each receipt is kept
// unstamped with its folio and its line says why; nothing goes to ATEB. With another PAC active
// that answers, a receipt it refuses goes as built.
TEST_F(MaterialIlegibleTest, AtebAloneWithAPasswordThisSessionCannotOpenKeepsTheReceipts) {
    long long base = 0;
    for (const Caso& c : kCasos) {
        for (const bool conOtro : {false, true}) {
            SCOPED_TRACE(std::string(c.nombre) + (conOtro ? ", DFACTURE active too" : ""));
            if (omite(c)) continue;
            pruebapac::ServidorPac ateb("ATEB", {}, QJsonArray{QJsonObject{{"tipo", "texto"}}},
                                        pruebapac::carpetaCa());
            pruebapac::ServidorPac dfacture(
                "DFACTURE", esperado(),
                QJsonArray{QJsonObject{{"tipo", "rechazo"},
                                       {"codigo", "301"},
                                       {"mensaje", "XML mal formado"},
                                       {"detalle", "Atributo 'Fecha' inválido"}}},
                pruebapac::carpetaCa());
            configuraAteb(ateb.direccion(""));
            configuraDfacture(dfacture.direccion("/WSTimbradoSOAP.svc"));
            activa(conOtro ? QStringList{"ATEB", "DFACTURE"} : QStringList{"ATEB"});
            const QList<long long> folios = {base + 1, base + 2, base + 3};
            for (long long f : folios) estacionaValido(f);
            test::SecretosFueraDeAlcance fuera(db, c.alcance);
            ejecuta("UPDATE VARSIS SET PASSWORDPAC = ?", {fuera.sella(kClaveAteb)});
            fuera.aplica();

            auto s = servicios();
            s.trabajadores = 2;
            const auto r = importacion::GeneraNominasImportadas(db, s);
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_TRUE(ateb.peticiones().empty());
            ASSERT_EQ(lineas.size(), 3) << lineas.join('\n').toStdString();
            for (int i = 0; i < 3; ++i) {
                const long long f = folios[i];
                if (conOtro) {
                    EXPECT_TRUE(lineas[i].startsWith(importacion::LineaError(kSerie, f, {})));
                    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM NOMINAS WHERE FOLIO = ?", {f}), 0);
                    continue;
                }
                EXPECT_TRUE(lineas[i].startsWith(importacion::LineaError(kSerie, f, {})))
                    << lineas[i].toStdString();
                revisaMotivo(lineas[i], c, fuera,
                             "La contraseña de timbrado de la empresa no se puede leer");
                EXPECT_TRUE(lineas[i].contains("se conserva sin timbrar, con su folio"))
                    << lineas[i].toStdString();
                EXPECT_EQ(fila("SELECT GENNOMINA, COALESCE(UUID, '') FROM NOMINAS n JOIN "
                               "DATOSELECTRONICA d ON d.SERIE = n.SERIE AND d.FOLIO = n.FOLIO "
                               "WHERE n.SERIE = ? AND n.FOLIO = ?",
                               {kSerie, f}),
                          "S|");
                EXPECT_TRUE(QFileInfo::exists(xmlDe(f))) << xmlDe(f).toStdString();
            }
            EXPECT_EQ(r.pendientes, conOtro ? 0 : 3);
            EXPECT_EQ(dfacture.peticiones().size(), conOtro ? 3u : 0u);
            base += 10;
        }
    }
}

}  // namespace
