// The files a generation and a run write in a series' output folder a group shares, and those
// kept under XmlErrores, are open to the group whatever the writer's umask: another user of the
// group reads and replaces them. In a folder of one user they stay as the umask makes them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include "CorridaPrueba.h"
#include "documents/AseguraXmlTimbrado.h"
#include "payroll/GeneraDocumentoElectronico.h"
#include "payroll/NombreBaseDocumento.h"
#include "printing/ImprimeReciboNomina.h"
#include "shell/Session.h"
#include "stamping/Mod_MultiPac.h"
#include "stamping/TimbrePac.h"
#include "support/EnlacePlantado.h"
#include "support/OtroUsuario.h"
#include "support/QuienDonde.h"

namespace {

using namespace pruebaimportacion;
using Desenlace = payroll::ResultadoGeneracion::Desenlace;

class Umask {
public:
    explicit Umask(mode_t m) : antes_(::umask(m)) {}
    ~Umask() { ::umask(antes_); }

private:
    mode_t antes_;
};

struct Caso {
    const char* nombre;
    mode_t umask;
    mode_t carpeta;     // the output folder's and the data folder's bits
    bool deGrupo;       // both of a group other than this process's own
    mode_t archivo;     // what each file written there must have
    mode_t subcarpeta;  // what XmlErrores, made there, must have
};
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

class CarpetaDeGrupoTest : public BaseCorrida, public ::testing::WithParamInterface<Caso> {
protected:
    // The bits and group of the entry at `ruta`, for one message.
    static QString estado(const QString& ruta) {
        struct stat st {};
        if (::lstat(QFile::encodeName(ruta).constData(), &st) != 0)
            return QStringLiteral("no existe");
        return QStringLiteral("%1 grupo %2")
            .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
            .arg(st.st_gid);
    }
    static QString esperado(mode_t modo, gid_t grupo) {
        return QStringLiteral("%1 grupo %2").arg(modo, 4, 8, QLatin1Char('0')).arg(grupo);
    }
};

// Under the case's umask: a run of two receipts (the first stamped, the second refused and kept
// under XmlErrores), a receipt generated from the capture's road, an answer kept under
// XmlErrores, and the browser's check writing a stamped XML again.
TEST_P(CarpetaDeGrupoTest, EachFileWrittenInTheSeriesFolderAndUnderXmlErroresTakesTheFolders) {
    const Caso& c = GetParam();
    const gid_t grupo = c.deGrupo ? test::grupoQuePuedeDar() : ::getegid();
    for (const QString& carpeta : {salida, datos}) {
        const QByteArray n = QFile::encodeName(carpeta);
        // chmod after chown: a change of group may clear the set-group-ID bit.
        ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), grupo), 0) << n.constData();
        ASSERT_EQ(::chmod(n.constData(), c.carpeta), 0) << n.constData();
    }

    pruebapac::ServidorPac pac("DFACTURE", BaseCorrida::esperado(),
                               QJsonArray{QJsonObject{{"tipo", "100"}},
                                          QJsonObject{{"tipo", "rechazo"},
                                                      {"codigo", "301"},
                                                      {"mensaje", "XML mal formado"},
                                                      {"detalle", "El sello no corresponde"}},
                                          QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    apunta(pac.direccion(""));
    estacionaValido(1);
    estacionaValido(2);

    QStringList archivos;
    {
        const Umask umask(c.umask);
        const auto corrida = importacion::GeneraNominasImportadas(db, servicios());
        ASSERT_TRUE(corrida.ok) << corrida.error.toStdString();
        revisaTimbrado(1);
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = 'NOM' AND FOLIO = 2"), 0);
        archivos << xmlDe(1) << pdfDe(1);

        guarda(nominaprueba::reciboRico("NOM", 3));
        payroll::ServiciosGeneracion g;
        g.timbra = [&](const QString& ruta, const QString& serie, long long folio) {
            return stamping::TimbraMultiPac(db, ruta, serie, folio, test::kEstacion);
        };
        g.imprime = [&](const QString& serie, long long folio, bool) {
            const auto impreso = printing::ImprimeReciboNomina(db, shell::session().FormatoCliente,
                                                               QStringLiteral("4.0"), serie, folio,
                                                               false, false, {});
            return impreso.ok ? QString() : impreso.error;
        };
        const auto generado = payroll::GeneraDocumentoElectronico(db, datos, "NOM", 3, 1, g);
        ASSERT_EQ(generado.desenlace, Desenlace::Generado) << generado.mensaje.toStdString();
        juzgaTimbrado(xmlDe(3));
        copiaMuestra(xmlDe(3), QStringLiteral("DFACTURE"));
        archivos << xmlDe(3) << generado.pdf;
        EXPECT_EQ(generado.pdf, pdfDe(3));

        const QString respuesta = stamping::GuardaRespuestaSinTimbre(
            db, QStringLiteral("DFACTURE"), QStringLiteral("NOM"), 4, "<respuesta/>");
        ASSERT_FALSE(respuesta.isEmpty());
        archivos << respuesta;

        // The browser's check finds the XML gone and writes it again from the stored stamp.
        ASSERT_TRUE(QFile::remove(xmlDe(1)));
        const auto revisado = documents::AseguraXmlTimbrado(db, QStringLiteral("NOM"), 1);
        ASSERT_EQ(revisado.estado, documents::ResultadoXmlTimbrado::Estado::Reparado)
            << revisado.mensaje.toStdString();
    }
    const QString errores = QDir(datos).filePath(QStringLiteral("XmlErrores"));
    const QStringList copias = QDir(errores).entryList({QStringLiteral("NOM2_*.xml")});
    ASSERT_EQ(copias.size(), 1) << "the refused receipt's XML is kept under XmlErrores";
    EXPECT_TRUE(QDir(salida).entryList({QStringLiteral("NOM2_*")}).isEmpty());
    archivos << QDir(errores).filePath(copias.front());

    EXPECT_EQ(estado(errores), esperado(c.subcarpeta, grupo));
    for (const QString& archivo : archivos)
        EXPECT_EQ(estado(archivo), esperado(c.archivo, grupo)) << archivo.toStdString();
    // No file is left beside them half written.
    EXPECT_TRUE(QDir(salida).entryList({QStringLiteral("*.part")}).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Carpetas, CarpetaDeGrupoTest,
    ::testing::Values(
        // The administrator's block: the folder of the group with the set-group-ID bit.
        Caso{"Umask077EnCarpetaDeGrupo2770", 077, 02770, true, 0660, 02770},
        // Without that bit each file would keep its writer's own group.
        Caso{"Umask077EnCarpetaDeGrupo0770", 077, 0770, true, 0660, 02770},
        // A folder of one user: the files stay as the umask makes them.
        Caso{"Umask022EnCarpetaPropia0755", 022, 0755, false, 0644, 0755}),
    [](const auto& info) { return std::string(info.param.nombre); });

// A bulk run in a series' folder a group shares, with links to files of the writer's own
// elsewhere (live or dangling) planted at its receipt's names: at the old partial name of the
// XML of the folio the run reserved, once the run has recorded it and before its first write,
// and at the PDF's name just before the PDF. The run writes regular files at the XML's and the
// PDF's names, open to the group, and never writes through a link.
class EnlacesCorridaTest : public BaseCorrida, public ::testing::WithParamInterface<bool> {};

TEST_P(EnlacesCorridaTest, TheRunNeverWritesThroughALinkAtItsReceiptsNames) {
    const bool vivo = GetParam();
    const gid_t grupo = test::grupoQuePuedeDar();
    for (const QString& carpeta : {salida, datos}) {
        const QByteArray n = QFile::encodeName(carpeta);
        ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), grupo), 0) << n.constData();
        ASSERT_EQ(::chmod(n.constData(), 02770), 0) << n.constData();
    }
    const QString lejos = QDir(salida).filePath(QStringLiteral("../propio"));
    ASSERT_TRUE(QDir().mkpath(lejos));
    const test::EnlacePlantado alXml(lejos, QStringLiteral("secreto.key"), vivo);
    const test::EnlacePlantado alPdf(lejos, QStringLiteral(".profile"), vivo);

    pruebapac::ServidorPac pac("DFACTURE", BaseCorrida::esperado(),
                               QJsonArray{QJsonObject{{"tipo", "100"}}}, pruebapac::carpetaCa());
    apunta(pac.direccion(""));
    estacionaValido(1);

    auto s = servicios();
    QString parcial;  // the XML's old partial name, as the run's folio and row name it
    s.cuentasPac = [&](platform::db::Connection& cn) {
        auto c = cn.query(QStringLiteral(
            "SELECT i.SERIE, i.FOLIO, i.RFC, i.FECHAPAGO FROM IMPCORRIDA c JOIN IMPNOMI i "
            "ON i.SERIE = c.SERIE AND i.FOLIO = c.FOLIO"));
        if (c.next()) {
            const auto base = payroll::NombreBase(c.text(0), c.integer(1), c.text(2), c.text(3));
            if (base) parcial = QDir(salida).filePath(*base + QStringLiteral(".xml.part"));
        }
        EXPECT_TRUE(alXml.planta(parcial)) << parcial.toStdString();
        EXPECT_EQ(test::entrada(parcial), "enlace");
        return stamping::SinCuentaLegible(cn);
    };
    s.timbra = [&](platform::db::Connection& cn, const QString& ruta, const QString& serie,
                   long long folio) {
        // The sealed XML written beside the link, which is still there for the stamped rewrite.
        EXPECT_EQ(ruta + QStringLiteral(".part"), parcial);
        EXPECT_EQ(test::entrada(ruta), test::archivo(0660, grupo));
        EXPECT_EQ(test::entrada(parcial), "enlace");
        EXPECT_EQ(alXml.estado(), alXml.antes());
        return stamping::TimbraMultiPac(cn, ruta, serie, folio, test::kEstacion);
    };
    s.imprime = [&](platform::db::Connection& cn, const QString& serie, long long folio) {
        EXPECT_TRUE(alPdf.planta(pdfDe(folio, serie)));
        const auto impreso =
            printing::ImprimeReciboNomina(cn, shell::session().FormatoCliente,
                                          QStringLiteral("4.0"), serie, folio, false, false, {});
        return impreso.ok ? QString() : impreso.error;
    };
    {
        const Umask umask(077);
        const auto corrida = importacion::GeneraNominasImportadas(db, s);
        ASSERT_TRUE(corrida.ok) << corrida.error.toStdString();
        ASSERT_EQ(corrida.timbrados, 1) << corrida.lineas.join('\n').toStdString();
    }
    revisaTimbrado(1);
    EXPECT_EQ(alXml.estado(), alXml.antes());
    EXPECT_EQ(alPdf.estado(), alPdf.antes());
    EXPECT_EQ(test::entrada(xmlDe(1)), test::archivo(0660, grupo));
    EXPECT_EQ(test::entrada(pdfDe(1)), test::archivo(0660, grupo));
    EXPECT_EQ(test::entrada(parcial), "enlace");
}

INSTANTIATE_TEST_SUITE_P(Enlaces, EnlacesCorridaTest, ::testing::Values(true, false),
                         [](const auto& info) {
                             return std::string(info.param ? "Vivo" : "Colgante");
                         });

}  // namespace
