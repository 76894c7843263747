// The database layer against real SQLite files in a temporary data folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Db.h"
#include "platform/DbServerBackup.h"
#include "platform/SharedFolderFile.h"
#include "support/MotorPrueba.h"
#include "support/OtroUsuario.h"
#include "support/ProcesoPropio.h"
#include "support/TuboVigilado.h"

using platform::Decimal;
using platform::db::Connection;
using platform::db::Transaction;

namespace {

class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db.setDataFolder(dir.path());
        ASSERT_TRUE(db.createDatabase("CFDIKESTA")) << db.lastError().toStdString();
        ASSERT_TRUE(db.open("CFDIKESTA")) << db.lastError().toStdString();
    }
    void run(const QString& sql, const platform::db::Params& params = {}) {
        ASSERT_TRUE(db.exec(sql, params))
            << sql.toStdString() << ": " << db.lastError().toStdString();
    }
    QTemporaryDir dir;
    Connection db{"dbtest"};
};

TEST_F(DbTest, DatabaseNamesNeverLeaveTheDataFolder) {
    SOLO_MOTOR_EMBEBIDO("los nombres de base de datos son archivos de la carpeta de datos");
    for (const char* bad : {"", "../CFDIKESTA", "a/b", "a.b", "1ABC", "x y", "CFDI;DROP"}) {
        EXPECT_FALSE(Connection::isValidDatabaseName(bad)) << bad;
        EXPECT_FALSE(db.createDatabase(bad)) << bad;
    }
    EXPECT_TRUE(Connection::isValidDatabaseName("CFDIKESTA12"));
    EXPECT_TRUE(QFile::exists(dir.filePath("CFDIKESTA.sqlite3")));
    EXPECT_FALSE(db.createDatabase("CFDIKESTA")) << "an existing database is not created again";
    EXPECT_FALSE(db.open("MISSING"));
    EXPECT_EQ(db.databases(), QStringList{"CFDIKESTA"});
}

TEST_F(DbTest, BoundValuesComeBackTyped) {
    run("CREATE TABLE T (CLAVE varchar(30) COLLATE NOCASE, IMPORTE money, CANT int, F datetime, D "
        "datetime, "
        "B bit, FOTO image, N varchar(5))");
    const QByteArray png("\x89PNG\0\1", 6);
    run("INSERT INTO T (CLAVE, IMPORTE, CANT, F, D, B, FOTO, N) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {"01", Decimal::fromText("1234.56"), 7, QDate(2026, 12, 1),
         QDateTime(QDate(2026, 12, 1), QTime(13, 5, 9)), true, png, nullptr});
    // A quote in a value is data, never SQL.
    run("INSERT INTO T (CLAVE) VALUES (?)", {"x'); DROP TABLE T; --"});
    auto c = db.query("SELECT * FROM T WHERE CLAVE = ?", {"01"});
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.text("clave"), "01") << "text keys keep their leading zero";
    EXPECT_EQ(c.decimal("IMPORTE"), Decimal::fromText("1234.56"));
    EXPECT_EQ(c.integer("CANT"), 7);
    EXPECT_EQ(c.date("F"), QDate(2026, 12, 1));
    EXPECT_EQ(c.dateTime("D"), QDateTime(QDate(2026, 12, 1), QTime(13, 5, 9)));
    EXPECT_TRUE(c.boolean("B"));
    EXPECT_EQ(c.blob("FOTO"), png);
    EXPECT_TRUE(c.isNull("N"));
    EXPECT_EQ(c.text("N"), "");
    EXPECT_FALSE(c.next());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T")->toInt(), 2);
}

// The bulk form stores what exec() stores, row for row and type for type, across more rows
// than one statement run takes; rows left out by keepRows are not written; a refused row fails
// with the engine's message.
TEST_F(DbTest, BulkRowsStoreWhatExecStores) {
    const char* columnas = "(CLAVE varchar(10), NOMBRE varchar(50), CANT int, IMPORTE float)";
    run(QStringLiteral("CREATE TABLE A ") + columnas);
    run(QStringLiteral("CREATE TABLE B ") + columnas);
    const QStringList nombres = {"CLAVE", "NOMBRE", "CANT", "IMPORTE"};
    platform::db::BulkRows filas(4);
    std::vector<char> quedan;
    for (int i = 0; i < 150; ++i) {
        const platform::db::Params valores = {
            QString::number(i).rightJustified(5, QLatin1Char('0')),
            i % 7 == 0 ? platform::db::Param(nullptr)
                       : platform::db::Param(i % 3 ? QStringLiteral("Niño ñandú 'ç' \U0001F600")
                                                   : QStringLiteral("")),
            i % 5 == 0 ? platform::db::Param(nullptr)
                       : platform::db::Param(static_cast<long long>(i) * 1000000007LL),
            platform::db::Param(QVariant(i / 8.0)),
        };
        for (const auto& v : valores) filas.add(v);
        quedan.push_back(i % 11 != 4);
        if (quedan.back())
            run("INSERT INTO B (CLAVE, NOMBRE, CANT, IMPORTE) VALUES (?, ?, ?, ?)", valores);
    }
    filas.keepRows(quedan);
    ASSERT_TRUE(db.insertRows("A", nombres, filas)) << db.lastError().toStdString();
    // Each value with the type the engine hands back: a whole number stored as text, or a text
    // stored as a number, shows.
    const auto vista = [&](const char* tabla) {
        QStringList lineas;
        auto c =
            db.query(QStringLiteral("SELECT CLAVE, NOMBRE, CANT, IMPORTE FROM %1 ORDER BY CLAVE")
                         .arg(tabla));
        EXPECT_TRUE(c.ok()) << c.error().toStdString();
        while (c.next()) {
            QStringList valores;
            for (int i = 0; i < 4; ++i) {
                const QVariant v = c.value(i);
                valores << (v.isNull() ? QStringLiteral("NULL")
                                       : QStringLiteral("%1:%2").arg(
                                             QLatin1String(v.metaType().name()), v.toString()));
            }
            lineas << valores.join(QLatin1Char(','));
        }
        return lineas.join(QLatin1Char('|'));
    };
    const QString a = vista("A");
    EXPECT_EQ(a, vista("B"));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM A")->toInt(), 136);
    EXPECT_TRUE(a.contains(QStringLiteral("Niño ñandú 'ç' \U0001F600")));
    // Whole numbers beyond 32 bits are kept.
    EXPECT_EQ(db.scalar("SELECT CANT FROM A WHERE CLAVE = ?", {"00149"})->toLongLong(),
              149LL * 1000000007LL);

    run("CREATE TABLE C (CLAVE varchar(10) NOT NULL)");
    platform::db::BulkRows nulos(1);
    nulos.addText(std::string_view("01"));
    nulos.addNull();
    EXPECT_FALSE(db.insertRows("C", {"CLAVE"}, nulos));
    // "NOT NULL constraint failed: C.CLAVE" or "null value in column "clave" ... violates not-null
    // constraint".
    EXPECT_TRUE(db.lastError().contains(QRegularExpression(
                    QStringLiteral("not[ -]null"), QRegularExpression::CaseInsensitiveOption)) &&
                db.lastError().contains(QStringLiteral("clave"), Qt::CaseInsensitive))
        << db.lastError().toStdString();
}

TEST_F(DbTest, FailedStatementReportsTheEngineMessage) {
    EXPECT_FALSE(db.exec("INSERT INTO NOPE (A) VALUES (?)", {1}));
    EXPECT_TRUE(db.lastError().contains("NOPE")) << db.lastError().toStdString();
    auto c = db.query("SELECT * FROM NOPE");
    EXPECT_FALSE(c.ok());
    EXPECT_FALSE(c.next());
}

TEST_F(DbTest, ProbesAnswerFromDeclaredTypes) {
    run("CREATE TABLE P (ID INTEGER PRIMARY KEY AUTOINCREMENT, RFC varchar(30) NOT NULL, TASA "
        "decimal(12,4), "
        "IMPORTE money, LOGO image, XMLDOC xml, LARGO varchar(max), NOMBRE nvarchar(10), ACTIVO "
        "bit, ALTA datetime)");
    struct Case {
        const char* column;
        const char* type;
        int length;
    } cases[] = {{"ID", "int", 4},         {"RFC", "varchar", 30},     {"TASA", "decimal", 9},
                 {"IMPORTE", "money", 8},  {"LOGO", "image", 16},      {"XMLDOC", "xml", -1},
                 {"LARGO", "varchar", -1}, {"NOMBRE", "nvarchar", 20}, {"ACTIVO", "bit", 1},
                 {"ALTA", "datetime", 8}};
    for (const auto& k : cases) {
        const auto info = db.columnInfo("p", QString(k.column).toLower());
        ASSERT_TRUE(info) << k.column;
        EXPECT_EQ(info->dataType, k.type) << k.column;
        EXPECT_EQ(info->length, k.length) << k.column;
    }
    const auto tasa = db.columnInfo("P", "TASA");
    EXPECT_EQ(tasa->precision, 12);
    EXPECT_EQ(tasa->scale, 4);
    EXPECT_FALSE(db.columnInfo("P", "RFC")->nullable);
    EXPECT_EQ(db.columnInfo("P", "NOMBRE")->charLength, 10);
    EXPECT_EQ(db.columnInfo("P", "ALTA")->position, 10);
    EXPECT_TRUE(db.tableExists("p"));
    EXPECT_FALSE(db.tableExists("Q"));
    EXPECT_FALSE(db.columnExists("P", "OTRA"));
    run("CREATE VIEW V AS SELECT RFC FROM P");
    EXPECT_TRUE(db.viewExists("V"));
    EXPECT_FALSE(db.tableExists("V"));
}

TEST_F(DbTest, AttachAllowsCrossDatabaseNames) {
    run("CREATE TABLE EMPRESAS (CONTRIBUYENTE varchar(100), DBASE varchar(30))");
    run("INSERT INTO EMPRESAS (CONTRIBUYENTE, DBASE) VALUES (?, ?)", {"EMPRESA UNO", "CFDIKESTA1"});
    ASSERT_TRUE(db.createDatabase("CFDIKESTA1"));
    // The master database as the current one, reached under its own name too.
    ASSERT_TRUE(db.attach("CFDIKESTA")) << db.lastError().toStdString();
    EXPECT_EQ(db.scalar("SELECT DBASE FROM CFDIKESTA.EMPRESAS")->toString(), "CFDIKESTA1");
    // After switching to the company, the master stays reachable.
    ASSERT_TRUE(db.use("CFDIKESTA1")) << db.lastError().toStdString();
    EXPECT_EQ(db.databaseName(), "CFDIKESTA1");
    EXPECT_FALSE(db.tableExists("EMPRESAS"));
    EXPECT_TRUE(db.tableExists("CFDIKESTA.EMPRESAS"));
    EXPECT_TRUE(db.columnExists("CFDIKESTA..EMPRESAS", "DBASE"));
    EXPECT_EQ(
        db.scalar("SELECT CONTRIBUYENTE FROM CFDIKESTA.EMPRESAS WHERE DBASE = ?", {"cfdikesta1"}),
        std::nullopt)
        << "without NOCASE the comparison is exact";
    EXPECT_EQ(
        db.scalar("SELECT CONTRIBUYENTE FROM CFDIKESTA.EMPRESAS WHERE DBASE = ?", {"CFDIKESTA1"})
            ->toString(),
        "EMPRESA UNO");
    EXPECT_FALSE(db.attach("NOEXISTE"));
}

// Another account of a shared data folder may put a link at a company database's name, to a
// database of the writer's own elsewhere or to nothing: no road of the layer opens what it leads
// to (an open, a switch, an attach, a restore into it), nor makes a -wal or -shm beside it; the
// words name the link. On the server too, for the data folder's files.
TEST_F(DbTest, ADatabaseWhoseNameIsALinkIsRefusedInWordsAndWhatItLeadsToIsLeftAsItWas) {
    QTemporaryDir lejos, carpeta;
    test::mantieneArchivos(lejos.path());
    test::mantieneArchivos(carpeta.path());
    {
        Connection propia("dbtest-propia");
        propia.setDataFolder(lejos.path());
        ASSERT_TRUE(propia.createDatabase("PROPIA")) << propia.lastError().toStdString();
        ASSERT_TRUE(propia.open("PROPIA"));
        ASSERT_TRUE(propia.exec("CREATE TABLE SECRETO (X varchar(20))"));
        ASSERT_TRUE(propia.exec("INSERT INTO SECRETO (X) VALUES ('de quien escribe')"));
        propia.close();
    }
    const QString objetivo = QDir(lejos.path()).filePath("PROPIA.sqlite3");
    // Bytes, bits and time of the writer's file, and what stands beside it.
    const auto huella = [&] {
        struct stat st {};
        if (::lstat(QFile::encodeName(objetivo).constData(), &st) != 0) return QString("no existe");
        QFile f(objetivo);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?");
        return QStringLiteral("%1 %2.%3 %4 [%5]")
            .arg(st.st_mode, 0, 8)
            .arg(st.st_mtim.tv_sec)
            .arg(st.st_mtim.tv_nsec)
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()))
            .arg(QDir(lejos.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .join(' '));
    };
    const QString antes = huella();

    Connection cn("dbtest-enlace");
    cn.setDataFolder(carpeta.path());
    ASSERT_TRUE(cn.createDatabase("CFDIKESTA")) << cn.lastError().toStdString();
    ASSERT_TRUE(cn.open("CFDIKESTA"));
    ASSERT_TRUE(cn.exec("CREATE TABLE T (A int)"));
    const QString respaldo = QDir(carpeta.path()).filePath("respaldo.bak");
    ASSERT_TRUE(cn.backup(respaldo)) << cn.lastError().toStdString();
    const QString nombre = cn.fileFor("CFDIKESTA1");
    for (const bool vivo : {true, false}) {
        SCOPED_TRACE(vivo ? "a la base propia" : "a nada");
        const QString destino = vivo ? objetivo : QDir(lejos.path()).filePath("NADA.sqlite3");
        ASSERT_EQ(::symlink(QFile::encodeName(destino).constData(),
                            QFile::encodeName(nombre).constData()),
                  0);
        const std::string palabras = platform::files::linkRefusal(nombre).toStdString();
        ASSERT_TRUE(cn.open("CFDIKESTA"));
        EXPECT_FALSE(cn.attach("CFDIKESTA1"));
        EXPECT_EQ(cn.lastError().toStdString(), palabras);
        EXPECT_FALSE(cn.restore("CFDIKESTA1", respaldo));
        EXPECT_EQ(cn.lastError().toStdString(), palabras);
        EXPECT_FALSE(cn.use("CFDIKESTA1"));
        EXPECT_EQ(cn.lastError().toStdString(), palabras);
        Connection otra("dbtest-enlace-otra");
        otra.setDataFolder(carpeta.path());
        EXPECT_FALSE(otra.open("CFDIKESTA1"));
        EXPECT_EQ(otra.lastError().toStdString(), palabras);
        EXPECT_FALSE(otra.createDatabase("CFDIKESTA1"));
        EXPECT_EQ(otra.lastError().toStdString(), palabras);
        EXPECT_TRUE(cn.nameTaken("CFDIKESTA1")) << "a link, leading nowhere too, takes the name";
        EXPECT_EQ(huella().toStdString(), antes.toStdString());
        EXPECT_FALSE(QFileInfo::exists(QDir(lejos.path()).filePath("NADA.sqlite3")));
        ASSERT_EQ(::unlink(QFile::encodeName(nombre).constData()), 0);
    }
    cn.close();
}

TEST_F(DbTest, RolledBackTransactionLeavesNothing) {
    run("CREATE TABLE T (A int)");
    {
        Transaction tx(db);
        ASSERT_TRUE(tx.ok());
        run("INSERT INTO T (A) VALUES (1)");
        {
            Transaction inner(db);
            run("INSERT INTO T (A) VALUES (2)");
            EXPECT_TRUE(inner.commit());
        }
        {
            Transaction inner(db);  // rolled back alone
            run("INSERT INTO T (A) VALUES (3)");
        }
        EXPECT_EQ(db.scalar("SELECT SUM(A) FROM T")->toInt(), 3);
    }  // never committed
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T")->toInt(), 0);
    {
        Transaction tx(db);
        run("INSERT INTO T (A) VALUES (5)");
        EXPECT_TRUE(tx.commit());
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T")->toInt(), 1);
}

// A COMMIT the engine refuses (a deferred key check) undoes the transaction, says why, and leaves
// the connection outside any transaction, so the next one is committed for real.
TEST_F(DbTest, FailedCommitRollsBackAndTheNextTransactionCommits) {
    run("CREATE TABLE P (ID int PRIMARY KEY)");
    run("CREATE TABLE H (P int REFERENCES P(ID) DEFERRABLE INITIALLY DEFERRED)");
    {
        Transaction tx(db);
        run("INSERT INTO H (P) VALUES (7)");
        EXPECT_FALSE(tx.commit());
        EXPECT_TRUE(db.lastError().contains("FOREIGN KEY", Qt::CaseInsensitive))
            << db.lastError().toStdString();
    }
    EXPECT_FALSE(db.inTransaction());
    {
        Transaction tx(db);
        run("INSERT INTO P (ID) VALUES (1)");
        EXPECT_TRUE(tx.commit()) << db.lastError().toStdString();
    }
    EXPECT_FALSE(db.inTransaction());
    // Seen from another connection: really on disk, and the refused row is not.
    Connection otra("otra");
    otra.setDataFolder(dir.path());
    ASSERT_TRUE(otra.open("CFDIKESTA"));
    EXPECT_EQ(otra.scalar("SELECT COUNT(*) FROM P")->toInt(), 1);
    EXPECT_EQ(otra.scalar("SELECT COUNT(*) FROM H")->toInt(), 0);
}

// Writers wait for one another: a transaction begun while another connection writes goes on once
// that one commits; held past the busy time-out, it fails with a message that names the cause.
TEST_F(DbTest, WritersWaitForTheLockAndSayWhyWhenItNeverComes) {
    SOLO_MOTOR_EMBEBIDO(
        "la espera del bloqueo del archivo es del motor embebido; el servidor bloquea por renglón");
    run("CREATE TABLE T (A int)");
    const QString folder = dir.path();
    // A reader that means to write (the folio's read-then-insert) waits too.
    std::atomic<bool> tomado{false};
    std::thread otro([&] {
        Connection c("escritor");
        c.setDataFolder(folder);
        if (!c.open("CFDIKESTA") || !c.begin()) return;
        c.exec("INSERT INTO T (A) VALUES (1)");
        tomado = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        c.commit();
    });
    while (!tomado) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
        Transaction tx(db);
        ASSERT_TRUE(tx.ok()) << db.lastError().toStdString();
        const int visto = db.scalar("SELECT COALESCE(MAX(A), 0) FROM T")->toInt();
        run("INSERT INTO T (A) VALUES (?)", {visto + 1});
        EXPECT_TRUE(tx.commit()) << db.lastError().toStdString();
    }
    otro.join();
    EXPECT_EQ(db.scalar("SELECT COUNT(DISTINCT A) FROM T")->toInt(), 2);

    // Held past the wait.
    Connection duena("duena");
    duena.setDataFolder(folder);
    ASSERT_TRUE(duena.open("CFDIKESTA"));
    ASSERT_TRUE(duena.begin());
    ASSERT_TRUE(duena.exec("INSERT INTO T (A) VALUES (9)"));
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_FALSE(db.begin());
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(9));
    EXPECT_TRUE(db.lastError().startsWith(
        "La base de datos está ocupada por otro usuario o proceso y no se liberó en 10 segundos"))
        << db.lastError().toStdString();
    EXPECT_FALSE(db.inTransaction());
    ASSERT_TRUE(duena.commit());
    EXPECT_TRUE(db.begin()) << db.lastError().toStdString();
    EXPECT_TRUE(db.commit());
}

// A read left open keeps the connection on the file as it was; once another connection commits,
// the engine refuses this one's write at once, without waiting. Its sentence says what happened
// and claims no wait; the read let go, the write goes through.
TEST_F(DbTest, AWriteOverAStaleReadIsRefusedAtOnceAndSaysSo) {
    SOLO_MOTOR_EMBEBIDO("las lecturas del servidor no retienen el archivo");
    run("CREATE TABLE T (A int)");
    run("INSERT INTO T (A) VALUES (1)");
    run("INSERT INTO T (A) VALUES (2)");
    Connection otra("otra-escritora");
    otra.setDataFolder(dir.path());
    ASSERT_TRUE(otra.open("CFDIKESTA"));
    {
        auto c = db.query("SELECT A FROM T ORDER BY A");
        ASSERT_TRUE(c.next());
        EXPECT_EQ(db.openReads(), QStringList{"SELECT A FROM T ORDER BY A"});
        ASSERT_TRUE(otra.exec("INSERT INTO T (A) VALUES (3)")) << otra.lastError().toStdString();
        const auto inicio = std::chrono::steady_clock::now();
        EXPECT_FALSE(db.begin());
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(2));
        EXPECT_TRUE(db.lastError().startsWith(
            "Otro usuario o proceso cambió la base de datos mientras esta sesión leía"))
            << db.lastError().toStdString();
        EXPECT_FALSE(db.lastError().contains("segundos")) << db.lastError().toStdString();
        EXPECT_FALSE(db.inTransaction());
    }
    EXPECT_EQ(db.openReads(), QStringList());
    ASSERT_TRUE(db.begin()) << db.lastError().toStdString();
    EXPECT_TRUE(db.exec("INSERT INTO T (A) VALUES (4)"));
    EXPECT_TRUE(db.commit());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T")->toInt(), 4);
}

// Connections of one program take turns at the writer for a commit of a few milliseconds each:
// the waiting one goes on as soon as the other commits, not at the end of a growing sleep.
TEST_F(DbTest, AWaitingWriterGoesOnAsSoonAsTheOtherCommits) {
    SOLO_MOTOR_EMBEBIDO(
        "la espera del bloqueo del archivo es del motor embebido; el servidor bloquea por renglón");
    run("CREATE TABLE T (A int)");
    using Reloj = std::chrono::steady_clock;
    const QString folder = dir.path();
    std::vector<double> retrasos;
    for (int vuelta = 0; vuelta < 15; ++vuelta) {
        std::atomic<bool> tomado{false};
        std::atomic<Reloj::rep> soltado{0};
        std::thread otro([&] {
            Connection c("escritor");
            c.setDataFolder(folder);
            if (!c.open("CFDIKESTA") || !c.begin()) return;
            c.exec("INSERT INTO T (A) VALUES (1)");
            tomado = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(12));
            c.commit();
            soltado = Reloj::now().time_since_epoch().count();
        });
        while (!tomado) std::this_thread::sleep_for(std::chrono::microseconds(100));
        ASSERT_TRUE(db.begin()) << db.lastError().toStdString();
        const auto dentro = Reloj::now().time_since_epoch().count();
        ASSERT_TRUE(db.commit());
        otro.join();
        retrasos.push_back(
            std::chrono::duration<double, std::milli>(Reloj::duration(dentro - soltado)).count());
    }
    // The engine's own wait after 12 ms sleeps till 18 ms; here it looks again every 50 µs.
    std::sort(retrasos.begin(), retrasos.end());
    EXPECT_LT(retrasos[retrasos.size() / 2], 3.0) << "median delay after the commit, ms";
}

TEST_F(DbTest, BackupThenRestoreRoundTrip) {
    SOLO_MOTOR_EMBEBIDO("respaldo de archivo; el del servidor es pg_dump/pg_restore");
    run("CREATE TABLE T (A varchar(10))");
    run("INSERT INTO T (A) VALUES (?)", {"antes"});
    const QString file = dir.filePath("respaldo.bak");
    ASSERT_TRUE(db.backup(file)) << db.lastError().toStdString();
    ASSERT_TRUE(db.backup(file)) << "an older backup is replaced";
    run("UPDATE T SET A = ?", {"despues"});
    run("CREATE TABLE U (B int)");

    ASSERT_TRUE(db.restore("CFDIKESTA", file)) << db.lastError().toStdString();
    EXPECT_TRUE(db.isOpen());
    EXPECT_EQ(db.scalar("SELECT A FROM T")->toString(), "antes");
    EXPECT_FALSE(db.tableExists("U"));

    // A file that is not a backup is refused and the database stays as it was.
    const QString junk = dir.filePath("junk.bak");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_FALSE(db.restore("CFDIKESTA", junk));
    EXPECT_FALSE(db.lastError().isEmpty());
    EXPECT_EQ(db.scalar("SELECT A FROM T")->toString(), "antes");

    // Restoring into a new name creates that database.
    ASSERT_TRUE(db.restore("COPIA", file));
    EXPECT_TRUE(db.databaseExists("COPIA"));
}

// The restore writes into the live file in place, in one write transaction: its check sees the
// database as it will be replaced, no other connection can write meanwhile, and a check that
// says no leaves the database as it was, mid-copy or not.
TEST_F(DbTest, ARestoresCheckRunsWhileTheLiveDatabaseIsLockedAndCanStopIt) {
    SOLO_MOTOR_EMBEBIDO("respaldo de archivo; el del servidor es pg_dump/pg_restore");
    run("CREATE TABLE T (A varchar(10))");
    run("INSERT INTO T (A) VALUES (?)", {"antes"});
    const QString file = dir.filePath("respaldo.bak");
    ASSERT_TRUE(db.backup(file)) << db.lastError().toStdString();
    run("UPDATE T SET A = ?", {"despues"});
    {
        // Another program's connection that does not wait for the lock.
        QSqlDatabase otro =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("db-test-otro"));
        otro.setDatabaseName(db.fileFor("CFDIKESTA"));
        otro.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        ASSERT_TRUE(otro.open());
        int llamadas = 0;
        QString visto;
        bool escribio = true;
        const auto revisa = [&](bool sigue) {
            return [&, sigue](QString* por) {
                ++llamadas;
                visto = db.scalar("SELECT A FROM T")->toString();
                QSqlQuery q(otro);
                escribio = q.exec(QStringLiteral("INSERT INTO T (A) VALUES ('otro')"));
                if (!sigue) *por = QStringLiteral("detenida");
                return sigue;
            };
        };
        QString error;
        EXPECT_FALSE(platform::db::restoreChecked(db, "CFDIKESTA", file, revisa(false), &error));
        EXPECT_EQ(error, "detenida");
        EXPECT_EQ(llamadas, 1);
        EXPECT_EQ(visto, "despues");
        EXPECT_FALSE(escribio);
        EXPECT_EQ(db.scalar("SELECT A FROM T")->toString(), "despues");
        EXPECT_EQ(db.integrityCheck(), "ok");
        EXPECT_EQ(QDir(QFileInfo(db.fileFor("CFDIKESTA")).absolutePath())
                      .entryList({"*.restoring*"}, QDir::AllEntries | QDir::Hidden),
                  QStringList())
            << "the staged copy goes";

        ASSERT_TRUE(platform::db::restoreChecked(db, "CFDIKESTA", file, revisa(true), &error))
            << error.toStdString();
        EXPECT_EQ(llamadas, 2);
        EXPECT_FALSE(escribio);
        EXPECT_EQ(db.scalar("SELECT A FROM T")->toString(), "antes");
        // The other connection sees the restored data, and writes again once the copy is done.
        QSqlQuery q(otro);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT A FROM T")) && q.next());
        EXPECT_EQ(q.value(0).toString(), "antes");
        q.finish();
        EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO T (A) VALUES ('otro')")))
            << q.lastError().text().toStdString();
        q.finish();
        otro.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("db-test-otro"));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T")->toInt(), 2);
}

// On the server the check runs before the restore's own session: a write to a guarded table
// after it makes that session give up and change nothing; with nothing written it restores.
TEST_F(DbTest, AWriteAfterTheServersRestoreCheckStopsTheRestore) {
    if (!test::enServidor())
        GTEST_SKIP() << "Solo en el servidor: el embebido revisa con la base bloqueada";
    run("CREATE TABLE T (A varchar(10))");
    run("INSERT INTO T (A) VALUES (?)", {"antes"});
    const QString file = dir.filePath("respaldo.bak");
    ASSERT_TRUE(db.backup(file)) << db.lastError().toStdString();
    run("UPDATE T SET A = ?", {"despues"});

    Connection otro{"dbtest-otro"};
    ASSERT_TRUE(otro.openLike(db.place())) << otro.lastError().toStdString();
    int llamadas = 0;
    const auto escribeDespues = [&](QString*) {
        ++llamadas;
        return otro.exec(QStringLiteral("INSERT INTO T (A) VALUES (?)"), {QStringLiteral("otro")});
    };
    QString error;
    EXPECT_FALSE(
        platform::db::restoreChecked(db, "CFDIKESTA", file, escribeDespues, &error, {"T"}));
    EXPECT_EQ(llamadas, 1);
    EXPECT_TRUE(error.contains("mientras se revisaba el respaldo")) << error.toStdString();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T")->toInt(), 2);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T WHERE A = 'despues'")->toInt(), 1);

    const auto nadaEscrito = [&](QString*) {
        ++llamadas;
        return true;
    };
    ASSERT_TRUE(platform::db::restoreChecked(db, "CFDIKESTA", file, nadaEscrito, &error, {"T"}))
        << error.toStdString();
    EXPECT_EQ(llamadas, 2);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T")->toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT A FROM T")->toString(), "antes");
}

// The server's guard takes the guarded tables' digest in the program's session and again in the
// restore's psql session, over the rows' text. Each column type whose text follows a session
// setting (bytea shown escaped by the program's driver and in hex by psql; dates, time zones,
// intervals, floats as each session has them) restores when nothing was written, and a write
// after the check is refused in the program's words alone.
TEST_F(DbTest, TheServersRestoreGuardReadsEachColumnTypeAlikeInBothSessions) {
    if (!test::enServidor())
        GTEST_SKIP() << "Solo en el servidor: el embebido revisa con la base bloqueada";
    const struct {
        const char* tipo;
        const char* valor;   // an SQL expression
        const char* ajuste;  // the program session's setting, differing from psql's
    } casos[] = {
        {"bytea", "decode('00015c27ff80e2809c0d0a', 'hex')", nullptr},
        {"timestamptz", "'2024-03-15 10:06:00-06'", "TimeZone = 'America/Mexico_City'"},
        {"date", "'2024-03-15'", "DateStyle = 'SQL, DMY'"},
        {"interval", "'1 day 02:03:04'", "IntervalStyle = 'iso_8601'"},
        {"double precision", "1.0 / 3", "extra_float_digits = 0"},
    };
    Connection otro{"dbtest-otro"};
    ASSERT_TRUE(otro.openLike(db.place())) << otro.lastError().toStdString();
    const QString file = dir.filePath("respaldo.bak");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tipo);
        run("DROP TABLE IF EXISTS G");
        run(QStringLiteral("CREATE TABLE G (A %1)").arg(QLatin1String(caso.tipo)));
        run(QStringLiteral("INSERT INTO G (A) VALUES (%1)").arg(QLatin1String(caso.valor)));
        ASSERT_TRUE(db.backup(file)) << db.lastError().toStdString();
        QString antes;
        if (caso.ajuste) {
            const QString nombre = QString::fromLatin1(caso.ajuste).section(QLatin1Char(' '), 0, 0);
            antes =
                db.scalar(QStringLiteral("SELECT current_setting('%1')").arg(nombre))->toString();
            run(QStringLiteral("SET %1").arg(QLatin1String(caso.ajuste)));
        }
        const QString texto = db.scalar("SELECT A::text FROM G")->toString();

        QString error;
        const auto nadaEscrito = [](QString*) { return true; };
        EXPECT_TRUE(platform::db::restoreChecked(db, "CFDIKESTA", file, nadaEscrito, &error, {"G"}))
            << error.toStdString();
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM G")->toInt(), 1);
        EXPECT_EQ(db.scalar("SELECT A::text FROM G")->toString(), texto);

        const auto escribeDespues = [&](QString*) {
            return otro.exec(QStringLiteral("INSERT INTO G (A) SELECT A FROM G"));
        };
        error.clear();
        EXPECT_FALSE(
            platform::db::restoreChecked(db, "CFDIKESTA", file, escribeDespues, &error, {"G"}));
        EXPECT_EQ(error.toStdString(),
                  "Se escribio en la base de datos mientras se revisaba el respaldo; intente "
                  "restaurar de nuevo");
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM G")->toInt(), 2);
        if (caso.ajuste)
            run(QStringLiteral("SET %1 = '%2'")
                    .arg(QString::fromLatin1(caso.ajuste).section(QLatin1Char(' '), 0, 0), antes));
    }
}

TEST_F(DbTest, AlterColumnRebuildKeepsOrderDataAndCounter) {
    run("CREATE TABLE C (ID INTEGER PRIMARY KEY AUTOINCREMENT, CLAVE varchar(3) COLLATE NOCASE NOT "
        "NULL, "
        "NOMBRE varchar(10), ULTIMA int)");
    run("CREATE INDEX IX_C ON C (CLAVE)");
    for (const char* k : {"001", "002", "003"})
        run("INSERT INTO C (CLAVE, NOMBRE) VALUES (?, ?)", {k, "n"});
    run("DELETE FROM C WHERE ID = 3");

    ASSERT_TRUE(db.alterColumnType("C", "CLAVE", "varchar(20)")) << db.lastError().toStdString();
    const auto cols = db.columns("C");
    ASSERT_EQ(cols.size(), 4u);
    EXPECT_EQ(cols[1].name, "CLAVE");
    EXPECT_EQ(cols[1].length, 20);
    EXPECT_FALSE(cols[1].nullable);
    EXPECT_EQ(cols[2].name, "NOMBRE");
    EXPECT_EQ(db.scalar("SELECT CLAVE FROM C WHERE CLAVE = ?", {"002"})->toString(), "002");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM C WHERE CLAVE = 'x'")->toInt(), 0);
    run("INSERT INTO C (CLAVE, NOMBRE) VALUES ('abc', 'n')");
    EXPECT_EQ(db.lastInsertId(), 4) << "the identity counter survives the rebuild";
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM C WHERE CLAVE = 'ABC'")->toInt(), 1)
        << "collation kept";
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'IX_C'")->toInt(), 1)
        << "index kept";

    ASSERT_TRUE(db.alterColumnType("C", "NOMBRE", "varchar(50)", false))
        << db.lastError().toStdString();
    EXPECT_FALSE(db.columnInfo("C", "NOMBRE")->nullable);
    ASSERT_TRUE(db.dropColumn("C", "ULTIMA")) << db.lastError().toStdString();
    EXPECT_FALSE(db.columnExists("C", "ULTIMA"));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM C")->toInt(), 3);
    EXPECT_FALSE(db.alterColumnType("C", "NOEXISTE", "int"));
}

TEST_F(DbTest, ReusedStatementsStayCorrect) {
    run("CREATE TABLE R (SERIE varchar(5) COLLATE NOCASE, FOLIO int, NOMBRE varchar(20))");
    for (int f = 1; f <= 3; ++f)
        run("INSERT INTO R (SERIE, FOLIO, NOMBRE) VALUES ('A', ?, ?)", {f, QString("n%1").arg(f)});
    const QString sql = "SELECT * FROM R WHERE SERIE = ? AND FOLIO = ?";
    {
        // The same statement read twice at once, then again with other values.
        auto uno = db.query(sql, {"a", 1});
        auto dos = db.query(sql, {"A", 2});
        ASSERT_TRUE(uno.next() && dos.next());
        EXPECT_EQ(uno.text("nombre"), "n1");
        EXPECT_EQ(dos.text("NOMBRE"), "n2");
        EXPECT_FALSE(uno.next());
    }
    for (int f : {3, 1}) {
        auto c = db.query(sql, {"A", f});
        ASSERT_TRUE(c.next());
        EXPECT_EQ(c.text("NOMBRE"), QString("n%1").arg(f));
    }
    // A cursor left half read releases its table when it goes.
    {
        auto c = db.query("SELECT * FROM R");
        ASSERT_TRUE(c.next());
    }
    // A column added or dropped is seen by the next run of a kept statement.
    run("ALTER TABLE R ADD COLUMN EXTRA varchar(5)");
    run("UPDATE R SET EXTRA = 'x' WHERE FOLIO = ?", {1});
    {
        auto c = db.query(sql, {"A", 1});
        ASSERT_TRUE(c.next());
        EXPECT_EQ(c.text("EXTRA"), "x");
    }
    ASSERT_TRUE(db.dropColumn("R", "NOMBRE")) << db.lastError().toStdString();
    {
        auto c = db.query(sql, {"A", 1});
        ASSERT_TRUE(c.next());
        EXPECT_EQ(c.indexOf("NOMBRE"), -1);
        EXPECT_EQ(c.text("EXTRA"), "x");
    }
    run("DROP TABLE R");
    EXPECT_FALSE(db.query(sql, {"A", 1}).ok());
}

// A commit is kept when the program is killed right after it, durable or not.
TEST_F(DbTest, CommittedRowsSurviveAKill) {
    SOLO_MOTOR_EMBEBIDO("el diario del archivo ante una interrupción es del motor embebido");
    run("CREATE TABLE S (UUID varchar(36))");
    db.close();
    const QString folder = dir.path();
    // Ordinary, begun durable, made durable at the commit, nested in an ordinary one.
    for (const int modo : {0, 1, 2, 3}) {
        SCOPED_TRACE(modo);
        const QString uuid = QString("6F1B1D2A-3C4E-4F50-8A9B-0C1D2E3F4A5%1").arg(modo);
        EXPECT_EXIT(
            {
                Connection hijo("hijo");
                hijo.setDataFolder(folder);
                bool ok = hijo.open("CFDIKESTA") && (modo != 3 || hijo.begin()) &&
                          hijo.begin(modo == 1 || modo == 3) &&
                          hijo.exec("INSERT INTO S (UUID) VALUES (?)", {uuid}) &&
                          (modo == 2 ? hijo.commitDurable() : hijo.commit()) &&
                          (modo != 3 || hijo.commit());
                // Back in NORMAL once the durable transaction is over.
                ok = ok && hijo.scalar("PRAGMA synchronous")->toInt() == 1;
                if (ok) std::raise(SIGKILL);
                std::_Exit(1);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        ASSERT_TRUE(db.open("CFDIKESTA"));
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM S WHERE UUID = ?", {uuid})->toInt(), 1);
        db.close();
    }
}

}  // namespace

// Opens the database CFDIKESTA of the folder `datos` as the user it runs as and writes a row in
// T, after leaving the file `senal` there to say it is about to open: "ok", or the refusal.
const bool kAbreYEscribe = test::registraTrabajoPropio("abre-y-escribe", [](const QByteArray& e) {
    const QJsonObject entrada = QJsonDocument::fromJson(e).object();
    if (!entrada["senal"].toString().isEmpty())
        QFile(entrada["senal"].toString()).open(QIODevice::WriteOnly);
    test::mantieneArchivos(entrada["datos"].toString());
    Connection cn("abre-y-escribe");
    cn.setDataFolder(entrada["datos"].toString());
    const bool ok = cn.open("CFDIKESTA") && cn.exec("INSERT INTO T (A) VALUES (1)");
    return ok ? QByteArray("ok") : cn.lastError().toUtf8();
});

// The database CFDIKESTA with a table T in `carpeta`; where `delGrupo`, another user's of the
// office's group, the group's to read and write as a database made there is. Its file's name.
QString baseDeLaOficina(const QString& carpeta, bool delGrupo = true) {
    test::mantieneArchivos(carpeta);
    Connection cn("dbtest-oficina");
    cn.setDataFolder(carpeta);
    EXPECT_TRUE(cn.createDatabase("CFDIKESTA")) << cn.lastError().toStdString();
    EXPECT_TRUE(cn.open("CFDIKESTA") && cn.exec("CREATE TABLE T (A int)"));
    cn.close();
    if (!delGrupo) return cn.fileFor("CFDIKESTA");
    const QByteArray n = QFile::encodeName(cn.fileFor("CFDIKESTA"));
    EXPECT_EQ(::chown(n.constData(), test::kUsuarioB, test::kGrupoOficina), 0);
    EXPECT_EQ(::chmod(n.constData(), 0660), 0);
    return cn.fileFor("CFDIKESTA");
}

// A pipe another account may put at a database's -wal: the engine opens it without waiting and
// refuses it, so the session answers at once instead of hanging on it. Made by this user, the
// engine's read and write open takes it (a guard of this layer's own refusal); made by another
// user of the group, readable but not writable to this one, the engine's read and write open is
// refused and its read-only try of the name would wait on it.
TEST_F(DbTest, APipeAtADatabasesWalIsRefusedAtOnce) {
    const test::OtroUsuario a = test::OtroUsuario::deLaOficina(test::kUsuarioA);
    for (const bool ajeno : {false, true}) {
        SCOPED_TRACE(ajeno ? "another user's pipe, 0644" : "this user's pipe");
        if (ajeno && !a.motivoParaOmitir().isEmpty()) {
            std::cout << "[  OMITIDO ] " << a.motivoParaOmitir().toStdString() << '\n';
            continue;
        }
        QTemporaryDir propia;
        std::unique_ptr<test::CarpetaDeGrupo> oficina;
        QString ruta = propia.path();
        if (ajeno) {
            oficina = std::make_unique<test::CarpetaDeGrupo>(test::kGrupoOficina);
            ASSERT_TRUE(oficina->isValid()) << oficina->error().toStdString();
            ruta = oficina->path();
        }
        const QString wal = baseDeLaOficina(ruta, ajeno) + "-wal";
        QFile::remove(wal);
        test::TuboVigilado tubo(wal);
        ASSERT_TRUE(tubo.plantado());
        if (ajeno) {
            ASSERT_EQ(
                ::chown(QFile::encodeName(wal).constData(), test::kUsuarioB, test::kGrupoOficina),
                0);
            ASSERT_EQ(::chmod(QFile::encodeName(wal).constData(), 0644), 0);
        }
        QElapsedTimer reloj;
        reloj.start();
        QString respuesta;
        if (ajeno) {
            const QJsonObject entrada{{"datos", ruta}};
            respuesta = QString::fromUtf8(
                a.corre("abre-y-escribe", QJsonDocument(entrada).toJson()).value_or("sin salida"));
        } else {
            Connection otra("dbtest-tubo-otra");
            otra.setDataFolder(ruta);
            respuesta = otra.open("CFDIKESTA") && otra.exec("INSERT INTO T (A) VALUES (1)")
                            ? QStringLiteral("ok")
                            : otra.lastError();
        }
        EXPECT_NE(respuesta, "ok");
        EXPECT_FALSE(respuesta.isEmpty());
        EXPECT_LT(reloj.elapsed(), 5000);
        EXPECT_FALSE(tubo.soltado());
    }
}

// Another user of the group, at umask 077, has just made a database's -shm (or -wal) and not yet
// given it the database's bits when this user opens the database: the open waits the moment it
// takes, never goes on with the file read-only, and writes.
TEST_F(DbTest, AnotherUsersCompanionInTheMakingIsWaitedForNotTakenReadOnly) {
    const test::OtroUsuario a = test::OtroUsuario::deLaOficina(test::kUsuarioA);
    if (const QString motivo = a.motivoParaOmitir(); !motivo.isEmpty())
        GTEST_SKIP() << motivo.toStdString();
    for (const char* sufijo : {"-shm", "-wal"}) {
        SCOPED_TRACE(sufijo);
        const test::CarpetaDeGrupo carpeta(test::kGrupoOficina);
        ASSERT_TRUE(carpeta.isValid()) << carpeta.error().toStdString();
        const QString base = baseDeLaOficina(carpeta.path());
        const QByteArray companero = QFile::encodeName(base + sufijo);
        const int fd = ::open(companero.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_EQ(::chown(companero.constData(), test::kUsuarioB, test::kGrupoOficina), 0);
        ASSERT_EQ(::chmod(companero.constData(), 0600), 0);
        const QString senal = QDir(carpeta.path()).filePath("abriendo");
        const QJsonObject entrada{{"datos", carpeta.path()}, {"senal", senal}};
        const auto p = a.arranca("abre-y-escribe", QJsonDocument(entrada).toJson());
        std::thread amplia([&] {
            QElapsedTimer reloj;
            reloj.start();
            while (!QFileInfo::exists(senal) && reloj.elapsed() < 60000) QThread::usleep(500);
            QThread::msleep(200);
            ::chmod(companero.constData(), 0660);
        });
        ASSERT_TRUE(p->waitForFinished(120000));
        amplia.join();
        EXPECT_EQ(test::leeProcesoPropio(*p).value_or("sin salida").toStdString(), "ok");
        Connection cn("dbtest-despues");
        cn.setDataFolder(carpeta.path());
        ASSERT_TRUE(cn.open("CFDIKESTA"));
        EXPECT_EQ(cn.scalar("SELECT COUNT(*) FROM T").value_or(0).toInt(), 1);
        cn.close();
    }
}
