// A file beside the databases takes the database file's read and write bits and, where this
// process may set it, its group: opened to whoever may open the databases and to nobody else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/DbFileMode.h"
#include "support/OtroUsuario.h"
#include "support/ProcesoPropio.h"

namespace {

using platform::db::matchDatabaseModeAndGroup;

struct Estado {
    mode_t modo = 0;
    gid_t grupo = 0;
};

Estado estadoDe(const QString& archivo) {
    struct stat st {};
    if (::stat(QFile::encodeName(archivo).constData(), &st) != 0) return {07777, 0};
    return {st.st_mode & 07777, st.st_gid};
}

// Opens `archivo` (made when missing), matches it to `base` and says what it ended with, as
// "modo grupo" in octal and decimal.
QByteArray igualaYDice(const QString& archivo, const QString& base) {
    const int fd = ::open(QFile::encodeName(archivo).constData(), O_RDWR | O_CREAT, 0600);
    if (fd < 0) return "sin abrir";
    matchDatabaseModeAndGroup(fd, base);
    ::close(fd);
    const Estado e = estadoDe(archivo);
    return QByteArray::number(e.modo, 8) + ' ' + QByteArray::number(e.grupo);
}

// As another user: each line of `entrada` is a file and its database, split by a tab.
const bool igualaComoOtro =
    test::registraTrabajoPropio("iguala-modo-y-grupo", [](const QByteArray& entrada) {
        QByteArray salida;
        for (const QByteArray& linea : entrada.split('\n')) {
            const QList<QByteArray> partes = linea.split('\t');
            if (partes.size() == 2)
                salida +=
                    igualaYDice(QFile::decodeName(partes[0]), QFile::decodeName(partes[1])) + '\n';
        }
        return salida;
    });

// Run as root, who may give any group: the database's bits for its owner and group, never those
// for others, and its group, or owner-only without a readable database; a file of another user is
// left as it is.
TEST(DatabaseFileMode, AFileTakesItsDatabasesBitsAndGroupOrOwnerOnlyWithoutOne) {
    if (::geteuid() != 0) GTEST_SKIP() << "Solo como root: da cualquier grupo";
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("CFDIKESTA.db"));
    const QString archivo = base + QStringLiteral(".importacion.lock");
    const gid_t g = test::kGrupoOficina;
    struct Caso {
        const char* nombre;
        int base;           // the database's bits; -1: no database
        int previo;         // the file's bits before; -1: made now
        gid_t grupoPrevio;  // the file's group before
        uid_t dueno;        // the file's owner
        mode_t modo;        // expected
        gid_t grupo;        // expected
    };
    const Caso casos[] = {
        {"made beside a 0660 database of the group", 0660, -1, 0, 0, 0660, g},
        {"owner-only, in its maker's group", 0660, 0600, 0, 0, 0660, g},
        {"wider than an owner-only database", 0600, 0664, 0, 0, 0600, g},
        {"a 0640 database", 0640, 0600, 0, 0, 0640, g},
        {"only read and write bits", 0770, 0600, 0, 0, 0660, g},
        {"a 0644 database: nothing for others", 0644, -1, 0, 0, 0640, g},
        {"a 0666 database: nothing for others", 0666, -1, 0, 0, 0660, g},
        {"left open to others beside a 0664 database", 0664, 0666, 0, 0, 0660, g},
        {"left 0644 beside a 0600 database", 0600, 0644, 0, 0, 0600, g},
        {"without a database", -1, 0664, 0, 0, 0600, 0},
        {"another user's file", 0660, 0600, 0, test::kUsuarioA, 0600, 0},
    };
    const mode_t mascara = ::umask(077);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QFile::remove(base);
        QFile::remove(archivo);
        if (c.base >= 0) {
            QFile f(base);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.close();
            ASSERT_EQ(::chown(QFile::encodeName(base).constData(), 0, g), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), c.base), 0);
        }
        if (c.previo >= 0) {
            const QByteArray ruta = QFile::encodeName(archivo);
            const int fd = ::open(ruta.constData(), O_RDWR | O_CREAT, 0600);
            ASSERT_GE(fd, 0);
            ::close(fd);
            ASSERT_EQ(::chown(ruta.constData(), c.dueno, c.grupoPrevio), 0);
            ASSERT_EQ(::chmod(ruta.constData(), c.previo), 0);
        }
        EXPECT_EQ(igualaYDice(archivo, base),
                  QByteArray::number(c.modo, 8) + ' ' + QByteArray::number(c.grupo));
    }
    ::umask(mascara);
}

// A copy of the database itself (the backup's) takes all of its read and write bits: it tells
// nobody more than the database does.
TEST(DatabaseFileMode, ACopyOfTheDatabaseTakesAllItsBits) {
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("CFDIKESTA.db"));
    const QString copia = dir.filePath(QStringLiteral("CFDIKESTA.bak"));
    QFile f(base);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const mode_t mascara = ::umask(077);
    for (const mode_t bits : {0600, 0640, 0644, 0666}) {
        SCOPED_TRACE(bits);
        QFile::remove(copia);
        ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), bits), 0);
        const int fd = ::open(QFile::encodeName(copia).constData(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        matchDatabaseModeAndGroup(fd, base, platform::db::BitsOf::Database);
        ::close(fd);
        EXPECT_EQ(estadoDe(copia).modo, bits);
    }
    ::umask(mascara);
}

// A user of the office, in a folder opened to its group without the set-group-ID bit: its new
// file, made in its own group, takes the database's group; a database of a group it is not in
// leaves the file in its own, with the database's bits.
TEST(DatabaseFileMode, AUserGivesItsFileTheDatabasesGroupOnlyWhenItBelongsToIt) {
    const test::OtroUsuario usuario = test::OtroUsuario::deLaOficina(test::kUsuarioA);
    if (const QString motivo = usuario.motivoParaOmitir(); !motivo.isEmpty())
        GTEST_SKIP() << motivo.toStdString();
    const test::CarpetaDeGrupo carpeta(test::kGrupoOficina);
    ASSERT_TRUE(carpeta.isValid()) << carpeta.error().toStdString();
    const QDir d(carpeta.path());
    const gid_t ajeno = test::kGrupoOficina + 99;
    const QString suya = d.filePath(QStringLiteral("SUYA.db"));
    const QString otra = d.filePath(QStringLiteral("OTRA.db"));
    for (const auto& [base, grupo] :
         {std::pair{suya, test::kGrupoOficina}, std::pair{otra, ajeno}}) {
        QFile f(base);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ASSERT_EQ(::chown(QFile::encodeName(base).constData(), 0, grupo), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0660), 0);
    }
    const QByteArray entrada = QFile::encodeName(suya + ".lock") + '\t' + QFile::encodeName(suya) +
                               '\n' + QFile::encodeName(otra + ".lock") + '\t' +
                               QFile::encodeName(otra) + '\n';
    (void)igualaComoOtro;
    const auto r = usuario.corre("iguala-modo-y-grupo", entrada);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, "660 " + QByteArray::number(test::kGrupoOficina) + "\n660 " +
                      QByteArray::number(test::kUsuarioA) + '\n');
}

}  // namespace
