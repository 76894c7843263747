// The schema side of the main window's load: steps and hooks in their order, the foreign-trade
// box, a second run that changes nothing, and the migration's steps on another database.
#include <gtest/gtest.h>

#include "CompanyLoadDatabase.h"
#include "schema/ActualizaEstructuraBD.h"
#include "schema/ActualizaTablasCFDI33.h"
#include "schema/CreaTablaTrabajadores.h"
#include "schema/CreaTablasCFDI33.h"
#include "schema/CreaTablasTemporales.h"
#include "support/Catalogo.h"
#include "support/MotorPrueba.h"

namespace {

class CompanyLoadOrderTest : public loadtest::CompanyLoadDatabase {
protected:
    // How far the load has got: the number of these, made in this order, that exist.
    int progress() {
        int made = 0;
        for (const char* table :
             {"TRABAJADORES", "NOMINAS", "TEMPCOMP_RELACIONADOS", "CAT_ADUANA", "COMERCIOEXTERIOR",
              "TOLVEX_MULTIPAC", "CAT_TIPONOMINA", "CANCELACION", "CAT_EXPORTACION"})
            made += db.tableExists(table);
        made += db.columnExists("USUARIOS", "p_visualizar_documentos");
        made += db.columnExists("CLAFIEL", "CERTIFICADO");
        return made;
    }

    // Definitions and rows of the whole database; storage pages apart, since the staging tables
    // are made afresh.
    QStringList dump() {
        // The embedded engine's catalogue keeps each definition's whole text.
        QStringList lines =
            test::enServidor()
                ? test::definiciones(db)
                : rows("SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
        for (const QString& table : db.tables())
            for (const QString& row :
                 rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table)))
                lines << table + '|' + row;
        return lines;
    }
};

TEST_F(CompanyLoadOrderTest, HooksRunBetweenTheStepsInTheLoadOrder) {
    QStringList events;
    const auto record = [&](const char* name) {
        return [&, name] { events << QStringLiteral("%1 %2").arg(name).arg(progress()); };
    };
    schema::LoadHooks hooks;
    hooks.loadCompanyRow = record("loadCompanyRow");
    hooks.showCompany = record("showCompany");
    hooks.ReportaActualizacion = record("ReportaActualizacion");
    hooks.AsignaFormatoCliente = record("AsignaFormatoCliente");
    hooks.ActualizaListaPacs = record("ActualizaListaPacs");
    hooks.ActualizaUrlsPacs = record("ActualizaUrlsPacs");
    hooks.ActualizaUsuariosPacs = record("ActualizaUsuariosPacs");
    hooks.VerificaCatalogos40 = record("VerificaCatalogos40");
    hooks.VerificaDenominacion = record("VerificaDenominacion");

    loadQuietly(hooks);

    EXPECT_EQ(events, (QStringList{"loadCompanyRow 3", "showCompany 5", "ReportaActualizacion 5",
                                   "AsignaFormatoCliente 5", "ActualizaListaPacs 6",
                                   "ActualizaUrlsPacs 6", "ActualizaUsuariosPacs 7",
                                   "VerificaCatalogos40 11", "VerificaDenominacion 11"}));
}

TEST_F(CompanyLoadOrderTest, OnlyAForeignTradeFailureShowsTheAlterTableBoxBeforeTheStatusBar) {
    const QString create = QStringLiteral("Ha ocurrio un Error al procesar el Create Table");
    struct Case {
        const char* view;
        QStringList boxes;
    };
    const Case cases[] = {
        {"COMERCIOEXTERIORMERCANCIA", {schema::kForeignTradeFailed}},
        {"CAT_INCOTERM", {create, schema::kForeignTradeFailed}},
        {"CAT_ADUANA", {create}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        newCompany(c.view);
        exec(QStringLiteral("CREATE VIEW %1 AS SELECT 1 AS X").arg(c.view));
        test::ScriptedPrompt prompt;
        for (int i = 0; i < c.boxes.size(); ++i) prompt.answer(platform::Answer::Ok);
        qsizetype boxesBeforeStatusBar = -1;
        schema::LoadHooks hooks;
        hooks.showCompany = [&] { boxesBeforeStatusBar = qsizetype(prompt.shown().size()); };
        schema::ActualizaBaseDatosEmpresa(db, hooks);
        EXPECT_EQ(prompt.messages(), c.boxes);
        EXPECT_EQ(boxesBeforeStatusBar, c.boxes.size());
        if (c.boxes.contains(schema::kForeignTradeFailed)) {
            EXPECT_EQ(prompt.last().title, "VELSARIO");
            EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
        }
    }
}

TEST_F(CompanyLoadOrderTest, ASecondRunChangesNothingAndShowsNothing) {
    loadQuietly();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM IMPNOMI"), QStringList{"0"});
    const QStringList before = dump();
    loadQuietly();
    EXPECT_EQ(dump(), before);
}

TEST_F(CompanyLoadOrderTest, TheMigrationStepsRunOnAnotherDatabaseHandle) {
    platform::db::Connection target("migracion");
    target.setDataFolder(dir.path());
    QString error;
    ASSERT_TRUE(schema::createDatabaseWith(target, "DESTINO", schema::baseSchemaSteps(false),
                                           "DESTINO", &error))
        << error.toStdString();
    {
        test::ScriptedPrompt prompt;
        schema::CreaTablaTrabajadores(target);
        schema::ActualizaEstructuraBD(target);
        schema::CreaTablasTemporales(target);
        schema::CreaTablasCFDI33(target);
        schema::ActualizaTablasCFDI33(target);
        EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
    }
    EXPECT_TRUE(target.tableExists("TRABAJADORES"));
    EXPECT_TRUE(target.tableExists("USUARIOSPACS"));
    EXPECT_TRUE(target.columnExists("PAGOS_DETDR", "CONTROL_RP"));
    EXPECT_EQ(db.databaseName(), "EMPRESA");
    EXPECT_FALSE(db.tableExists("TRABAJADORES")) << "the company in use is not touched";
    EXPECT_FALSE(db.tableExists("USUARIOSPACS"));
}

}  // namespace
