// The test preload that writes down each call naming an entry of a shared folder that may follow
// a link there or wait on it: each way a program reaches a file (Qt's file, image, folder
// listing, database and safe save, and the C library's own) is caught through a link, and an
// open that neither follows nor waits is not. So is each call that gives bits, times or an owner,
// or makes, removes or renames an entry, through a linked folder (and, for those that follow one,
// through a link at the last name); one made at the folder's descriptor is not.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>
#include <utime.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <map>

#include "support/ProcesoPropio.h"

namespace {

// A call that acts on an entry, given DIR (native), answering its own result (>= 0: done).
using Llamada = std::function<long(const QByteArray& dir, int carpeta)>;

// Through DIR/sub, a link to a folder elsewhere; and, for the calls that follow one, at
// DIR/enlace.txt.
const std::map<QString, Llamada>& llamadas() {
    // Joins DIR and a relative name with one slash, so "…/DIR" and "sub/dentro.txt" give
    // "…/DIR/sub/dentro.txt". It returns a QByteArray temporary, which lives to the end of the
    // full expression, so the constData() pointer stays valid through the call that uses it.
    static const auto c = [](const QByteArray& dir, const char* nombre) {
        return QByteArray(dir + '/' + nombre);
    };
    // Built once, on first use, and keyed by the case name that haz() receives. Each entry returns
    // the raw result of its call. Names under "sub/" cross the link DIR/sub into lejos/carpeta,
    // and "enlace.txt" is itself a link to lejos/secreto.txt. Only "at en la carpeta" uses the
    // open descriptor of DIR.
    static const std::map<QString, Llamada> todas{
        {"chmod", [](auto& d, int) { return ::chmod(c(d, "sub/dentro.txt").constData(), 0640); }},
        {"chmod al enlace",
         [](auto& d, int) { return ::chmod(c(d, "enlace.txt").constData(), 0640); }},
        {"fchmodat",
         [](auto& d, int) {
             // A flag of 0 means the last name would be followed if it were a link; the link sub
             // is crossed either way, since it sits in the middle of the path.
             return ::fchmodat(AT_FDCWD, c(d, "sub/dentro.txt").constData(), 0640, 0);
         }},
        {"chown", [](auto& d, int) { return ::chown(c(d, "sub/dentro.txt").constData(), -1, -1); }},
        {"lchown",
         [](auto& d, int) { return ::lchown(c(d, "sub/dentro.txt").constData(), -1, -1); }},
        {"fchownat",
         [](auto& d, int) {
             // An owner and group of -1 leave both unchanged, so this succeeds without privilege
             // and still makes the call go through the linked folder; chown and lchown use the
             // same trick.
             return ::fchownat(AT_FDCWD, c(d, "sub/dentro.txt").constData(), -1, -1, 0);
         }},
        {"truncate",
         [](auto& d, int) { return ::truncate(c(d, "sub/dentro.txt").constData(), 0); }},
        {"truncate al enlace",
         [](auto& d, int) { return ::truncate(c(d, "enlace.txt").constData(), 0); }},
        {"utime",
         [](auto& d, int) { return ::utime(c(d, "sub/dentro.txt").constData(), nullptr); }},
        {"utimes",
         [](auto& d, int) { return ::utimes(c(d, "sub/dentro.txt").constData(), nullptr); }},
        {"utimensat",
         [](auto& d, int) {
             // Null times set both access and change times to the current time; only a write
             // permission on the file is needed.
             return ::utimensat(AT_FDCWD, c(d, "sub/dentro.txt").constData(), nullptr, 0);
         }},
        {"mkdir", [](auto& d, int) { return ::mkdir(c(d, "sub/nueva").constData(), 0700); }},
        {"mkdirat",
         [](auto& d, int) { return ::mkdirat(AT_FDCWD, c(d, "sub/nueva").constData(), 0700); }},
        {"rename",
         [](auto& d, int) {
             // Both names go through sub, so the entry is renamed inside lejos/carpeta.
             return ::rename(c(d, "sub/dentro.txt").constData(), c(d, "sub/otro.txt").constData());
         }},
        {"renameat",
         [](auto& d, int) {
             return ::renameat(AT_FDCWD, c(d, "sub/dentro.txt").constData(), AT_FDCWD,
                               c(d, "sub/otro.txt").constData());
         }},
        {"renameat2",
         [](auto& d, int) {
             // RENAME_NOREPLACE makes the call fail if sub/otro.txt already exists; each test run
             // builds a fresh tree, so it does not.
             return ::renameat2(AT_FDCWD, c(d, "sub/dentro.txt").constData(), AT_FDCWD,
                                c(d, "sub/otro.txt").constData(), RENAME_NOREPLACE);
         }},
        {"unlink", [](auto& d, int) { return ::unlink(c(d, "sub/dentro.txt").constData()); }},
        {"unlinkat",
         [](auto& d, int) { return ::unlinkat(AT_FDCWD, c(d, "sub/dentro.txt").constData(), 0); }},
        {"rmdir", [](auto& d, int) { return ::rmdir(c(d, "sub/vacia").constData()); }},
        {"remove", [](auto& d, int) { return ::remove(c(d, "sub/dentro.txt").constData()); }},
        {"link",
         [](auto& d, int) {
             // Makes a hard link beside dentro.txt inside the far folder.
             return ::link(c(d, "sub/dentro.txt").constData(), c(d, "sub/duro").constData());
         }},
        {"linkat",
         [](auto& d, int) {
             return ::linkat(AT_FDCWD, c(d, "sub/dentro.txt").constData(), AT_FDCWD,
                             c(d, "sub/duro").constData(), 0);
         }},
        {"linkat al enlace",
         [](auto& d, int) {
             // AT_SYMLINK_FOLLOW makes linkat resolve enlace.txt to lejos/secreto.txt. The new
             // DIR/duro is then a hard link to that far file, which is the case where the link at
             // the last name is followed.
             return ::linkat(AT_FDCWD, c(d, "enlace.txt").constData(), AT_FDCWD,
                             c(d, "duro").constData(), AT_SYMLINK_FOLLOW);
         }},
        {"symlink", [](auto& d, int) { return ::symlink("x", c(d, "sub/blando").constData()); }},
        {"symlinkat",
         [](auto& d, int) { return ::symlinkat("x", AT_FDCWD, c(d, "sub/blando").constData()); }},
        {"mknod",
         [](auto& d, int) { return ::mknod(c(d, "sub/tubo").constData(), S_IFIFO | 0600, 0); }},
        {"openat2",
         [](auto& d, int) {
             // Zero-initialised, so resolve is 0: the kernel puts no limit on links, and sub is
             // crossed. On success the result is a new descriptor, which counts as done because it
             // is >= 0.
             open_how como{};
             como.flags = O_RDONLY | O_CLOEXEC;
             return ::syscall(SYS_openat2, AT_FDCWD, c(d, "sub/dentro.txt").constData(), &como,
                              sizeof como);
         }},
        // Neither followed nor crossed: at the folder's descriptor, or no link resolved at all.
        {"at en la carpeta",
         [](auto&, int carpeta) {
             // Every name is relative to DIR's own descriptor, and none is a link. The && chain
             // stops at the first failure, and any failure gives -1. propio.txt is renamed, a
             // folder "nueva" is made, then propio2.txt is removed; the folder is left in place.
             return ::renameat(carpeta, "propio.txt", carpeta, "propio2.txt") == 0 &&
                            ::mkdirat(carpeta, "nueva", 0700) == 0 &&
                            ::unlinkat(carpeta, "propio2.txt", 0) == 0
                        ? 0
                        : -1;
         }},
        {"openat2 sin enlaces",
         [](auto& d, int) {
             open_how como{};
             como.flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
             // RESOLVE_NO_SYMLINKS makes the kernel refuse any link anywhere in the path. sub is
             // one, so the call fails, and the expected answer is "no hecho".
             como.resolve = RESOLVE_NO_SYMLINKS;
             return ::syscall(SYS_openat2, AT_FDCWD, c(d, "sub/dentro.txt").constData(), &como,
                              sizeof como);
         }},
    };
    // The reference stays valid for the life of the process because the map is a function-local
    // static.
    return todas;
}

// What the work does at DIR (the shared folder), in a process with the preload.
QByteArray haz(const QString& caso, const QString& dir) {
    // Native encoding of DIR, for the C calls and for the table's lambdas.
    const QByteArray d = QFile::encodeName(dir);
    const auto en = [&](const char* nombre) { return QDir(dir).filePath(QLatin1String(nombre)); };
    if (caso == QLatin1String("QFile")) {
        QFile f(en("enlace.txt"));
        // Reading through the link gives the far file's contents, "lo de otro".
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("no abre");
    }
    if (caso == QLatin1String("QImage")) {
        // logo.png is a link to a 7-pixel-wide image, so a load that followed it answers "7".
        const QImage imagen(en("logo.png"));
        return imagen.isNull() ? QByteArray("nula") : QByteArray::number(imagen.width());
    }
    if (caso == QLatin1String("fopen")) {
        FILE* f = ::fopen(QFile::encodeName(en("enlace.txt")).constData(), "r");
        if (f == nullptr) return "no abre";
        char buf[64] = {};
        // At most 63 bytes are read, and only the n bytes actually read are returned.
        const std::size_t n = ::fread(buf, 1, sizeof buf - 1, f);
        ::fclose(f);
        return QByteArray(buf, static_cast<qsizetype>(n));
    }
    if (caso == QLatin1String("QDir"))
        return QDir(en("sub")).entryList(QDir::Files).join(',').toUtf8();
    if (caso == QLatin1String("QSQLITE")) {
        QByteArray leido = "no abre";
        {
            // A named connection, "r", so it cannot clash with a default connection in the same
            // process.
            auto base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("r"));
            // The engine's stock unix layer, which resolves a link at the name itself (the
            // program's own layer refuses one).
            base.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
            // URI form, for example "file:…/DIR/base.sqlite3?vfs=unix"; QSQLITE_OPEN_URI above is
            // what makes the "vfs" parameter count.
            base.setDatabaseName(QStringLiteral("file:") + en("base.sqlite3") +
                                 QStringLiteral("?vfs=unix"));
            if (base.open()) {
                QSqlQuery q(base);
                // "sin fila" covers both a failed query and an empty table.
                leido = q.exec(QStringLiteral("SELECT v FROM t")) && q.next()
                            ? q.value(0).toByteArray()
                            : QByteArray("sin fila");
            }
            base.close();
        }
        // This must come after the block above, once every QSqlDatabase and QSqlQuery for "r" has
        // gone out of scope.
        QSqlDatabase::removeDatabase(QStringLiteral("r"));
        return leido;
    }
    if (caso == QLatin1String("QSaveFile")) {
        // guardado.txt is a link to lejos/secreto.txt; the expected "hecho" means the save
        // completes through it.
        QSaveFile f(en("guardado.txt"));
        if (!f.open(QIODevice::WriteOnly)) return "no abre";
        f.write("nuevo");
        return f.commit() ? "hecho" : "no hecho";
    }
    if (caso == QLatin1String("realpath")) {
        // realpath needs a buffer of at least PATH_MAX bytes when one is passed.
        char resuelto[PATH_MAX];
        return ::realpath(QFile::encodeName(en("enlace.txt")).constData(), resuelto) != nullptr
                   ? QByteArray("resuelto")
                   : QByteArray("no");
    }
    // The open calls themselves, at the folder's descriptor or by a name relative to the
    // current folder.
    const int carpeta = ::open(d.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Every case below needs DIR opened as a folder; if it cannot be opened, the answer is "sin
    // carpeta".
    if (carpeta < 0) return "sin carpeta";
    // llamadas() returns the same static map on each call, so comparing find() against a second
    // end() is sound. carpeta is closed before returning, whatever the result.
    if (const auto l = llamadas().find(caso); l != llamadas().end()) {
        const long r = l->second(d, carpeta);
        ::close(carpeta);
        // Any non-negative result, a descriptor or 0, counts as "hecho".
        return r >= 0 ? "hecho" : "no hecho";
    }
    // The remaining cases are opens, and a case not matched leaves fd at -1, giving "no abre".
    // O_NOFOLLOW on enlace.txt fails because the last name is a link. On "imagenes/logo.png" it
    // applies only to the last name, so the link imagenes is still crossed. "puede esperar" lacks
    // O_NONBLOCK, so opening a FIFO that way could block. "relativo" changes the current folder
    // first, so the name passed to open is bare.
    int fd = -1;
    if (caso == QLatin1String("sin seguir ni esperar"))
        fd = ::openat(carpeta, "enlace.txt", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    else if (caso == QLatin1String("cruza una carpeta"))
        fd = ::openat(carpeta, "imagenes/logo.png", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    else if (caso == QLatin1String("nueva"))
        fd = ::openat(carpeta, "nuevo.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    else if (caso == QLatin1String("puede esperar"))
        fd = ::openat(carpeta, "propio.txt", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    else if (caso == QLatin1String("la carpeta misma"))
        fd = ::open(d.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    else if (caso == QLatin1String("relativo"))
        fd = ::chdir(d.constData()) == 0 ? ::open("enlace.txt", O_RDONLY | O_CLOEXEC) : -1;
    else if (caso == QLatin1String("readlinkat")) {
        char buf[PATH_MAX];
        // readlinkat reads the link's text without following it. On success a dup of carpeta
        // stands in as the descriptor, so the shared close path below still works.
        fd = ::readlinkat(carpeta, "enlace.txt", buf, sizeof buf) > 0 ? ::dup(carpeta) : -1;
    }
    ::close(carpeta);
    // An fd of -1 gives "no abre".
    if (fd < 0) return "no abre";
    ::close(fd);
    return "abre";
}

// Initialising a namespace-scope constant runs the registration before main. The work reads "caso"
// and "dir" from the JSON it is given and answers with haz()'s bytes.
const bool kRegistrado = test::registraTrabajoPropio("registro-aperturas", [](const QByteArray& e) {
    const QJsonObject o = QJsonDocument::fromJson(e).object();
    return haz(o.value(QLatin1String("caso")).toString(), o.value(QLatin1String("dir")).toString());
});

// One row of the table below; funcion, nombre and porque describe the log line that must appear,
// and resultado describes the child's output.
struct Caso {
    const char* caso;
    const char* funcion;  // pattern of the functions that may make the record; null: none
    const char* nombre;   // the entry it names, inside DIR
    // Matched against the space-separated words of the log line's fourth field, so one line may
    // carry both words.
    const char* porque;   // "sigue" or "espera", as a word of its line
    // The exact bytes haz() must answer, showing that the call went on as it would without the
    // preload.
    const char* resultado;
};

class RegistroAperturas : public ::testing::TestWithParam<Caso> {};

// Builds a fresh tree of DIR and lejos, runs one case in a child with the preload, then checks its
// output and the log.
TEST_P(RegistroAperturas, EachWayToAFileIsWrittenDownThroughALinkAndASafeOpenIsNot) {
    const Caso c = GetParam();
    // The whole tree, and the log inside it, is removed when raiz goes out of scope.
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    // Folders as the kernel names them, so that a name resolved through /proc matches.
    const QString base = QFileInfo(raiz.path()).canonicalFilePath();
    // DIR is the one folder passed as shared; lejos is outside it, and reached from DIR only
    // through links.
    const QString dir = base + QStringLiteral("/DIR");
    const QString lejos = base + QStringLiteral("/lejos");
    // lejos/carpeta/vacia is the empty folder removed by the rmdir case.
    ASSERT_TRUE(QDir().mkpath(dir) && QDir().mkpath(lejos + QStringLiteral("/carpeta/vacia")));
    const auto escribe = [](const QString& ruta, const QByteArray& bytes) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    escribe(lejos + QStringLiteral("/secreto.txt"), "lo de otro");
    escribe(lejos + QStringLiteral("/carpeta/dentro.txt"), "x");
    escribe(dir + QStringLiteral("/propio.txt"), "propio");
    // 7 wide by 3 high; the width is what the QImage case answers.
    QImage imagen(7, 3, QImage::Format_RGB32);
    imagen.fill(Qt::red);
    ASSERT_TRUE(imagen.save(lejos + QStringLiteral("/carpeta/logo.png")));
    {
        // Seeded directly at its path in lejos under its own connection name, never through a link
        // in DIR, and before the child starts.
        auto b = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("siembra"));
        b.setDatabaseName(lejos + QStringLiteral("/base.sqlite3"));
        ASSERT_TRUE(b.open());
        QSqlQuery q(b);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (v TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO t VALUES ('de la base ajena')")));
        b.close();
    }
    // Only valid once b has gone out of scope at the end of the block above.
    QSqlDatabase::removeDatabase(QStringLiteral("siembra"));
    // QFile::link(target, name) makes a symbolic link named nombre in DIR pointing at destino.
    const auto enlaza = [&](const char* nombre, const QString& destino) {
        ASSERT_TRUE(QFile::link(destino, dir + '/' + QLatin1String(nombre))) << nombre;
    };
    enlaza("enlace.txt", lejos + QStringLiteral("/secreto.txt"));
    enlaza("logo.png", lejos + QStringLiteral("/carpeta/logo.png"));
    // sub and imagenes both point at lejos/carpeta, so "sub/…" and "imagenes/…" reach the same
    // files.
    enlaza("sub", lejos + QStringLiteral("/carpeta"));
    enlaza("imagenes", lejos + QStringLiteral("/carpeta"));
    enlaza("base.sqlite3", lejos + QStringLiteral("/base.sqlite3"));
    enlaza("guardado.txt", lejos + QStringLiteral("/secreto.txt"));

    // Kept outside DIR, so writing the log does not itself name an entry of the shared folder.
    const QString registro = base + QStringLiteral("/registro");
    // The environment names the preload library, the shared folder (DIR only) and the file where
    // the log lines go.
    const auto p = test::arrancaProcesoPropio(
        "registro-aperturas",
        QJsonDocument(QJsonObject{{"caso", QLatin1String(c.caso)}, {"dir", dir}}).toJson(),
        {{QStringLiteral("LD_PRELOAD"), QStringLiteral(VELSARIO_TEST_APERTURAS)},
         {QStringLiteral("VELSARIO_TEST_CARPETAS_COMPARTIDAS"), dir},
         {QStringLiteral("VELSARIO_TEST_REGISTRO_APERTURAS"), registro}});
    // Waits up to 60 seconds for the child to end.
    ASSERT_TRUE(p->waitForFinished(60000));
    const auto salida = test::leeProcesoPropio(*p);
    ASSERT_TRUE(salida.has_value());
    // The call went on as it would have without the preload.
    EXPECT_EQ(*salida, QByteArray(c.resultado));

    QFile f(registro);
    // A missing log counts as no lines at all, which the cases with a null funcion require.
    const QStringList lineas = f.open(QIODevice::ReadOnly)
                                   ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                   : QStringList{};
    // Calls that neither follow nor wait must leave no line at all.
    if (c.funcion == nullptr) {
        EXPECT_TRUE(lineas.isEmpty()) << lineas.join('\n').toStdString();
        return;
    }
    // Anchored alternation: "open|open64" becomes "^(open|open64)$", so "openat64" does not match
    // it.
    const QRegularExpression funcion(QStringLiteral("^(%1)$").arg(QLatin1String(c.funcion)));
    bool hallada = false;
    for (const QString& l : lineas) {
        // Five tab-separated fields: function, name, a third not checked here, the reason words,
        // and the calling address. Any other count stops the test.
        const QStringList campos = l.split('\t');
        ASSERT_EQ(campos.size(), 5) << l.toStdString();
        // Where in the program the call was made.
        EXPECT_TRUE(campos[4].startsWith(QLatin1String("0x"))) << l.toStdString();
        // Only names inside DIR are written down.
        EXPECT_TRUE(campos[1].startsWith(dir + '/')) << l.toStdString();
        // The case passes once any single line has the right function, the exact name inside DIR
        // and the expected reason word.
        if (funcion.match(campos[0]).hasMatch() &&
            campos[1] == dir + '/' + QLatin1String(c.nombre) &&
            campos[3].split(' ').contains(QLatin1String(c.porque)))
            hallada = true;
    }
    EXPECT_TRUE(hallada) << "ninguna línea de " << c.funcion << " por " << c.nombre << " ("
                         << c.porque << "):\n"
                         << lineas.join('\n').toStdString();
}

// Each row runs as its own test.
INSTANTIATE_TEST_SUITE_P(
    Casos, RegistroAperturas,
    ::testing::Values(
        Caso{"QFile", "open|open64|openat|openat64", "enlace.txt", "sigue", "lo de otro"},
        Caso{"QImage", "open|open64|openat|openat64", "logo.png", "sigue", "7"},
        Caso{"fopen", "fopen|fopen64", "enlace.txt", "sigue", "lo de otro"},
        Caso{"QDir", "opendir", "sub", "sigue", "dentro.txt,logo.png"},
        Caso{"QSQLITE", "open|open64|openat|openat64|readlink", "base.sqlite3", "sigue",
             "de la base ajena"},
        // Qt resolves the link itself, then writes beside its target.
        Caso{"QSaveFile", "readlink|readlinkat|realpath", "guardado.txt", "sigue", "hecho"},
        Caso{"realpath", "realpath|__realpath_chk", "enlace.txt", "sigue", "resuelto"},
        Caso{"readlinkat", "readlinkat", "enlace.txt", "sigue", "abre"},
        Caso{"relativo", "open|open64|openat|openat64", "enlace.txt", "sigue", "abre"},
        // The last name not followed, but the folder before it crossed by name.
        Caso{"cruza una carpeta", "openat|openat64", "imagenes/logo.png", "sigue", "abre"},
        Caso{"puede esperar", "openat|openat64", "propio.txt", "espera", "abre"},
        Caso{"sin seguir ni esperar", nullptr, "", "", "no abre"},
        Caso{"nueva", nullptr, "", "", "abre"}, Caso{"la carpeta misma", nullptr, "", "", "abre"},
        // Bits, times and owner, through the linked folder and, where followed, at the link.
        Caso{"chmod", "chmod", "sub/dentro.txt", "sigue", "hecho"},
        Caso{"chmod al enlace", "chmod", "enlace.txt", "sigue", "hecho"},
        Caso{"fchmodat", "fchmodat", "sub/dentro.txt", "sigue", "hecho"},
        Caso{"chown", "chown", "sub/dentro.txt", "sigue", "hecho"},
        Caso{"lchown", "lchown", "sub/dentro.txt", "sigue", "hecho"},
        Caso{"fchownat", "fchownat", "sub/dentro.txt", "sigue", "hecho"},
        Caso{"truncate", "truncate|truncate64", "sub/dentro.txt", "sigue", "hecho"},
        Caso{"truncate al enlace", "truncate|truncate64", "enlace.txt", "sigue", "hecho"},
        Caso{"utime", "utime", "sub/dentro.txt", "sigue", "hecho"},
        Caso{"utimes", "utimes", "sub/dentro.txt", "sigue", "hecho"},
        Caso{"utimensat", "utimensat", "sub/dentro.txt", "sigue", "hecho"},
        // Entries made, removed and renamed in the linked folder.
        Caso{"mkdir", "mkdir", "sub/nueva", "sigue", "hecho"},
        Caso{"mkdirat", "mkdirat", "sub/nueva", "sigue", "hecho"},
        Caso{"rename", "rename", "sub/otro.txt", "sigue", "hecho"},
        Caso{"renameat", "renameat", "sub/dentro.txt", "sigue", "hecho"},
        Caso{"renameat2", "renameat2", "sub/otro.txt", "sigue", "hecho"},
        Caso{"unlink", "unlink", "sub/dentro.txt", "sigue", "hecho"},
        Caso{"unlinkat", "unlinkat", "sub/dentro.txt", "sigue", "hecho"},
        Caso{"rmdir", "rmdir", "sub/vacia", "sigue", "hecho"},
        Caso{"remove", "remove", "sub/dentro.txt", "sigue", "hecho"},
        Caso{"link", "link", "sub/duro", "sigue", "hecho"},
        Caso{"linkat", "linkat", "sub/dentro.txt", "sigue", "hecho"},
        Caso{"linkat al enlace", "linkat", "enlace.txt", "sigue", "hecho"},
        Caso{"symlink", "symlink", "sub/blando", "sigue", "hecho"},
        Caso{"symlinkat", "symlinkat", "sub/blando", "sigue", "hecho"},
        Caso{"mknod", "mknod|mknodat", "sub/tubo", "sigue", "hecho"},
        Caso{"openat2", "openat2", "sub/dentro.txt", "sigue", "hecho"},
        Caso{"at en la carpeta", nullptr, "", "", "hecho"},
        Caso{"openat2 sin enlaces", nullptr, "", "", "no hecho"}),
    [](const ::testing::TestParamInfo<Caso>& i) {
        QString n = QString::fromUtf8(i.param.caso);
        // Test names may hold only letters, digits and underscores, so "chmod al enlace" becomes
        // "chmod_al_enlace". The case names stay distinct after this change.
        n.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        return n.toStdString();
    });

}  // namespace
