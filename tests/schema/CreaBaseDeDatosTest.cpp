// Creating the master and company databases: once, all or nothing, never over an existing one.
#include <QDir>

#include "SchemaTestFolder.h"
#include "platform/Secrets.h"
#include "schema/BaseSchema.h"
#include "schema/BaseSchemaCreation.h"
#include "schema/CreaBaseDeDatos.h"

using schema::kMasterDatabase;

namespace {

class CreaBaseDeDatosTest : public schematest::SchemaTestFolder {
protected:
    // The master database with the companies of `dbases` registered, the connection on it.
    void masterWith(const QStringList& dbases) {
        const auto result = schema::CreaBaseDeDatos(db);
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        ASSERT_TRUE(db.open(kMasterDatabase));
        for (const QString& dbase : dbases)
            ASSERT_TRUE(db.exec("INSERT INTO EMPRESAS (CONTRIBUYENTE, DBASE) VALUES (?, ?)",
                                {"Empresa " + dbase, dbase}));
    }
    QStringList sortedTables() {
        QStringList t = db.tables();
        t.sort();
        return t;
    }
};

TEST_F(CreaBaseDeDatosTest, MasterIsCreatedOnceAndLeftAloneAfterwards) {
    const auto first = schema::CreaBaseDeDatos(db);
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    EXPECT_TRUE(first.created);
    EXPECT_TRUE(first.ConexionLocal);
    EXPECT_FALSE(first.sNombrePc.isEmpty());
    EXPECT_FALSE(db.isOpen()) << "the start-up opens the connection itself";

    ASSERT_TRUE(db.open(kMasterDatabase));
    ASSERT_TRUE(db.exec("INSERT INTO VARSIS (EMPRESA) VALUES ('Ya en uso')"));
    db.close();
    const QByteArray before = fingerprint(kMasterDatabase);

    const auto second = schema::CreaBaseDeDatos(db);
    ASSERT_TRUE(second.ok()) << second.error.toStdString();
    EXPECT_FALSE(second.created);
    EXPECT_TRUE(second.ConexionLocal);
    EXPECT_EQ(fingerprint(kMasterDatabase), before);
    EXPECT_EQ(db.databases(), QStringList{kMasterDatabase});
}

TEST_F(CreaBaseDeDatosTest, UnwritableDataFolderIsNoLocalConnection) {
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    db.setDataFolder(dir.filePath("blocker/data"));
    const auto result = schema::CreaBaseDeDatos(db);
    EXPECT_FALSE(result.ConexionLocal);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.created);
    EXPECT_FALSE(db.databaseExists(kMasterDatabase));
}

TEST_F(CreaBaseDeDatosTest, CompanyGetsTheBaseSchemaLessEmpresasAndTheDefaultUser) {
    masterWith({kMasterDatabase, "CFDIKESTA1"});
    const QStringList masterTables = sortedTables();
    ASSERT_EQ(schema::nextCompanyNumber(db), 2);  // attaches the master, which must survive

    QString error;
    ASSERT_TRUE(schema::CreaBaseDeDatosEmpresa(db, 2, kMasterDatabase, &error))
        << error.toStdString();
    EXPECT_EQ(db.databaseName(), kMasterDatabase) << "back on the company in use";
    EXPECT_TRUE(db.scalar("SELECT COUNT(*) FROM CFDIKESTA.EMPRESAS").has_value())
        << "the caller's attachments are kept";

    ASSERT_TRUE(db.open("CFDIKESTA2"));
    QStringList expected = masterTables;
    expected.removeAll("EMPRESAS");
    EXPECT_EQ(sortedTables(), expected);

    auto c = db.query("SELECT * FROM USUARIOS WHERE LOGIN = 'admin'");
    ASSERT_TRUE(c.next()) << "logins compare case-blind";
    EXPECT_EQ(c.text("LOGIN"), "ADMIN");
    EXPECT_EQ(c.text("NOMBRE"), "Administrador");
    EXPECT_EQ(c.integer("PTODOS"), 1);
    EXPECT_EQ(c.integer("ACTIVADO"), 1);
    for (const char* flag : {"PCONTRIBUYENTE", "PDOCUMENTOS", "PUSUARIOS", "PRESPALDO"})
        EXPECT_EQ(c.integer(flag), 0) << flag;
    const QString stored = c.text("PASSWORD");
    EXPECT_NE(stored, "vekto") << "never stored in the clear";
    EXPECT_TRUE(platform::secrets::verifyPassword("vekto", stored));
    EXPECT_TRUE(platform::secrets::verifyPassword("VEKTO", stored)) << "compared case-blind";
    EXPECT_FALSE(platform::secrets::verifyPassword("vekt0", stored));
    EXPECT_FALSE(c.next());
}

TEST_F(CreaBaseDeDatosTest, DefaultPasswordComesFromTheSettings) {
    platform::Settings::setValue(schema::kSettingsSection, schema::kDefaultAdminPasswordKey,
                                 "Cambiada1");
    masterWith({});
    const QString stored = db.scalar("SELECT PASSWORD FROM USUARIOS")->toString();
    EXPECT_TRUE(platform::secrets::verifyPassword("Cambiada1", stored));
    EXPECT_FALSE(platform::secrets::verifyPassword("vekto", stored));
}

TEST_F(CreaBaseDeDatosTest, NextCompanyNumberComparesNumbers) {
    const struct {
        QStringList dbases;
        int next;
    } cases[] = {
        {{}, 1},
        {{kMasterDatabase}, 1},
        {{kMasterDatabase, "CFDIKESTA1", "CFDIKESTA9", "CFDIKESTA10"}, 11},
        {{"CFDIKESTA3", kMasterDatabase}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dbases.join(",").toStdString());
        masterWith(c.dbases);
        QString error;
        EXPECT_EQ(schema::nextCompanyNumber(db, &error), c.next) << error.toStdString();
        db.close();
        ASSERT_TRUE(schema::removeDatabaseFiles(db, kMasterDatabase));
    }
}

TEST_F(CreaBaseDeDatosTest, NextCompanyNumberFailsWithoutTheMaster) {
    ASSERT_TRUE(db.createDatabase("OTRA"));
    ASSERT_TRUE(db.open("OTRA"));
    QString error;
    EXPECT_FALSE(schema::nextCompanyNumber(db, &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(CreaBaseDeDatosTest, ExistingCompanyDatabaseIsNeverReplaced) {
    masterWith({kMasterDatabase});
    ASSERT_TRUE(schema::CreaBaseDeDatosEmpresa(db, 1, kMasterDatabase));
    ASSERT_TRUE(db.open("CFDIKESTA1"));
    ASSERT_TRUE(db.exec("INSERT INTO VARSIS (EMPRESA) VALUES ('Datos de la empresa')"));
    ASSERT_TRUE(db.use(kMasterDatabase));
    const QByteArray before = fingerprint("CFDIKESTA1");

    QString error;
    EXPECT_FALSE(schema::CreaBaseDeDatosEmpresa(db, 1, kMasterDatabase, &error));
    EXPECT_TRUE(error.contains("CFDIKESTA1")) << error.toStdString();
    EXPECT_EQ(fingerprint("CFDIKESTA1"), before);
    EXPECT_EQ(db.databaseName(), kMasterDatabase);
    EXPECT_FALSE(schema::CreaBaseDeDatosEmpresa(db, 0, kMasterDatabase));
}

TEST_F(CreaBaseDeDatosTest, FailureInTheMiddleLeavesNoDatabaseBehind) {
    masterWith({kMasterDatabase});
    std::vector<schema::SchemaStep> steps = schema::baseSchemaSteps(false);
    ASSERT_GT(steps.size(), 20u);
    // A second VARSIS conflicts with the one already created.
    steps.insert(steps.begin() + 20, {"CREATE TABLE VARSIS (EMPRESA varchar(150))", {}});

    // Where the connection is asked to go afterwards, and where it is left.
    const struct {
        QString returnTo;
        QString leftOn;
    } cases[] = {{kMasterDatabase, kMasterDatabase}, {"CFDIKESTA1", ""}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.returnTo.toStdString());
        ASSERT_TRUE(db.use(kMasterDatabase));
        QString error;
        EXPECT_FALSE(schema::createDatabaseWith(db, "CFDIKESTA1", steps, c.returnTo, &error));
        EXPECT_TRUE(error.contains("VARSIS")) << error.toStdString();
        EXPECT_EQ(db.isOpen() ? db.databaseName() : QString(), c.leftOn);
        EXPECT_EQ(db.databases(), QStringList{kMasterDatabase});
        EXPECT_EQ(QDir(db.dataFolder()).entryList({"CFDIKESTA1*"}, QDir::Files), QStringList{});
    }

    // The next attempt starts clean.
    ASSERT_TRUE(db.open(kMasterDatabase));
    QString error;
    ASSERT_TRUE(schema::CreaBaseDeDatosEmpresa(db, 1, kMasterDatabase, &error))
        << error.toStdString();
    ASSERT_TRUE(db.open("CFDIKESTA1"));
    EXPECT_EQ(db.tables().size(), 47);
}

}  // namespace
