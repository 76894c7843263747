// A lock of one database on the embedded engine is bound to its file: a holder whose file was
// removed or replaced knows it holds nothing, and its release never undoes the lock of whoever
// took the new file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/Db.h"
#include "platform/DbLock.h"
#include "support/ArchivoPerdido.h"

namespace {

using platform::db::Connection;
using platform::db::DatabaseLock;

void abre(Connection& db, const QString& carpeta) {
    db.setDataFolder(carpeta);
    if (!db.databaseExists("CFDIKESTA")) {
        ASSERT_TRUE(db.createDatabase("CFDIKESTA")) << db.lastError().toStdString();
    }
    ASSERT_TRUE(db.open("CFDIKESTA")) << db.lastError().toStdString();
}

TEST(DatabaseLock, AFileRemovedOrReplacedUnderItsHolderHoldsNothingAndItsReleaseKeepsTheNewOne) {
    QTemporaryDir dir;
    Connection a("base-primera"), b("base-segunda"), c("base-tercera");
    abre(a, dir.path());
    if (a.isServer()) GTEST_SKIP() << "Solo en el motor incrustado: el bloqueo es un archivo";
    abre(b, dir.path());
    abre(c, dir.path());
    const QString archivo = a.fileFor("CFDIKESTA") + ".importacion.lock";
    for (const bool reemplaza : {false, true}) {
        SCOPED_TRACE(reemplaza ? "replaced" : "removed");
        DatabaseLock primero(a, "importacion");
        ASSERT_TRUE(primero.tryLock());
        ASSERT_TRUE(QFile::exists(archivo));
        ASSERT_TRUE(test::pierdeArchivo(archivo, reemplaza));
        EXPECT_FALSE(primero.held(a));
        EXPECT_FALSE(primero.keep()) << "not taken again: another may hold the run now";

        DatabaseLock segundo(b, "importacion");
        ASSERT_TRUE(segundo.tryLock());
        EXPECT_FALSE(primero.keep()) << "the new file is the other's";
        primero.unlock();
        EXPECT_TRUE(QFile::exists(archivo)) << "the first's release leaves the second's file";
        EXPECT_TRUE(segundo.held(b));
        DatabaseLock tercero(c, "importacion");
        EXPECT_FALSE(tercero.tryLock()) << "refused while the second holds it";
        EXPECT_TRUE(tercero.heldElsewhere());
        segundo.unlock();
        EXPECT_TRUE(tercero.tryLock());
    }
}

}  // namespace
