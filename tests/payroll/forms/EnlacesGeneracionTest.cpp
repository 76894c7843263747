// "Generar Documento" in a series' output folder where a link to a file of the writer's own
// elsewhere (or a dangling one) was planted at one of the receipt's names, which are predictable
// (series, next folio, RFC, payment date): the XML's old partial name, its PDF's, its own. The
// receipt is generated into regular files at its names, the file elsewhere keeps its content,
// bits and group, and the link at the old partial name is left unused. In a folder of the group,
// the files are open to it under the owner-only umask; a folder of one user opens them to no
// one.
#include <sys/stat.h>
#include <unistd.h>

#include "PruebaGeneracion.h"
#include "support/EnlacePlantado.h"
#include "support/OtroUsuario.h"

namespace {

using namespace pruebageneracion;
using Desenlace = payroll::ResultadoGeneracion::Desenlace;

struct Caso {
    const char* nombre;
    const char* sufijo;  // the link's name: the receipt's base name and this
    bool vivo;
    mode_t carpeta;  // the output folder's bits, of the group when `deGrupo`
    bool deGrupo;
    mode_t archivo;  // what the XML and the PDF end with
};
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

class EnlacesGeneracionTest : public PruebaGeneracion,
                              public ::testing::WithParamInterface<Caso> {};

TEST_P(EnlacesGeneracionTest, GenerarWritesRegularFilesAndNeverThroughTheLink) {
    const Caso& c = GetParam();
    const gid_t grupo = c.deGrupo ? test::grupoQuePuedeDar() : ::getegid();
    const QByteArray n = QFile::encodeName(salida);
    ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), grupo), 0);
    ASSERT_EQ(::chmod(n.constData(), c.carpeta), 0);
    const QString lejos = dir.filePath(QStringLiteral("propio"));
    ASSERT_TRUE(QDir().mkpath(lejos));
    const test::EnlacePlantado enlace(lejos, QStringLiteral("secret.key"), c.vivo);
    const QString donde = QDir(salida).filePath(base(1) + QLatin1String(c.sufijo));
    ASSERT_TRUE(enlace.planta(donde));

    pruebapac::ServidorPac pac("DFACTURE", esperado(1), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    abre();
    capturaRecibo();
    const mode_t antes = ::umask(077);
    genera();
    ::umask(antes);
    ASSERT_TRUE(ventana->UltimaGeneracion);
    EXPECT_EQ(ventana->UltimaGeneracion->desenlace, Desenlace::Generado)
        << str(ventana->UltimaGeneracion->mensaje);

    EXPECT_EQ(enlace.estado(), enlace.antes());
    EXPECT_EQ(test::entrada(xml(1)), test::archivo(c.archivo, grupo));
    EXPECT_EQ(test::entrada(pdf(1)), test::archivo(c.archivo, grupo));
    juzga(xml(1));
    // Nothing else is left in the folder; a link at the old partial name is not this writer's.
    QStringList queda{QFileInfo(xml(1)).fileName(), QFileInfo(pdf(1)).fileName()};
    if (QLatin1String(c.sufijo) == QLatin1String(".xml.part")) {
        EXPECT_EQ(test::entrada(donde), "enlace");
        queda << QFileInfo(donde).fileName();
    }
    queda.sort();
    EXPECT_EQ(
        QDir(salida).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        queda);
}

INSTANTIATE_TEST_SUITE_P(
    Nombres, EnlacesGeneracionTest,
    ::testing::Values(
        Caso{"EnlaceVivoEnElNombreParcialDelXml", ".xml.part", true, 02770, true, 0660},
        Caso{"EnlaceColganteEnElNombreParcialDelXml", ".xml.part", false, 02770, true, 0660},
        Caso{"EnlaceVivoEnElPdf", ".pdf", true, 02770, true, 0660},
        Caso{"EnlaceColganteEnElPdf", ".pdf", false, 02770, true, 0660},
        // As before: the rename over the XML's name replaces a link there.
        Caso{"EnlaceVivoEnElXml", ".xml", true, 02770, true, 0660},
        // A folder of one user: its files stay as the umask makes them.
        Caso{"CarpetaPropia0700EnlaceVivoEnElNombreParcialDelXml", ".xml.part", true, 0700, false,
             0600}),
    [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
