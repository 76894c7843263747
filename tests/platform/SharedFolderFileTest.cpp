// A name in a folder another account may write is never followed as a link: a file written there
// replaces a link instead of writing through it, a name that must be new refuses one, a read
// refuses one in words naming it, and only the file made here is given bits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>

#include "platform/SharedFolderFile.h"
#include "support/EnlacePlantado.h"
#include "support/TuboVigilado.h"

namespace {

namespace files = platform::files;

QByteArray contenido(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no se lee>");
}

bool esEnlace(const QString& ruta) {
    struct stat st {};
    return ::lstat(QFile::encodeName(ruta).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

mode_t modo(const QString& ruta) {
    struct stat st {};
    return ::lstat(QFile::encodeName(ruta).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct Lugar {
    QTemporaryDir dir;
    QString carpeta, ajeno;
    Lugar() {
        carpeta = dir.filePath(QStringLiteral("salida"));
        QDir().mkdir(carpeta);
        ajeno = dir.filePath(QStringLiteral("secreto"));
        QFile f(ajeno);
        f.open(QIODevice::WriteOnly);
        f.write("mío");
        f.close();
        QFile::setPermissions(ajeno, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QString en(const char* nombre) const { return QDir(carpeta).filePath(QLatin1String(nombre)); }
    void enlaza(const QString& nombre, const QString& destino) const {
        ASSERT_EQ(::symlink(QFile::encodeName(destino).constData(),
                            QFile::encodeName(nombre).constData()),
                  0);
    }
    QStringList entradas() const {
        return QDir(carpeta).entryList(
            QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

TEST(SharedFolderFile, ALinkAtTheNameIsReplacedNeverWrittenThroughLiveOrDangling) {
    for (const bool vivo : {true, false}) {
        SCOPED_TRACE(vivo ? "vivo" : "colgante");
        Lugar l;
        const QString destino = vivo ? l.ajeno : l.dir.filePath(QStringLiteral("nuevo"));
        const QString nombre = l.en("A1.xml");
        l.enlaza(nombre, destino);
        QString error;
        ASSERT_TRUE(files::writeFileSharedWithGroup(nombre, "<xml/>", &error))
            << error.toStdString();
        EXPECT_FALSE(esEnlace(nombre));
        EXPECT_EQ(contenido(nombre), QByteArray("<xml/>"));
        if (vivo) {
            EXPECT_EQ(contenido(l.ajeno), QByteArray("mío"));
            EXPECT_EQ(modo(l.ajeno), 0600u);
        } else {
            EXPECT_FALSE(QFile::exists(destino));
        }
        EXPECT_EQ(l.entradas(), QStringList{QStringLiteral("A1.xml")});  // no temporary left
    }
}

TEST(SharedFolderFile, ANameThatMustBeNewRefusesALinkOrAFileAndWritesNothingThere) {
    Lugar l;
    const QString nombre = l.en("Respuesta1.xml");
    l.enlaza(nombre, l.ajeno);
    files::SafeFile f(nombre, files::SafeFile::Mode::New);
    EXPECT_FALSE(f.open());
    EXPECT_EQ(f.errorNumber(), EEXIST);
    EXPECT_EQ(contenido(l.ajeno), QByteArray("mío"));

    const QString libre = l.en("Respuesta2.xml");
    QString error;
    ASSERT_TRUE(files::writeFile(libre, "uno", &error, files::SafeFile::Mode::New));
    EXPECT_FALSE(files::writeFile(libre, "dos", &error, files::SafeFile::Mode::New));
    EXPECT_EQ(contenido(libre), QByteArray("uno"));
}

TEST(SharedFolderFile, AWriteNotCommittedLeavesTheOldFileAndNoTemporary) {
    Lugar l;
    const QString nombre = l.en("A1.pdf");
    ASSERT_TRUE(files::writeFile(nombre, "viejo", nullptr));
    {
        files::SafeFile f(nombre);
        ASSERT_TRUE(f.open());
        ASSERT_TRUE(f.write("a medias"));
    }
    EXPECT_EQ(contenido(nombre), QByteArray("viejo"));
    EXPECT_EQ(l.entradas(), QStringList{QStringLiteral("A1.pdf")});
}

TEST(SharedFolderFile, OnlyTheFileMadeHereIsGivenItsBits) {
    Lugar l;
    const QString nombre = l.en("A1.xml");
    l.enlaza(nombre, l.ajeno);
    const mode_t antes = ::umask(077);
    QString error;
    const bool ok = files::writeFile(nombre, "x", &error, files::SafeFile::Mode::Replace,
                                     [](int fd) { ::fchmod(fd, 0640); });
    ::umask(antes);
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(modo(nombre), 0640u);
    EXPECT_EQ(modo(l.ajeno), 0600u);
}

// Another account swaps the temporary entry for a link to a file of the writer's own while the
// file is being given its bits (the last step before its name): the link never takes the final
// name, the old file stays or nothing is there, and the write is refused.
TEST(SharedFolderFile, ATemporarySwappedForALinkBeforeItsNameIsNeverPutThere) {
    for (const bool habia : {true, false}) {
        SCOPED_TRACE(habia ? "con un archivo anterior" : "sin archivo anterior");
        Lugar l;
        const QString nombre = l.en("A1.xlsx");
        if (habia) ASSERT_TRUE(files::writeFile(nombre, "viejo", nullptr));
        files::SafeFile f(nombre);
        f.setGive([&](int) {
            for (const QString& e : l.entradas()) {
                if (!e.endsWith(QLatin1String(".part"))) continue;
                QFile::remove(l.en(e.toUtf8().constData()));
                l.enlaza(l.en(e.toUtf8().constData()), l.ajeno);
            }
        });
        ASSERT_TRUE(f.open());
        ASSERT_TRUE(f.write("nuevo"));
        EXPECT_FALSE(f.commit());
        EXPECT_TRUE(f.errorString().contains(QDir::toNativeSeparators(nombre)))
            << f.errorString().toStdString();
        EXPECT_FALSE(esEnlace(nombre));
        EXPECT_EQ(QFile::exists(nombre), habia);
        if (habia) EXPECT_EQ(contenido(nombre), QByteArray("viejo"));
        EXPECT_EQ(contenido(l.ajeno), QByteArray("mío"));
    }
}

TEST(SharedFolderFile, AReadRefusesALinkOrAPipeInWordsNamingTheName) {
    Lugar l;
    const QString enlace = l.en("A1.pdf");
    l.enlaza(enlace, l.ajeno);
    QByteArray bytes;
    QString error;
    EXPECT_FALSE(files::readFile(enlace, &bytes, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("A1.pdf"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("enlace"))) << error.toStdString();
    EXPECT_TRUE(bytes.isEmpty());

    const QString tubo = l.en("A2.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(tubo).constData(), 0600), 0);
    EXPECT_FALSE(files::readFile(tubo, &bytes, &error));  // does not block

    ASSERT_TRUE(files::writeFile(l.en("A3.pdf"), "pdf", nullptr));
    ASSERT_TRUE(files::readFile(l.en("A3.pdf"), &bytes, &error));
    EXPECT_EQ(bytes, QByteArray("pdf"));
}

TEST(SharedFolderFile, AFolderThatIsALinkInAFolderOthersMayWriteIsRefused) {
    Lugar l;
    const QString otro = l.dir.filePath(QStringLiteral("otro"));
    ASSERT_TRUE(QDir().mkdir(otro));
    const QString comun = l.dir.filePath(QStringLiteral("comun"));
    ASSERT_TRUE(QDir().mkdir(comun));
    ASSERT_EQ(::chmod(QFile::encodeName(comun).constData(), 02770), 0);
    const QString carpetaEnlace = QDir(comun).filePath(QStringLiteral("XmlErrores"));
    l.enlaza(carpetaEnlace, otro);
    QString error;
    EXPECT_FALSE(files::writeFile(QDir(carpetaEnlace).filePath(QStringLiteral("r.xml")), "x",
                                  &error, files::SafeFile::Mode::New));
    EXPECT_TRUE(error.contains(QStringLiteral("enlace"))) << error.toStdString();
    EXPECT_TRUE(QDir(otro).isEmpty());

    // A link of one's own in a folder only its owner writes (a configured output folder) is
    // followed.
    ASSERT_EQ(::chmod(QFile::encodeName(comun).constData(), 0700), 0);
    EXPECT_TRUE(files::writeFile(QDir(carpetaEnlace).filePath(QStringLiteral("r.xml")), "x", &error,
                                 files::SafeFile::Mode::New))
        << error.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(otro).filePath(QStringLiteral("r.xml"))));
}

// Every reader of a folder others may write, at each thing that may stand at the name: only a
// regular file is read; a link at the name or at its folder (live or dangling), a pipe, a folder
// are refused at once, in words naming them, with the errno callers tell them by; nothing waits.
TEST(SharedFolderFile, EachReaderTakesOnlyARegularFileAndWaitsOnNothing) {
    QTemporaryDir dir;
    // The data folder an office shares: the group may write it, so no link in it is followed.
    const QString comun = dir.filePath(QStringLiteral("comun"));
    ASSERT_TRUE(QDir().mkdir(comun));
    ASSERT_EQ(::chmod(QFile::encodeName(comun).constData(), 02770), 0);
    const QString lejos = dir.filePath(QStringLiteral("lejos"));
    ASSERT_TRUE(QDir().mkdir(lejos));
    const test::EnlacePlantado vivo(lejos, QStringLiteral("propio.cer"), true);
    const test::EnlacePlantado colgante(lejos, QStringLiteral("nada.cer"), false);
    // A series' folder replaced by a link to a folder elsewhere holding a file of the same name.
    const QString serie = QDir(comun).filePath(QStringLiteral("serie"));
    ASSERT_TRUE(QFile::link(lejos, serie));
    const QString enSerie = QDir(serie).filePath(QStringLiteral("propio.cer"));

    const auto en = [&](const char* n) { return QDir(comun).filePath(QLatin1String(n)); };
    ASSERT_TRUE(files::writeFile(en("a.cer"), "certificado", nullptr));
    ASSERT_TRUE(QDir().mkdir(en("carpeta.cer")));
    ASSERT_TRUE(vivo.planta(en("vivo.cer")));
    ASSERT_TRUE(colgante.planta(en("colgante.cer")));
    const test::TuboVigilado tubo(en("tubo.cer"));
    ASSERT_TRUE(tubo.plantado());

    const struct {
        const char* nombre;
        QString ruta;
        int why;
        QString dice;  // in the words; empty for a read
    } casos[] = {
        {"a regular file", en("a.cer"), 0, {}},
        {"a live link at the name", en("vivo.cer"), ELOOP, files::linkRefusal(en("vivo.cer"))},
        {"a dangling link at the name", en("colgante.cer"), ELOOP,
         files::linkRefusal(en("colgante.cer"))},
        {"a link at its folder", enSerie, ELOOP, files::linkRefusal(serie)},
        {"a pipe", en("tubo.cer"), EINVAL, QStringLiteral("tubería con nombre")},
        {"a folder", en("carpeta.cer"), EISDIR, QStringLiteral("una carpeta")},
        {"nothing", en("falta.cer"), ENOENT, {}},
    };
    using Lector = std::function<bool(const QString&, QByteArray*, QString*, int*)>;
    const std::pair<const char*, Lector> lectores[] = {
        {"readFile", [](const QString& r, QByteArray* b, QString* e,
                        int* w) { return files::readFile(r, b, e, w); }},
        {"openToRead",
         [](const QString& r, QByteArray* b, QString* e, int* w) {
             QFile f;
             if (!files::openToRead(f, r, e, w)) return false;
             *b = f.readAll();
             return true;
         }},
        {"openEntryToRead",
         [](const QString& r, QByteArray* b, QString* e, int* w) {
             QFile f;
             if (!files::openEntryToRead(f, r, e, w)) return false;
             *b = f.readAll();
             return true;
         }},
    };
    for (const auto& [lector, lee] : lectores)
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(lector) + ": " + c.nombre);
            QByteArray bytes;
            QString error;
            int why = -1;
            QElapsedTimer reloj;
            reloj.start();
            const bool leido = lee(c.ruta, &bytes, &error, &why);
            EXPECT_LT(reloj.elapsed(), 2000) << "nothing waits";
            EXPECT_EQ(leido, c.why == 0) << error.toStdString();
            EXPECT_EQ(why, c.why);
            if (c.why == 0) {
                EXPECT_EQ(bytes, QByteArray("certificado"));
                continue;
            }
            EXPECT_TRUE(bytes.isEmpty());
            EXPECT_TRUE(error.contains(c.dice)) << error.toStdString();
            if (c.why == ELOOP) {
                EXPECT_TRUE(files::refusedByPlace(why));
            }
        }
    EXPECT_FALSE(tubo.soltado());
    EXPECT_EQ(vivo.estado(), vivo.antes());
    EXPECT_EQ(colgante.estado(), QStringLiteral("no existe"));
}

}  // namespace
