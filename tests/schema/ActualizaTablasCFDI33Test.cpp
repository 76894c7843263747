// The CFDI 3.3 column groups: statements of a group stand alone, rows that existed before get
// their payment numbers, and only the reporting groups show a box.
#include <gtest/gtest.h>

#include "CompanyLoadDatabase.h"
#include "schema/ActualizaTablasCFDI33.h"
#include "schema/CreaTablasCFDI33.h"

namespace {

// Every test starts from tables made by CreaTablasCFDI33. A ScriptedPrompt stays alive while they
// are created.
class ActualizaTablasCFDI33Test : public loadtest::CompanyLoadDatabase {
protected:
    void SetUp() override {
        CompanyLoadDatabase::SetUp();
        test::ScriptedPrompt quiet;
        schema::CreaTablasCFDI33(db);
    }
};

// With NOTASCARGO dropped, the other invoice tables still gain every listed column and no box is
// shown. The existing payment rows get PARTIDA 1 and CONTROL_RP 1.
TEST_F(ActualizaTablasCFDI33Test, AMissingTableKeepsNoOtherTableFromItsColumns) {
    exec("DROP TABLE NOTASCARGO");
    exec("INSERT INTO RECEPCION_PAGOS (SERIE, FOLIO) VALUES ('P', 1)");
    exec("INSERT INTO PAGOS_DETDR (SERIE, FOLIO) VALUES ('P', 1)");
    {
        test::ScriptedPrompt prompt;
        schema::ActualizaTablasCFDI33(db);
        EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
    }
    for (const char* table : {"FACTURAS", "NOTASCRED", "NOTASDESC"})
        for (const char* column :
             {"FORMAPAGO", "USOCFDI", "TOTALIMPUESTOSRETENIDOS", "FOLIODOC_SUSTITUCION"})
            EXPECT_TRUE(db.columnExists(table, column)) << table << '.' << column;
    EXPECT_EQ(rows("SELECT PARTIDA, CONTROL_RP FROM RECEPCION_PAGOS"), QStringList{"1|1"});
    EXPECT_EQ(rows("SELECT CONTROL_RP FROM PAGOS_DETDR"), QStringList{"1"});
}

// Three Ok answers are queued for the three expected boxes: two for the dropped ARTICULOS and one
// for RECEPCION_PAGOS, whose PARTIDA already exists. Folio 1 keeps PARTIDA 4 with a NULL
// CONTROL_RP, while folio 2's NULL becomes 1|1.
TEST_F(ActualizaTablasCFDI33Test, ReportingGroupsShowTheirBoxOnce) {
    exec("DROP TABLE ARTICULOS");
    exec("ALTER TABLE RECEPCION_PAGOS ADD COLUMN PARTIDA INT");
    exec("INSERT INTO RECEPCION_PAGOS (SERIE, FOLIO, PARTIDA) VALUES ('P', 1, 4), ('P', 2, NULL)");
    test::ScriptedPrompt prompt;
    for (int i = 0; i < 3; ++i) prompt.answer(platform::Answer::Ok);
    schema::ActualizaTablasCFDI33(db);
    EXPECT_EQ(prompt.messages(),
              (QStringList{"Ha ocurrio un Error al procesar el Alter Table para ARTICULOS",
                           "Ha ocurrio un Error al procesar el Alter Table para ARTICULOS",
                           "Ha ocurrio un Error al procesar el Alter Table para RECEPCION_PAGOS"}));
    // Every box shown here carries this title; only the last one is checked.
    EXPECT_EQ(prompt.last().title, "TOLVEXCFDI");
    EXPECT_EQ(rows("SELECT PARTIDA, CONTROL_RP FROM RECEPCION_PAGOS ORDER BY FOLIO"),
              (QStringList{"4|<null>", "1|1"}));
}

}  // namespace
