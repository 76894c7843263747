// The next folio of a series in a branch, and the check that the branch holds the series.
#include "NominaPrueba.h"
#include "payroll/FolioNomina.h"
#include "platform/DbServer.h"
#include "support/ClusterPropio.h"
#include "support/MotorPrueba.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace nominaprueba;

class FolioNominaTest : public BaseNomina {
protected:
    void recibos(const QString& sucursal, std::initializer_list<long long> folios) {
        for (long long f : folios)
            inserta("NOMINAS", {{"SUCURSAL", sucursal}, {"SERIE", "A"}, {"FOLIO", f}});
    }
    long long siguiente(const QString& sucursal = kSucursal) {
        QString error;
        const auto f = payroll::traefolio(db, "Nomina", sucursal, "A", &error);
        EXPECT_TRUE(f) << error.toStdString();
        return f ? f->folio : -1;
    }
};

TEST_F(FolioNominaTest, NextFolioIsTheHighestOfTheSeriesPlusOne) {
    registraSerie("A");
    EXPECT_EQ(siguiente(), 1) << "no receipt yet";
    recibos(kSucursal, {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(siguiente(), 8);

    const struct {
        const char* caso;
        long long borrado;
        long long esperado;
    } casos[] = {
        {"the highest deleted: its folio comes back", 7, 7},
        {"one in the middle deleted: not reused", 3, 8},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        ejecuta("DELETE FROM NOMINAS WHERE SUCURSAL = ? AND SERIE = 'A' AND FOLIO = ?",
                {kSucursal, caso.borrado});
        EXPECT_EQ(siguiente(), caso.esperado);
        recibos(kSucursal, {caso.borrado});
    }

    recibos(kSucursal, {70000});  // folios are not 16-bit numbers
    EXPECT_EQ(siguiente(), 70001);
    const auto folio = payroll::traefolio(db, "Nomina", kSucursal, "A");
    ASSERT_TRUE(folio);
    EXPECT_EQ(folio->tablas.TablaDocumento, "NOMINAS");
    EXPECT_EQ(folio->tablas.TablaDetalle, "DETNOMINA");
}

// The detail tables and the electronic data know a receipt by series and folio: a series moved
// to another branch, or deleted and registered again under another, goes on from its highest folio
// so that no new receipt's rows join an older one's.
TEST_F(FolioNominaTest, ASeriesMovedToAnotherBranchGoesOnFromItsHighestFolio) {
    registraSerie("A", "SUR");
    recibos("SUR", {1, 2, 30});
    ejecuta("DELETE FROM CLAFIEL WHERE SERIE = 'A'");
    registraSerie("A");
    EXPECT_EQ(siguiente(), 31);
    recibos(kSucursal, {31});
    EXPECT_EQ(siguiente(), 32);
    EXPECT_EQ(siguiente("SUR"), 32) << "moved back, it still goes on";
}

TEST_F(FolioNominaTest, SeriesMissingFromTheRegistryGivesNoFolio) {
    recibos(kSucursal, {1, 2});
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    const auto folio = payroll::traefolio(db, "Nomina", kSucursal, "A");
    ASSERT_TRUE(folio);
    EXPECT_EQ(folio->folio, 0);
    EXPECT_EQ(prompt.last().text,
              "No hay folios de la Serie:\" A\" para NOMINAS , Ingrese nuevos "
              "Folios en Foliacion por favor.");
    EXPECT_EQ(prompt.last().title, "TOLVEXCFDI (validando folios)");
    EXPECT_EQ(prompt.last().icon, platform::Icon::Warning);
}

TEST_F(FolioNominaTest, TheBranchMustHoldTheSeries) {
    registraSerie("A");
    registraSerie("B", "SUR");
    EXPECT_EQ(payroll::ValidaSerieSucursal(db, "Nomina", kSucursal, "A"),
              std::optional<QString>("A"));

    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    EXPECT_FALSE(payroll::ValidaSerieSucursal(db, "Nomina", kSucursal, "B"));
    EXPECT_EQ(prompt.last().text,
              "No ha ingresado la Serie en Formato de Impresion para NOMINAS en "
              "los Datos de Contribuyente.");
    EXPECT_EQ(prompt.last().title, "TOLVEXCFDI (validando folios)");
}

}  // namespace

// With the server stopped under a signed-in program the capture's check of the series says the
// server cannot be reached, in the connection's words, not that the series is missing; once the
// server is back the same check passes.
TEST(FolioNominaServidor, AStoppedServerIsToldAsSuchNotAsAMissingSeries) {
    if (!test::enServidor())
        GTEST_SKIP() << "Necesita el servidor: VELSARIO_TEST_PG no está definida";
    test::ClusterPropio cluster;
    ASSERT_FALSE(cluster.conexion.isEmpty());
    const auto direccion = platform::db::ServerAddress::fromConnectionString(cluster.conexion);
    ASSERT_TRUE(direccion);
    platform::db::Connection db("serie-detenido");
    ASSERT_TRUE(db.connectServer(*direccion)) << db.lastError().toStdString();
    ASSERT_TRUE(db.buildDatabase("CFDISERIE", [](platform::db::Connection& b, QString*) {
        return b.exec("CREATE TABLE CLAFIEL (SUCURSAL varchar(50), SERIE varchar(25))") &&
               b.exec("INSERT INTO CLAFIEL (SUCURSAL, SERIE) VALUES ('MATRIZ', 'A')");
    })) << db.lastError().toStdString();
    ASSERT_TRUE(db.open("CFDISERIE")) << db.lastError().toStdString();
    ASSERT_EQ(payroll::ValidaSerieSucursal(db, "Nomina", "MATRIZ", "A"),
              std::optional<QString>("A"));

    ASSERT_TRUE(cluster.detiene());
    {
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        EXPECT_FALSE(payroll::ValidaSerieSucursal(db, "Nomina", "MATRIZ", "A"));
        const QString texto = prompt.last().text;
        EXPECT_TRUE(texto.startsWith(
            QStringLiteral("No se pudo conectar con el servidor de base de datos %1:%2.\n")
                .arg(direccion->host)
                .arg(direccion->port)))
            << texto.toStdString();
        EXPECT_EQ(texto.split('\n').size(), 2) << "the server's line below, nothing more";
        EXPECT_FALSE(texto.contains("No ha ingresado la Serie"));
    }

    ASSERT_TRUE(cluster.reanuda());
    EXPECT_EQ(payroll::ValidaSerieSucursal(db, "Nomina", "MATRIZ", "A"),
              std::optional<QString>("A"));
    db.close();
}
