// Every road of the program on a data folder and an output folder set up as the README's
// administrator block leaves them, each road in a process of its own with the preload that writes
// down each call naming an entry there that may follow a link or wait on what is there; then
// again with a dangling link at each name the first pass opened there that the road made, and
// once more with one also in place of each file the road's ground held. No pass writes down a
// call, and nothing is made where a link points. The roads that write a file where the group
// writes run once more with another user of the group at work: each new entry of the folders is
// replaced by a link to a file of the writer's own while the road runs; the writer's file stays
// as it was, and its content reaches no file there.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>

#include "Recorrido.h"

namespace {

// The roads, each a test of this binary that runs only under this one.
const char* const kCaminos[] = {
    "CaminoTimbrado.Recorre",      "CaminoGeneracion.Recorre", "CaminoDocumentos.Recorre",
    "CaminoMantenimiento.Recorre", "CaminoEmpresa.Recorre",    "CaminoSellos.Recorre",
    "CaminoCorrida.Recorre",       "CaminoExportes.Recorre",   "CaminoCorreo.Recorre",
    "CaminoLibros.Recorre",
};

// The roads watched by another user of the group while they write.
const char* const kVigilados[] = {
    "CaminoExportes.Recorre",
    "CaminoEmpresa.Recorre",
    "CaminoLibros.Recorre",
};

QStringList lineas(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The code of the program that made a call written down: its first two frames in src/ (function,
// file and line), else the first frame.
QString sitio(const QString& direcciones) {
    static QMap<QString, QString> vistos;
    if (vistos.contains(direcciones)) return vistos[direcciones];
    QProcess p;
    p.start(QStringLiteral("addr2line"),
            QStringList{QStringLiteral("-C"), QStringLiteral("-f"), QStringLiteral("-e"),
                        QCoreApplication::applicationFilePath()} +
                direcciones.split(u' ', Qt::SkipEmptyParts));
    if (!p.waitForFinished(30000)) return direcciones;
    const QStringList l = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    QStringList propios;
    QString primero;
    for (int i = 0; i + 1 < l.size() && propios.size() < 2; i += 2) {
        const QString funcion =
            QString(l[i]).remove(QStringLiteral("(anonymous namespace)::")).section(u'(', 0, 0);
        if (l[i + 1].contains(QLatin1String("/src/")))
            propios << funcion + QStringLiteral(" (") +
                           l[i + 1].section(QStringLiteral("/src/"), 1) + u')';
        else if (primero.isEmpty())
            primero = funcion + QStringLiteral(" (") + l[i + 1] + u')';
    }
    return vistos[direcciones] = propios.isEmpty() ? (primero.isEmpty() ? direcciones : primero)
                                 : propios.size() > 1
                                     ? propios[0] + QStringLiteral(" <- ") + propios[1]
                                     : propios[0];
}

// The calls written down, one a line with the code that made it, each once.
std::string legibles(const QStringList& registro) {
    QStringList r;
    for (const QString& linea : registro) {
        const QStringList c = linea.split(u'\t');
        const QString texto = c.mid(0, 4).join(u' ') + QStringLiteral("  <- ") +
                              (c.size() > 4 ? sitio(c[4]) : QString());
        if (!r.contains(texto)) r << texto;
    }
    return r.join(QStringLiteral("\n  ")).toStdString();
}

struct Corrida {
    bool termino = false;
    int codigo = -1;
    QString salida;
    QStringList registro;  // the calls written down
    QStringList topes;     // the shared folders, as the road named them
    QStringList nombres;   // every name it opened there
};

// `vigia`: the writer's own file the watcher's links lead to, for the watcher's pass.
Corrida corre(const QString& camino, const QString& lugar, const QString& enlaces = {},
              const QString& lejos = {}, bool enSuLugar = false, const QString& vigia = {}) {
    QDir().mkpath(lugar);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VELSARIO_TEST_APERTURAS));
    env.insert(QStringLiteral("VELSARIO_TEST_RECORRIDO"), lugar + QStringLiteral("/topes"));
    env.insert(QStringLiteral("VELSARIO_TEST_REGISTRO_APERTURAS"),
               lugar + QStringLiteral("/registro"));
    env.insert(QStringLiteral("VELSARIO_TEST_NOMBRES_ABIERTOS"),
               lugar + QStringLiteral("/nombres"));
    if (!enlaces.isEmpty()) {
        env.insert(QStringLiteral("VELSARIO_TEST_RECORRIDO_ENLACES"), enlaces);
        env.insert(QStringLiteral("VELSARIO_TEST_RECORRIDO_LEJOS"), lejos);
        if (enSuLugar) env.insert(QStringLiteral("VELSARIO_TEST_RECORRIDO_EN_SU_LUGAR"), "1");
    }
    if (!vigia.isEmpty()) env.insert(QStringLiteral("VELSARIO_TEST_RECORRIDO_VIGIA"), vigia);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + camino});
    Corrida c;
    c.termino = p.waitForFinished(600000);
    if (!c.termino) {
        p.kill();
        p.waitForFinished();
    }
    c.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    c.salida = QString::fromUtf8(p.readAll());
    c.registro = lineas(lugar + QStringLiteral("/registro"));
    c.topes = lineas(lugar + QStringLiteral("/topes"));
    c.nombres = lineas(lugar + QStringLiteral("/nombres"));
    return c;
}

// Each name opened as "<index of its shared folder>\t<name below it>", the deepest folder first.
QStringList relativos(const Corrida& c) {
    QSet<QString> vistos;
    QStringList r;
    for (const QString& n : c.nombres) {
        int mejor = -1;
        for (int i = 0; i < c.topes.size(); ++i)
            if (n.startsWith(c.topes[i] + u'/') &&
                (mejor < 0 || c.topes[i].size() > c.topes[mejor].size()))
                mejor = i;
        if (mejor < 0) continue;
        const QString linea = QString::number(mejor) + u'\t' + n.mid(c.topes[mejor].size() + 1);
        if (!vistos.contains(linea)) {
            vistos.insert(linea);
            r << linea;
        }
    }
    return r;
}

TEST(RecorridoCompartido, NoRoadFollowsALinkOrWaitsInTheGroupsFoldersAndNothingIsMadeAtATarget) {
    if (recorrido::activo()) GTEST_SKIP() << "este proceso es un camino";
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    for (const char* camino : kCaminos) {
        SCOPED_TRACE(camino);
        const QString nombre = QString::fromLatin1(camino).section(u'.', 0, 0);
        const QString lugar = raiz.filePath(nombre);

        const Corrida primera = corre(QLatin1String(camino), lugar + QStringLiteral("/1"));
        EXPECT_TRUE(primera.termino) << "el camino no terminó:\n" << primera.salida.toStdString();
        EXPECT_EQ(primera.codigo, 0) << primera.salida.toStdString();
        if (primera.topes.isEmpty()) {
            ADD_FAILURE() << "el camino no nombró sus carpetas:\n" << primera.salida.toStdString();
            continue;
        }
        EXPECT_TRUE(primera.registro.isEmpty())
            << "primera pasada:\n  " << legibles(primera.registro);

        // A dangling link at each name it opened there.
        const QString enlaces = lugar + QStringLiteral("/enlaces");
        {
            QFile f(enlaces);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write((relativos(primera).join(u'\n') + u'\n').toUtf8());
        }
        // Then at each name it made there; then at each name the ground held too (the
        // databases, the series' copies, the logo): the road refuses in words early on.
        for (const bool enSuLugar : {false, true}) {
            SCOPED_TRACE(enSuLugar ? "también en lo que había" : "en lo que hizo");
            const QString pasada =
                lugar + (enSuLugar ? QStringLiteral("/3") : QStringLiteral("/2"));
            const QString lejos = pasada + QStringLiteral("-lejos");
            ASSERT_TRUE(QDir().mkpath(lejos));
            const Corrida otra = corre(QLatin1String(camino), pasada, enlaces, lejos, enSuLugar);
            EXPECT_TRUE(otra.termino) << "el camino no terminó con los enlaces:\n"
                                      << otra.salida.toStdString();
            EXPECT_GE(otra.codigo, 0) << otra.salida.toStdString();
            EXPECT_TRUE(otra.registro.isEmpty()) << "con enlaces:\n  " << legibles(otra.registro);
            EXPECT_EQ(QDir(lejos).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                            QDir::NoDotAndDotDot),
                      QStringList{})
                << "algo se hizo en el destino de un enlace";
        }
    }
}

TEST(RecorridoCompartido,
     AnotherUserReplacingEachNewEntryByALinkNeverMakesTheWriterWriteItsOwnFile) {
    if (recorrido::activo()) GTEST_SKIP() << "este proceso es un camino";
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    for (const char* camino : kVigilados) {
        SCOPED_TRACE(camino);
        const QString lugar = raiz.filePath(QString::fromLatin1(camino).section(u'.', 0, 0));
        // A file of the writer's own outside the group's folders, owner-only.
        const QByteArray contenido = "lo propio del que escribe, que nadie más lee\n";
        const QString propio = lugar + QStringLiteral("/propio/secreto.txt");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(propio).absolutePath()));
        {
            QFile f(propio);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(contenido);
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        const Corrida c =
            corre(QLatin1String(camino), lugar + QStringLiteral("/vigia"), {}, {}, false, propio);
        EXPECT_TRUE(c.termino) << "el camino no terminó con la vigía:\n" << c.salida.toStdString();
        EXPECT_GE(c.codigo, 0) << c.salida.toStdString();
        QFile f(propio);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), contenido) << "se escribió en lo propio a través de un enlace";
        const QStringList reemplazados = lineas(propio + QStringLiteral(".reemplazados"));
        EXPECT_FALSE(reemplazados.isEmpty())
            << "la vigía no reemplazó nada: el camino no hizo nada nuevo en las carpetas\n"
            << c.salida.toStdString();
        const QStringList fallas = lineas(propio + QStringLiteral(".fallas"));
        EXPECT_TRUE(fallas.isEmpty()) << fallas.join(u'\n').toStdString() << "\nreemplazados:\n"
                                      << reemplazados.join(u'\n').toStdString();
    }
}

}  // namespace
