// A file or folder made in a folder its group may write takes that folder's group and the group's
// read and write bits (a folder also search and set-group-ID) whatever the umask; elsewhere, for
// another's entry, or for a group the writer is not in, nothing changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/GroupFolder.h"
#include "platform/SharedFolderFile.h"
#include "support/OtroUsuario.h"
#include "support/ProcesoPropio.h"

namespace {

namespace files = platform::files;

// "modo grupo", the mode in octal.
QString estado(const QString& ruta) {
    struct stat st {};
    if (::lstat(QFile::encodeName(ruta).constData(), &st) != 0) return QStringLiteral("no existe");
    return QStringLiteral("%1 %2").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')).arg(st.st_gid);
}
QString estado(mode_t modo, gid_t grupo) {
    return QStringLiteral("%1 %2").arg(modo, 4, 8, QLatin1Char('0')).arg(grupo);
}

bool escribe(const QString& ruta) { return files::writeFileSharedWithGroup(ruta, "x", nullptr); }

struct Caso {
    const char* nombre;
    mode_t carpeta;  // the folder's bits, of the group when `deGrupo`
    bool deGrupo;
    mode_t umask;
    mode_t archivo, subcarpeta;  // what a file and a folder made there end with
    bool delGrupo;               // and whether they take the folder's group
};
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

class CarpetaCompartidaPorGrupo : public ::testing::TestWithParam<Caso> {};

TEST_P(CarpetaCompartidaPorGrupo, WhatIsMadeThereTakesTheGroupWhereTheGroupMayWrite) {
    const Caso& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString carpeta = dir.filePath(QStringLiteral("salida"));
    ASSERT_TRUE(QDir().mkdir(carpeta));
    const gid_t grupo = c.deGrupo ? test::grupoQuePuedeDar() : ::getegid();
    const QByteArray n = QFile::encodeName(carpeta);
    ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), grupo), 0);
    ASSERT_EQ(::chmod(n.constData(), c.carpeta), 0);

    const mode_t antes = ::umask(c.umask);
    const QString archivo = QDir(carpeta).filePath(QStringLiteral("A1.xml"));
    const QString arriba = QDir(carpeta).filePath(QStringLiteral("XmlErrores"));
    const QString abajo = QDir(arriba).filePath(QStringLiteral("dentro"));
    const bool escrito = escribe(archivo);
    const bool hecha = files::makePathWithGroup(abajo);
    ::umask(antes);
    ASSERT_TRUE(escrito && hecha);

    // A folder made below takes its own folder's group and bits in turn.
    const gid_t suyo = c.delGrupo ? grupo : ::getegid();
    EXPECT_EQ(estado(archivo), estado(c.archivo, suyo));
    EXPECT_EQ(estado(arriba), estado(c.subcarpeta, suyo));
    EXPECT_EQ(estado(abajo), estado(c.subcarpeta, suyo));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CarpetaCompartidaPorGrupo,
    ::testing::Values(Caso{"Umask077En2770DeGrupo", 02770, true, 077, 0660, 02770, true},
                      Caso{"Umask077En0770DeGrupoSinSetgid", 0770, true, 077, 0660, 02770, true},
                      // What the umask gave others stays; nothing for them is added.
                      Caso{"Umask022En2775DeGrupo", 02775, true, 022, 0664, 02775, true},
                      Caso{"Umask002En2770DeGrupo", 02770, true, 002, 0664, 02775, true},
                      // The group may only look into it: nothing changes.
                      Caso{"Umask077En2750DeGrupo", 02750, true, 077, 0600, 02700, true},
                      Caso{"Umask022En0755Propia", 0755, false, 022, 0644, 0755, false}),
    [](const auto& info) { return std::string(info.param.nombre); });

// A link in the shared folder is not followed: its target elsewhere is left as it is.
TEST(CarpetaCompartidaPorGrupoEnlace, ALinkIsNotFollowed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString carpeta = dir.filePath(QStringLiteral("salida"));
    ASSERT_TRUE(QDir().mkdir(carpeta));
    ASSERT_EQ(::chmod(QFile::encodeName(carpeta).constData(), 02770), 0);
    const QString destino = dir.filePath(QStringLiteral("propio.key"));
    QFile f(destino);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(destino).constData(), 0600), 0);
    const QString enlace = QDir(carpeta).filePath(QStringLiteral("enlace"));
    ASSERT_TRUE(QFile::link(destino, enlace));
    files::shareWithFolderGroup(enlace);
    EXPECT_EQ(estado(destino), estado(0600, ::getegid()));
}

// As the office's first user, in a folder of a group it is not in that everyone may write, and
// beside a file of the second user: neither its files take that group nor the other's file
// changes.
const bool kEscribeComoOtro =
    test::registraTrabajoPropio("carpeta-de-grupo-ajeno", [](const QByteArray& e) {
        const QString carpeta = QFile::decodeName(e);
        ::umask(077);
        const QString propio = QDir(carpeta).filePath(QStringLiteral("propio.xml"));
        const QString ajeno = QDir(carpeta).filePath(QStringLiteral("ajeno.xml"));
        if (!escribe(propio)) return QByteArray("sin escribir");
        files::shareWithFolderGroup(ajeno);
        return (estado(propio) + u'|' + estado(ajeno)).toUtf8();
    });

TEST(CarpetaCompartidaPorGrupoOtroUsuario, AGroupTheWriterIsNotInAndAnothersFileAreLeftAlone) {
    const test::OtroUsuario a = test::OtroUsuario::deLaOficina(test::kUsuarioA);
    if (const QString motivo = a.motivoParaOmitir(); !motivo.isEmpty())
        GTEST_SKIP() << motivo.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    const QString carpeta = dir.filePath(QStringLiteral("salida"));
    ASSERT_TRUE(QDir().mkdir(carpeta));
    constexpr gid_t kOtroGrupo = test::kGrupoOficina + 99;
    ASSERT_EQ(::chown(QFile::encodeName(carpeta).constData(), 0, kOtroGrupo), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(carpeta).constData(), 0777), 0);
    const QString ajeno = QDir(carpeta).filePath(QStringLiteral("ajeno.xml"));
    ASSERT_TRUE(escribe(ajeno));
    ASSERT_EQ(::chown(QFile::encodeName(ajeno).constData(), test::kUsuarioB, test::kUsuarioB), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(ajeno).constData(), 0600), 0);

    (void)kEscribeComoOtro;
    const auto dicho = a.corre("carpeta-de-grupo-ajeno", QFile::encodeName(carpeta));
    ASSERT_TRUE(dicho.has_value());
    EXPECT_EQ(QString::fromUtf8(*dicho),
              estado(0600, test::kUsuarioA) + u'|' + estado(0600, test::kUsuarioB));
}

}  // namespace
