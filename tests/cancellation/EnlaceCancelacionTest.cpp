// In a series' output folder a group shares (2770), written under the owner-only umask, no name the
// cancellation writes is followed as a link another account may plant there: the signed request
// and the acknowledgement replace a link at their names, an answer kept apart passes over one for
// a name of its own. The link's target, a 0600 file of the writer's own elsewhere, keeps its
// content, bits and group, and what the cancellation made is a regular file of the folder's group.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "CancelacionPrueba.h"
#include "cancellation/CancelaAteb.h"
#include "cancellation/CancelaMultiPac.h"
#include "platform/Clock.h"
#include "platform/SharedFolderFile.h"
#include "support/OtroUsuario.h"

namespace {

using namespace pruebacancelacion;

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

QJsonObject sat(const QString& estado, const QString& estatus = {}) {
    return {{"CodigoEstatus", "S - Comprobante obtenido satisfactoriamente."},
            {"Estado", estado},
            {"EstatusCancelacion", estatus}};
}

// Where the link is planted, and so what the cancellation leaves at that name.
enum class Donde {
    Solicitud,  // CancelXML<doc>.xml: replaced by the signed request, sent, then removed
    Acuse,      // CancelXMLAcuse<doc>.xml: replaced by the PAC's acknowledgement
    Aparte,     // CancelXMLRechazo<doc>_<instant>.xml: left, the answer at the next number
};

struct Caso {
    const char* nombre;
    Donde donde;
    bool vivo;
};
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

class EnlaceEnSalida : public BaseCancelacion {
protected:
    void SetUp() override {
        BaseCancelacion::SetUp();
        grupo = test::grupoQuePuedeDar();
        const QByteArray n = QFile::encodeName(salida);
        // chmod after chown: a change of group may clear the set-group-ID bit.
        ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), grupo), 0);
        ASSERT_EQ(::chmod(n.constData(), 02770), 0);
        propio = dir.filePath(QStringLiteral("propio.txt"));
        QFile f(propio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kSecreto);
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(propio).constData(), 0600), 0);
        grupoPropio = entrada(propio).grupo;
    }
    void TearDown() override {
        platform::Clock::reset();
        BaseCancelacion::TearDown();
    }

    gid_t grupo = 0, grupoPropio = 0;
    QString propio;
};

class EnlaceCancelacion : public EnlaceEnSalida, public ::testing::WithParamInterface<Caso> {};

TEST_P(EnlaceCancelacion, ALinkAtANameTheCancellationWritesIsNeverWrittenThrough) {
    const Caso& c = GetParam();
    const long long folio = 30;
    const QString documento = QStringLiteral("NOM%1").arg(folio);
    const bool aparte = c.donde == Donde::Aparte;
    const QDateTime instante(QDate::currentDate(), QTime(12, 0, 5, 250));
    platform::Clock::set(instante);
    const QJsonObject respuesta =
        aparte ? QJsonObject{{"CodigoError", "300"}, {"Mensaje", "Negativa de esta prueba"}}
               : QJsonObject{{"EstatusUUID", "201"}};
    auto s = servicios(
        {{"ateb", esperadoAteb(kUuid)},
         {"guion", QJsonObject{{"CancelaCFDIs", QJsonArray{respuesta}},
                               {"Consulta", QJsonArray{aparte ? sat("Vigente", "En proceso")
                                                              : sat("Cancelado")}}}}});
    configuraAteb(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    timbrado("NOM", folio, kUuid);
    solicitud("NOM", folio, "02");
    // An earlier request in process: this one's refusal is kept apart.
    if (aparte)
        ejecuta(
            "UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '211' WHERE SERIE = 'NOM' AND "
            "FOLIO = ?",
            {folio});

    const QString solicitudFirmada = QDir(salida).filePath("CancelXML" + documento + ".xml");
    const QString acuse = QDir(salida).filePath("CancelXMLAcuse" + documento + ".xml");
    const QString nombreAparte =
        QStringLiteral("CancelXMLRechazo%1_%2")
            .arg(documento, instante.toString(QStringLiteral("yyyyMMddHHmmsszzz")));
    const QString enlace = c.donde == Donde::Solicitud ? solicitudFirmada
                           : c.donde == Donde::Acuse   ? acuse
                                                     : QDir(salida).filePath(nombreAparte + ".xml");
    const QString colgante = dir.filePath(QStringLiteral("no-existe.txt"));
    ASSERT_EQ(::symlink(QFile::encodeName(c.vivo ? propio : colgante).constData(),
                        QFile::encodeName(enlace).constData()),
              0);

    cancellation::ResultadoCancelacion r;
    {
        const Umask umask(077);
        r = cancellation::CancelaMultiPac(db, solicitudFirmada, "NOM", folio, "NOMINAS", {});
    }
    QStringList cajas{r.texto};
    for (const auto& caja : r.avisos) cajas << caja.texto;
    const std::string dicho = cajas.join('\n').toStdString();

    // The request went, signed and whole, as the PAC checks it.
    const auto peticiones = s->peticiones();
    ASSERT_EQ(static_cast<int>(QDir(s->carpeta()).entryList({"CancelaCFDIs_*.peticion"}).size()), 1)
        << dicho;
    for (const auto& p : peticiones)
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();

    // The writer's own file as it was; nothing made where the dangling link points.
    const Entrada suyo = entrada(propio);
    EXPECT_EQ(suyo.modo, 0600u);
    EXPECT_EQ(suyo.grupo, grupoPropio);
    EXPECT_EQ(lee(propio), kSecreto);
    EXPECT_FALSE(QFile::exists(colgante));

    // Each name holds what the cancellation made there, a regular file of the folder's group.
    const auto delGrupo = [&](const QString& ruta) {
        const Entrada e = entrada(ruta);
        EXPECT_TRUE(e.existe) << ruta.toStdString();
        EXPECT_FALSE(e.enlace) << ruta.toStdString();
        EXPECT_EQ(e.modo, 0660u) << ruta.toStdString();
        EXPECT_EQ(e.grupo, grupo) << ruta.toStdString();
    };
    EXPECT_FALSE(entrada(solicitudFirmada).existe) << "the request is removed once sent";
    if (aparte) {
        EXPECT_TRUE(entrada(enlace).enlace) << "another's link is left where it was";
        const QString propia = QDir(salida).filePath(nombreAparte + "_2.xml");
        delGrupo(propia);
        EXPECT_TRUE(lee(propia).contains("Negativa de esta prueba"));
        EXPECT_NE(dicho.find(QDir::toNativeSeparators(propia).toStdString()), std::string::npos)
            << dicho;
    } else {
        delGrupo(acuse);
        const QByteArray enviado = recibido(*s, QStringLiteral("CancelaCFDIs_0.acuse"));
        ASSERT_FALSE(enviado.isEmpty());
        EXPECT_EQ(lee(acuse), enviado);
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, EnlaceCancelacion,
                         ::testing::Values(Caso{"SolicitudVivo", Donde::Solicitud, true},
                                           Caso{"SolicitudColgante", Donde::Solicitud, false},
                                           Caso{"AcuseVivo", Donde::Acuse, true},
                                           Caso{"AcuseColgante", Donde::Acuse, false},
                                           Caso{"RespuestaAparteVivo", Donde::Aparte, true},
                                           Caso{"RespuestaAparteColgante", Donde::Aparte, false}),
                         [](const auto& info) { return std::string(info.param.nombre); });

// The signed request found a link when it is read to be sent (planted after it was written) is
// refused in words naming it: nothing goes to the PAC, the document keeps no mark of a request.
TEST_F(EnlaceEnSalida, ARequestThatBecameALinkBeforeItsSendingIsRefusedAndNothingSent) {
    const long long folio = 31;
    const QString documento = QStringLiteral("NOM%1").arg(folio);
    timbrado("NOM", folio, kUuid);
    solicitud("NOM", folio, "02");
    auto s = servicios({{"ateb", esperadoAteb(kUuid)},
                        {"guion", QJsonObject{{"CancelaCFDIs",
                                               QJsonArray{QJsonObject{{"EstatusUUID", "201"}}}}}}});
    configuraAteb(*s);
    const QString solicitudFirmada = QDir(salida).filePath("CancelXML" + documento + ".xml");
    ASSERT_EQ(::symlink(QFile::encodeName(propio).constData(),
                        QFile::encodeName(solicitudFirmada).constData()),
              0);
    cancellation::DireccionAteb d;
    d.espacio = "https://cancela.ateb.pruebas/cancelaservices";
    d.endpoint = s->direccion("/CancelaCFDIs");
    d.soapAction = d.espacio + "/CancelaCFDIs";
    const auto r = cancellation::CancelaCFDIAteb(db, solicitudFirmada, salida, "NOM", folio, d, {},
                                                 false, nullptr);
    EXPECT_EQ(r.entrega, cancellation::Entrega::NoEnviada) << r.texto.toStdString();
    EXPECT_EQ(r.texto, platform::files::linkRefusal(solicitudFirmada));
    EXPECT_TRUE(QDir(s->carpeta()).entryList({"CancelaCFDIs_*.peticion"}).isEmpty());
    EXPECT_EQ(codigo("NOM", folio), "");
    EXPECT_EQ(lee(propio), kSecreto);
}

}  // namespace
