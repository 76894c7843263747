// The schema side of the main window's load: steps and hooks in their order, the foreign-trade
// box, a second run that changes nothing, and the migration's steps on another database.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "CompanyLoadDatabase.h"
#include "platform/DbLock.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "schema/ActualizaEstructuraBD.h"
#include "schema/ActualizaTablasCFDI33.h"
#include "schema/CreaTablaTrabajadores.h"
#include "schema/CreaTablasCFDI33.h"
#include "schema/CreaTablasTemporales.h"
#include "support/ArchivoPerdido.h"
#include "support/Catalogo.h"
#include "support/MotorPrueba.h"
#include "support/ProcesoPropio.h"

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

// A schema turn this session cannot take while no holder is seen may be another workstation's
// unseen: no step runs from here (two at once fail each other's statements), one box names the
// lock file and the reason, and the load goes on with every hook. Each sign-in says so once.
TEST_F(CompanyLoadOrderTest, ATurnThatCannotBeTakenRunsNoStepAndSaysWhyOnce) {
    if (db.isServer()) GTEST_SKIP() << "Solo en el motor incrustado: el bloqueo es un archivo";
    const QString archivo = db.fileFor(db.databaseName()) + ".esquema.lock";
    struct Caso {
        const char* nombre;
        bool carpeta;  // a folder at the lock file's path, else its write refused
        QString caja;
    };
    const Caso casos[] = {
        {"its file not writable here", false, test::razonArchivo(archivo, EACCES)},
        {"a folder at its path", true, test::razonArchivo(archivo, EISDIR)}};
    const int antes = progress();
    const QStringList definiciones = dump();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        QFile::remove(archivo);
        ASSERT_TRUE(test::vedaEscritura(archivo, caso.carpeta));
        for (int sesion = 0; sesion < 3; ++sesion) {
            QStringList events;
            const auto record = [&](const char* name) { return [&, name] { events << name; }; };
            schema::LoadHooks hooks;
            hooks.loadCompanyRow = record("loadCompanyRow");
            hooks.showCompany = record("showCompany");
            hooks.ActualizaUsuariosPacs = record("ActualizaUsuariosPacs");
            hooks.VerificaDenominacion = record("VerificaDenominacion");
            test::ScriptedPrompt prompt;
            prompt.answer(platform::Answer::Ok);
            schema::ActualizaBaseDatosEmpresa(db, hooks);
            ASSERT_EQ(prompt.messages().size(), 1) << prompt.messages().join('\n').toStdString();
            EXPECT_TRUE(prompt.messages().front().contains(caso.caja))
                << prompt.messages().front().toStdString();
            EXPECT_EQ(events, (QStringList{"loadCompanyRow", "showCompany", "ActualizaUsuariosPacs",
                                           "VerificaDenominacion"}));
            EXPECT_EQ(progress(), antes) << "no step ran";
        }
        EXPECT_EQ(dump(), definiciones);
        ASSERT_TRUE(test::devuelveEscritura(archivo, caso.carpeta));
    }
    loadQuietly();
    EXPECT_EQ(progress(), 11) << "the next sign-in that takes the turn runs every step";
}

// Boxes answered OK and kept, in a process where no test runs.
class CajasAnotadas : public platform::Prompt {
public:
    platform::Answer message(const QString& text, const QString&, platform::Icon,
                             platform::Buttons) override {
        textos << text;
        return platform::Answer::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString folder(const QString&, const QString&) override { return {}; }
    int showModal(QWidget*) override { return 0; }
    QStringList textos;
};

// The schema side of one sign-in to the company EMPRESA of the data folder `datos`, in a process
// of its own; what its boxes said, one a line.
[[maybe_unused]] const bool kEntraRegistrado =
    test::registraTrabajoPropio("entra-empresa", [](const QByteArray& e) {
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        platform::Settings::useFile(entrada["ajustes"].toString());
        platform::db::Connection db{QStringLiteral("entra")};
        db.setDataFolder(entrada["datos"].toString());
        if (!db.open(QStringLiteral("EMPRESA"))) return QByteArray("sin base de datos");
        CajasAnotadas cajas;
        platform::installPrompt(&cajas);
        schema::ActualizaBaseDatosEmpresa(db, {});
        platform::installPrompt(nullptr);
        db.close();
        return cajas.textos.join('\n').toUtf8();
    });

// Several sign-ins at once that cannot take the schema turn, a folder at its lock file's path:
// none runs a step beside the others, so none shows an upgrade error; each says why in one box.
TEST_F(CompanyLoadOrderTest, SignInsAtOnceWithoutTheTurnShowNoUpgradeErrorAndOneBoxEach) {
    if (db.isServer()) GTEST_SKIP() << "Solo en el motor incrustado: el bloqueo es un archivo";
    const QString archivo = db.fileFor(db.databaseName()) + ".esquema.lock";
    ASSERT_TRUE(QDir().mkdir(archivo));
    const int antes = progress();
    const QByteArray entrada =
        QJsonDocument(QJsonObject{{"datos", dir.path()}, {"ajustes", dir.filePath("settings.ini")}})
            .toJson();
    std::vector<std::unique_ptr<QProcess>> sesiones;
    for (int i = 0; i < 6; ++i)
        sesiones.push_back(test::arrancaProcesoPropio("entra-empresa", entrada));
    for (auto& sesion : sesiones) {
        ASSERT_TRUE(sesion->waitForFinished(180000));
        const auto dijo = test::leeProcesoPropio(*sesion);
        ASSERT_TRUE(dijo.has_value()) << sesion->readAllStandardError().toStdString();
        const QStringList cajas = QString::fromUtf8(*dijo).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(cajas.size(), 1) << dijo->toStdString();
        EXPECT_TRUE(cajas.front().contains(test::razonArchivo(archivo, EISDIR)))
            << cajas.front().toStdString();
    }
    EXPECT_EQ(progress(), antes) << "no step ran";
    ASSERT_TRUE(QDir().rmdir(archivo));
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
