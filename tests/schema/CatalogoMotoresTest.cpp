// The master and a company database made and brought up to date on both engines leave the
// same catalogue: tables, columns with their SQL Server types, keys and indexes.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/Db.h"
#include "platform/Settings.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchemaCreation.h"
#include "schema/CreaBaseDeDatos.h"
#include "schema/CreaTablaTrabajadores.h"
#include "support/MotorPrueba.h"
#include "support/ScriptedPrompt.h"

namespace {

using platform::db::Connection;

// One line per column and per index, in a fixed order; index names are the engine's own and
// are left out.
QStringList catalogue(Connection& db) {
    QStringList lines;
    QStringList tables = db.tables();
    for (QString& t : tables) t = t.toUpper();
    tables.sort();
    for (const QString& table : tables) {
        for (const auto& c : db.columns(table))
            lines << QStringLiteral("%1.%2 %3 len=%4 prec=%5 scale=%6 chars=%7 %8 #%9")
                         .arg(table, c.name.toUpper(), c.dataType)
                         .arg(c.length)
                         .arg(c.precision)
                         .arg(c.scale)
                         .arg(c.charLength)
                         .arg(c.nullable ? "NULL" : "NOT NULL")
                         .arg(c.position);
        QStringList indexes;
        for (const auto& i : db.indexes(table))
            indexes << QStringLiteral("%1 %2%3(%4)")
                           .arg(table, i.primary ? "PRIMARY KEY " : "", i.unique ? "UNIQUE " : "",
                                i.columns.join(','));
        indexes.sort();
        lines << indexes;
    }
    return lines;
}

// The master database and company EMPRESA2 as the start-up and "new company" make them, then
// the company's load; the catalogue of each.
std::pair<QStringList, QStringList> build(Connection& db) {
    const auto created = schema::CreaBaseDeDatos(db);
    EXPECT_TRUE(created.ok()) << created.error.toStdString();
    EXPECT_TRUE(db.open(schema::kMasterDatabase)) << db.lastError().toStdString();
    const QStringList master = catalogue(db);
    QString error;
    EXPECT_TRUE(schema::createDatabaseWith(db, "EMPRESA2", schema::baseSchemaSteps(false),
                                           "EMPRESA2", &error))
        << error.toStdString();
    test::ScriptedPrompt quiet;
    schema::CreaTablaTrabajadores(db);
    schema::ActualizaBaseDatosEmpresa(db, {});
    return {master, catalogue(db)};
}

TEST(CatalogoMotores, CreacionYActualizacionDejanElMismoCatalogoEnAmbosMotores) {
    if (!test::enServidor())
        GTEST_SKIP() << "Compara con el servidor: VELSARIO_TEST_PG no está definida";
    QTemporaryDir archivos, servidor;
    ASSERT_TRUE(archivos.isValid() && servidor.isValid());
    platform::Settings::useFile(archivos.filePath("settings.ini"));
    test::mantieneArchivos(archivos.path());

    Connection embebido("catalogo-embebido");
    embebido.setDataFolder(archivos.path());
    ASSERT_FALSE(embebido.isServer());
    Connection enServidor("catalogo-servidor");
    enServidor.setDataFolder(servidor.path());
    ASSERT_TRUE(enServidor.isServer()) << enServidor.lastError().toStdString();

    const auto [masterArchivos, empresaArchivos] = build(embebido);
    const auto [masterServidor, empresaServidor] = build(enServidor);
    ASSERT_GT(masterArchivos.size(), 20);
    ASSERT_GT(empresaArchivos.size(), 100);
    EXPECT_EQ(masterServidor, masterArchivos);
    EXPECT_EQ(empresaServidor, empresaArchivos);
}

}  // namespace
