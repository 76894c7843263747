// The writers of a series' output folder that a group shares never follow a link planted there:
// a link to a file of the writer's own elsewhere (or a dangling one) at the XML's old partial
// name is ignored, one at the XML's name is replaced by the file, and a link at a name a writer
// reads is refused in words naming it. The file elsewhere keeps its content, bits and group.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "NominaPrueba.h"
#include "cfdi/ProdigiaXMLPatch.h"
#include "payroll/GeneraArchivoXML40.h"
#include "payroll/GeneraXMLTimbrado40.h"
#include "payroll/GuardaArchivoUTF8.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "support/EnlacePlantado.h"
#include "support/OtroUsuario.h"
#include "support/QuienDonde.h"

namespace {

using namespace nominaprueba;

class EnlacesCarpetaTest : public BaseNomina {
protected:
    void SetUp() override {
        BaseNomina::SetUp();
        grupo = test::grupoQuePuedeDar();
        const QByteArray n = QFile::encodeName(salida);
        // chmod after chown: a change of group may clear the set-group-ID bit.
        ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), grupo), 0);
        ASSERT_EQ(::chmod(n.constData(), 02770), 0);
        lejos = dir.filePath(QStringLiteral("propio"));
        ASSERT_TRUE(QDir().mkpath(lejos));
        registraSerie("NOM");
    }

    // A sealed receipt of the folio, its XML not yet written.
    QString sellado(long long folio) {
        Recibo r = reciboRico("NOM", folio);
        guarda(r);
        EXPECT_TRUE(seal::GeneraCadenaOriginal40(db, "NOM", folio, test::kAutoria).ok);
        EXPECT_TRUE(seal::GeneraSello(db, datos, "NOM", folio).ok);
        return rutaXml(r);
    }
    // A stored stamp of the folio (only its UUID and the seal it certifies are checked).
    void timbrado(long long folio) {
        const QString uuid =
            QStringLiteral("6F1B1D2A-3C4E-4F50-8A9B-0C1D2E3F4A%1").arg(folio, 2, 10, QChar('0'));
        const QString sello =
            uno("SELECT SELLO FROM DATOSELECTRONICA WHERE SERIE = 'NOM' AND FOLIO = ?", {folio});
        ejecuta(
            "UPDATE DATOSELECTRONICA SET UUID = ?, TIMBRADO = ? WHERE SERIE = 'NOM' AND "
            "FOLIO = ?",
            {uuid,
             QStringLiteral("<tfd:TimbreFiscalDigital "
                            "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
                            "Version=\"1.1\" UUID=\"%1\" SelloCFD=\"%2\"/>")
                 .arg(uuid, sello),
             folio});
    }
    static QByteArray lee(const QString& ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    gid_t grupo = 0;
    QString lejos;
};

TEST_F(EnlacesCarpetaTest, ALinkAtTheXmlsPartialOrFinalNameIsNeverWrittenThrough) {
    struct Caso {
        const char* nombre;
        const char* sufijo;  // the link's name: the XML's own name and this
        bool vivo;
        // The road, with the XML's path, once the link is planted; its outcome.
        std::function<seal::Resultado(const QString& xml, long long folio)> camino;
    };
    const auto sella = [this](const QString&, long long folio) {
        return payroll::GeneraArchivoXML40(db, datos, "NOM", folio);
    };
    const auto timbra = [this](const QString&, long long folio) {
        return payroll::GeneraXMLTimbrado40(db, datos, "NOM", folio);
    };
    const auto utf8 = [this](const QString& xml, long long folio) {
        const QString origen = QDir(salida).filePath(QStringLiteral("Temp%1.xml").arg(folio));
        QFile f(origen);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write("<a/>\r\n") == 6);
        f.close();
        return payroll::GuardaArchivoUTF8(origen, xml);
    };
    const Caso casos[] = {
        {"sealed XML, live link at its old partial name", ".part", true, sella},
        {"sealed XML, dangling link at its old partial name", ".part", false, sella},
        {"sealed XML, live link at its name", "", true, sella},
        {"stamped rewrite, live link at its old partial name", ".part", true, timbra},
        {"stamped rewrite, dangling link at its old partial name", ".part", false, timbra},
        {"stamped rewrite, live link at its name", "", true, timbra},
        {"stamped rewrite, dangling link at its name", "", false, timbra},
        {"UTF-8 re-save, live link at its name", "", true, utf8},
        {"UTF-8 re-save, dangling link at its name", "", false, utf8},
    };
    long long folio = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString xml = sellado(++folio);
        // The stamped rewrite starts from the sealed file in its place.
        const bool reescritura = QString::fromLatin1(c.nombre).startsWith("stamped");
        if (reescritura) {
            ASSERT_TRUE(payroll::GeneraArchivoXML40(db, datos, "NOM", folio).ok);
            timbrado(folio);
        }
        const test::EnlacePlantado enlace(lejos, QStringLiteral("secreto%1").arg(folio), c.vivo);
        const QString donde = xml + QLatin1String(c.sufijo);
        if (reescritura && c.sufijo[0] == '\0') ASSERT_TRUE(QFile::remove(xml));
        ASSERT_TRUE(enlace.planta(donde));

        const mode_t antes = ::umask(077);
        const auto hecho = c.camino(xml, folio);
        ::umask(antes);
        ASSERT_TRUE(hecho.ok) << hecho.mensaje.toStdString();
        EXPECT_EQ(enlace.estado(), enlace.antes());
        EXPECT_EQ(test::entrada(xml), test::archivo(0660, grupo));
        if (reescritura) EXPECT_TRUE(lee(xml).contains("tfd:TimbreFiscalDigital"));
        // A link at the old partial name is someone else's: left where it is.
        if (c.sufijo[0] != '\0') EXPECT_EQ(test::entrada(donde), "enlace");
    }
    // Nothing half written is left beside them.
    EXPECT_TRUE(QDir(salida).entryList({QStringLiteral("*.xml.*.part")}).isEmpty());
}

// A writer that reads a file of the folder to write it again refuses a link at that name, in
// words naming it; the file elsewhere is neither read into the folder nor changed.
TEST_F(EnlacesCarpetaTest, ALinkAtANameAWriterReadsIsRefused) {
    const QString xml = sellado(1);
    ASSERT_TRUE(payroll::GeneraArchivoXML40(db, datos, "NOM", 1).ok);
    const QByteArray escrito = lee(xml);
    const test::EnlacePlantado enlace(lejos, QStringLiteral("secreto"), true);

    const QString origen = QDir(salida).filePath(QStringLiteral("Temp.xml"));
    ASSERT_TRUE(enlace.planta(origen));
    const auto utf8 = payroll::GuardaArchivoUTF8(origen, xml);
    EXPECT_FALSE(utf8.ok);
    EXPECT_TRUE(utf8.mensaje.contains(QDir::toNativeSeparators(origen)))
        << utf8.mensaje.toStdString();
    EXPECT_TRUE(utf8.mensaje.contains("enlace simbólico")) << utf8.mensaje.toStdString();
    EXPECT_EQ(lee(xml), escrito);
    EXPECT_EQ(test::entrada(origen), "enlace");

    const QString otro = QDir(salida).filePath(QStringLiteral("Otro.xml"));
    ASSERT_TRUE(enlace.planta(otro));
    EXPECT_FALSE(cfdi::NormalizaArchivoXML(otro));
    EXPECT_EQ(test::entrada(otro), "enlace");
    EXPECT_EQ(enlace.estado(), enlace.antes());
}

// A duplicate the operator names, even in the shared folder, is the operator's own file: it keeps
// the umask's bits; the series' file beside it is open to the group.
TEST_F(EnlacesCarpetaTest, ADuplicateTheOperatorNamedKeepsTheUmasksBits) {
    const QString xml = sellado(1);
    const QString copia = QDir(salida).filePath(QStringLiteral("duplicado.xml"));
    const mode_t antes = ::umask(077);
    const bool sellada = payroll::GeneraArchivoXML40(db, datos, "NOM", 1).ok;
    timbrado(1);
    const auto duplicado = payroll::GeneraXMLTimbrado40(db, datos, "NOM", 1, {}, copia);
    ::umask(antes);
    ASSERT_TRUE(sellada);
    ASSERT_TRUE(duplicado.ok) << duplicado.mensaje.toStdString();
    EXPECT_TRUE(lee(copia).contains("tfd:TimbreFiscalDigital"));
    // The folder's set-group-ID bit gives its group; the bits stay the umask's.
    EXPECT_EQ(test::entrada(copia), test::archivo(0600, grupo));
    EXPECT_EQ(test::entrada(xml), test::archivo(0660, grupo));
}

}  // namespace
