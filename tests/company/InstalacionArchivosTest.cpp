// Putting the chosen key and certificate into the program folder all or nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "company/ImagenesEmpresa.h"
#include "company/InstalacionArchivos.h"
#include "platform/PkiCertificate.h"
#include "seal/PruebaSat.h"
#include "support/EnlacePlantado.h"
#include "support/OtroUsuario.h"
#include "support/ProcesoPropio.h"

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

// As the user it runs as, in the folder given: puts "nueva.key" of the folder's parent into the
// folder as "csd.key" beside the database CFDIKESTA.sqlite3 and saves again "previa.cer", already
// in the folder, as the series' certificate.
const bool instalaComoOtro =
    test::registraTrabajoPropio("instala-serie", [](const QByteArray& entrada) {
        const QDir carpeta(QFile::decodeName(entrada));
        InstalacionArchivos i(carpeta.path(), carpeta.filePath("CFDIKESTA.sqlite3"));
        QString error;
        if (!i.prepara(QFileInfo(carpeta.path()).dir().filePath("nueva.key"), "csd.key", &error) ||
            !i.prepara(carpeta.filePath("previa.cer"), "previa.cer", &error, true) ||
            !i.coloca(&error))
            return error.toUtf8();
        i.confirma();
        return QByteArray("ok");
    });

// Reads the files named, one a line: their contents, one a line, or why not.
const bool leeComoOtro = test::registraTrabajoPropio("lee-archivos", [](const QByteArray& entrada) {
    QByteArray salida;
    for (const QByteArray& ruta : entrada.split('\n')) {
        QFile f(QFile::decodeName(ruta));
        salida += (f.open(QIODevice::ReadOnly) ? f.readAll() : f.errorString().toUtf8()) + '\n';
    }
    return salida;
});

// A user of the office's group saves a series' files beside a database of the group, in a
// folder opened to it without the set-group-ID bit: the copy, and a file an older build left
// owner-only in its maker's group and saved again, take the database's bits and group, and
// another user of the group reads them. Beside a database of one user they are owner-only;
// beside none, owner-only in their maker's group.
TEST(InstalacionCompartida, TheSeriesFilesTakeTheDatabasesBitsAndGroup) {
    const test::OtroUsuario a = test::OtroUsuario::deLaOficina(test::kUsuarioA);
    const test::OtroUsuario b = test::OtroUsuario::deLaOficina(test::kUsuarioB);
    for (const test::OtroUsuario* u : {&a, &b})
        if (const QString motivo = u->motivoParaOmitir(); !motivo.isEmpty())
            GTEST_SKIP() << motivo.toStdString();
    const gid_t g = test::kGrupoOficina;
    const gid_t propio = test::kUsuarioA;
    struct Caso {
        const char* nombre;
        int base;  // the database's bits, in the group; -1: no database
        mode_t modo;
        gid_t grupo;
        bool otroLee;
    };
    const Caso casos[] = {
        {"a database of the group", 0660, 0660, g, true},
        {"a database the group only reads", 0640, 0640, g, true},
        {"a database of one user", 0600, 0600, g, false},
        {"no database", -1, 0600, propio, false},
    };
    (void)instalaComoOtro;
    (void)leeComoOtro;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const test::CarpetaDeGrupo arriba(g);
        ASSERT_TRUE(arriba.isValid()) << arriba.error().toStdString();
        const QDir d(QDir(arriba.path()).filePath("datos"));
        ASSERT_TRUE(QDir().mkpath(d.path()));
        const QByteArray ruta = QFile::encodeName(d.path());
        ASSERT_EQ(::chown(ruta.constData(), 0, g), 0);
        ASSERT_EQ(::chmod(ruta.constData(), 0770), 0);
        ASSERT_TRUE(escribe(QDir(arriba.path()).filePath("nueva.key"), "llave nueva"));
        ASSERT_TRUE(escribe(d.filePath("previa.cer"), "certificado previo"));
        ASSERT_EQ(::chown(QFile::encodeName(d.filePath("previa.cer")).constData(), test::kUsuarioA,
                          propio),
                  0);
        ASSERT_EQ(::chmod(QFile::encodeName(d.filePath("previa.cer")).constData(), 0600), 0);
        if (c.base >= 0) {
            const QByteArray base = QFile::encodeName(d.filePath("CFDIKESTA.sqlite3"));
            ASSERT_TRUE(escribe(d.filePath("CFDIKESTA.sqlite3"), ""));
            ASSERT_EQ(::chown(base.constData(), test::kUsuarioA, g), 0);
            ASSERT_EQ(::chmod(base.constData(), c.base), 0);
        }
        EXPECT_EQ(a.corre("instala-serie", ruta).value_or("sin respuesta").toStdString(), "ok");
        for (const char* nombre : {"csd.key", "previa.cer"}) {
            SCOPED_TRACE(nombre);
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(d.filePath(nombre)).constData(), &st), 0);
            EXPECT_EQ(st.st_uid, test::kUsuarioA);
            EXPECT_EQ(st.st_mode & 07777, c.modo);
            EXPECT_EQ(st.st_gid, c.grupo);
        }
        const auto leido = b.corre("lee-archivos", QFile::encodeName(d.filePath("csd.key") + '\n' +
                                                                     d.filePath("previa.cer")));
        ASSERT_TRUE(leido.has_value());
        EXPECT_EQ(*leido == "llave nueva\ncertificado previo\n", c.otroLee) << leido->constData();
    }
}

// Guard: a link at a copy's name (the key, or a certificate kept under its number when replaced),
// to a file of the writer's own elsewhere or to nowhere, is replaced by the new copy, never
// written through: the target keeps content, mode and group, and no link is left in the folder.
TEST_F(Instalacion, ALinkAtACopysNameIsReplacedNeverWrittenThrough) {
    for (const bool certificado : {false, true})
        for (const bool vivo : {true, false}) {
            SCOPED_TRACE(std::string(certificado ? "certificate" : "key") +
                         (vivo ? ", live" : ", dangling"));
            const QString nombre = certificado ? "csd.cer" : "csd.key";
            QFile::remove(en(nombre));
            const test::EnlacePlantado enlace(vivo);
            ASSERT_TRUE(enlace.planta(en(nombre)));
            {
                InstalacionArchivos i(carpeta);
                ASSERT_TRUE(i.prepara(dir.filePath(certificado ? "nuevo.cer" : "nueva.key"), nombre,
                                      nullptr, certificado));
                ASSERT_TRUE(i.coloca());
                i.confirma();
            }
            EXPECT_EQ(enlace.cambios().toStdString(), "");
            EXPECT_FALSE(test::EnlacePlantado::esEnlace(en(nombre)));
            EXPECT_EQ(lee(en(nombre)), certificado ? "certificado nuevo" : "llave nueva");
            EXPECT_EQ(QDir(carpeta).entryList(
                          QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
                      certificado ? QStringList({"csd.cer", "csd.key"}) : QStringList({"csd.key"}))
                << "no link put aside is left";
            QFile::remove(en("csd.cer"));
        }
}

// A link at an image's name in the images folder of the data folder, to a file of the writer's
// own elsewhere or to nowhere, is replaced by the copy, never written through.
TEST_F(Instalacion, ALinkAtAnImagesNameIsReplacedNeverWrittenThrough) {
    const QString imagenes = company::CarpetaImagenes(carpeta);
    ASSERT_TRUE(QDir().mkpath(imagenes));
    ASSERT_TRUE(escribe(dir.filePath("logo.jpg"), "logo nuevo"));
    for (const bool vivo : {true, false}) {
        SCOPED_TRACE(vivo ? "live" : "dangling");
        const QString logo = QDir(imagenes).filePath("logo.jpg");
        QFile::remove(logo);
        const test::EnlacePlantado enlace(vivo);
        ASSERT_TRUE(enlace.planta(logo));
        {
            company::CopiaImagenes copia(imagenes);
            QString error;
            ASSERT_TRUE(copia.agrega(dir.filePath("logo.jpg"), "logo.jpg", &error))
                << error.toStdString();
            ASSERT_TRUE(copia.confirma(&error)) << error.toStdString();
        }
        EXPECT_EQ(enlace.cambios().toStdString(), "");
        EXPECT_FALSE(test::EnlacePlantado::esEnlace(logo));
        EXPECT_EQ(lee(logo), "logo nuevo");
        EXPECT_EQ(QDir(imagenes).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"logo.jpg"});
    }
}

}  // namespace
