// Backups in a data folder that the users of an office's group share: each may replace the
// other's, and each backup is open to the database's users and to nobody else.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "maintenance/Respaldo.h"
#include "platform/Db.h"
#include "support/MotorPrueba.h"
#include "support/OtroUsuario.h"
#include "support/ProcesoPropio.h"

namespace {

using platform::db::Connection;

// Backs up the database CFDIKESTA of the folder given, as the user it runs as: "ok", or why not.
const bool respalda =
    test::registraTrabajoPropio("respalda-compartido", [](const QByteArray& entrada) {
        Connection cn("respaldo-otro-usuario");
        cn.setDataFolder(QFile::decodeName(entrada));
        if (!cn.open(QStringLiteral("CFDIKESTA"))) return cn.lastError().toUtf8();
        const maintenance::Resultado r = maintenance::CreaRespaldo(cn, QStringLiteral("CFDIKESTA"));
        return r.ok ? QByteArray("ok") : r.error.toUtf8();
    });

struct Estado {
    uid_t dueno = 0;
    gid_t grupo = 0;
    mode_t modo = 0;
};

Estado estadoDe(const QString& ruta) {
    struct stat st {};
    if (::stat(QFile::encodeName(ruta).constData(), &st) != 0) return {0, 0, 07777};
    return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

// Two users of the office's group back up one after the other in a data folder opened to it:
// both succeed, the Backup folder has the data folder's bits and group and the set-group-ID bit
// when the data folder has it, and the backup the database's bits and group. A Backup folder
// that an older build left owner-only is opened by its owner's next backup. A folder of one
// user keeps its backup owner-only.
TEST(RespaldoCompartido, EachUserOfTheGroupReplacesTheOthersBackup) {
    SOLO_MOTOR_EMBEBIDO("la carpeta de datos guarda las bases");
    const test::OtroUsuario a = test::OtroUsuario::deLaOficina(test::kUsuarioA);
    const test::OtroUsuario b = test::OtroUsuario::deLaOficina(test::kUsuarioB);
    for (const test::OtroUsuario* u : {&a, &b})
        if (const QString motivo = u->motivoParaOmitir(); !motivo.isEmpty())
            GTEST_SKIP() << motivo.toStdString();
    const gid_t g = test::kGrupoOficina;
    const gid_t propio = test::kUsuarioA;
    struct Caso {
        const char* nombre;
        mode_t carpeta;  // the data folder's bits: of root and the group, else A's own
        mode_t base;     // the database's bits
        bool anterior;   // a Backup folder an older build left: A's, owner-only
        bool ambos;      // both users back up, else A only
        mode_t respaldos;
        gid_t grupoRespaldos;
        mode_t bak;
        gid_t grupoBak;
    };
    const Caso casos[] = {
        {"a folder shared with the group", 0770, 0660, false, true, 0770, g, 0660, g},
        {"with the set-group-ID bit", 02770, 0660, false, true, 02770, g, 0660, g},
        {"an owner-only Backup folder left before", 0770, 0660, true, true, 0770, g, 0660, g},
        {"a folder of one user", 0700, 0600, false, false, 0700, propio, 0600, propio},
    };
    (void)respalda;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const test::CarpetaDeGrupo carpeta(g);
        ASSERT_TRUE(carpeta.isValid()) << carpeta.error().toStdString();
        const QDir d(carpeta.path());
        const QByteArray ruta = QFile::encodeName(carpeta.path());
        QString base;
        {
            Connection cn("respaldo-compartido");
            cn.setDataFolder(carpeta.path());
            ASSERT_TRUE(cn.createDatabase(QStringLiteral("CFDIKESTA")))
                << cn.lastError().toStdString();
            base = cn.fileFor(QStringLiteral("CFDIKESTA"));
        }
        const bool compartida = (c.carpeta & 0070) != 0;
        ASSERT_EQ(
            ::chown(QFile::encodeName(base).constData(), test::kUsuarioA, compartida ? g : propio),
            0);
        ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), c.base), 0);
        if (!compartida) ASSERT_EQ(::chown(ruta.constData(), test::kUsuarioA, propio), 0);
        ASSERT_EQ(::chmod(ruta.constData(), c.carpeta), 0);
        const QString respaldos = d.filePath(QStringLiteral("Backup"));
        if (c.anterior) {
            const QByteArray r = QFile::encodeName(respaldos);
            ASSERT_EQ(::mkdir(r.constData(), 0700), 0);
            ASSERT_EQ(::chown(r.constData(), test::kUsuarioA, propio), 0);
        }
        EXPECT_EQ(a.corre("respalda-compartido", ruta).value_or("sin respuesta").toStdString(),
                  "ok");
        if (c.ambos)
            EXPECT_EQ(b.corre("respalda-compartido", ruta).value_or("sin respuesta").toStdString(),
                      "ok");
        const Estado carpetaRespaldos = estadoDe(respaldos);
        EXPECT_EQ(carpetaRespaldos.dueno, test::kUsuarioA);
        EXPECT_EQ(carpetaRespaldos.modo, c.respaldos);
        EXPECT_EQ(carpetaRespaldos.grupo, c.grupoRespaldos);
        const Estado bak = estadoDe(QDir(respaldos).filePath(QStringLiteral("CFDIKESTA.bak")));
        EXPECT_EQ(bak.dueno, c.ambos ? test::kUsuarioB : test::kUsuarioA) << "the last one's";
        EXPECT_EQ(bak.modo, c.bak);
        EXPECT_EQ(bak.grupo, c.grupoBak);
        EXPECT_EQ(QDir(respaldos).entryList(QDir::Files), QStringList{"CFDIKESTA.bak"})
            << "nothing left beside it";
    }
}

}  // namespace
