// A CFDI 3.3 receipt's XML in a series' output folder a group shares, as sealed, as stamped and as
// the browser's check writes it again, is open to the group whatever the writer's umask.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "Cfdi33Prueba.h"
#include "cfdi33/GeneraArchivoXML33.h"
#include "cfdi33/GeneraXMLTimbrado33.h"
#include "documents/AseguraXmlTimbrado.h"
#include "support/OtroUsuario.h"

namespace {

using namespace cfdi33prueba;

class CarpetaDeGrupo33Test : public BaseCfdi33 {};

QString estado(const QString& ruta) {
    struct stat st {};
    if (::stat(QFile::encodeName(ruta).constData(), &st) != 0) return QStringLiteral("no existe");
    return QStringLiteral("%1 %2").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')).arg(st.st_gid);
}

TEST_F(CarpetaDeGrupo33Test, TheSealedStampedAndWrittenAgainXmlAreOpenToTheFoldersGroup) {
    const gid_t grupo = test::grupoQuePuedeDar();
    const QByteArray n = QFile::encodeName(salida);
    ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), grupo), 0);
    ASSERT_EQ(::chmod(n.constData(), 02770), 0);
    const QString abierto = QStringLiteral("0660 %1").arg(grupo);

    const Recibo r = rico33("C", 1);
    const mode_t antes = ::umask(077);
    sella(r);
    const auto sellado = cfdi33::GeneraArchivoXML33(db, datos, r.serie, r.folio);
    const QString xml = rutaXml(r);
    const QString comoSellado = estado(xml);
    const Timbre t = guardaTimbre(r);
    const auto timbrado = cfdi33::GeneraXMLTimbrado33(db, datos, r.serie, r.folio);
    const QString comoTimbrado = estado(xml);
    ASSERT_TRUE(QFile::remove(xml));
    const auto revisado = documents::AseguraXmlTimbrado(db, r.serie, r.folio);
    ::umask(antes);

    ASSERT_TRUE(sellado.ok) << sellado.mensaje.toStdString();
    ASSERT_TRUE(timbrado.ok) << timbrado.mensaje.toStdString();
    ASSERT_EQ(revisado.estado, documents::ResultadoXmlTimbrado::Estado::Reparado)
        << revisado.mensaje.toStdString();
    juzgaTimbre(xml, t);
    muestra(xml, QStringLiteral("carpeta-de-grupo"));
    EXPECT_EQ(comoSellado, abierto);
    EXPECT_EQ(comoTimbrado, abierto);
    EXPECT_EQ(estado(xml), abierto);
}

}  // namespace
