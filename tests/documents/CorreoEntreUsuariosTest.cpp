// Two users of an office's group on one data folder and one series' output folder, each with the
// owner-only umask: the day's mail of the first sends the receipt whose files the second wrote.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CorreoPrueba.h"
#include "documents/AseguraXmlTimbrado.h"
#include "documents/forms/FrmEnvioAutomatico.h"
#include "platform/Clock.h"
#include "platform/CollectingPrompt.h"
#include "platform/Settings.h"
#include "platform/SharedFolderFile.h"
#include "printing/ImprimeReciboNomina.h"
#include "schema/BaseSchema.h"
#include "shell/Session.h"
#include "support/Controles.h"
#include "support/MotorPrueba.h"
#include "support/OtroUsuario.h"
#include "support/ProcesoPropio.h"

namespace {

using namespace correoprueba;

const QDateTime kHoy(QDate(2024, 3, 15), QTime(9, 30));

// The day's mail window answered as the operator does: "Aceptar", its boxes kept.
class EnviaElDia : public platform::CollectingPrompt {
public:
    int showModal(QWidget* ventana) override {
        ventana->show();
        test::pulsa(ventana, QStringLiteral("CmdEnviarDocumentos"));
        ventana->hide();
        return 0;
    }
};

// One user's turn under the umask 077 on the data folder: "escribe" writes the receipt's XML
// again (the browser's check) and its PDF; "envia" runs the day's mail. What each step said.
const bool kTurnoRegistrado =
    test::registraTrabajoPropio("correo-entre-usuarios", [](const QByteArray& e) {
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        ::umask(077);
        platform::Settings::useFile(QDir::home().filePath(QStringLiteral("ajustes.ini")));
        platform::Clock::set(kHoy);
        QJsonObject r;
        auto& cn = shell::session().cnBaseDatos;
        cn.setDataFolder(entrada["datos"].toString());
        if (!cn.open(schema::kMasterDatabase)) {
            r["error"] = QStringLiteral("sin base: ") + cn.lastError();
            return QJsonDocument(r).toJson();
        }
        if (entrada["paso"].toString() == QLatin1String("escribe")) {
            const auto xml = documents::AseguraXmlTimbrado(cn, QStringLiteral("A"), 15);
            r["xml"] = xml.estado == documents::ResultadoXmlTimbrado::Estado::Reparado
                           ? QStringLiteral("reparado")
                           : xml.mensaje;
            const auto pdf = printing::ImprimeReciboNomina(
                cn, false, QStringLiteral("4.0"), QStringLiteral("A"), 15, false, false, {});
            r["pdf"] = pdf.ok ? QStringLiteral("ok") : pdf.error;
        } else {
            EnviaElDia cajas;
            platform::installPrompt(&cajas);
            FrmEnvioAutomatico::Muestra();
            platform::installPrompt(nullptr);
            QJsonArray textos;
            for (const auto& c : cajas.take()) textos << c.text;
            r["cajas"] = textos;
        }
        cn.close();
        return QJsonDocument(r).toJson();
    });

class CorreoEntreUsuariosTest : public BaseCorreo {
protected:
    void SetUp() override {
        BaseCorreo::SetUp();
        platform::Clock::set(kHoy);
    }
    void TearDown() override {
        platform::Clock::reset();
        BaseCorreo::TearDown();
    }

    // What the administrator gives the office: both folders of its group, as the README has it.
    void daALaOficina() {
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
    }
    // One user's turn (`paso` "escribe" or "envia"): what each step said.
    QJsonObject turno(const test::OtroUsuario& u, const char* paso) {
        (void)kTurnoRegistrado;
        const QJsonObject pide{{"datos", datos}, {"paso", QLatin1String(paso)}};
        const auto hecho = u.corre("correo-entre-usuarios", QJsonDocument(pide).toJson());
        EXPECT_TRUE(hecho.has_value()) << paso;
        return hecho ? QJsonDocument::fromJson(*hecho).object() : QJsonObject();
    }
};

struct Estado {
    uid_t dueno = 0;
    mode_t modo = 0;
};
Estado estadoDe(const QString& ruta) {
    struct stat st {};
    if (::stat(QFile::encodeName(ruta).constData(), &st) != 0) return {};
    return {st.st_uid, st.st_mode & 07777};
}

TEST_F(CorreoEntreUsuariosTest, TheDaysMailOfOneUserSendsTheReceiptTheOtherWrote) {
    SOLO_MOTOR_EMBEBIDO("la carpeta de datos guarda las bases");
    const test::OtroUsuario a = test::OtroUsuario::deLaOficina(test::kUsuarioA);
    const test::OtroUsuario b = test::OtroUsuario::deLaOficina(test::kUsuarioB);
    for (const test::OtroUsuario* u : {&a, &b})
        if (const QString motivo = u->motivoParaOmitir(); !motivo.isEmpty())
            GTEST_SKIP() << motivo.toStdString();

    ServidorSmtp servidor(ServidorSmtp::Opciones(ServidorSmtp::Modo::Plano));
    configuraCorreo("127.0.0.1", servidor.puerto(), false, false);
    const QString base = reciboTimbrado("A", 15, "Ana Pérez", "ana@escuela.mx", 15);
    const QString xml = base + QStringLiteral(".xml"), pdf = base + QStringLiteral(".pdf");
    // The second user writes both files.
    ASSERT_TRUE(QFile::remove(xml) && QFile::remove(pdf));
    db.close();
    shell::session().cnBaseDatos.close();

    ASSERT_NO_FATAL_FAILURE(daALaOficina());
    const auto turno = [&](const test::OtroUsuario& u, const char* paso) {
        return this->turno(u, paso);
    };
    const QJsonObject escrito = turno(b, "escribe");
    EXPECT_EQ(escrito, (QJsonObject{{"xml", "reparado"}, {"pdf", "ok"}}))
        << QJsonDocument(escrito).toJson().toStdString();
    ASSERT_EQ(estadoDe(xml).dueno, test::kUsuarioB);
    ASSERT_EQ(estadoDe(pdf).dueno, test::kUsuarioB);

    const QJsonObject enviado = turno(a, "envia");
    EXPECT_EQ(enviado, (QJsonObject{{"cajas", QJsonArray()}}))
        << QJsonDocument(enviado).toJson().toStdString();
    // The first user read the second's XML whole: it left it as it was.
    EXPECT_EQ(estadoDe(xml).dueno, test::kUsuarioB);

    const auto recibidos = servidor.recibidos();
    ASSERT_EQ(recibidos.size(), 1u);
    EXPECT_EQ(recibidos[0].leido["subject"].toString(), "Nomina/A15 Ana Pérez");
    const auto adjuntos = recibidos[0].leido["adjuntos"].toArray();
    ASSERT_EQ(adjuntos.size(), 2);
    EXPECT_EQ(QByteArray::fromBase64(adjuntos[0].toObject()["datos"].toString().toLatin1()),
              lee(pdf));
    EXPECT_EQ(QByteArray::fromBase64(adjuntos[1].toObject()["datos"].toString().toLatin1()),
              lee(xml));

    ASSERT_TRUE(db.open(schema::kMasterDatabase)) << db.lastError().toStdString();
    EXPECT_EQ(facelec("A", 15), "2");
}

// The second user replaces the receipt's PDF with a link to the first user's own file, open to
// that user alone; the first user's day's mail sends nothing of it, says so naming the PDF, and
// leaves the receipt to be mailed. The first user's file is as it was.
TEST_F(CorreoEntreUsuariosTest, ALinkPlantedAtThePdfByAnotherUserSendsNothingOfTheSendersFile) {
    SOLO_MOTOR_EMBEBIDO("la carpeta de datos guarda las bases");
    const test::OtroUsuario a = test::OtroUsuario::deLaOficina(test::kUsuarioA);
    const test::OtroUsuario b = test::OtroUsuario::deLaOficina(test::kUsuarioB);
    for (const test::OtroUsuario* u : {&a, &b})
        if (const QString motivo = u->motivoParaOmitir(); !motivo.isEmpty())
            GTEST_SKIP() << motivo.toStdString();

    ServidorSmtp servidor(ServidorSmtp::Opciones(ServidorSmtp::Modo::Plano));
    configuraCorreo("127.0.0.1", servidor.puerto(), false, false);
    const QString base = reciboTimbrado("A", 15, "Ana Pérez", "ana@escuela.mx", 15);
    const QString pdf = base + QStringLiteral(".pdf");
    db.close();
    shell::session().cnBaseDatos.close();
    ASSERT_NO_FATAL_FAILURE(daALaOficina());

    // The first user's own file in its home, which the README leaves passable.
    const QString suyo = QDir(a.home()).filePath(QStringLiteral("secreto.txt"));
    const QByteArray secreto = "lo que solo el primer usuario lee\n";
    {
        QFile f(suyo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(secreto);
    }
    ASSERT_EQ(::chown(QFile::encodeName(suyo).constData(), test::kUsuarioA, test::kUsuarioA), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(suyo).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(a.home()).constData(), 0711), 0);
    // The second user's link in place of the PDF.
    ASSERT_TRUE(QFile::remove(pdf));
    ASSERT_EQ(::symlink(QFile::encodeName(suyo).constData(), QFile::encodeName(pdf).constData()),
              0);
    ASSERT_EQ(::lchown(QFile::encodeName(pdf).constData(), test::kUsuarioB, test::kGrupoOficina),
              0);

    const QJsonObject enviado = turno(a, "envia");
    const QJsonArray cajas = enviado["cajas"].toArray();
    ASSERT_EQ(cajas.size(), 1) << QJsonDocument(enviado).toJson().toStdString();
    EXPECT_TRUE(cajas[0].toString().contains(platform::files::linkRefusal(pdf)))
        << cajas[0].toString().toStdString();
    EXPECT_EQ(servidor.conexiones(), 0);
    EXPECT_TRUE(servidor.recibidos(false).empty());
    EXPECT_EQ(lee(suyo), secreto);
    EXPECT_EQ(estadoDe(suyo).dueno, test::kUsuarioA);
    EXPECT_EQ(estadoDe(suyo).modo, 0600u);

    ASSERT_TRUE(db.open(schema::kMasterDatabase)) << db.lastError().toStdString();
    EXPECT_EQ(facelec("A", 15), "0") << "left to be mailed";
}

}  // namespace
