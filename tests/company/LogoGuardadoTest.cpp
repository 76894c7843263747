// The company's stored images at "Guardar": an image not changed in the window is that entry of
// "imagenes" already and is neither read nor copied; one chosen is read without following a link
// or waiting on a pipe at its name.
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QElapsedTimer>

#include "PruebaGuardaEmpresa.h"
#include "support/LogoEnImagenes.h"
#include "support/OtroUsuario.h"
#include "support/TuboVigilado.h"

namespace pruebaempresa {
namespace {

class LogoGuardado : public GuardaEmpresaVentana {
protected:
    void SetUp() override {
        GuardaEmpresaVentana::SetUp();
        empresaValida({{QStringLiteral("LOGOTIPO"), QStringLiteral("logo.png")}});
        lejos = dir.filePath(QStringLiteral("lejos"));
    }

    // "imagenes/logo.png" as `donde` says; a link there is another user's of the group where
    // the test may give it one.
    void ponLogo(test::LogoEn donde) {
        ASSERT_TRUE(test::ponLogo(datos, lejos, QStringLiteral("logo.png"), donde));
        if (donde == test::LogoEn::EnlaceAlArchivo && ::geteuid() == 0) {
            ASSERT_EQ(::lchown(QFile::encodeName(imagen(QStringLiteral("logo.png"))).constData(),
                               test::kUsuarioB, test::kGrupoOficina),
                      0);
        }
    }

    // The regular files of "imagenes" (a link in it is not looked through) holding `bytes`.
    QStringList conContenido(const QByteArray& bytes) {
        QStringList r;
        QDirIterator it(QDir(datos).filePath(QStringLiteral("imagenes")),
                        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QString f = it.next();
            struct stat st {};
            if (::lstat(QFile::encodeName(f).constData(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            if (pruebasat::lee(f) == bytes) r << f;
        }
        return r;
    }

    QString lejos;
};

// A save of another field with the stored logo as the window loaded it: the logo file is left
// as it is (a regular one kept the same file; guard), and a link planted at its name is not
// read, so the writer's own picture it leads to reaches no file of "imagenes".
TEST_F(LogoGuardado, SavingAnotherFieldNeitherReadsNorCopiesTheStoredLogo) {
    const QByteArray propia = test::png(test::kPropiaAncho, test::kPropiaAlto, Qt::red);
    for (const test::LogoEn donde : {test::LogoEn::Archivo, test::LogoEn::EnlaceAlArchivo}) {
        SCOPED_TRACE(donde == test::LogoEn::Archivo ? "a regular logo" : "a link at the logo");
        ponLogo(donde);
        const QString logo = imagen(QStringLiteral("logo.png"));
        struct stat antes {};
        ASSERT_EQ(::lstat(QFile::encodeName(logo).constData(), &antes), 0);
        abre();
        EXPECT_EQ(texto("txtlogo"), QStringLiteral("logo.png"));
        pon(QStringLiteral("txtEmpresa"), QStringLiteral("OTRO NOMBRE"));
        test::ScriptedPrompt prompt;
        guarda();
        EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
        EXPECT_FALSE(abierta()) << "the save went through";
        EXPECT_EQ(valor(QStringLiteral("VARSIS"), QStringLiteral("EMPRESA")),
                  QStringLiteral("OTRO NOMBRE"));
        EXPECT_EQ(valor(QStringLiteral("VARSIS"), QStringLiteral("LOGOTIPO")),
                  QStringLiteral("logo.png"));
        struct stat despues {};
        ASSERT_EQ(::lstat(QFile::encodeName(logo).constData(), &despues), 0);
        EXPECT_EQ(despues.st_ino, antes.st_ino) << "the entry is the one that was there";
        EXPECT_EQ(S_ISLNK(despues.st_mode) != 0, donde == test::LogoEn::EnlaceAlArchivo);
        EXPECT_EQ(conContenido(propia), QStringList());
        if (donde == test::LogoEn::Archivo) {
            EXPECT_EQ(pruebasat::lee(logo), test::png(test::kLogoAncho, test::kLogoAlto, Qt::blue));
        }
        EXPECT_EQ(
            QDir(QDir(datos).filePath(QStringLiteral("imagenes")))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("logo.png")})
            << "nothing else made";
    }
}

// The images folder's own entry chosen in the window: a link there is refused in words naming
// it and nothing is saved; a pipe there is refused at once (guard: the window's check of the
// chosen path already refuses what is no file).
TEST_F(LogoGuardado, ALinkOrAPipeChosenAsTheLogoIsRefusedAndNothingIsSaved) {
    const QByteArray propia = test::png(test::kPropiaAncho, test::kPropiaAlto, Qt::red);
    for (const bool tubo : {false, true}) {
        SCOPED_TRACE(tubo ? "a pipe" : "a link");
        ponLogo(test::LogoEn::EnlaceAlArchivo);
        const QString logo = imagen(QStringLiteral("logo.png"));
        std::unique_ptr<test::TuboVigilado> vigilado;
        if (tubo) {
            ASSERT_TRUE(QFile::remove(logo));
            vigilado = std::make_unique<test::TuboVigilado>(logo);
            ASSERT_TRUE(vigilado->plantado());
        }
        const QStringList varsis = volcado(QStringLiteral("VARSIS"));
        abre();
        pon(QStringLiteral("txtEmpresa"), QStringLiteral("OTRO NOMBRE"));
        test::ScriptedPrompt prompt;
        eligeLogo(prompt, logo);
        prompt.answer(platform::Answer::Ok);
        QElapsedTimer reloj;
        reloj.start();
        guarda();
        EXPECT_LT(reloj.elapsed(), 5000) << "nothing waits";
        ASSERT_EQ(prompt.shown().size(), 2u) << prompt.messages().join('\n').toStdString();
        const QString caja = prompt.last().text;
        if (tubo) {
            EXPECT_FALSE(vigilado->soltado());
            EXPECT_EQ(caja, QStringLiteral("La Ruta Especificada en el Logotipo No es Correcta"));
        } else {
            EXPECT_TRUE(caja.contains(logo)) << caja.toStdString();
            EXPECT_TRUE(caja.contains(QStringLiteral("enlace simbólico"))) << caja.toStdString();
        }
        EXPECT_TRUE(abierta()) << "the window stays to choose again";
        EXPECT_EQ(volcado(QStringLiteral("VARSIS")), varsis) << "nothing saved";
        EXPECT_EQ(conContenido(propia), QStringList());
        EXPECT_EQ(test::entrada(logo),
                  tubo ? QStringLiteral("otra cosa") : QStringLiteral("enlace"));
        cierraVentana();
    }
}

}  // namespace
}  // namespace pruebaempresa
