// A lock of one database on the embedded engine is bound to its file: a holder whose file was
// removed or replaced knows it holds nothing, and its release never undoes the lock of whoever
// took the new file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/Db.h"
#include "platform/DbLock.h"
#include "platform/SharedFolderFile.h"
#include "support/ArchivoPerdido.h"
#include "support/EnlacePlantado.h"
#include "support/MotorPrueba.h"
#include "support/OtroUsuario.h"
#include "support/ProcesoPropio.h"
#include "support/TuboVigilado.h"

namespace {

using platform::db::Connection;
using platform::db::DatabaseLock;
using platform::db::ItemLock;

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

// A lock file this session cannot open for writing is asked through a read-only open: another
// holder is seen as such, and with none seen the lock is not taken either, and the error names
// the file and the system's reason. The same for a database's lock and an item's.
TEST(DatabaseLock, AFileThisSessionCannotWriteIsHeldElsewhereOrRefusedNeverFree) {
    QTemporaryDir dir;
    Connection a("base-escribe"), b("base-solo-lee");
    abre(a, dir.path());
    if (a.isServer()) GTEST_SKIP() << "Solo en el motor incrustado: el bloqueo es un archivo";
    abre(b, dir.path());
    const QString base = a.fileFor("CFDIKESTA");
    struct Caso {
        const char* nombre;
        bool item;      // an item's lock, else the database's
        bool retenido;  // another holder has it
        bool carpeta;   // a folder at the lock file's path, else its write refused
    };
    const Caso casos[] = {
        {"database, held", false, true, false},   {"database, free", false, false, false},
        {"database, folder", false, false, true}, {"item, held", true, true, false},
        {"item, free", true, false, false},       {"item, folder", true, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString archivo = base + (c.item ? ".timbrado.lock" : ".importacion.lock");
        QFile::remove(archivo);
        std::optional<DatabaseLock> suyo;
        std::optional<ItemLock> suyoItem;
        if (c.retenido && c.item) {
            suyoItem.emplace(a, "timbrado", "NOM:1");
            ASSERT_TRUE(suyoItem->tryLock()) << suyoItem->error().toStdString();
        } else if (c.retenido) {
            suyo.emplace(a, "importacion");
            ASSERT_TRUE(suyo->tryLock()) << suyo->error().toStdString();
        }
        ASSERT_TRUE(test::vedaEscritura(archivo, c.carpeta));
        bool tomado = false, ajeno = false;
        QString error;
        if (c.item) {
            ItemLock mio(b, "timbrado", "NOM:1");
            tomado = mio.tryLock();
            ajeno = mio.heldElsewhere();
            error = mio.error();
            ItemLock otro(b, "timbrado", "NOM:2");
            EXPECT_FALSE(otro.tryLock()) << "nor is another item's byte free";
            EXPECT_FALSE(otro.heldElsewhere());
        } else {
            DatabaseLock mio(b, "importacion");
            tomado = mio.tryLock();
            ajeno = mio.heldElsewhere();
            error = mio.error();
        }
        EXPECT_FALSE(tomado);
        EXPECT_EQ(ajeno, c.retenido);
        EXPECT_EQ(error, c.retenido ? QString()
                                    : test::razonArchivo(archivo, c.carpeta ? EISDIR : EACCES));
        ASSERT_TRUE(test::devuelveEscritura(archivo, c.carpeta));
    }
}

// In a data folder of a group (2770), with the database 0660 in that group: a link at a lock
// file's name, to a file of the writer's own elsewhere or to nowhere, is never followed. The lock
// is not taken, as one held unseen, and refused in words naming the file; the target keeps its
// content, mode and group, the link stays, and no other byte of that file is free either.
TEST(DatabaseLock, ALinkAtALockFilesNameIsRefusedInWordsAndNeverFollowed) {
    QTemporaryDir dir;
    Connection a("base-enlace");
    abre(a, dir.path());
    if (a.isServer()) GTEST_SKIP() << "Solo en el motor incrustado: el bloqueo es un archivo";
    const gid_t grupo = test::grupoQuePuedeDar();
    const QByteArray base = QFile::encodeName(a.fileFor("CFDIKESTA"));
    ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), static_cast<uid_t>(-1), grupo), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 02770), 0);
    ASSERT_EQ(::chown(base.constData(), static_cast<uid_t>(-1), grupo), 0);
    ASSERT_EQ(::chmod(base.constData(), 0660), 0);
    struct Caso {
        const char* nombre;
        bool item;
        bool vivo;  // the link leads to a file, else to nowhere
    };
    const Caso casos[] = {{"database, live", false, true},
                          {"database, dangling", false, false},
                          {"item, live", true, true},
                          {"item, dangling", true, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString archivo =
            QFile::decodeName(base) + (c.item ? ".timbrado.lock" : ".importacion.lock");
        QFile::remove(archivo);
        const test::EnlacePlantado enlace(c.vivo);
        ASSERT_TRUE(enlace.planta(archivo));
        bool tomado = false, ajeno = false;
        QString error;
        if (c.item) {
            ItemLock mio(a, "timbrado", "NOM:1");
            tomado = mio.tryLock();
            ajeno = mio.heldElsewhere();
            error = mio.error();
            ItemLock otro(a, "timbrado", "NOM:2");
            EXPECT_FALSE(otro.tryLock()) << "nor is another item's byte free";
        } else {
            DatabaseLock mio(a, "importacion");
            tomado = mio.tryLock();
            ajeno = mio.heldElsewhere();
            error = mio.error();
        }
        EXPECT_FALSE(tomado);
        EXPECT_FALSE(ajeno) << "no holder is seen: the link is told, not another session";
        EXPECT_EQ(error.toStdString(), platform::files::linkRefusal(archivo).toStdString());
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(archivo)));
        EXPECT_EQ(enlace.cambios().toStdString(), "");
        EXPECT_TRUE(test::EnlacePlantado::esEnlace(archivo))
            << "the link is not this one's to remove";
        QFile::remove(archivo);
    }
}

// A pipe put at a lock file's name (any account of the group may make one in the data folder) is
// no lock file: nothing waits on it, the lock is not taken, as one held unseen, and the refusal
// names it; the pipe stays.
TEST(DatabaseLock, APipeAtALockFilesNameIsNeverTakenAndNothingWaits) {
    QTemporaryDir dir;
    Connection a("base-tubo");
    abre(a, dir.path());
    if (a.isServer()) GTEST_SKIP() << "Solo en el motor incrustado: el bloqueo es un archivo";
    const QString base = a.fileFor("CFDIKESTA");
    for (const bool item : {false, true}) {
        SCOPED_TRACE(item ? "item" : "database");
        const QString archivo = base + (item ? ".timbrado.lock" : ".importacion.lock");
        QFile::remove(archivo);
        const test::TuboVigilado tubo(archivo);
        ASSERT_TRUE(tubo.plantado());
        QElapsedTimer reloj;
        reloj.start();
        bool tomado = false;
        QString error;
        if (item) {
            ItemLock mio(a, "timbrado", "NOM:1");
            tomado = mio.tryLock();
            error = mio.error();
        } else {
            DatabaseLock mio(a, "importacion");
            tomado = mio.tryLock();
            error = mio.error();
        }
        EXPECT_LT(reloj.elapsed(), 5000) << "nothing waits";
        EXPECT_FALSE(tubo.soltado());
        EXPECT_FALSE(tomado);
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(archivo))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("tubería con nombre"))) << error.toStdString();
        struct stat st {};
        EXPECT_TRUE(::lstat(QFile::encodeName(archivo).constData(), &st) == 0 &&
                    S_ISFIFO(st.st_mode))
            << "the pipe is not this one's to remove";
    }
}

// A lock file has its database file's permission bits for its owner and group whatever the umask,
// never those for others, so that whoever may write the database may take its locks and nobody
// else: made so, and one this process owns set so when opened (narrower, as an older build left
// them, or wider).
TEST(DatabaseLock, ALockFileHasItsDatabasesPermissionBitsWhateverTheUmask) {
    QTemporaryDir dir;
    Connection a("base-permisos");
    abre(a, dir.path());
    if (a.isServer()) GTEST_SKIP() << "Solo en el motor incrustado: el bloqueo es un archivo";
    const QByteArray base = QFile::encodeName(a.fileFor("CFDIKESTA"));
    const mode_t mascara = ::umask(022);
    struct Caso {
        const char* nombre;
        mode_t base;   // the database file's bits
        int previo;    // the lock file's bits before it is opened; -1: none
        mode_t queda;  // its owner's and group's, never the others': nobody else holds runs off
    };
    const Caso casos[] = {
        {"made beside a 0660 database", 0660, -1, 0660},
        {"an owner-only one beside a 0660 database", 0660, 0600, 0660},
        {"made beside a 0600 database", 0600, -1, 0600},
        {"a wider one beside a 0600 database", 0600, 0664, 0600},
        {"made beside a 0644 database", 0644, -1, 0640},
        {"made beside a 0666 database", 0666, -1, 0660},
        {"one open to others beside a 0664 database", 0664, 0666, 0660},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_EQ(::chmod(base.constData(), c.base), 0);
        for (const bool item : {false, true}) {
            SCOPED_TRACE(item ? "item" : "database");
            const QByteArray archivo = base + (item ? ".timbrado.lock" : ".importacion.lock");
            ::unlink(archivo.constData());
            if (c.previo >= 0) {
                const int fd = ::open(archivo.constData(), O_RDWR | O_CREAT, 0600);
                ASSERT_GE(fd, 0);
                ASSERT_EQ(::fchmod(fd, static_cast<mode_t>(c.previo)), 0);
                ::close(fd);
            }
            bool tomado = false;
            if (item) {
                ItemLock mio(a, "timbrado", "NOM:1");
                tomado = mio.tryLock();
            } else {
                DatabaseLock mio(a, "importacion");
                tomado = mio.tryLock();
            }
            EXPECT_TRUE(tomado);
            struct stat st;
            ASSERT_EQ(::stat(archivo.constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, c.queda);
        }
    }
    ::umask(mascara);
}

// Takes the database's lock and an item's in the database of the folder given, as the user it
// runs as, and lets them go: "ok", or why not.
const bool tomaBloqueos =
    test::registraTrabajoPropio("toma-bloqueos", [](const QByteArray& entrada) {
        Connection db("base-otro-usuario");
        db.setDataFolder(QFile::decodeName(entrada));
        if (!db.open("CFDIKESTA")) return db.lastError().toUtf8();
        QByteArray salida;
        DatabaseLock base(db, "importacion");
        if (!base.tryLock()) salida += "importacion: " + base.error().toUtf8() + '\n';
        ItemLock item(db, "timbrado", "NOM:1");
        if (!item.tryLock()) salida += "timbrado: " + item.error().toUtf8() + '\n';
        return salida.isEmpty() ? QByteArray("ok") : salida;
    });

// Two users of the office's group, in a folder opened to it without the set-group-ID bit (new
// files there take their maker's own group): the lock files the first makes beside a database
// of the group, group-writable, end in the database's group and bits, and the second takes them.
TEST(DatabaseLock, ALockFileMadeByOneUserOfTheGroupIsTakenByAnother) {
    SOLO_MOTOR_EMBEBIDO("el bloqueo es un archivo");
    const test::OtroUsuario a = test::OtroUsuario::deLaOficina(test::kUsuarioA);
    const test::OtroUsuario b = test::OtroUsuario::deLaOficina(test::kUsuarioB);
    for (const test::OtroUsuario* u : {&a, &b})
        if (const QString motivo = u->motivoParaOmitir(); !motivo.isEmpty())
            GTEST_SKIP() << motivo.toStdString();
    const test::CarpetaDeGrupo carpeta(test::kGrupoOficina);
    ASSERT_TRUE(carpeta.isValid()) << carpeta.error().toStdString();
    QString base;
    {
        Connection db("base-de-la-oficina");
        abre(db, carpeta.path());
        base = db.fileFor("CFDIKESTA");
    }
    ASSERT_EQ(::chown(QFile::encodeName(base).constData(), test::kUsuarioA, test::kGrupoOficina),
              0);
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0660), 0);
    (void)tomaBloqueos;
    const QByteArray entrada = QFile::encodeName(carpeta.path());
    EXPECT_EQ(a.corre("toma-bloqueos", entrada).value_or("sin respuesta").toStdString(), "ok");
    for (const char* proposito : {".importacion.lock", ".timbrado.lock"}) {
        SCOPED_TRACE(proposito);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(base + proposito).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, test::kUsuarioA) << "made by the first user";
        EXPECT_EQ(st.st_gid, test::kGrupoOficina);
        EXPECT_EQ(st.st_mode & 07777, 0660u);
    }
    EXPECT_EQ(b.corre("toma-bloqueos", entrada).value_or("sin respuesta").toStdString(), "ok");
}

}  // namespace
