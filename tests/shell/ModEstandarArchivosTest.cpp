// Tests of the numbered copies of a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/SharedFolderFile.h"
#include "shell/ModEstandarArchivos.h"
#include "support/EnlacePlantado.h"

namespace {

using ModEstandar::CopiaArchivoConsecutivo;

class CopiaArchivo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        origen_ = dir_.filePath(QStringLiteral("X.xml"));
        escribe(origen_, "<origen/>");
        carpeta_ = dir_.filePath(QStringLiteral("XmlErrores"));
    }
    static void escribe(const QString& ruta, const QByteArray& datos) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datos);
    }
    static QByteArray lee(const QString& ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList archivos() const { return QDir(carpeta_).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir_;
    QString origen_, carpeta_;
};

TEST_F(CopiaArchivo, TakesTheFirstFreeNumberFromZero) {
    struct C {
        QStringList presentes;
        const char* esperado;
    };
    const C casos[] = {
        {{}, "X_0.xml"},
        {{"X_0.xml", "X_1.xml"}, "X_2.xml"},
        {{"X_1.xml"}, "X_0.xml"},  // the first gap, not one past the highest
        {{"X_0.xml", "X_2.xml", "Y_1.xml"}, "X_1.xml"},
    };
    for (const C& c : casos) {
        ASSERT_TRUE(QDir(carpeta_).removeRecursively());
        if (!c.presentes.isEmpty()) {
            ASSERT_TRUE(QDir().mkdir(carpeta_));
        }
        for (const QString& p : c.presentes) escribe(QDir(carpeta_).filePath(p), "previo");

        // The folder is given with its trailing separator, as the generators do.
        const auto copia = CopiaArchivoConsecutivo(origen_, carpeta_ + QDir::separator(),
                                                   QStringLiteral("X"), QStringLiteral(".xml"));

        ASSERT_TRUE(copia.has_value()) << c.esperado;
        EXPECT_EQ(QDir::cleanPath(*copia),
                  QDir(carpeta_).filePath(QString::fromLatin1(c.esperado)));
        EXPECT_EQ(lee(*copia), QByteArray("<origen/>"));
        EXPECT_EQ(archivos().size(), c.presentes.size() + 1);
        for (const QString& p : c.presentes)
            EXPECT_EQ(lee(QDir(carpeta_).filePath(p)), QByteArray("previo"));
        EXPECT_EQ(lee(origen_), QByteArray("<origen/>"));  // the source stays for its caller
    }
}

TEST_F(CopiaArchivo, MissingSourceCopiesNothingButTheFolderIsMade) {
    const auto copia =
        CopiaArchivoConsecutivo(dir_.filePath(QStringLiteral("no-existe.xml")), carpeta_,
                                QStringLiteral("X"), QStringLiteral(".xml"));
    EXPECT_FALSE(copia.has_value());
    EXPECT_TRUE(QDir(carpeta_).exists());
    EXPECT_TRUE(archivos().isEmpty());
}

TEST_F(CopiaArchivo, FolderThatCannotBeMadeIsAFailure) {
    // Only one level is created: a folder whose parent is missing is refused.
    const QString honda = dir_.filePath(QStringLiteral("a/b/XmlErrores"));
    EXPECT_FALSE(
        CopiaArchivoConsecutivo(origen_, honda, QStringLiteral("X"), QStringLiteral(".xml")));
    EXPECT_FALSE(QDir(honda).exists());
}

TEST_F(CopiaArchivo, FolderNameTakenByAFileIsAFailure) {
    escribe(carpeta_, "no soy carpeta");
    EXPECT_FALSE(
        CopiaArchivoConsecutivo(origen_, carpeta_, QStringLiteral("X"), QStringLiteral(".xml")));
    EXPECT_EQ(lee(carpeta_), QByteArray("no soy carpeta"));
}

// A link is never followed: one at a copy's name (live or dangling) takes that number, its file
// elsewhere left as it was; one at the source's name is refused in words naming it, nothing
// copied.
TEST_F(CopiaArchivo, ALinkIsNeverFollowed) {
    const QString lejos = dir_.filePath(QStringLiteral("propio"));
    ASSERT_TRUE(QDir().mkpath(lejos) && QDir().mkpath(carpeta_));
    for (const bool vivo : {true, false}) {
        SCOPED_TRACE(vivo ? "live" : "dangling");
        ASSERT_TRUE(QDir(carpeta_).removeRecursively() && QDir().mkpath(carpeta_));
        const test::EnlacePlantado enlace(lejos, vivo ? "vivo" : "colgante", vivo);
        ASSERT_TRUE(enlace.planta(QDir(carpeta_).filePath(QStringLiteral("X_0.xml"))));
        const auto copia =
            CopiaArchivoConsecutivo(origen_, carpeta_, QStringLiteral("X"), QStringLiteral(".xml"));
        ASSERT_TRUE(copia.has_value());
        EXPECT_EQ(QFileInfo(*copia).fileName(), "X_1.xml");
        EXPECT_EQ(lee(*copia), QByteArray("<origen/>"));
        EXPECT_EQ(enlace.estado(), enlace.antes());
    }

    const test::EnlacePlantado ajeno(lejos, QStringLiteral("secreto"), true);
    const QString enlace = dir_.filePath(QStringLiteral("Y.xml"));
    ASSERT_TRUE(ajeno.planta(enlace));
    QString error;
    EXPECT_FALSE(CopiaArchivoConsecutivo(enlace, carpeta_, QStringLiteral("Y"),
                                         QStringLiteral(".xml"), &error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(enlace))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("enlace simbólico"))) << error.toStdString();
    EXPECT_TRUE(QDir(carpeta_)
                    .entryList({QStringLiteral("Y_*")}, QDir::AllEntries | QDir::System)
                    .isEmpty());
}

// The folder itself a link, in a folder a group may write (another account may have put it there):
// the copy is refused in words naming the link, live or dangling, never "could not be made", and
// nothing is made at its target.
TEST_F(CopiaArchivo, AFolderThatIsALinkIsNamedAsOne) {
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 02770), 0);
    const QString lejos = dir_.filePath(QStringLiteral("lejos"));
    ASSERT_TRUE(QDir().mkpath(lejos));
    for (const bool vivo : {true, false}) {
        SCOPED_TRACE(vivo ? "live" : "dangling");
        const QString destino = vivo ? lejos : dir_.filePath(QStringLiteral("ninguna"));
        ASSERT_TRUE(QFile::link(destino, carpeta_));
        QString error;
        EXPECT_FALSE(CopiaArchivoConsecutivo(origen_, carpeta_, QStringLiteral("X"),
                                             QStringLiteral(".xml"), &error));
        EXPECT_EQ(error.toStdString(), platform::files::linkRefusal(carpeta_).toStdString());
        EXPECT_TRUE(QDir(lejos).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("ninguna"))));
        ASSERT_TRUE(QFile::remove(carpeta_));
    }
}

}  // namespace
