// Creating the master and company databases: once, all or nothing, never over an existing one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

#include "SchemaTestFolder.h"
#include "platform/Secrets.h"
#include "schema/BaseSchema.h"
#include "schema/BaseSchemaCreation.h"
#include "schema/CreaBaseDeDatos.h"
#include "support/MotorPrueba.h"
#include "support/OtroUsuario.h"
#include "support/ProcesoPropio.h"
#include "support/TuboVigilado.h"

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

TEST_F(CreaBaseDeDatosTest, NextCompanyNumberComparesNumbersAndSkipsNamesFilesTake) {
    const struct {
        QStringList dbases;
        QStringList files;  // left in the data folder without a registry row
        int next;
        QStringList unregistered;
    } cases[] = {
        {{}, {}, 1, {}},
        {{kMasterDatabase}, {}, 1, {}},
        {{kMasterDatabase, "CFDIKESTA1", "CFDIKESTA9", "CFDIKESTA10"}, {}, 11, {}},
        {{"CFDIKESTA3", kMasterDatabase}, {}, 4, {}},
        {{kMasterDatabase}, {"CFDIKESTA1.sqlite3"}, 2, {"CFDIKESTA1"}},
        {{kMasterDatabase, "CFDIKESTA1"},
         {"CFDIKESTA2.sqlite3", "CFDIKESTA3.sqlite3", "CFDIKESTA7.sqlite3", "OTRA.sqlite3"},
         4,
         {"CFDIKESTA2", "CFDIKESTA3", "CFDIKESTA7"}},
        {{kMasterDatabase}, {"CFDIKESTA1.sqlite3.creating"}, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.dbases + c.files).join(",").toStdString());
        // A file of a creation in progress is the embedded engine's own.
        if (test::enServidor() && c.files.join("").contains("creating")) continue;
        masterWith(c.dbases);
        for (const QString& file : c.files) {
            // On the server a database left without a registry row is a schema.
            if (test::enServidor()) {
                ASSERT_TRUE(db.createDatabase(file.section('.', 0, 0)))
                    << db.lastError().toStdString();
                continue;
            }
            QFile f(QDir(db.dataFolder()).filePath(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const auto bytes = [&] {
            QStringList all;
            for (const QString& file : c.files) {
                QFile f(QDir(db.dataFolder()).filePath(file));
                all << (f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().toHex())
                                                    : "-");
            }
            return all;
        };
        const QStringList before = bytes();
        QString error;
        EXPECT_EQ(schema::nextCompanyNumber(db, &error), c.next) << error.toStdString();
        EXPECT_EQ(schema::unregisteredCompanyDatabases(db), c.unregistered);
        ASSERT_TRUE(schema::CreaBaseDeDatosEmpresa(db, c.next, kMasterDatabase, &error))
            << error.toStdString();
        if (!c.files.join("").contains("creating") && !test::enServidor())
            EXPECT_EQ(bytes(), before) << "what was there stays untouched";
        db.close();
        for (const QString& name : db.databases())
            ASSERT_TRUE(db.dropDatabase(name)) << db.lastError().toStdString();
        for (const QString& file : QDir(db.dataFolder()).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(QDir(db.dataFolder()).filePath(file)));
    }
}

TEST_F(CreaBaseDeDatosTest, AMasterThatLacksTablesIsCompletedAndNothingInItReplaced) {
    const QStringList all = [this] {
        EXPECT_TRUE(schema::CreaBaseDeDatos(db).ok());
        EXPECT_TRUE(db.open(kMasterDatabase));
        QStringList t = sortedTables();
        db.close();
        schema::removeDatabaseFiles(db, kMasterDatabase);
        return t;
    }();
    ASSERT_EQ(all.size(), 48);
    const struct {
        const char* name;
        QStringList drop;  // from a complete master that holds a VARSIS row
        int admins;        // ADMIN rows afterwards
    } cases[] = {
        {"no tables at all (creation cut short)", all, 1},
        {"staging and customer tables lost", {"CLIENTES", "TEMPNOMINAS", "IMPNOMI"}, 1},
        {"users table lost", {"USUARIOS"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.drop.size() == all.size()) {
            ASSERT_TRUE(db.createDatabase(kMasterDatabase));
        } else {
            ASSERT_TRUE(schema::CreaBaseDeDatos(db).ok());
            ASSERT_TRUE(db.open(kMasterDatabase));
            ASSERT_TRUE(db.exec("INSERT INTO VARSIS (EMPRESA) VALUES ('Ya en uso')"));
            for (const QString& t : c.drop) ASSERT_TRUE(db.exec("DROP TABLE " + t));
            db.close();
        }

        const auto result = schema::CreaBaseDeDatos(db);
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        EXPECT_FALSE(result.created);
        ASSERT_TRUE(db.open(kMasterDatabase));
        EXPECT_EQ(sortedTables(), all);
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM USUARIOS WHERE LOGIN = 'ADMIN'")->toInt(),
                  c.admins);
        if (c.drop.size() != all.size())
            EXPECT_EQ(db.scalar("SELECT EMPRESA FROM VARSIS")->toString(), "Ya en uso");
        db.close();
        ASSERT_TRUE(schema::removeDatabaseFiles(db, kMasterDatabase));
    }
}

TEST_F(CreaBaseDeDatosTest, ADamagedMasterIsReportedWithItsFileAndLeftAsItIs) {
    SOLO_MOTOR_EMBEBIDO("un archivo de base de datos dañado es del motor embebido");
    ASSERT_TRUE(QDir().mkpath(db.dataFolder()));
    QFile f(db.fileFor(kMasterDatabase));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    const QByteArray before = fingerprint(kMasterDatabase);

    const auto result = schema::CreaBaseDeDatos(db);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.ConexionLocal) << "the folder answered";
    for (const QString& part :
         {db.dataFolder(), db.fileFor(kMasterDatabase), QStringLiteral("file is not a database")})
        EXPECT_TRUE(result.error.contains(part)) << result.error.toStdString();
    EXPECT_EQ(fingerprint(kMasterDatabase), before);
    EXPECT_EQ(QDir(db.dataFolder()).entryList(QDir::Files), QStringList{"CFDIKESTA.sqlite3"});
}

TEST_F(CreaBaseDeDatosTest, WhatACreationCutShortLeftIsRemovedUnlessALiveOneHoldsIt) {
    SOLO_MOTOR_EMBEBIDO(
        "los archivos de una creación interrumpida y su bloqueo son del motor embebido");
    ASSERT_TRUE(QDir().mkpath(db.dataFolder()));
    const QDir folder(db.dataFolder());
    for (const char* name : {"CFDIKESTA.sqlite3.creating", "CFDIKESTA.sqlite3.creating-journal",
                             "CFDIKESTA4.sqlite3.creating", "CFDIKESTA5.sqlite3.creating"}) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A creation in progress holds its file locked.
    const int held =
        ::open(QFile::encodeName(folder.filePath("CFDIKESTA5.sqlite3.creating")), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    const auto result = schema::CreaBaseDeDatos(db);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_TRUE(result.created);
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name),
              (QStringList{"CFDIKESTA.sqlite3", "CFDIKESTA5.sqlite3.creating"}));
    ASSERT_TRUE(db.open(kMasterDatabase));
    EXPECT_EQ(schema::nextCompanyNumber(db), 1);
    QString error;
    EXPECT_FALSE(schema::CreaBaseDeDatosEmpresa(db, 5, kMasterDatabase, &error));
    EXPECT_TRUE(error.contains("CFDIKESTA5")) << error.toStdString();
    ::close(held);
}

// Where the file system has neither a hard link nor a rename that does not replace, a creation
// holds its database's name with an empty file until the complete one is renamed over it. While
// that creation lives, the empty file is no database and nothing of it is removed; once it died,
// it goes with the creation's file. An empty file with no creation beside it is left as it is.
TEST_F(CreaBaseDeDatosTest, ACreationsEmptyPlaceholderIsNoDatabaseAndGoesWithItsCreation) {
    SOLO_MOTOR_EMBEBIDO("el nombre que toma una creación es un archivo del motor embebido");
    masterWith({kMasterDatabase});
    db.close();
    const QDir folder(db.dataFolder());
    const auto crea = [&](const QString& name) {
        const int fd = ::open(QFile::encodeName(folder.filePath(name)), O_RDWR | O_CREAT, 0600);
        EXPECT_GE(fd, 0) << name.toStdString();
        return fd;
    };
    const auto retiene = [](int fd) { EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0); };
    // CFDIKESTA3: alive, both files held; CFDIKESTA4: alive, its placeholder not held yet;
    // CFDIKESTA5: an empty file nobody is making.
    const int creando3 = crea("CFDIKESTA3.sqlite3.creating");
    const int marcador3 = crea("CFDIKESTA3.sqlite3");
    const int creando4 = crea("CFDIKESTA4.sqlite3.creating");
    ::close(crea("CFDIKESTA4.sqlite3"));
    ::close(crea("CFDIKESTA5.sqlite3"));
    retiene(creando3);
    retiene(marcador3);
    retiene(creando4);

    for (const QString name : {"CFDIKESTA3", "CFDIKESTA4"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(db.databaseExists(name));
        EXPECT_TRUE(db.nameTaken(name));
        EXPECT_FALSE(db.open(name)) << "SQLite would take the empty file for an empty database";
        EXPECT_EQ(QFileInfo(db.fileFor(name)).size(), 0);
    }
    EXPECT_EQ(db.databases(), (QStringList{kMasterDatabase, "CFDIKESTA5"}));
    EXPECT_EQ(db.removeUnfinishedCreations(), QStringList{});
    ASSERT_TRUE(db.open(kMasterDatabase));
    QString error;
    EXPECT_FALSE(schema::CreaBaseDeDatosEmpresa(db, 4, kMasterDatabase, &error));
    EXPECT_TRUE(error.contains("CFDIKESTA4")) << error.toStdString();

    ::close(creando3);
    ::close(marcador3);
    ::close(creando4);
    QStringList removed = db.removeUnfinishedCreations();
    removed.sort();
    EXPECT_EQ(removed,
              (QStringList{db.fileFor("CFDIKESTA3"), db.fileFor("CFDIKESTA3") + ".creating",
                           db.fileFor("CFDIKESTA4"), db.fileFor("CFDIKESTA4") + ".creating"}));
    EXPECT_EQ(folder.entryList({"*.sqlite3", "*.creating"}, QDir::Files, QDir::Name),
              (QStringList{"CFDIKESTA.sqlite3", "CFDIKESTA5.sqlite3"}));
    ASSERT_TRUE(db.open(kMasterDatabase));
    ASSERT_TRUE(schema::CreaBaseDeDatosEmpresa(db, 4, kMasterDatabase, &error))
        << error.toStdString();
    ASSERT_TRUE(db.open("CFDIKESTA4"));
    EXPECT_EQ(db.tables().size(), 47);
}

// Creations in a process of their own whose file system refuses hard links and the rename that
// does not replace: one made whole, and one whose name something else took while it was built,
// which is refused and leaves that file as it was.
const bool kSinEnlacesRegistrado =
    test::registraTrabajoPropio("crea-sin-enlaces", [](const QByteArray& e) {
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        platform::db::Connection cn{"sin-enlaces"};
        cn.setDataFolder(entrada["datos"].toString());
        const QString ajena = entrada["ajena"].toString();
        const QString nombre = entrada["nombre"].toString();
        const bool hecha = cn.buildDatabase(nombre, [&](platform::db::Connection& b, QString*) {
            if (!b.exec("CREATE TABLE T (A int)") || !b.exec("INSERT INTO T (A) VALUES (7)"))
                return false;
            if (ajena.isEmpty()) return true;
            QFile otra(cn.fileFor(nombre));
            return otra.open(QIODevice::WriteOnly) && otra.write(ajena.toUtf8()) > 0;
        });
        return QJsonDocument(QJsonObject{{"hecha", hecha}, {"error", cn.lastError()}}).toJson();
    });

TEST_F(CreaBaseDeDatosTest, WithoutHardLinksADatabaseIsMadeWholeAndNeverOverAnotherFile) {
    SOLO_MOTOR_EMBEBIDO("el nombre que toma una creación es un archivo del motor embebido");
    const QMap<QString, QString> sinEnlaces{{"LD_PRELOAD", VELSARIO_TEST_SIN_ENLACES},
                                            {"VELSARIO_TEST_SIN_RENOMBRE_EXCLUSIVO", "1"}};
    const struct {
        const char* nombre;
        const char* ajena;  // written at the database's name while it is built
    } casos[] = {{"ENTERA", ""}, {"TOMADA", "no es de esta creación"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QJsonObject entrada{
            {"datos", db.dataFolder()}, {"nombre", c.nombre}, {"ajena", c.ajena}};
        const auto p = test::arrancaProcesoPropio("crea-sin-enlaces",
                                                  QJsonDocument(entrada).toJson(), sinEnlaces);
        ASSERT_TRUE(p->waitForFinished(120000));
        const auto salida = test::leeProcesoPropio(*p);
        ASSERT_TRUE(salida.has_value());
        const QJsonObject r = QJsonDocument::fromJson(*salida).object();
        const QString error = r["error"].toString();
        EXPECT_EQ(QDir(db.dataFolder()).entryList({"*.creating*"}, QDir::Files), QStringList{});
        if (!*c.ajena) {
            EXPECT_TRUE(r["hecha"].toBool()) << error.toStdString();
            ASSERT_TRUE(db.open(c.nombre));
            EXPECT_EQ(db.scalar("SELECT A FROM T")->toInt(), 7);
            db.close();
            continue;
        }
        EXPECT_FALSE(r["hecha"].toBool());
        EXPECT_TRUE(error.contains(QStringLiteral("ya existe"))) << error.toStdString();
        QFile otra(db.fileFor(c.nombre));
        ASSERT_TRUE(otra.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(otra.readAll()), QString::fromUtf8(c.ajena));
    }
}

// A creation in a process of its own, stopped (VELSARIO_PAUSA_CREACION) where the file it builds
// in has its name and is not locked yet, as a process may be set aside there; once let go,
// whether it made its database and what it said.
const bool kDetenidaRegistrado =
    test::registraTrabajoPropio("crea-detenida", [](const QByteArray& e) {
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        platform::db::Connection cn{"detenida"};
        cn.setDataFolder(entrada["datos"].toString());
        const bool hecha =
            cn.buildDatabase("CFDIKESTA3", [](platform::db::Connection& b, QString*) {
                return b.exec("CREATE TABLE T (A int)") && b.exec("INSERT INTO T (A) VALUES (7)");
            });
        return QJsonDocument(QJsonObject{{"hecha", hecha}, {"error", cn.lastError()}}).toJson();
    });

// A start in a process of its own: what its sweep removed, then the master made.
const bool kArranqueRegistrado =
    test::registraTrabajoPropio("arranque-barre", [](const QByteArray& e) {
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        platform::Settings::useFile(entrada["ajustes"].toString());
        platform::db::Connection cn{"arranque"};
        cn.setDataFolder(entrada["datos"].toString());
        const QStringList quitados = cn.removeUnfinishedCreations();
        const auto r = schema::CreaBaseDeDatos(cn);
        return QJsonDocument(QJsonObject{{"quitados", QJsonArray::fromStringList(quitados)},
                                         {"error", r.error}})
            .toJson();
    });

// Sends `signal` to `p` while it runs. Once it ended its number reads 0, and a kill(0, ...) would
// reach every process of the group: the runner and the other tests' children among them.
bool senala(QProcess& p, int signal) {
    const qint64 pid = p.processId();
    return pid > 0 && ::kill(pid_t(pid), signal) == 0;
}

// Whether `p` is stopped (by a signal); false once it ended or after a minute.
bool detenido(QProcess& p) {
    const QString estado = QStringLiteral("/proc/%1/stat").arg(p.processId());
    for (int i = 0; i < 6000; ++i) {
        QFile f(estado);
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QByteArray s = f.readAll();
        // The state follows the command's name in parentheses.
        const qsizetype cierre = s.lastIndexOf(')');
        if (cierre > 0 && s.size() > cierre + 2 && s[cierre + 2] == 'T') return true;
        if (p.waitForFinished(10)) return false;
    }
    return false;
}

// A start's sweep of cut-short creations while another process's creation is stopped between
// taking its file's name and locking the file: the sweep leaves that file alone (the data
// folder's lock), or where the folder cannot be locked removes it and the creation, once it
// holds its file, sees it gone and takes the name again. Either way the creation ends whole,
// with no leftover and no false "ya existe", and the start makes the master.
TEST_F(CreaBaseDeDatosTest, AStartsSweepNeverCostsACreationThatHasNotLockedItsFileYet) {
    SOLO_MOTOR_EMBEBIDO("los archivos de una creación y su barrido son del motor embebido");
    const struct {
        const char* nombre;
        bool sinEnlaces;         // the creation's file system has no hard links
        bool carpetaSinBloqueo;  // the folder cannot be locked (the start in a process of
                                 // its own so limited)
    } casos[] = {{"con-enlaces", false, false},
                 {"sin-enlaces", true, false},
                 {"carpeta-sin-bloqueo", true, true}};
    const auto inodo = [](const QString& archivo) -> qint64 {
        struct stat st {};
        return ::lstat(QFile::encodeName(archivo).constData(), &st) == 0 ? qint64(st.st_ino) : -1;
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString datos = dir.filePath(c.nombre);
        ASSERT_TRUE(QDir().mkpath(datos));
        db.setDataFolder(datos);
        QMap<QString, QString> entorno;
        if (c.sinEnlaces) {
            entorno["LD_PRELOAD"] = VELSARIO_TEST_SIN_ENLACES;
            entorno["VELSARIO_TEST_SIN_RENOMBRE_EXCLUSIVO"] = "1";
        }
        if (c.carpetaSinBloqueo) entorno["VELSARIO_TEST_SIN_BLOQUEO_DE_CARPETA"] = "1";
        const QJsonObject entrada{{"datos", datos}, {"ajustes", dir.filePath("settings.ini")}};
        QMap<QString, QString> pausa = entorno;
        pausa["VELSARIO_PAUSA_CREACION"] = "archivo-creado";
        const auto creacion =
            test::arrancaProcesoPropio("crea-detenida", QJsonDocument(entrada).toJson(), pausa);
        struct Suelta {
            QProcess& p;
            ~Suelta() {
                senala(p, SIGCONT);
                p.waitForFinished(120000);
            }
        } suelta{*creacion};
        ASSERT_TRUE(detenido(*creacion)) << "stopped before it locks its file";
        const QString archivo = db.fileFor("CFDIKESTA3") + ".creating";
        const qint64 antes = inodo(archivo);
        ASSERT_GE(antes, 0);

        if (!c.carpetaSinBloqueo) {
            const auto inicio = schema::CreaBaseDeDatos(db);
            ASSERT_TRUE(inicio.ok()) << inicio.error.toStdString();
            EXPECT_TRUE(inicio.created);
            EXPECT_EQ(inodo(archivo), antes) << "left alone";
        } else {
            const auto inicio = test::arrancaProcesoPropio(
                "arranque-barre", QJsonDocument(entrada).toJson(), entorno);
            ASSERT_TRUE(inicio->waitForFinished(120000));
            const auto salida = test::leeProcesoPropio(*inicio);
            ASSERT_TRUE(salida.has_value());
            const QJsonObject r = QJsonDocument::fromJson(*salida).object();
            EXPECT_EQ(r["error"].toString().toStdString(), "");
            EXPECT_EQ(r["quitados"].toArray().toVariantList(), QVariantList{archivo})
                << "unprotected, the sweep takes it";
            EXPECT_EQ(inodo(archivo), -1);
        }

        ASSERT_TRUE(senala(*creacion, SIGCONT));
        ASSERT_TRUE(creacion->waitForFinished(120000));
        const auto salida = test::leeProcesoPropio(*creacion);
        ASSERT_TRUE(salida.has_value());
        const QJsonObject r = QJsonDocument::fromJson(*salida).object();
        EXPECT_TRUE(r["hecha"].toBool()) << r["error"].toString().toStdString();
        EXPECT_EQ(QDir(datos).entryList({"*.creating*"}, QDir::Files), QStringList{});
        EXPECT_EQ(db.databases(), (QStringList{kMasterDatabase, "CFDIKESTA3"}));
        ASSERT_TRUE(db.open("CFDIKESTA3"));
        EXPECT_EQ(db.scalar("SELECT A FROM T").value_or(QVariant()).toInt(), 7);
        ASSERT_TRUE(db.open(kMasterDatabase));
        EXPECT_EQ(db.tables().size(), 48);
        db.close();
    }
}

// A first start in a process of its own, as at another workstation: it leaves a file in `cita`
// and waits for the others' there, so that all make the master at once; what it said.
const bool kArranqueALaVez =
    test::registraTrabajoPropio("arranque-a-la-vez", [](const QByteArray& e) {
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        platform::Settings::useFile(entrada["ajustes"].toString());
        if (entrada.contains("umask")) ::umask(mode_t(entrada["umask"].toInt()));
        const QDir cita(entrada["cita"].toString());
        QFile(cita.filePath(QString::number(::getpid()))).open(QIODevice::WriteOnly);
        QElapsedTimer reloj;
        reloj.start();
        while (cita.entryList(QDir::Files).size() < entrada["cuantos"].toInt() &&
               reloj.elapsed() < 60000)
            QThread::usleep(200);
        platform::db::Connection cn{"arranque"};
        cn.setDataFolder(entrada["datos"].toString());
        const auto r = schema::CreaBaseDeDatos(cn);
        return QJsonDocument(QJsonObject{{"creada", r.created}, {"error", r.error}}).toJson();
    });

// First starts of several workstations at once on a new data folder (on the server, a new
// database): one makes the master, the others wait until it is whole and go on with it.
TEST_F(CreaBaseDeDatosTest, FirstStartsAtOnceAllGoOnWithTheOneMasterOneOfThemMade) {
    constexpr int kCuantos = 4;
    for (int ronda = 0; ronda < 3; ++ronda) {
        SCOPED_TRACE(ronda);
        const QString datos = dir.filePath(QStringLiteral("datos%1").arg(ronda));
        const QString cita = dir.filePath(QStringLiteral("cita%1").arg(ronda));
        ASSERT_TRUE(QDir().mkpath(datos));
        ASSERT_TRUE(QDir().mkpath(cita));
        platform::Settings::sync();
        const QJsonObject entrada{{"datos", datos},
                                  {"ajustes", dir.filePath("settings.ini")},
                                  {"cita", cita},
                                  {"cuantos", kCuantos}};
        std::unique_ptr<QProcess> arranques[kCuantos];
        for (auto& a : arranques)
            a = test::arrancaProcesoPropio("arranque-a-la-vez", QJsonDocument(entrada).toJson());
        int creadas = 0;
        for (auto& a : arranques) {
            ASSERT_TRUE(a->waitForFinished(120000));
            const auto salida = test::leeProcesoPropio(*a);
            ASSERT_TRUE(salida.has_value());
            const QJsonObject r = QJsonDocument::fromJson(*salida).object();
            EXPECT_EQ(r["error"].toString().toStdString(), "");
            creadas += r["creada"].toBool() ? 1 : 0;
        }
        EXPECT_EQ(creadas, 1);
        db.setDataFolder(datos);
        ASSERT_TRUE(db.open(kMasterDatabase)) << db.lastError().toStdString();
        EXPECT_EQ(db.tables().size(), 48);
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM USUARIOS").value_or(QVariant()).toInt(), 1);
        db.close();
        if (!test::enServidor()) {
            EXPECT_EQ(QDir(datos).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                      QStringList{kMasterDatabase + ".sqlite3"});
        }
    }
}

// A start while another process's creation of the master is held part way: it says nothing of
// "ya existe", waits until the other's master is whole and goes on with it; where the other dies
// while it waits (killed, a power cut of that workstation), it makes the master itself at once.
TEST_F(CreaBaseDeDatosTest, AStartThatLosesTheMastersCreationWaitsForItAndGoesOn) {
    SOLO_MOTOR_EMBEBIDO("la creación detenida es la del motor embebido");
    const struct {
        const char* nombre;
        int senal;        // what the other creation is sent
        int tras;         // ms after the start began: once it waits
        bool laHaceEsta;  // the start makes the master itself
    } casos[] = {{"let go", SIGCONT, 2500, false}, {"killed", SIGKILL, 6000, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString datos = dir.filePath(QStringLiteral("datos-") + c.nombre);
        ASSERT_TRUE(QDir().mkpath(datos));
        db.setDataFolder(datos);
        platform::Settings::sync();
        const QJsonObject entrada{{"datos", datos}, {"ajustes", dir.filePath("settings.ini")}};
        const auto otro =
            test::arrancaProcesoPropio("arranque-barre", QJsonDocument(entrada).toJson(),
                                       {{"VELSARIO_PAUSA_CREACION", "archivo-creado"}});
        ASSERT_TRUE(detenido(*otro)) << "stopped while it makes the master";
        QElapsedTimer reloj;
        reloj.start();
        std::atomic<qint64> enviada{-1};
        std::thread envia([&] {
            QThread::msleep(c.tras);
            senala(*otro, c.senal);
            enviada = reloj.elapsed();
        });
        const auto inicio = schema::CreaBaseDeDatos(db);
        const qint64 fin = reloj.elapsed();
        envia.join();
        EXPECT_TRUE(inicio.ok()) << inicio.error.toStdString();
        EXPECT_EQ(inicio.created, c.laHaceEsta);
        ASSERT_TRUE(otro->waitForFinished(120000));
        if (c.laHaceEsta) {
            EXPECT_LT(fin - enviada, 5000) << "made within moments of the other's death";
        } else {
            const auto salida = test::leeProcesoPropio(*otro);
            ASSERT_TRUE(salida.has_value());
            EXPECT_EQ(QJsonDocument::fromJson(*salida).object()["error"].toString().toStdString(),
                      "");
        }
        ASSERT_TRUE(db.open(kMasterDatabase));
        EXPECT_EQ(db.tables().size(), 48);
        db.close();
        EXPECT_EQ(QDir(datos).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{kMasterDatabase + ".sqlite3"});
    }
}

// Two users of the office's group: the first's creation of the master dies after it made its
// file and before it gave it the group's bits, leaving it its own (0600); the second, waiting on
// it, may not open it to see it is unlocked, and still takes it for dead, sweeps it and makes
// the master.
TEST_F(CreaBaseDeDatosTest, ARivalThatDiedBeforeGivingItsFileTheGroupsBitsIsSweptByAnotherUser) {
    SOLO_MOTOR_EMBEBIDO("la creación detenida es la del motor embebido");
    const test::OtroUsuario a = test::OtroUsuario::deLaOficina(test::kUsuarioA);
    const test::OtroUsuario b = test::OtroUsuario::deLaOficina(test::kUsuarioB);
    for (const test::OtroUsuario* u : {&a, &b})
        if (const QString motivo = u->motivoParaOmitir(); !motivo.isEmpty())
            GTEST_SKIP() << motivo.toStdString();
    const test::CarpetaDeGrupo carpeta(test::kGrupoOficina);
    ASSERT_TRUE(carpeta.isValid()) << carpeta.error().toStdString();
    const auto entrada = [&](const test::OtroUsuario& u) {
        return QJsonDocument(QJsonObject{{"datos", carpeta.path()},
                                         {"ajustes", QDir(u.home()).filePath("ajustes.ini")}})
            .toJson();
    };
    const auto rival =
        a.arranca("arranque-barre", entrada(a), {{"VELSARIO_PAUSA_CREACION", "archivo-creado"}});
    ASSERT_TRUE(detenido(*rival)) << "stopped while it makes the master";
    const QString archivo = QDir(carpeta.path()).filePath("CFDIKESTA.sqlite3.creating");
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(archivo).constData(), &st), 0);
    ASSERT_EQ(st.st_mode & 07777, 0600u) << "not given the group's bits yet";
    const auto inicio = b.arranca("arranque-barre", entrada(b));
    ASSERT_FALSE(inicio->waitForFinished(6000)) << "waits while the rival lives";
    ASSERT_TRUE(senala(*rival, SIGKILL));
    QElapsedTimer reloj;
    reloj.start();
    ASSERT_TRUE(inicio->waitForFinished(120000));
    EXPECT_LT(reloj.elapsed(), 5000);
    rival->waitForFinished(120000);
    const auto salida = test::leeProcesoPropio(*inicio);
    ASSERT_TRUE(salida.has_value());
    EXPECT_EQ(QJsonDocument::fromJson(*salida).object()["error"].toString().toStdString(), "");
    EXPECT_EQ(QDir(carpeta.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"CFDIKESTA.sqlite3"});
    ASSERT_EQ(
        ::lstat(QFile::encodeName(QDir(carpeta.path()).filePath("CFDIKESTA.sqlite3")).constData(),
                &st),
        0);
    EXPECT_EQ(st.st_uid, test::kUsuarioB) << "the waiting user's";
}

// What stands at the master's name or at its creation's that is no database nor creation (a
// link another user put there, leading nowhere or to a file, a pipe) is named at once at a first
// start, with who removes it; nothing is waited on, followed or removed.
TEST_F(CreaBaseDeDatosTest, AFirstStartNamesALinkOrAPipeAtTheMastersNamesAtOnce) {
    SOLO_MOTOR_EMBEBIDO("los archivos de la carpeta de datos son del motor embebido");
    const struct {
        const char* nombre;
        const char* donde;  // the name planted
        char que;           // 'l' a link leading nowhere, 'v' a link to a file, 'p' a pipe
        const char* palabras;
    } casos[] = {
        {"dangling link at the master", "CFDIKESTA.sqlite3", 'l', "enlace simbólico"},
        {"dangling link at its creation's", "CFDIKESTA.sqlite3.creating", 'l', "enlace simbólico"},
        {"live link at its creation's", "CFDIKESTA.sqlite3.creating", 'v', "enlace simbólico"},
        {"pipe at its creation's", "CFDIKESTA.sqlite3.creating", 'p', "tubería"},
        {"pipe at the master", "CFDIKESTA.sqlite3", 'p', "tubería"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString datos = dir.filePath(QString::fromLatin1(c.nombre).replace(' ', '-'));
        ASSERT_TRUE(QDir().mkpath(datos));
        db.setDataFolder(datos);
        const QString plantado = QDir(datos).filePath(c.donde);
        const QByteArray n = QFile::encodeName(plantado);
        std::unique_ptr<test::TuboVigilado> tubo;
        if (c.que == 'p') {
            tubo = std::make_unique<test::TuboVigilado>(plantado);
            ASSERT_TRUE(tubo->plantado());
        } else {
            const QString destino = dir.filePath(c.que == 'v' ? "de-otro" : "no-existe");
            if (c.que == 'v') {
                QFile f(destino);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            }
            ASSERT_EQ(::symlink(QFile::encodeName(destino).constData(), n.constData()), 0);
        }
        const bool ajeno = ::geteuid() == 0;
        if (ajeno) ASSERT_EQ(::lchown(n.constData(), test::kUsuarioB, test::kGrupoOficina), 0);
        struct stat antes {};
        ASSERT_EQ(::lstat(n.constData(), &antes), 0);

        QElapsedTimer reloj;
        reloj.start();
        const auto inicio = schema::CreaBaseDeDatos(db);
        EXPECT_LT(reloj.elapsed(), 5000);
        EXPECT_FALSE(inicio.ok());
        EXPECT_TRUE(inicio.ConexionLocal) << "the folder answered";
        EXPECT_FALSE(inicio.created);
        QStringList partes{plantado, QString::fromUtf8(c.palabras), "quitarlo"};
        if (ajeno) partes << QString::number(test::kUsuarioB);
        for (const QString& parte : partes)
            EXPECT_TRUE(inicio.error.contains(parte))
                << parte.toStdString() << " in " << inicio.error.toStdString();
        EXPECT_FALSE(inicio.error.contains("ya existe")) << inicio.error.toStdString();
        struct stat despues {};
        ASSERT_EQ(::lstat(n.constData(), &despues), 0) << "left where it was";
        EXPECT_EQ(despues.st_ino, antes.st_ino);
        EXPECT_EQ(QDir(datos).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{QString::fromLatin1(c.donde)});
        if (tubo) EXPECT_FALSE(tubo->soltado()) << "nothing waited on the pipe";
    }
}

// A creation of the next company's database that died (its file unlocked and the group's) beside
// a pipe another user put at that database's name: the registration passes over the number at
// once, the sweep removes the dead creation's file and never waits on the pipe, left as it is.
TEST_F(CreaBaseDeDatosTest, ARegistrationPassesOverAPipeBesideADeadCreationAtOnce) {
    SOLO_MOTOR_EMBEBIDO("los archivos de una creación son del motor embebido");
    masterWith({kMasterDatabase});
    const QString creando = db.fileFor("CFDIKESTA1") + ".creating";
    {
        QFile f(creando);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(creando).constData(), 0660), 0);
    test::TuboVigilado tubo(db.fileFor("CFDIKESTA1"));
    ASSERT_TRUE(tubo.plantado());
    if (::geteuid() == 0)
        for (const QString& f : {creando, db.fileFor("CFDIKESTA1")})
            ASSERT_EQ(
                ::lchown(QFile::encodeName(f).constData(), test::kUsuarioB, test::kGrupoOficina),
                0);
    QElapsedTimer reloj;
    reloj.start();
    QString error;
    const auto numero = schema::nextCompanyNumber(db, &error);
    ASSERT_EQ(numero, 2) << error.toStdString();
    EXPECT_TRUE(schema::CreaBaseDeDatosEmpresa(db, *numero, kMasterDatabase, &error))
        << error.toStdString();
    EXPECT_LT(reloj.elapsed(), 5000);
    EXPECT_FALSE(tubo.soltado()) << "nothing waited on the pipe";
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(db.fileFor("CFDIKESTA1")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is left as it is";
    EXPECT_FALSE(QFileInfo::exists(creando)) << "the dead creation's file is swept";
    EXPECT_TRUE(db.databaseExists("CFDIKESTA2"));
}

// First starts at once by two users of the office's group on a new data folder of the group, one
// of them at umask 077: the -wal and -shm one makes carry its umask for a moment, and the other's
// open of the master then is never refused.
TEST_F(CreaBaseDeDatosTest, FirstStartsAtOnceByTwoUsersOneAtUmask077AreNeverRefused) {
    SOLO_MOTOR_EMBEBIDO("el -wal y el -shm son archivos del motor embebido");
    const test::OtroUsuario a = test::OtroUsuario::deLaOficina(test::kUsuarioA);
    const test::OtroUsuario b = test::OtroUsuario::deLaOficina(test::kUsuarioB);
    for (const test::OtroUsuario* u : {&a, &b})
        if (const QString motivo = u->motivoParaOmitir(); !motivo.isEmpty())
            GTEST_SKIP() << motivo.toStdString();
    const test::CarpetaDeGrupo carpeta(test::kGrupoOficina);
    ASSERT_TRUE(carpeta.isValid()) << carpeta.error().toStdString();
    constexpr int kPorUsuario = 2;
    int rechazos = 0;
    for (int ronda = 0; ronda < 40; ++ronda) {
        SCOPED_TRACE(ronda);
        const QDir raiz(carpeta.path());
        const QString datos = raiz.filePath(QStringLiteral("datos%1").arg(ronda));
        const QString cita = raiz.filePath(QStringLiteral("cita%1").arg(ronda));
        for (const QString& d : {datos, cita}) {
            ASSERT_TRUE(QDir().mkdir(d));
            const QByteArray n = QFile::encodeName(d);
            ASSERT_EQ(::chown(n.constData(), 0, test::kGrupoOficina), 0);
            ASSERT_EQ(::chmod(n.constData(), 02770), 0);
        }
        std::vector<std::unique_ptr<QProcess>> arranques;
        for (const test::OtroUsuario* u : {&a, &b}) {
            const QJsonObject entrada{{"datos", datos},
                                      {"ajustes", QDir(u->home()).filePath("ajustes.ini")},
                                      {"cita", cita},
                                      {"cuantos", 2 * kPorUsuario},
                                      {"umask", u == &a ? 077 : 022}};
            for (int i = 0; i < kPorUsuario; ++i)
                arranques.push_back(
                    u->arranca("arranque-a-la-vez", QJsonDocument(entrada).toJson()));
        }
        int creadas = 0;
        for (auto& p : arranques) {
            ASSERT_TRUE(p->waitForFinished(120000));
            const auto salida = test::leeProcesoPropio(*p);
            ASSERT_TRUE(salida.has_value());
            const QJsonObject r = QJsonDocument::fromJson(*salida).object();
            const QString error = r["error"].toString();
            EXPECT_EQ(error.toStdString(), "");
            rechazos += error.isEmpty() ? 0 : 1;
            creadas += r["creada"].toBool() ? 1 : 0;
        }
        EXPECT_EQ(creadas, 1);
        if (rechazos > 0) break;
    }
    EXPECT_EQ(rechazos, 0);
}

TEST_F(CreaBaseDeDatosTest, TheDataFolderAndEveryDatabaseAndBackupAreTheOwnersOnly) {
    const auto mode = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 07777;
    };
    const mode_t umaskBefore = ::umask(022);
    masterWith({kMasterDatabase});
    ASSERT_TRUE(schema::CreaBaseDeDatosEmpresa(db, 1, kMasterDatabase));
    ASSERT_TRUE(db.backup(dir.filePath("respaldo.bak")));
    ::umask(umaskBefore);

    EXPECT_EQ(mode(db.dataFolder()), 0700u);
    for (const QString& file : QDir(db.dataFolder()).entryList(QDir::Files)) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(mode(QDir(db.dataFolder()).filePath(file)), 0600u);
    }
    EXPECT_EQ(mode(dir.filePath("respaldo.bak")), 0600u);
}

// In a data folder its group may write, the master made at a first start there and a company's
// database are the group's to read and write whatever the umask, and so are their -wal and -shm;
// in a folder of one user they stay owner-only.
TEST_F(CreaBaseDeDatosTest, DatabasesMadeInAGroupsFolderAreTheGroupsToReadAndWrite) {
    SOLO_MOTOR_EMBEBIDO("la carpeta de datos guarda las bases");
    const gid_t grupo = test::grupoQuePuedeDar();
    const struct {
        const char* nombre;
        mode_t carpeta;
        mode_t base;
        bool delGrupo;
    } casos[] = {{"a folder of the group", 02770, 0660, true},
                 {"one without the set-group-ID bit", 0770, 0660, true},
                 {"a folder the group may only look into", 02750, 0600, true},
                 {"a folder of one user", 0700, 0600, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString carpeta = dir.filePath(QString::fromLatin1(c.nombre).replace(' ', '-'));
        ASSERT_TRUE(QDir().mkdir(carpeta));
        const QByteArray n = QFile::encodeName(carpeta);
        ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), c.delGrupo ? grupo : ::getegid()),
                  0);
        ASSERT_EQ(::chmod(n.constData(), c.carpeta), 0);
        db.setDataFolder(carpeta);
        const mode_t antes = ::umask(077);
        const auto creada = schema::CreaBaseDeDatos(db);
        const bool empresa = creada.ok() && db.open(kMasterDatabase) &&
                             schema::CreaBaseDeDatosEmpresa(db, 1, kMasterDatabase);
        ::umask(antes);
        ASSERT_TRUE(creada.ok()) << creada.error.toStdString();
        ASSERT_TRUE(empresa) << db.lastError().toStdString();
        ASSERT_TRUE(db.open("CFDIKESTA1") && db.exec("CREATE TABLE T (A int)"));
        for (const QString& archivo :
             {QStringLiteral("CFDIKESTA.sqlite3"), QStringLiteral("CFDIKESTA1.sqlite3"),
              QStringLiteral("CFDIKESTA1.sqlite3-wal")}) {
            SCOPED_TRACE(archivo.toStdString());
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(QDir(carpeta).filePath(archivo)).constData(), &st),
                      0);
            EXPECT_EQ(st.st_mode & 07777, c.base);
            if (c.base == 0660) EXPECT_EQ(st.st_gid, grupo);
        }
        db.close();
    }
}

// A database made in the data folder of a group on a file system that refuses to change a file's
// bits and group (exFAT, to all but the mount's owner), where the file it makes opens to no account
// outside its owner and that group: the creation goes on.
const bool kSinPermisosRegistrado =
    test::registraTrabajoPropio("crea-sin-permisos", [](const QByteArray& e) {
        platform::db::Connection cn{"sin-permisos"};
        cn.setDataFolder(QString::fromUtf8(e));
        ::umask(077);
        const bool hecha =
            cn.buildDatabase("CFDIKESTA1", [](platform::db::Connection& b, QString*) {
                return b.exec("CREATE TABLE T (A int)") && b.exec("INSERT INTO T (A) VALUES (7)");
            });
        return QJsonDocument(QJsonObject{{"hecha", hecha}, {"error", cn.lastError()}}).toJson();
    });

TEST_F(CreaBaseDeDatosTest, WhereTheFileSystemRefusesTheBitsADatabaseClosedToOthersIsMade) {
    SOLO_MOTOR_EMBEBIDO("la carpeta de datos guarda las bases");
    (void)kSinPermisosRegistrado;
    const QString carpeta = dir.filePath("grupo");
    ASSERT_TRUE(QDir().mkdir(carpeta));
    const QByteArray n = QFile::encodeName(carpeta);
    ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), test::grupoQuePuedeDar()), 0);
    ASSERT_EQ(::chmod(n.constData(), 02770), 0);
    const auto p = test::arrancaProcesoPropio("crea-sin-permisos", QFile::encodeName(carpeta),
                                              {{"LD_PRELOAD", VELSARIO_TEST_SIN_ENLACES},
                                               {"VELSARIO_TEST_SIN_ENLACES_EN", carpeta},
                                               {"VELSARIO_TEST_SIN_PERMISOS", "1"}});
    ASSERT_TRUE(p->waitForFinished(120000));
    const auto salida = test::leeProcesoPropio(*p);
    ASSERT_TRUE(salida.has_value());
    const QJsonObject r = QJsonDocument::fromJson(*salida).object();
    EXPECT_TRUE(r["hecha"].toBool()) << r["error"].toString().toStdString();
    db.setDataFolder(carpeta);
    ASSERT_TRUE(db.open("CFDIKESTA1"));
    EXPECT_EQ(db.scalar("SELECT A FROM T").value_or(QVariant()).toInt(), 7);
    db.close();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(db.fileFor("CFDIKESTA1")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u) << "as the file system made it: open to no one else";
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

    // The creation says whose the name is: never this one's when it was there before.
    const auto steps = schema::baseSchemaSteps(false);
    auto holder = platform::db::NameHolder::None;
    EXPECT_FALSE(
        schema::createDatabaseWith(db, "CFDIKESTA1", steps, kMasterDatabase, &error, &holder));
    EXPECT_EQ(holder, platform::db::NameHolder::Another);
    EXPECT_TRUE(
        schema::createDatabaseWith(db, "CFDIKESTA2", steps, kMasterDatabase, &error, &holder));
    EXPECT_EQ(holder, platform::db::NameHolder::ThisCreation);
    EXPECT_EQ(fingerprint("CFDIKESTA1"), before);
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
        auto holder = platform::db::NameHolder::ThisCreation;
        EXPECT_FALSE(
            schema::createDatabaseWith(db, "CFDIKESTA1", steps, c.returnTo, &error, &holder));
        EXPECT_EQ(holder, platform::db::NameHolder::None) << "nobody has the name";
        // The server folds unquoted names to lower case in its words.
        EXPECT_TRUE(error.contains("VARSIS", Qt::CaseInsensitive)) << error.toStdString();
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
