// The payroll catalogues' seeds and key changes on catalogues that already hold rows: seeds go
// only into empty catalogues, completions add only missing keys, and rows found by their ID
// change only while they hold what was seeded there.
#include "UpgradeDatabase.h"
#include "schema/PayrollTables.h"

namespace {

class CatalogSeedsTest : public test::UpgradeDatabase {
protected:
    // Creates a payroll catalogue before the upgrade runs, as an earlier program or the SAT
    // catalogue import would have left it.
    void createCatalog(const QString& name) {
        for (const auto& table : schema::payrollCatalogTables())
            if (table.name == name) return exec(schema::createStatement(table));
        FAIL() << "no catalogue " << name.toStdString();
    }
};

TEST_F(CatalogSeedsTest, ReseedKeepsTheOperatorsRegimesAndRenumbersNoRowItDidNotSeed) {
    createCatalog("REGIMENDECONTRATACION");
    for (const char* row : {"1|Asimilados a salarios", "2|Sueldos y salarios", "3|Jubilados",
                            "12|Mi regimen", "4|Pensionados"})
        exec("INSERT INTO REGIMENDECONTRATACION (CLAVE, DESCRIPCION) VALUES (?, ?)",
             {QString(row).section('|', 0, 0), QString(row).section('|', 1)});
    upgradeQuietly();

    // The first seed's rows are gone, the operator's row stays; the nine new rows took the IDs
    // 6 to 14, so the rows at 5 to 13 are not the seeded ones and none is renumbered.
    EXPECT_EQ(rows("SELECT ID, CLAVE, DESCRIPCION FROM REGIMENDECONTRATACION ORDER BY ID"),
              QStringList({"4|12|Mi regimen", "6|2|Sueldos y salarios", "7|3|Jubilados",
                           "8|4|Pensionados",
                           "9|5|Asimilados a salarios, Miembros de las Sociedades Cooperativas de "
                           "Producción.",
                           "10|6|Asimilados a salarios, Integrantes de Sociedades y Asociaciones "
                           "Civiles",
                           "11|7|Asimilados a salarios, Miembros de consejos directivos, de "
                           "vigilancia, consultivos, honorarios a administradores, comisarios y "
                           "gerentes generales.",
                           "12|8|Asimilados a salarios, Actividad empresarial (comisionistas)",
                           "13|9|Asimilados a salarios, Honorarios asimilados a salarios",
                           "14|10|Asimilados a salarios, Ingresos acciones o títulos valor",
                           "15|11|Asimilados otros", "16|99|Otro Regimen"}));

    const QStringList before = dump();
    upgradeQuietly();
    EXPECT_EQ(dump().join('\n').toStdString(), before.join('\n').toStdString())
        << "the keys step finds its rows elsewhere again and changes nothing";
}

TEST_F(CatalogSeedsTest, CataloguesHoldingRowsAreNotSeededAndCompletionsAddOnlyMissingKeys) {
    createCatalog("BANCOS");
    exec("INSERT INTO BANCOS (CLAVE, NOMBRECORTO, NOMBRE) VALUES ('002', 'BANAMEX', 'Banamex')");
    createCatalog("TIPODEDUCCION");
    for (const char* row : {"001|Seguridad social", "025|Ajuste propio", "023|Aportaciones"})
        exec("INSERT INTO TIPODEDUCCION (TIPO, CLAVE, CONCEPTO) VALUES (?, ?, ?)",
             {QString(row).left(3), QString(row).left(3), QString(row).mid(4)});
    upgradeQuietly();

    EXPECT_EQ(rows("SELECT ID, CLAVE, NOMBRE FROM BANCOS"), QStringList{"1|002|Banamex"});
    // Not seeded with 001 to 021; 022 and 024 to 101 complete it, each key once.
    EXPECT_EQ(one("SELECT COUNT(*), COUNT(DISTINCT CLAVE) FROM TIPODEDUCCION"), "81|81");
    EXPECT_EQ(rows("SELECT ID, CLAVE, CONCEPTO FROM TIPODEDUCCION WHERE ID <= 5 ORDER BY ID"),
              QStringList({"1|001|Seguridad social", "2|025|Ajuste propio", "3|023|Aportaciones",
                           "4|022|Impuestos Locales",
                           "5|024|Ajuste en Gratificación Anual (Aguinaldo) Exento"}));
    EXPECT_EQ(one("SELECT COUNT(*) FROM TIPODEDUCCION WHERE CLAVE BETWEEN '002' AND '021'"), "0");
    // The catalogues created now are seeded as usual.
    EXPECT_EQ(one("SELECT COUNT(*) FROM RIESGOPUESTO"), "5");
}

TEST_F(CatalogSeedsTest, RowsFoundByIdChangeOnlyWhileTheyHoldWhatWasSeededThere) {
    createCatalog("TIPOPERCEPCION");
    exec(
        "INSERT INTO TIPOPERCEPCION (TIPO, CLAVE, CONCEPTO) VALUES ('030', '030', 'Vales de "
        "restaurante')");
    createCatalog("TIPOINCAPACIDAD");
    exec("INSERT INTO TIPOINCAPACIDAD (CLAVE, DESCRIPCION) VALUES (1, 'Riesgo de trabajo')");
    exec("INSERT INTO TIPOINCAPACIDAD (CLAVE, DESCRIPCION) VALUES (7, 'Propia')");
    upgradeQuietly();

    // 029 to 039 complete the catalogue after its 030; the rows that then sit at the IDs of
    // the withdrawn keys 007, 008, 016, 017 and 018 are other keys and stay.
    QStringList keys;
    for (int k : {30, 29, 31, 32, 33, 34, 35, 36, 37, 38, 39, 44, 45, 46, 47, 48, 49, 50})
        keys << QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(rows("SELECT CLAVE FROM TIPOPERCEPCION ORDER BY ID"), keys);
    EXPECT_EQ(one("SELECT ID, CONCEPTO FROM TIPOPERCEPCION WHERE ID = 7"), "7|Ayuda para anteojos");

    EXPECT_EQ(rows("SELECT ID, CLAVE, " + test::claseGuardada("CLAVE") +
                   ", DESCRIPCION FROM TIPOINCAPACIDAD ORDER BY ID"),
              QStringList({"1|01|text|Riesgo de trabajo", "2|7|text|Propia"}));
}

// Once NOMINAS exists the payroll-tables step is over for good: an empty catalogue stays empty.
TEST_F(CatalogSeedsTest, NothingIsSeededOnceTheReceiptTableExists) {
    for (const auto& table : schema::payrollDocumentTables()) exec(schema::createStatement(table));
    for (const auto& table : schema::payrollCatalogTables()) exec(schema::createStatement(table));
    upgradeQuietly();
    EXPECT_EQ(one("SELECT (SELECT COUNT(*) FROM BANCOS) + (SELECT COUNT(*) FROM RIESGOPUESTO) + "
                  "(SELECT COUNT(*) FROM REGIMENDECONTRATACION) + "
                  "(SELECT COUNT(*) FROM TIPOINCAPACIDAD)"),
              "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM TIPOOTROPAGO"), "6") << "the later steps still run";
}

}  // namespace
