// Tests of the numbered copies of a file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shell/ModEstandarArchivos.h"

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

}  // namespace
