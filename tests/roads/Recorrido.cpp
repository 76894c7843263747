// The road's side of the watched run: the README's block, the folders named to the preload, the
// links of the second pass.
#include "Recorrido.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "platform/Db.h"
#include "schema/BaseSchema.h"
#include "shell/Session.h"
#include "support/OtroUsuario.h"
#include "support/VigiaEnlaces.h"

namespace recorrido {

namespace {

bool lstatDe(const QString& ruta, struct stat* st) {
    return ::lstat(QFile::encodeName(ruta).constData(), st) == 0;
}

// find DIR -exec chgrp -h office {} +; find DIR -type d -exec chmod 2770 {} +;
// find DIR -type f -exec chmod 660 {} +
void bloqueDelReadme(const QString& carpeta, gid_t grupo) {
    QStringList todas{carpeta};
    QDirIterator it(carpeta, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) todas << it.next();
    for (const QString& r : todas) {
        struct stat st {};
        if (!lstatDe(r, &st)) continue;
        const QByteArray n = QFile::encodeName(r);
        EXPECT_EQ(::lchown(n.constData(), static_cast<uid_t>(-1), grupo), 0) << n.constData();
        if (S_ISDIR(st.st_mode)) {
            EXPECT_EQ(::chmod(n.constData(), 02770), 0) << n.constData();
        }
        if (S_ISREG(st.st_mode)) {
            EXPECT_EQ(::chmod(n.constData(), 0660), 0) << n.constData();
        }
    }
}

// At the first name of `relativo` below `tope` that is not there, a link to a name in `lejos`
// that nothing stands at; a file the ground holds there is left as it is, or with `enSuLugar`
// replaced by the link.
void planta(const QString& tope, const QString& relativo, const QString& lejos, bool enSuLugar,
            int* n) {
    QString ruta = tope;
    for (const QString& parte : relativo.split(u'/', Qt::SkipEmptyParts)) {
        ruta += u'/' + parte;
        struct stat st {};
        if (lstatDe(ruta, &st)) {
            if (S_ISDIR(st.st_mode)) continue;
            if (!enSuLugar || S_ISLNK(st.st_mode) || !QFile::remove(ruta)) return;
        }
        const QString destino = QDir(lejos).filePath(QStringLiteral("destino-%1").arg((*n)++));
        EXPECT_EQ(
            ::symlink(QFile::encodeName(destino).constData(), QFile::encodeName(ruta).constData()),
            0)
            << ruta.toStdString();
        return;
    }
}

// A fault of the outcome: failed here and, in the watcher's pass (whose road may end in refusals
// its own script did not expect), written down for the test that watches.
void falla(const QString& texto) {
    ADD_FAILURE() << texto.toStdString();
    const QString vigia = qEnvironmentVariable("VELSARIO_TEST_RECORRIDO_VIGIA");
    if (vigia.isEmpty()) return;
    QFile f(vigia + QStringLiteral(".fallas"));
    if (f.open(QIODevice::Append)) f.write((texto + u'\n').toUtf8());
}

}  // namespace

bool activo() { return qEnvironmentVariableIsSet("VELSARIO_TEST_RECORRIDO"); }

bool segundaPasada() {
    return qEnvironmentVariableIsSet("VELSARIO_TEST_RECORRIDO_ENLACES") ||
           qEnvironmentVariableIsSet("VELSARIO_TEST_RECORRIDO_VIGIA");
}

namespace {

void comparte(const QStringList& carpetas) {
    QStringList topes;
    for (const QString& c : carpetas) {
        const QString canonica = QFileInfo(c).canonicalFilePath();
        ASSERT_FALSE(canonica.isEmpty()) << c.toStdString();
        topes << canonica;
        bloqueDelReadme(canonica, test::grupoQuePuedeDar());
    }
    if (qEnvironmentVariableIsSet("VELSARIO_TEST_RECORRIDO_ENLACES")) {
        QFile f(qEnvironmentVariable("VELSARIO_TEST_RECORRIDO_ENLACES"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString lejos = qEnvironmentVariable("VELSARIO_TEST_RECORRIDO_LEJOS");
        int n = 0;
        for (const QString& linea :
             QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const int tab = linea.indexOf(u'\t');
            const int i = linea.left(tab).toInt();
            if (tab > 0 && i >= 0 && i < topes.size())
                planta(topes[i], linea.mid(tab + 1), lejos,
                       qEnvironmentVariableIsSet("VELSARIO_TEST_RECORRIDO_EN_SU_LUGAR"), &n);
        }
    }
    QFile f(qEnvironmentVariable("VELSARIO_TEST_RECORRIDO"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((topes.join(u'\n') + u'\n').toUtf8());
    f.close();
    qputenv("VELSARIO_TEST_CARPETAS_COMPARTIDAS", QFile::encodeName(topes.join(u':')));
}

}  // namespace

Vigilancia::Vigilancia(const QStringList& carpetas, const QStringList& finales,
                       const QStringList& vigiladas) {
    comparte(carpetas);
    // The writer's own file the links lead to: the test made it and looks at it afterwards.
    const QString propio = qEnvironmentVariable("VELSARIO_TEST_RECORRIDO_VIGIA");
    if (propio.isEmpty()) return;
    QStringList topes;
    for (const QString& c : vigiladas.isEmpty() ? carpetas : vigiladas)
        topes << QFileInfo(c).canonicalFilePath();
    QStringList salvo;
    for (const QString& f : finales) salvo << QFileInfo(f).fileName();
    vigiladas_ = topes;
    vigia_ = std::make_unique<test::VigiaEnlaces>(topes, propio, salvo);
    EXPECT_TRUE(vigia_->error().isEmpty()) << vigia_->error().toStdString();
}

Vigilancia::~Vigilancia() {
    if (vigia_) {
        vigia_->detiene();
        QFile f(qEnvironmentVariable("VELSARIO_TEST_RECORRIDO_VIGIA") +
                QStringLiteral(".reemplazados"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((vigia_->nombres().join(u'\n') + u'\n').toUtf8());
        QFile p(qEnvironmentVariable("VELSARIO_TEST_RECORRIDO_VIGIA"));
        EXPECT_TRUE(p.open(QIODevice::ReadOnly));
        const QByteArray propio = p.readAll();
        for (const QString& carpeta : vigiladas_) {
            QDirIterator it(carpeta, QDir::Files | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString ruta = it.next();
                struct stat st {};
                if (!lstatDe(ruta, &st) || !S_ISREG(st.st_mode)) continue;
                QFile leido(ruta);
                if (leido.open(QIODevice::ReadOnly) && leido.readAll() == propio)
                    falla(QStringLiteral("lo propio del que escribe quedó en ") + ruta);
            }
        }
    }
    qunsetenv("VELSARIO_TEST_CARPETAS_COMPARTIDAS");
}

void sinEnlaceEn(const QString& ruta) {
    struct stat st {};
    if (!lstatDe(ruta, &st)) {
        if (!segundaPasada()) falla(QStringLiteral("no se hizo ") + ruta);
        return;
    }
    if (!S_ISREG(st.st_mode)) falla(ruta + QStringLiteral(" no es un archivo regular"));
}

void sinVigilar(const std::function<void()>& revisa) {
    const QByteArray carpetas = qgetenv("VELSARIO_TEST_CARPETAS_COMPARTIDAS");
    qunsetenv("VELSARIO_TEST_CARPETAS_COMPARTIDAS");
    revisa();
    if (!carpetas.isEmpty()) qputenv("VELSARIO_TEST_CARPETAS_COMPARTIDAS", carpetas);
}

}  // namespace recorrido
