// A CFDI 3.3 receipt's XML in a series' output folder a group shares, as sealed, as stamped and as
// the browser's check writes it again, is open to the group whatever the writer's umask.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "Cfdi33Prueba.h"
#include "cfdi33/GeneraArchivoXML33.h"
#include "cfdi33/GeneraXMLTimbrado33.h"
#include "documents/AseguraXmlTimbrado.h"
#include "support/EnlacePlantado.h"
#include "support/OtroUsuario.h"

namespace {

using namespace cfdi33prueba;

// Adds nothing to BaseCfdi33; these tests just run under their own suite name.
class CarpetaDeGrupo33Test : public BaseCfdi33 {};

// Gives a path's mode and group as one string; mode 0660 with group 1001 reads "0660 1001". A
// failed stat gives "no existe", so a missing file fails the comparison with a readable value.
QString estado(const QString& ruta) {
    struct stat st {};
    if (::stat(QFile::encodeName(ruta).constData(), &st) != 0) return QStringLiteral("no existe");
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits. The mode is printed four wide in octal with leading zeros.
    return QStringLiteral("%1 %2").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')).arg(st.st_gid);
}

TEST_F(CarpetaDeGrupo33Test, TheSealedStampedAndWrittenAgainXmlAreOpenToTheFoldersGroup) {
    const gid_t grupo = test::grupoQuePuedeDar();
    const QByteArray n = QFile::encodeName(salida);
    // A uid of -1 leaves the owner as it is and changes only the group.
    ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), grupo), 0);
    // 02770 gives owner and group full access and others none. The setgid bit makes files created
    // inside take the folder's group.
    ASSERT_EQ(::chmod(n.constData(), 02770), 0);
    const QString abierto = QStringLiteral("0660 %1").arg(grupo);

    const Recibo r = rico33("C", 1);
    // Under umask 077 a new file would get 0600. The expected 0660 can then only come from the
    // writers setting the group bits themselves.
    const mode_t antes = ::umask(077);
    sella(r);
    const auto sellado = cfdi33::GeneraArchivoXML33(db, datos, r.serie, r.folio);
    const QString xml = rutaXml(r);
    const QString comoSellado = estado(xml);
    const Timbre t = guardaTimbre(r);
    const auto timbrado = cfdi33::GeneraXMLTimbrado33(db, datos, r.serie, r.folio);
    const QString comoTimbrado = estado(xml);
    // With the file gone, the browser's check has to write it again, which is the third write path
    // measured.
    ASSERT_TRUE(QFile::remove(xml));
    const auto revisado = documents::AseguraXmlTimbrado(db, r.serie, r.folio);
    ::umask(antes);

    // The assertions come after umask is restored, so a failure cannot leave 077 in force for
    // later tests.
    ASSERT_TRUE(sellado.ok) << sellado.mensaje.toStdString();
    ASSERT_TRUE(timbrado.ok) << timbrado.mensaje.toStdString();
    ASSERT_EQ(revisado.estado, documents::ResultadoXmlTimbrado::Estado::Reparado)
        << revisado.mensaje.toStdString();
    juzgaTimbre(xml, t);
    muestra(xml, QStringLiteral("carpeta-de-grupo"));
    // The file is compared after each of the three writes: sealed, stamped, and written again.
    EXPECT_EQ(comoSellado, abierto);
    EXPECT_EQ(comoTimbrado, abierto);
    EXPECT_EQ(estado(xml), abierto);
}

// A link at a 3.3 XML's name, to a file of the writer's own elsewhere (or dangling): sealing,
// the stamped rewrite and the browser's check each replace it with a regular file open to the
// group, and the file elsewhere keeps its content, bits and group.
TEST_F(CarpetaDeGrupo33Test, ALinkAtTheXmlsNameIsReplacedNeverWrittenThrough) {
    const gid_t grupo = test::grupoQuePuedeDar();
    const QByteArray n = QFile::encodeName(salida);
    ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), grupo), 0);
    ASSERT_EQ(::chmod(n.constData(), 02770), 0);
    // The folder elsewhere that holds the link targets. It is inside the test's own temporary
    // directory.
    const QString lejos = dir.filePath(QStringLiteral("propio"));
    ASSERT_TRUE(QDir().mkpath(lejos));

    enum class Camino { Sellado, Reescritura, Revision };
    const struct {
        const char* nombre;
        Camino camino;
        bool vivo;
        bool copia;  // the file elsewhere holds the stamped XML itself
    } casos[] = {
        {"sealing, live link", Camino::Sellado, true, false},
        {"sealing, dangling link", Camino::Sellado, false, false},
        {"stamped rewrite, live link", Camino::Reescritura, true, false},
        {"stamped rewrite, dangling link", Camino::Reescritura, false, false},
        {"browser's check, live link", Camino::Revision, true, false},
        {"browser's check, dangling link", Camino::Revision, false, false},
        {"browser's check, live link to a copy of the stamped XML", Camino::Revision, true, true},
    };
    // Each case takes the next folio, so every receipt, and every UUID built from it, is new.
    long long folio = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const Recibo r = rico33("C", ++folio);
        sella(r, folio == 1);
        const QString xml = rutaXml(r);
        QByteArray timbrado;
        // The rewrite and the check need a stamped receipt first. The stamped XML's bytes are kept
        // so the replaced file can be compared with them.
        if (c.camino != Camino::Sellado) {
            // A stamp of its own for each receipt: a UUID is stored once.
            const QString uuid = QStringLiteral("6F1B1D2A-3C4E-4F50-8A9B-0C1D2E3F4A%1")
                                     .arg(folio, 2, 10, QLatin1Char('0'));
            // The stamp is built from this UUID and the seal stored for the receipt.
            const Timbre t = timbra(uuid, uno("SELECT SELLO FROM DATOSELECTRONICA WHERE SERIE = "
                                              "? AND FOLIO = ?",
                                              {r.serie, r.folio}));
            ejecuta(
                "UPDATE DATOSELECTRONICA SET UUID = ?, TIMBRADO = ? WHERE SERIE = ? AND "
                "FOLIO = ?",
                {uuid, t.xml, r.serie, r.folio});
            ASSERT_TRUE(cfdi33::GeneraXMLTimbrado33(db, datos, r.serie, r.folio).ok);
            // The stamped file is removed after reading so the link can take its name.
            timbrado = lee(xml);
            ASSERT_TRUE(QFile::remove(xml));
        }
        // The target is named "secreto" plus the folio and is live or dangling as the case says.
        // It holds the stamped bytes only in the copy case.
        const test::EnlacePlantado enlace(lejos, QStringLiteral("secreto%1").arg(folio), c.vivo,
                                          static_cast<uid_t>(-1),
                                          c.copia ? timbrado : QByteArray());
        ASSERT_TRUE(enlace.planta(xml));

        const mode_t antes = ::umask(077);
        QString falla;
        // Each path's failure text goes into falla, and an empty text means it worked. For the
        // browser's check, anything but Reparado counts as a failure.
        switch (c.camino) {
            case Camino::Sellado:
                falla = cfdi33::GeneraArchivoXML33(db, datos, r.serie, r.folio).mensaje;
                break;
            case Camino::Reescritura:
                falla = cfdi33::GeneraXMLTimbrado33(db, datos, r.serie, r.folio).mensaje;
                break;
            case Camino::Revision: {
                const auto revisado = documents::AseguraXmlTimbrado(db, r.serie, r.folio);
                if (revisado.estado != documents::ResultadoXmlTimbrado::Estado::Reparado)
                    falla = QStringLiteral("no reparado: ") + revisado.mensaje;
                break;
            }
        }
        ::umask(antes);
        EXPECT_EQ(falla, QString());
        // The link's target must be exactly as it was before: content, bits and group.
        EXPECT_EQ(enlace.estado(), enlace.antes());
        // The XML's name must now hold the writer's own entry with 0660 and the folder's group.
        EXPECT_EQ(test::entrada(xml), test::archivo(0660, grupo));
        // Sealing leaves timbrado empty, so the content is compared only on the two stamped paths.
        if (!timbrado.isEmpty()) EXPECT_EQ(lee(xml), timbrado);
    }
}

}  // namespace
