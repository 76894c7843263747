// A lock of one item of a database: another connection, of this process or another, is refused
// the same item and not another one; it is free again once let go; on the server a session lost
// under it breaks it, and it is taken again only when nobody else took it meanwhile.
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "platform/Db.h"
#include "platform/DbLock.h"
#include "support/MotorPrueba.h"

namespace {

using platform::db::Connection;
using platform::db::ItemLock;

void abre(Connection& db, const QString& carpeta) {
    db.setDataFolder(carpeta);
    if (!db.databaseExists("CFDIKESTA")) {
        ASSERT_TRUE(db.createDatabase("CFDIKESTA")) << db.lastError().toStdString();
    }
    ASSERT_TRUE(db.open("CFDIKESTA")) << db.lastError().toStdString();
}

TEST(ItemLock, OneHolderPerItemUntilItIsLetGo) {
    QTemporaryDir dir;
    Connection a("item-a"), b("item-b");
    abre(a, dir.path());
    abre(b, dir.path());
    {
        ItemLock primero(a, "timbrado", "NOM:1");
        ASSERT_TRUE(primero.tryLock()) << primero.error().toStdString();
        EXPECT_TRUE(primero.unbroken());
        ItemLock mismo(b, "timbrado", "NOM:1");
        EXPECT_FALSE(mismo.tryLock());
        EXPECT_TRUE(mismo.heldElsewhere());
        EXPECT_TRUE(mismo.error().isEmpty());
        ItemLock otro(b, "timbrado", "NOM:2");
        EXPECT_TRUE(otro.tryLock()) << "another item is free";
        ItemLock otroProposito(b, "otro", "NOM:1");
        EXPECT_TRUE(otroProposito.tryLock()) << "another purpose is free";
        primero.unlock();
        EXPECT_TRUE(mismo.tryLock()) << "free once let go";
        EXPECT_FALSE(primero.tryLock());
    }
    ItemLock despues(a, "timbrado", "NOM:1");
    EXPECT_TRUE(despues.tryLock()) << "let go when its holder goes";
}

TEST(ItemLock, ASessionLostUnderItBreaksItAndItIsTakenAgainOnlyWhenFree) {
    if (!test::enServidor())
        GTEST_SKIP() << "Necesita el servidor: VELSARIO_TEST_PG no está definida";
    QTemporaryDir dir;
    Connection a("item-perdida"), b("item-otra");
    abre(a, dir.path());
    abre(b, dir.path());
    const auto termina = [&a] {
        const qint64 pid = a.scalar("SELECT pg_backend_pid()").value_or(QVariant()).toLongLong();
        ASSERT_GT(pid, 0);
        {
            QSqlDatabase admin = test::abrePostgres("item-admin", *a.server());
            QSqlQuery q(admin);
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(pid)))
                << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase("item-admin");
        // The connection finds out at its next statement, and goes on in a new session.
        EXPECT_TRUE(a.scalar("SELECT 1").has_value()) << a.lastError().toStdString();
    };
    ItemLock candado(a, "timbrado", "NOM:1");
    ASSERT_TRUE(candado.tryLock());
    termina();
    EXPECT_FALSE(candado.unbroken());
    EXPECT_TRUE(candado.keep()) << "nobody took it meanwhile";
    EXPECT_FALSE(candado.unbroken()) << "taken again, it stays broken";
    ItemLock ajeno(b, "timbrado", "NOM:1");
    EXPECT_FALSE(ajeno.tryLock());

    ItemLock segundo(a, "timbrado", "NOM:2");
    ASSERT_TRUE(segundo.tryLock());
    termina();
    ItemLock quien(b, "timbrado", "NOM:2");
    EXPECT_TRUE(quien.tryLock()) << "the lost session's lock went with it";
    EXPECT_FALSE(segundo.keep()) << "another holder has it now";
    EXPECT_FALSE(segundo.isLocked());

    // Kept again and again after a break, it is held once: let go, it is free.
    ItemLock tercero(a, "timbrado", "NOM:3");
    ASSERT_TRUE(tercero.tryLock());
    termina();
    EXPECT_TRUE(tercero.keep());
    EXPECT_TRUE(tercero.keep());
    EXPECT_TRUE(tercero.held());
    tercero.unlock();
    ItemLock libre(b, "timbrado", "NOM:3");
    EXPECT_TRUE(libre.tryLock()) << "a lock kept twice was let go once";
}

// The embedded engine's lock is a byte of the file at the lock file's path: a file removed or
// replaced under its holder holds nobody off, so the holder's lock counts as broken, and another
// holder takes the byte of the file now there.
TEST(ItemLock, ALockFileRemovedOrReplacedBreaksItsHoldersLock) {
    if (test::enServidor()) GTEST_SKIP() << "Solo en el motor embebido: el archivo de bloqueo";
    QTemporaryDir dir;
    Connection a("item-archivo-a"), b("item-archivo-b");
    abre(a, dir.path());
    abre(b, dir.path());
    const QString archivo = a.fileFor("CFDIKESTA") + ".timbrado.lock";
    struct Caso {
        const char* caso;
        bool reemplazado;  // else removed
    };
    for (const Caso& c : {Caso{"removed", false}, Caso{"replaced", true}}) {
        SCOPED_TRACE(c.caso);
        ItemLock primero(a, "timbrado", "NOM:1");
        ASSERT_TRUE(primero.tryLock()) << primero.error().toStdString();
        EXPECT_TRUE(primero.unbroken());
        ASSERT_TRUE(QFile::remove(archivo));
        if (c.reemplazado) {
            QFile nuevo(archivo);
            ASSERT_TRUE(nuevo.open(QIODevice::WriteOnly));
        }
        EXPECT_FALSE(primero.held());
        EXPECT_FALSE(primero.unbroken());
        ItemLock segundo(b, "timbrado", "NOM:1");
        ASSERT_TRUE(segundo.tryLock()) << "the file now at the path is free";
        EXPECT_TRUE(segundo.unbroken());
        EXPECT_FALSE(primero.keep()) << "another holder has the new file's byte";
        EXPECT_FALSE(primero.isLocked());
        segundo.unlock();
    }
    // Removed and taken by nobody meanwhile: kept on the new file, broken all the same.
    ItemLock solo(a, "timbrado", "NOM:2");
    ASSERT_TRUE(solo.tryLock());
    ASSERT_TRUE(QFile::remove(archivo));
    EXPECT_TRUE(solo.keep());
    EXPECT_TRUE(solo.held());
    EXPECT_FALSE(solo.unbroken());
    ItemLock ajeno(b, "timbrado", "NOM:2");
    EXPECT_FALSE(ajeno.tryLock());
    EXPECT_TRUE(ajeno.heldElsewhere());
}

}  // namespace
