// In a series' output folder and a data folder a group shares (2770), a name another account may
// make a link is never followed by the stamping: the XML to send found as a link is refused in
// words naming it, nothing goes to a PAC and the receipt is kept as it is; a PAC's answer kept
// under XmlErrores passes over a link at its name for a name of its own. The link's target, a
// 0600 file of the writer's own elsewhere, keeps its content, bits and group.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include "TimbradoPrueba.h"
#include "payroll/GeneraArchivoXML40.h"
#include "payroll/GeneraDocumentoElectronico.h"
#include "platform/Clock.h"
#include "platform/GroupFolder.h"
#include "platform/SharedFolderFile.h"
#include "stamping/Mod_MultiPac.h"
#include "support/OtroUsuario.h"
#include "support/QuienDonde.h"

namespace {

using namespace pruebapac;
using nominaprueba::Recibo;
using Estado = stamping::ResultadoTimbrado::Estado;
using Desenlace = payroll::ResultadoGeneracion::Desenlace;

const QByteArray kSecreto = "contenido propio que nadie debe recibir\n";

struct Entrada {
    bool existe = false, enlace = false;
    mode_t modo = 0;
    gid_t grupo = 0;
};
Entrada entrada(const QString& ruta) {
    struct stat st {};
    if (::lstat(QFile::encodeName(ruta).constData(), &st) != 0) return {};
    return {true, S_ISLNK(st.st_mode), st.st_mode & 07777, st.st_gid};
}

class Umask {
public:
    explicit Umask(mode_t m) : antes_(::umask(m)) {}
    ~Umask() { ::umask(antes_); }

private:
    mode_t antes_;
};

class EnlaceTimbradoTest : public BaseTimbrado {
protected:
    void SetUp() override {
        BaseTimbrado::SetUp();
        grupo = test::grupoQuePuedeDar();
        // The administrator's folders: of the office's group, with the set-group-ID bit.
        for (const QString& carpeta : {salida, datos}) {
            const QByteArray n = QFile::encodeName(carpeta);
            ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), grupo), 0);
            ASSERT_EQ(::chmod(n.constData(), 02770), 0);
        }
        // The writer's own file elsewhere, open to no one else.
        propio = dir.filePath(QStringLiteral("propio.txt"));
        QFile f(propio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kSecreto);
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(propio).constData(), 0600), 0);
        antes = entrada(propio);
    }
    void TearDown() override {
        stamping::AntesDeMarcarPendiente() = nullptr;
        platform::Clock::reset();
        BaseTimbrado::TearDown();
    }

    // A link at `nombre` to the writer's file (live) or to a name beside it that is not there.
    void enlaza(const QString& nombre, bool vivo) {
        QFile::remove(nombre);
        const QString destino = vivo ? propio : dir.filePath(QStringLiteral("no-existe.txt"));
        ASSERT_EQ(::symlink(QFile::encodeName(destino).constData(),
                            QFile::encodeName(nombre).constData()),
                  0);
    }
    // The writer's file as it was, and nothing made where the dangling link points.
    void revisaPropio() {
        const Entrada ahora = entrada(propio);
        EXPECT_EQ(ahora.modo, 0600u);
        EXPECT_EQ(ahora.grupo, antes.grupo);
        QFile f(propio);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), kSecreto);
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no-existe.txt"))));
    }
    // The receipt as it was saved: its rows, no stamp, no copy under XmlErrores.
    void revisaConservado(const Recibo& r) {
        EXPECT_EQ(
            uno("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?", {r.serie, r.folio}),
            "1");
        EXPECT_EQ(columna(r, "UUID"), "");
        EXPECT_TRUE(QDir(QDir(datos).filePath(QStringLiteral("XmlErrores")))
                        .entryList({r.serie + QString::number(r.folio) + QStringLiteral("_*")},
                                   QDir::AllEntries | QDir::System)
                        .isEmpty());
    }

    gid_t grupo = 0;
    QString propio;
    Entrada antes;
};

// Where the link is met: before the dispatch reads the document, or planted between its read and
// the client's (the client refuses it just the same); live or dangling.
struct Caso {
    const char* nombre;
    bool vivo;
    bool entreLecturas;
};
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

class EnlaceAlEnviar : public EnlaceTimbradoTest, public ::testing::WithParamInterface<Caso> {};

TEST_P(EnlaceAlEnviar, TheXmlToSendAsALinkIsRefusedNothingSentAndTheReceiptKept) {
    const Caso& c = GetParam();
    activa({"DFACTURE"});
    const Recibo r = sellado("NOM", 3);
    ASSERT_TRUE(payroll::GeneraArchivoXML40(db, datos, "NOM", 3).ok);
    ServidorPac pac("DFACTURE", esperadoDfacture(r), QJsonArray{QJsonObject{{"tipo", "100"}}},
                    carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    const QString xml = rutaXml(r);
    const QStringList fila = respuesta(r);
    if (c.entreLecturas)
        stamping::AntesDeMarcarPendiente() = [&] { enlaza(xml, c.vivo); };
    else
        enlaza(xml, c.vivo);

    const auto resultado = stamping::TimbraMultiPac(db, xml, "NOM", 3, test::kEstacion);
    EXPECT_EQ(resultado.estado, Estado::NoEnviado) << resultado.mensaje.toStdString();
    EXPECT_TRUE(resultado.faltaDelLugar);
    EXPECT_TRUE(resultado.mensaje.startsWith("No se envió el documento NOM3 a timbrar: " +
                                             platform::files::linkRefusal(xml)))
        << resultado.mensaje.toStdString();
    EXPECT_TRUE(pac.peticiones().empty()) << "nothing went to the PAC";
    EXPECT_NE(respuesta(r).value(2), "1") << "no pending mark stays";
    if (!c.entreLecturas) {
        EXPECT_EQ(respuesta(r), fila) << "nothing written before the refusal";
    }
    revisaConservado(r);
    revisaPropio();
    EXPECT_TRUE(entrada(xml).enlace) << "another's link is left where it was";
}

INSTANTIATE_TEST_SUITE_P(Casos, EnlaceAlEnviar,
                         ::testing::Values(Caso{"AntesDelDespachoVivo", true, false},
                                           Caso{"AntesDelDespachoColgante", false, false},
                                           Caso{"EntreLecturasVivo", true, true},
                                           Caso{"EntreLecturasColgante", false, true}),
                         [](const auto& info) { return std::string(info.param.nombre); });

// "Generar": the XML written, then found a link when it is sent. The receipt is kept with its
// folio, told so, and nothing of it is removed or sent.
TEST_F(EnlaceTimbradoTest, GenerarKeepsTheReceiptWhoseXmlBecameALinkBeforeItWasSent) {
    activa({"DFACTURE"});
    registraSerie("NOM");
    const Recibo r = nominaprueba::reciboRico("NOM", 4);
    guarda(r);
    ServidorPac pac("DFACTURE", esperadoDfacture(r), QJsonArray{QJsonObject{{"tipo", "100"}}},
                    carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    QString ruta;
    payroll::ServiciosGeneracion g;
    g.timbra = [&](const QString& xml, const QString& serie, long long folio) {
        ruta = xml;
        enlaza(xml, true);
        return stamping::TimbraMultiPac(db, xml, serie, folio, test::kEstacion);
    };
    const auto hecho = payroll::GeneraDocumentoElectronico(db, datos, "NOM", 4, 1, g);
    ASSERT_FALSE(ruta.isEmpty());
    EXPECT_EQ(hecho.desenlace, Desenlace::ConservadoSinTimbre) << hecho.mensaje.toStdString();
    EXPECT_TRUE(hecho.mensaje.contains(platform::files::linkRefusal(ruta)))
        << hecho.mensaje.toStdString();
    EXPECT_TRUE(hecho.mensaje.contains("se conserva sin timbrar, con su folio"))
        << hecho.mensaje.toStdString();
    EXPECT_TRUE(pac.peticiones().empty());
    revisaConservado(r);
    revisaPropio();
}

// A PAC's answer whose stamp is not the document's is kept under XmlErrores; a link at the name
// it would take (live or dangling) is passed over for the next one, which is a regular file of
// the folder's group, and the link is left as it was.
TEST_F(EnlaceTimbradoTest, AnAnswerKeptUnderXmlErroresTakesANameOfItsOwnPastALink) {
    activa({"DFACTURE"});
    const QString otro = otroDocumento();
    const QString errores = QDir(datos).filePath(QStringLiteral("XmlErrores"));
    ASSERT_TRUE(platform::files::makePathWithGroup(errores));
    long long folio = 10;
    for (const bool vivo : {true, false}) {
        SCOPED_TRACE(vivo ? "vivo" : "colgante");
        const Recibo r = sellado("NOM", folio);
        ServidorPac pac("DFACTURE", esperadoDfacture(r),
                        QJsonArray{conSello(QJsonObject{{"tipo", "100"}, {"otro", otro}}, r)},
                        carpetaCa());
        configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
        const QDateTime instante = QDateTime::currentDateTime();
        platform::Clock::set(instante);
        const QString base = QStringLiteral("NOM%1_DFACTURE_%2")
                                 .arg(folio)
                                 .arg(instante.toString(QStringLiteral("yyyyMMddHHmmss")));
        const QString enlace = QDir(errores).filePath(base + ".xml");
        enlaza(enlace, vivo);
        stamping::ResultadoTimbrado resultado;
        {
            const Umask umask(077);
            resultado = timbra(r);
        }
        platform::Clock::reset();
        EXPECT_EQ(resultado.estado, Estado::Pendiente) << resultado.mensaje.toStdString();
        ASSERT_EQ(pac.peticiones().size(), 1u);

        const QString guardada = QDir(errores).filePath(base + "_1.xml");
        EXPECT_TRUE(resultado.mensaje.contains(guardada)) << resultado.mensaje.toStdString();
        const Entrada e = entrada(guardada);
        ASSERT_TRUE(e.existe);
        EXPECT_FALSE(e.enlace);
        EXPECT_EQ(e.modo, 0660u);
        EXPECT_EQ(e.grupo, grupo);
        QFile f(guardada);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains(":Envelope"));
        EXPECT_TRUE(entrada(enlace).enlace) << "another's link is left where it was";
        revisaPropio();
        ++folio;
    }
}

// XmlErrores itself a link another account put in the data folder, to a folder of the writer's
// own elsewhere or to nowhere: the answer is not kept through it, and the words name the link (not
// a folder that could not be made); nothing is made at its target.
TEST_F(EnlaceTimbradoTest, AnXmlErroresThatIsALinkIsNamedAsOne) {
    activa({"DFACTURE"});
    const QString otro = otroDocumento();
    const QString errores = QDir(datos).filePath(QStringLiteral("XmlErrores"));
    const QString lejos = dir.filePath(QStringLiteral("lejos"));
    ASSERT_TRUE(QDir().mkpath(lejos));
    long long folio = 20;
    for (const bool vivo : {true, false}) {
        SCOPED_TRACE(vivo ? "vivo" : "colgante");
        QFile::remove(errores);
        const QString destino = vivo ? lejos : dir.filePath(QStringLiteral("ninguna"));
        ASSERT_EQ(::symlink(QFile::encodeName(destino).constData(),
                            QFile::encodeName(errores).constData()),
                  0);
        const Recibo r = sellado("NOM", folio);
        ServidorPac pac("DFACTURE", esperadoDfacture(r),
                        QJsonArray{conSello(QJsonObject{{"tipo", "100"}, {"otro", otro}}, r)},
                        carpetaCa());
        configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
        const stamping::ResultadoTimbrado resultado = timbra(r);
        EXPECT_EQ(resultado.estado, Estado::Pendiente) << resultado.mensaje.toStdString();
        EXPECT_TRUE(resultado.mensaje.contains(platform::files::linkRefusal(errores)))
            << resultado.mensaje.toStdString();
        EXPECT_FALSE(resultado.mensaje.contains(QStringLiteral("No se pudo crear la carpeta")))
            << resultado.mensaje.toStdString();
        EXPECT_TRUE(QDir(lejos).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("ninguna"))));
        EXPECT_TRUE(entrada(errores).enlace) << "another's link is left where it was";
        ++folio;
    }
    QFile::remove(errores);
}

}  // namespace
