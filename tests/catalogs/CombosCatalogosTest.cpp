// The catalogue combo fillers: entries per catalogue, the import hint of an empty catalogue,
// and what a failed read leaves.
#include <QComboBox>

#include "CatalogosPrueba.h"
#include "catalogs/Mod_Catalogos_Nomina.h"
#include "catalogs/forms/ModCat33Combos.h"
#include "catalogs/forms/Mod_Catalogos_NominaCombos.h"

namespace pruebacatalogos {
namespace {

// The combo's entry texts in their order, for comparing whole lists.
QStringList elementos(const QComboBox& combo) {
    QStringList r;
    for (int i = 0; i < combo.count(); ++i) r << combo.itemText(i);
    return r;
}

using CombosCatalogos = CatalogosPrueba;

// Each seeded catalogue lists key, a blank, then a description, in the table's own row order, as
// the SQL concatenation builds them.
TEST_F(CombosCatalogos, SeededCatalogsListKeyBlankAndDescription) {
    struct Caso {
        const char* nombre;
        const char* consulta;  // the entries as the table holds them
    };
    const Caso casos[] = {
        {"BANCO", "SELECT CLAVE || ' ' || NOMBRECORTO FROM BANCOS"},
        {"TIPOREGIMEN", "SELECT CLAVE || ' ' || DESCRIPCION FROM REGIMENDECONTRATACION"},
        {"RIESGOPUESTO", "SELECT CLAVE || ' ' || DESCRIPCION FROM RIESGOPUESTO"},
        {"TIPOINCAPACIDAD", "SELECT CLAVE || ' ' || DESCRIPCION FROM TIPOINCAPACIDAD"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QComboBox combo;
        // A fresh combo per catalogue, so entries from one case cannot leak into the next.
        ASSERT_TRUE(Mod_Catalogos_Nomina::LlenaComboCatalogoNomina(c.nombre, &combo));
        const QStringList esperados = consulta(c.consulta);
        // Guards against an empty catalogue, which would make the comparison pass trivially.
        ASSERT_FALSE(esperados.isEmpty());
        EXPECT_EQ(elementos(combo), esperados);
    }
    QComboBox bancos;
    Mod_Catalogos_Nomina::LlenaComboCatalogoNomina("BANCO", &bancos);
    // Banks use NOMBRECORTO; a seeded entry reads "002 BANAMEX".
    EXPECT_TRUE(elementos(bancos).contains("002 BANAMEX")) << "the short name, not the full one";
}

TEST_F(CombosCatalogos, EmptyCatalogGivesOnlyTheImportHintWithTheGivenName) {
    const char* nombres[][2] = {{"ESTADOS", "CAT_ESTADOS"},
                                {"TIPONOMINA", "CAT_TIPONOMINA"},
                                {"BANCO", "BANCOS"},
                                {"ORIGENRECURSO", "CAT_ORIGENRECURSO"}};
    for (const auto& n : nombres) {
        SCOPED_TRACE(n[0]);
        // The table emptied is not always named after the catalogue: BANCO clears BANCOS, and the
        // hint still reads "IMPORTAR CATÁLOGO DE BANCO".
        ejecuta(QStringLiteral("DELETE FROM ") + n[1]);
        QComboBox combo;
        ASSERT_TRUE(Mod_Catalogos_Nomina::LlenaComboCatalogoNomina(n[0], &combo));
        EXPECT_EQ(elementos(combo), QStringList{QStringLiteral("IMPORTAR CATÁLOGO DE ") + n[0]});
        EXPECT_TRUE(Mod_Catalogos_Nomina::EsAvisoImportacion(combo.itemText(0)));
        // ValorCatalogo maps the hint to an empty string, while a real entry such as "002 BANAMEX"
        // comes back whole.
        EXPECT_EQ(Mod_Catalogos_Nomina::ValorCatalogo(combo.itemText(0)), QString())
            << "the hint is never a value to store";
    }
    EXPECT_EQ(Mod_Catalogos_Nomina::ValorCatalogo("002 BANAMEX"), "002 BANAMEX");
}

// Traced: "Nómina ordinaria" becomes "Ordinaria"; the row with a NULL description is left out; the
// lower-case "nómina ordinaria" stays whole, so only the capitalised word is dropped; a NULL key
// with "Especial" still shows its description.
TEST_F(CombosCatalogos, PayrollTypeDropsTheWordNominaAndLeavesOutNullRows) {
    ejecuta("DELETE FROM CAT_TIPONOMINA");
    ejecuta(
        "INSERT INTO CAT_TIPONOMINA (C_TIPONOMINA, DESCRIPCION) VALUES ('O', 'Nómina "
        "ordinaria'), ('E', 'Nómina extraordinaria'), ('X', NULL), ('Z', 'nómina "
        "ordinaria'), (NULL, 'Especial')");
    QComboBox combo;
    ASSERT_TRUE(Mod_Catalogos_Nomina::LlenaComboCatalogoNomina("TIPONOMINA", &combo));
    EXPECT_EQ(elementos(combo),
              (QStringList{"Ordinaria", "Extraordinaria", "nómina ordinaria", "Especial"}));
}

TEST_F(CombosCatalogos, TwoPartEntriesLeaveOutRowsWithNeitherPartAndReadNullAsEmpty) {
    ejecuta("DELETE FROM CAT_TIPOHORAS");
    ejecuta(
        "INSERT INTO CAT_TIPOHORAS (C_TIPOHORAS, DESCRIPCION) VALUES ('01', 'Dobles'), "
        "(NULL, NULL), (NULL, 'Sin clave'), ('03', NULL)");
    QComboBox combo;
    ASSERT_TRUE(Mod_Catalogos_Nomina::LlenaComboCatalogoNomina("TIPOHORAS", &combo));
    // NULL parts read as empty but the blank between them stays: (NULL, 'Sin clave') gives " Sin
    // clave" and ('03', NULL) gives "03 "; only (NULL, NULL) is left out.
    EXPECT_EQ(elementos(combo), (QStringList{"01 Dobles", " Sin clave", "03 "}));
}

TEST_F(CombosCatalogos, UnknownOrLowerCaseNameLeavesTheComboAsItWas) {
    // Names match exactly and by catalogue name: the empty name, lower-case "banco" and the table
    // names BANCOS and CAT_ESTADOS all report success yet add nothing.
    for (const char* nombre : {"", "banco", "BANCOS", "CAT_ESTADOS"}) {
        SCOPED_TRACE(nombre);
        QComboBox combo;
        combo.addItem("previo");
        EXPECT_TRUE(Mod_Catalogos_Nomina::LlenaComboCatalogoNomina(nombre, &combo));
        EXPECT_EQ(elementos(combo), QStringList{"previo"});
    }
}

// The filler appends without clearing, so a second call repeats the whole list after the first.
TEST_F(CombosCatalogos, FillingTwiceListsEveryEntryTwice) {
    QComboBox combo;
    Mod_Catalogos_Nomina::LlenaComboCatalogoNomina("RIESGOPUESTO", &combo);
    const int una = combo.count();
    Mod_Catalogos_Nomina::LlenaComboCatalogoNomina("RIESGOPUESTO", &combo);
    ASSERT_GT(una, 0);
    EXPECT_EQ(combo.count(), 2 * una);
    // The first entry reappears at index una, where the second copy begins.
    EXPECT_EQ(combo.itemText(0), combo.itemText(una));
}

TEST_F(CombosCatalogos, FailedReadLeavesTheComboUnchangedAndSaysWhy) {
    // Dropping the table makes the read fail.
    ejecuta("DROP TABLE CAT_ESTADOS");
    QComboBox combo;
    combo.addItem("previo");
    QString error;
    EXPECT_FALSE(Mod_Catalogos_Nomina::LlenaComboCatalogoNomina("ESTADOS", &combo, &error));
    EXPECT_FALSE(error.isEmpty());
    // The SAT estados filler fails the same way and also leaves the combo's earlier entry in
    // place.
    EXPECT_FALSE(ModCat33::LlenaComboEstados(&combo, &error));
    EXPECT_EQ(elementos(combo), QStringList{"previo"});
}

// Traced: the payment method entry is upper-cased, with the parentheses and comma removed; the
// regime joins key and description with " - "; the payment form uses a single blank; a state shows
// only its key, "JAL".
TEST_F(CombosCatalogos, SatFillersShapeTheirEntries) {
    ejecuta(
        "INSERT INTO CAT_METODOPAGO (C_METODOPAGO, DESCRIPCION) VALUES ('PUE', 'Pago en una "
        "(sola) exhibición, contado')");
    ejecuta(
        "INSERT INTO CAT_REGIMENFISCAL (C_REGIMENFISCAL, DESCRIPCION) VALUES ('601', "
        "'General de Ley Personas Morales')");
    ejecuta("INSERT INTO CAT_FORMAPAGO (C_FORMAPAGO, DESCRIPCION) VALUES ('01', 'Efectivo')");
    ejecuta(
        "INSERT INTO CAT_ESTADOS (C_ESTADO, C_PAIS, C_DESCRIPCION) VALUES ('JAL', 'MEX', "
        "'Jalisco')");
    QComboBox metodo, regimen, forma, estados;
    ASSERT_TRUE(ModCat33::LlenaComboMetodoPago(&metodo));
    ASSERT_TRUE(ModCat33::LlenaComboRegimenFiscal(&regimen));
    ASSERT_TRUE(ModCat33::LlenaComboFormaPago(&forma));
    ASSERT_TRUE(ModCat33::LlenaComboEstados(&estados));
    EXPECT_TRUE(elementos(metodo).contains("PUE PAGO EN UNA SOLA EXHIBICIÓN CONTADO"))
        << str(elementos(metodo).join(" / "));
    EXPECT_TRUE(elementos(regimen).contains("601 - General de Ley Personas Morales"));
    EXPECT_TRUE(elementos(forma).contains("01 Efectivo"));
    EXPECT_TRUE(elementos(estados).contains("JAL"));
}

}  // namespace
}  // namespace pruebacatalogos
