// A table step whose CREATE fails (a view holds the table's name) shows exactly that table's
// box and still makes the tables after it; a lost connection reports every table.
#include <gtest/gtest.h>

#include <functional>

#include "CompanyLoadDatabase.h"
#include "schema/CreaTablaCancelacion.h"
#include "schema/CreaTablaTrabajadores.h"
#include "schema/CreaTablasCFDI33.h"
#include "schema/CreaTablasCatalogos40.h"
#include "schema/CreaTablasCatalogosNomina.h"
#include "schema/CreaTablasComercioExterior.h"
#include "schema/CreaTablasConsultaCancelacion.h"
#include "schema/CreaTablasMultiPac.h"
#include "schema/CreaTablasTemporales.h"

namespace {

using Step = std::function<void(platform::db::Connection&)>;

// Each case names a table that a view will occupy, so the step's CREATE for that table fails. next
// is a table later in the same step, dropped beforehand, so finding it again proves the step went
// on. text and title are the expected box. When described is set, text is only the box's opening.
struct Case {
    const char* view;
    Step step;
    const char* next;  // made although the view's table failed; nullptr when none follows
    QString text;
    const char* title;
    bool described = false;  // the database's description and a blank follow the text
};

// The plain box text most steps show; when described is false it must match the whole box exactly.
const QString kCreate = QStringLiteral("Ha ocurrio un Error al procesar el Create Table");

// Titles follow the step and the table, not only the step. Under CreaTablasCFDI33, a view at
// CAT_ADUANA gives TOLVEXFACF, while one at DATOS_RESPONSE or PACS gives TOLVEXCFDI. Both
// CreaTablasTemporales cases expect the text naming IMPNOMI, whichever of its tables the view
// holds.
std::vector<Case> cases() {
    return {
        {"TRABAJADORES", schema::CreaTablaTrabajadores, nullptr, kCreate, "TOLVEXFACF"},
        {"IMPNOMI", schema::CreaTablasTemporales, "IMPNOMIEXPORTA",
         "Ha ocurrio un Error al procesar el Create Table: IMPNOMI", "TOLVEXFACF", true},
        {"IMPNOMIEXPORTA2", schema::CreaTablasTemporales, nullptr,
         "Ha ocurrio un Error al procesar el Create Table: IMPNOMI", "TOLVEXFACF", true},
        {"CAT_ADUANA", schema::CreaTablasCFDI33, "CAT_CLAVEPRODSERV", kCreate, "TOLVEXFACF"},
        {"DATOS_RESPONSE", schema::CreaTablasCFDI33, "CAT_TIPOCADENAPAGO", kCreate, "TOLVEXCFDI"},
        {"PACS", schema::CreaTablasCFDI33, "USUARIOSPACS", kCreate, "TOLVEXCFDI"},
        {"CAT_ESTADOS", [](auto& db) { schema::CreaTablasComercioExterior(db); },
         "CAT_FRACCIONARANCELARIA", kCreate, "TOLVEXFACF"},
        {"TOLVEX_CONSUMOTIMBRADO", schema::CreaTablasMultiPac, "TOLVEX_MULTIPAC", kCreate,
         "TOLVEXFACF"},
        {"CAT_TIPOCONTRATO", schema::CreaTablasCatalogosNomina, "CAT_TIPOHORAS",
         "Ha ocurrio un Error al crear la tabla del catálogo Tipo Contrato", "VELSARIO"},
        {"ARECHAZO", schema::CreaTablasConsultaCancelacion, "CRELACIONADO", kCreate, "TOLVEXFACF"},
        {"CANCELACION", schema::CreaTablaCancelacion, nullptr, kCreate, "TOLVEXFACF"},
        {"CAT_PERIODICIDAD", schema::CreaTablasCatalogos40, "CAT_MESES", kCreate, "VELSARIO"},
    };
}

class CreateIfMissingTest : public loadtest::CompanyLoadDatabase {};

TEST_F(CreateIfMissingTest, AViewNamedLikeATableGivesThatTablesBoxAndTheNextTablesAreMade) {
    // Every table is made first, so each DROP TABLE below finds its table.
    loadQuietly();
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.view);
        // Dropping the table and making a view of the same name leaves the name taken, so the
        // step's CREATE for it fails.
        exec(QStringLiteral("DROP TABLE %1").arg(c.view));
        if (c.next) exec(QStringLiteral("DROP TABLE %1").arg(c.next));
        exec(QStringLiteral("CREATE VIEW %1 AS SELECT 1 AS X").arg(c.view));
        {
            test::ScriptedPrompt prompt;
            // Exactly one Ok is scripted, matching the single box asserted next.
            prompt.answer(platform::Answer::Ok);
            c.step(db);
            ASSERT_EQ(prompt.shown().size(), 1u) << prompt.messages().join('\n').toStdString();
            const auto box = prompt.last();
            // A described box starts with the expected text and is more than one character longer.
            // It ends in a space, as the database's description and a trailing blank are appended.
            if (c.described) {
                EXPECT_TRUE(box.text.startsWith(c.text)) << box.text.toStdString();
                EXPECT_GT(box.text.size(), c.text.size() + 1)
                    << "the database's description follows";
                EXPECT_TRUE(box.text.endsWith(' '));
            } else {
                EXPECT_EQ(box.text, c.text);
            }
            EXPECT_EQ(box.title, c.title);
            EXPECT_EQ(box.icon, platform::Icon::Critical);
        }
        if (c.next) {
            EXPECT_TRUE(db.tableExists(c.next));
        }
        // Put the table back for the next case.
        exec(QStringLiteral("DROP VIEW %1").arg(c.view));
        test::ScriptedPrompt quiet;
        c.step(db);
        EXPECT_TRUE(db.tableExists(c.view));
    }
}

// With the connection closed, every table's probe and create fail, and each box is answered. The
// 22nd table, DATOS_RESPONSE, has 0-based index 21, so its two boxes fall at 2*21 = 42 and 43. The
// last two boxes, 64 and 65, are the create boxes of PACS and USUARIOSPACS.
TEST_F(CreateIfMissingTest, ALostConnectionReportsEachTablesProbeAndCreate) {
    db.close();
    test::ScriptedPrompt prompt;
    // One Ok per expected box. A box beyond these 66 would have no scripted answer.
    for (int i = 0; i < 66; ++i) prompt.answer(platform::Answer::Ok);
    schema::CreaTablasCFDI33(db);
    ASSERT_EQ(prompt.shown().size(), 66u);
    const auto& shown = prompt.shown();
    EXPECT_EQ(shown[0].text,
              "Ha ocurrio un Error al procesar la conexion a FACVORN para el Create Table");
    EXPECT_EQ(shown[1].text, kCreate);
    // DATOS_RESPONSE, the 22nd table: probe box titled TOLVEXFACF, create box TOLVEXCFDI.
    EXPECT_EQ(shown[42].title, "TOLVEXFACF");
    EXPECT_EQ(shown[43].title, "TOLVEXCFDI");
    EXPECT_EQ(shown[48].text,
              "Ha ocurrio un Error al procesar la conexion a CFDIVORNF para el Create Table");
    // PACS and USUARIOSPACS have no probe box of their own.
    EXPECT_EQ(shown[64].text, kCreate);
    EXPECT_EQ(shown[65].text, kCreate);
    EXPECT_EQ(shown[65].title, "TOLVEXCFDI");
}

}  // namespace
