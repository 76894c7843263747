// Putting the chosen key and certificate into the program folder all or nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "company/InstalacionArchivos.h"
#include "platform/PkiCertificate.h"
#include "seal/PruebaSat.h"

namespace {

using company::InstalacionArchivos;
using pruebasat::escribe;
using pruebasat::lee;

class Instalacion : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        carpeta = dir.filePath("programa");
        ASSERT_TRUE(QDir().mkpath(carpeta));
        ASSERT_TRUE(escribe(dir.filePath("nueva.key"), "llave nueva"));
        ASSERT_TRUE(escribe(dir.filePath("nuevo.cer"), "certificado nuevo"));
        ASSERT_TRUE(escribe(en("csd.key"), "llave anterior"));
    }
    QString en(const QString& nombre) const { return QDir(carpeta).filePath(nombre); }
    QStringList archivos() const { return QDir(carpeta).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir;
    QString carpeta;
};

TEST_F(Instalacion, ConfirmedCopiesReplaceTheTargetsReadableByTheOwnerOnly) {
    {
        InstalacionArchivos i(carpeta);
        ASSERT_TRUE(i.prepara(dir.filePath("nueva.key"), "csd.key"));
        ASSERT_TRUE(i.prepara(dir.filePath("nuevo.cer"), "csd.cer"));
        EXPECT_EQ(lee(en("csd.key")), "llave anterior") << "nothing is replaced before coloca";
        ASSERT_TRUE(i.coloca());
        i.confirma();
    }
    EXPECT_EQ(lee(en("csd.key")), "llave nueva");
    EXPECT_EQ(lee(en("csd.cer")), "certificado nuevo");
    const auto permisos = QFileInfo(en("csd.key")).permissions();
    EXPECT_TRUE(permisos & QFileDevice::ReadOwner);
    EXPECT_FALSE(permisos & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                             QFileDevice::ReadOther | QFileDevice::WriteOther));
    EXPECT_EQ(archivos(), (QStringList{"csd.cer", "csd.key"})) << "no temporary or old file left";
    EXPECT_EQ(lee(dir.filePath("nueva.key")), "llave nueva") << "the source stays";
}

TEST_F(Instalacion, UnconfirmedOrUndoneInstallLeavesTheFolderAsItWas) {
    for (const bool deshaceExplicito : {true, false}) {
        {
            InstalacionArchivos i(carpeta);
            ASSERT_TRUE(i.prepara(dir.filePath("nueva.key"), "csd.key"));
            ASSERT_TRUE(i.prepara(dir.filePath("nuevo.cer"), "csd.cer"));
            ASSERT_TRUE(i.coloca());
            EXPECT_EQ(lee(en("csd.key")), "llave nueva");
            if (deshaceExplicito) i.deshace();
        }
        EXPECT_EQ(lee(en("csd.key")), "llave anterior") << deshaceExplicito;
        EXPECT_EQ(archivos(), QStringList{"csd.key"}) << deshaceExplicito;
    }
}

TEST_F(Instalacion, PreparedButNeverPlacedLeavesNothingBehind) {
    {
        InstalacionArchivos i(carpeta);
        ASSERT_TRUE(i.prepara(dir.filePath("nueva.key"), "csd.key"));
    }
    EXPECT_EQ(archivos(), QStringList{"csd.key"});
    EXPECT_EQ(lee(en("csd.key")), "llave anterior");
}

TEST_F(Instalacion, FileChosenInTheProgramFolderStaysIntact) {
    InstalacionArchivos i(carpeta);
    ASSERT_TRUE(i.prepara(en("csd.key"), "csd.key"));
    ASSERT_TRUE(i.coloca());
    i.confirma();
    EXPECT_EQ(lee(en("csd.key")), "llave anterior");
    EXPECT_EQ(archivos(), QStringList{"csd.key"});
}

TEST_F(Instalacion, AReplacedCertificateStaysUnderItsNumberWhileTheOldKeyGoes) {
    // The series' certificate, replaced by a renewal under the same file name: the documents it
    // sealed keep needing it, never its key.
    const auto anterior = platform::pki::readCertificateFile(pruebasat::csd("EKU9003173C9.cer"));
    ASSERT_TRUE(anterior);
    const QString guardado = anterior->number + ".cer";
    ASSERT_TRUE(QFile::copy(pruebasat::csd("EKU9003173C9.cer"), en("csd.cer")));
    struct Caso {
        const char* nombre;
        const char* origen;  // the certificate chosen
        QStringList quedan;
    };
    const Caso casos[] = {
        {"renovado", "AAA010101AAA.cer", {guardado, "csd.cer", "csd.key"}},
        // The same certificate again: the kept copy is enough.
        {"el mismo otra vez", "AAA010101AAA.cer", {guardado, "csd.cer", "csd.key"}},
    };
    for (const auto& c : casos) {
        InstalacionArchivos i(carpeta);
        ASSERT_TRUE(i.prepara(dir.filePath("nueva.key"), "csd.key"));
        ASSERT_TRUE(
            i.prepara(pruebasat::csd(QString::fromLatin1(c.origen)), "csd.cer", nullptr, true));
        ASSERT_TRUE(i.coloca());
        i.confirma();
        EXPECT_EQ(archivos(), c.quedan) << c.nombre;
        EXPECT_EQ(lee(en("csd.cer")), lee(pruebasat::csd("AAA010101AAA.cer"))) << c.nombre;
        EXPECT_EQ(lee(en(guardado)), lee(pruebasat::csd("EKU9003173C9.cer"))) << c.nombre;
        EXPECT_EQ(lee(en("csd.key")), "llave nueva") << c.nombre;
    }
    // A file that is no certificate stays under the name it was put aside with.
    ASSERT_TRUE(escribe(en("otro.cer"), "no es certificado"));
    {
        InstalacionArchivos i(carpeta);
        ASSERT_TRUE(i.prepara(dir.filePath("nuevo.cer"), "otro.cer", nullptr, true));
        ASSERT_TRUE(i.coloca());
        i.confirma();
    }
    EXPECT_EQ(lee(en("otro.cer")), "certificado nuevo");
    EXPECT_EQ(lee(en("otro.cer.anterior0")), "no es certificado");
}

TEST_F(Instalacion, RefusesNamesWithAFolderAndMissingSources) {
    InstalacionArchivos i(carpeta);
    QString error;
    for (const char* nombre : {"../csd.key", "sub/csd.key", "a\\b.key", "..", "", " "}) {
        EXPECT_FALSE(company::EsNombreBase(QString::fromLatin1(nombre))) << nombre;
        EXPECT_FALSE(i.prepara(dir.filePath("nueva.key"), QString::fromLatin1(nombre), &error))
            << nombre;
    }
    EXPECT_TRUE(company::EsNombreBase("EKU9003173C9.key"));
    EXPECT_FALSE(i.prepara(dir.filePath("noexiste.key"), "csd.key", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(archivos(), QStringList{"csd.key"});
}

}  // namespace
