// A connection of another thread opened where a connection is: the same engine, database and
// attachments, whatever folder it had before.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <thread>

#include "platform/Db.h"

namespace {

using platform::db::Connection;

TEST(DbPlace, AnotherThreadsConnectionOpensWhereThisOneIsWithItsAttachments) {
    QTemporaryDir dir, otra;
    Connection a("lugar");
    a.setDataFolder(dir.path());
    ASSERT_TRUE(a.buildDatabase("MAESTRA", [](Connection& b, QString*) {
        return b.exec(
            "CREATE TABLE EMPRESAS (ID INTEGER PRIMARY KEY AUTOINCREMENT, DBASE varchar(30))");
    })) << a.lastError().toStdString();
    ASSERT_TRUE(a.buildDatabase("EMPRESA1", [](Connection& b, QString*) {
        return b.exec("CREATE TABLE NOMINAS (FOLIO int)");
    })) << a.lastError().toStdString();
    ASSERT_TRUE(a.open("EMPRESA1"));
    ASSERT_TRUE(a.attach("MAESTRA"));
    const Connection::Place lugar = a.place();
    // The other folder used here first: on the server the suite makes a folder's database at
    // its first use, on this thread.
    Connection suya("lugar-otra");
    suya.setDataFolder(otra.path());

    struct Visto {
        bool abierta = false;
        QString error, base, carpeta;
        bool servidor = false;
        std::optional<QString> servidorBase;
    };
    const auto abre = [&lugar, &otra] {
        Visto v;
        std::thread([&] {
            Connection b("lugar-hilo");
            b.setDataFolder(otra.path());  // its own place first: the one given decides
            v.abierta = b.openLike(lugar);
            v.error = b.lastError();
            v.base = b.databaseName();
            v.carpeta = b.dataFolder();
            v.servidor = b.isServer();
            if (b.server()) v.servidorBase = b.server()->database;
            // Both databases reached as the given connection reaches them.
            if (v.abierta && !(b.exec("INSERT INTO NOMINAS (FOLIO) VALUES (?)", {7}) &&
                               b.exec("INSERT INTO EMPRESAS (DBASE) VALUES (?)", {"DEL HILO"})))
                v.error = b.lastError();
            b.close();
        }).join();
        return v;
    };
    const Visto v = abre();
    ASSERT_TRUE(v.abierta) << v.error.toStdString();
    EXPECT_TRUE(v.error.isEmpty()) << v.error.toStdString();
    EXPECT_EQ(v.base, "EMPRESA1");
    EXPECT_EQ(v.carpeta, dir.path());
    EXPECT_EQ(v.servidor, a.isServer());
    if (a.server()) {
        EXPECT_EQ(v.servidorBase, a.server()->database);
    }
    EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM NOMINAS WHERE FOLIO = 7")->toInt(), 1);
    EXPECT_EQ(
        a.scalar("SELECT COUNT(*) FROM MAESTRA.EMPRESAS WHERE DBASE = ?", {"DEL HILO"})->toInt(),
        1);

    // An attached database gone since: refused, naming it.
    ASSERT_TRUE(a.dropDatabase("MAESTRA")) << a.lastError().toStdString();
    const Visto sin = abre();
    EXPECT_FALSE(sin.abierta);
    EXPECT_EQ(sin.error, "No existe la base de datos MAESTRA");
    EXPECT_TRUE(a.detach("MAESTRA"));
}

}  // namespace
