// The browser's check of a stamped receipt's XML and the receipt's PDF, in a series' output
// folder a group shares, never follow a link planted there to a file of the writer's own
// elsewhere: after them the folder holds regular files at the XML's and the PDF's names, open to
// the group, and the file elsewhere keeps its content, bits and group. Also with two users: the
// second plants the links, the first writes under the owner-only umask.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "CorreoPrueba.h"
#include "documents/AseguraXmlTimbrado.h"
#include "platform/Settings.h"
#include "printing/ImprimeReciboNomina.h"
#include "schema/BaseSchema.h"
#include "shell/Session.h"
#include "support/EnlacePlantado.h"
#include "support/MotorPrueba.h"
#include "support/OtroUsuario.h"
#include "support/ProcesoPropio.h"

namespace {

using namespace correoprueba;
using Estado = documents::ResultadoXmlTimbrado::Estado;

// The browser's check, then the receipt's PDF, on `cn`: "reparado|ok" or what failed.
QString revisaEImprime(platform::db::Connection& cn) {
    const auto xml = documents::AseguraXmlTimbrado(cn, QStringLiteral("A"), 15);
    const auto pdf = printing::ImprimeReciboNomina(cn, false, QStringLiteral("4.0"),
                                                   QStringLiteral("A"), 15, false, false, {});
    return (xml.estado == Estado::Reparado ? QStringLiteral("reparado") : xml.mensaje) + u'|' +
           (pdf.ok ? QStringLiteral("ok") : pdf.error);
}

class EnlacesCarpetaTest : public BaseCorreo {};

TEST_F(EnlacesCarpetaTest, TheBrowsersCheckAndThePdfNeverWriteThroughALink) {
    const gid_t grupo = test::grupoQuePuedeDar();
    const QByteArray n = QFile::encodeName(salida);
    ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), grupo), 0);
    ASSERT_EQ(::chmod(n.constData(), 02770), 0);
    const QString lejos = dir.filePath(QStringLiteral("propio"));
    ASSERT_TRUE(QDir().mkpath(lejos));
    const QString base = reciboTimbrado("A", 15, "Ana Pérez", "ana@escuela.mx", 15);
    const QString xml = base + QStringLiteral(".xml"), pdf = base + QStringLiteral(".pdf");
    const QByteArray timbrado = lee(xml);

    const struct {
        const char* nombre;
        const char* sufijo;  // where the link stands: the XML's old partial name, the XML, the PDF
        bool vivo;
        bool copia;  // the file elsewhere holds the stamped XML itself
    } casos[] = {
        {"live link at the XML's old partial name", ".xml.part", true, false},
        {"dangling link at the XML's old partial name", ".xml.part", false, false},
        {"live link at the XML's name, to a copy of the stamped XML", ".xml", true, true},
        {"live link at the XML's name", ".xml", true, false},
        {"dangling link at the XML's name", ".xml", false, false},
        {"live link at the PDF's name", ".pdf", true, false},
        {"dangling link at the PDF's name", ".pdf", false, false},
    };
    int i = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const test::EnlacePlantado enlace(lejos, QStringLiteral("secreto%1").arg(++i), c.vivo,
                                          static_cast<uid_t>(-1),
                                          c.copia ? timbrado : QByteArray());
        // The XML lost (the check writes it again) and the PDF to be written.
        ASSERT_TRUE(QFile::remove(xml));
        QFile::remove(pdf);
        const QString donde = base + QLatin1String(c.sufijo);
        ASSERT_TRUE(enlace.planta(donde));

        const mode_t antes = ::umask(077);
        const QString hecho = revisaEImprime(db);
        ::umask(antes);
        EXPECT_EQ(hecho, "reparado|ok");
        EXPECT_EQ(enlace.estado(), enlace.antes());
        EXPECT_EQ(test::entrada(xml), test::archivo(0660, grupo));
        EXPECT_EQ(test::entrada(pdf), test::archivo(0660, grupo));
        EXPECT_EQ(lee(xml), timbrado);
        // A link at the old partial name is not this writer's: it stays, unused.
        if (QLatin1String(c.sufijo) == QLatin1String(".xml.part")) {
            EXPECT_EQ(test::entrada(donde), "enlace");
            ASSERT_TRUE(QFile::remove(donde));
        }
    }
    EXPECT_TRUE(QDir(salida).entryList({QStringLiteral("*.part")}).isEmpty());
}

// One user's work in the shared folders: "planta" makes each name given a link to its target;
// "escribe", under the owner-only umask, runs the browser's check and the PDF.
const bool kEnlacesRegistrado =
    test::registraTrabajoPropio("enlaces-entre-usuarios", [](const QByteArray& e) {
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        QJsonObject r;
        if (entrada["paso"].toString() == QLatin1String("planta")) {
            const QJsonObject enlaces = entrada["enlaces"].toObject();
            for (auto it = enlaces.begin(); it != enlaces.end(); ++it)
                r[it.key()] = QFile::link(it.value().toString(), it.key());
            return QJsonDocument(r).toJson();
        }
        ::umask(077);
        platform::Settings::useFile(QDir::home().filePath(QStringLiteral("ajustes.ini")));
        auto& cn = shell::session().cnBaseDatos;
        cn.setDataFolder(entrada["datos"].toString());
        if (!cn.open(schema::kMasterDatabase)) {
            r["hecho"] = QStringLiteral("sin base: ") + cn.lastError();
            return QJsonDocument(r).toJson();
        }
        r["hecho"] = revisaEImprime(cn);
        cn.close();
        return QJsonDocument(r).toJson();
    });

TEST_F(EnlacesCarpetaTest, AnotherUsersLinkNeverLeadsTheWriterIntoItsOwnFiles) {
    SOLO_MOTOR_EMBEBIDO("la carpeta de datos guarda las bases");
    const test::OtroUsuario a = test::OtroUsuario::deLaOficina(test::kUsuarioA);
    const test::OtroUsuario b = test::OtroUsuario::deLaOficina(test::kUsuarioB);
    for (const test::OtroUsuario* u : {&a, &b})
        if (const QString motivo = u->motivoParaOmitir(); !motivo.isEmpty())
            GTEST_SKIP() << motivo.toStdString();

    const QString base = reciboTimbrado("A", 15, "Ana Pérez", "ana@escuela.mx", 15);
    const QString xml = base + QStringLiteral(".xml"), pdf = base + QStringLiteral(".pdf");
    const QByteArray timbrado = lee(xml);
    ASSERT_TRUE(QFile::remove(xml) && QFile::remove(pdf));
    db.close();
    shell::session().cnBaseDatos.close();

    // Both folders of the office's group, as the README has it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    for (const QString& carpeta : {datos, salida}) {
        QStringList todo{carpeta};
        QDirIterator it(carpeta, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) todo << it.next();
        for (const QString& ruta : todo) {
            const QByteArray n = QFile::encodeName(ruta);
            ASSERT_EQ(::chown(n.constData(), 0, test::kGrupoOficina), 0) << n.constData();
            ASSERT_EQ(::chmod(n.constData(), QFileInfo(ruta).isDir() ? 02770 : 0660), 0);
        }
    }
    // The first user's own files, in its home: a key and a start-up file.
    const test::EnlacePlantado llave(a.home(), QStringLiteral("secret.key"), true, a.uid());
    const test::EnlacePlantado perfil(a.home(), QStringLiteral(".profile"), true, a.uid());

    (void)kEnlacesRegistrado;
    const auto turno = [&](const test::OtroUsuario& u, const QJsonObject& pide) {
        const auto hecho = u.corre("enlaces-entre-usuarios", QJsonDocument(pide).toJson());
        EXPECT_TRUE(hecho.has_value());
        return hecho ? QJsonDocument::fromJson(*hecho).object() : QJsonObject();
    };
    const QString parcial = xml + QStringLiteral(".part");
    const QJsonObject plantados =
        turno(b, {{"paso", "planta"},
                  {"enlaces", QJsonObject{{parcial, llave.destino()}, {pdf, perfil.destino()}}}});
    ASSERT_EQ(plantados, (QJsonObject{{parcial, true}, {pdf, true}}));

    const QJsonObject escrito = turno(a, {{"paso", "escribe"}, {"datos", datos}});
    EXPECT_EQ(escrito["hecho"].toString(), "reparado|ok");
    EXPECT_EQ(llave.estado(), llave.antes());
    EXPECT_EQ(perfil.estado(), perfil.antes());
    const auto dueno = [](const QString& ruta) {
        struct stat st {};
        return ::lstat(QFile::encodeName(ruta).constData(), &st) == 0 ? st.st_uid : uid_t(0);
    };
    EXPECT_EQ(test::entrada(xml), test::archivo(0660, test::kGrupoOficina));
    EXPECT_EQ(test::entrada(pdf), test::archivo(0660, test::kGrupoOficina));
    EXPECT_EQ(dueno(xml), a.uid());
    EXPECT_EQ(dueno(pdf), a.uid());
    EXPECT_EQ(lee(xml), timbrado);
    EXPECT_EQ(test::entrada(parcial), "enlace");
}

}  // namespace
