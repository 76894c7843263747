// A stamped receipt's XML that lost its stamp is written again from the stored stamp by the
// writer of its version; one that cannot be says why and is left as it was.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "CorreoPrueba.h"
#include "documents/AseguraXmlTimbrado.h"
#include "payroll/SatTools.h"
#include "support/Lectores.h"

namespace {

using namespace correoprueba;
using Estado = documents::ResultadoXmlTimbrado::Estado;

// Fixture whose juzga helper checks a repaired XML against the SAT's validator and seal check. It
// also checks it against the original string stored for receipt A15, so juzga is only meaningful
// for folio 15.
class AseguraXmlTimbradoTest : public BaseCorreo {
protected:
    // The repaired file as the SAT would judge it, kept as a sample when asked.
    void juzga(const QString& xml) {
        const auto v = satprueba::valida(xml);
        EXPECT_EQ(v.codigo, 0) << v.texto.toStdString();
        const auto s = satprueba::verificaSello(xml);
        EXPECT_EQ(s.codigo, 0) << s.texto.toStdString();
        // The chain rebuilt from the repaired file must match, after trimming, the CADENAORIG
        // stored when A15 was stamped.
        EXPECT_EQ(satprueba::cadena(xml).trimmed(),
                  uno("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 15"));
        lectores::copiaMuestra(xml, {}, "reparado-" + QFileInfo(xml).fileName());
    }
};

TEST_F(AseguraXmlTimbradoTest, AnXmlThatLostItsStampIsWrittenAgainFromTheStoredStamp) {
    struct Caso {
        const char* nombre;
        XmlSinTimbre como;
    };
    const Caso casos[] = {
        {"rewritten as sealed", XmlSinTimbre::Reescrito},
        {"missing", XmlSinTimbre::Borrado},
        {"cut off halfway", XmlSinTimbre::Cortado},
        {"carrying another stamp", XmlSinTimbre::Ajeno},
    };
    const QString base = reciboTimbrado("A", 15, "W", "ana@escuela.mx", 15);
    const QString xml = base + ".xml";
    // The stamped bytes are captured before any case strips the stamp, so every case is compared
    // against this same original.
    const QByteArray timbrado = lee(xml);
    const QString uuid = uuidGuardado("A", 15);
    // Precondition: the freshly stamped file and the database agree on the UUID; otherwise the
    // later UUID checks would prove nothing.
    ASSERT_EQ(uuidDelTimbre(timbrado), uuid);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case strips the stamp from the file the previous case repaired, so a failed repair
        // can cascade into the cases after it.
        quitaTimbre("A", 15, c.como);
        const auto r = documents::AseguraXmlTimbrado(db, "A", 15);
        EXPECT_EQ(r.estado, Estado::Reparado) << r.mensaje.toStdString();
        // The repair writes back to the receipt's own path, not to a new file.
        EXPECT_EQ(r.ruta, xml);
        EXPECT_EQ(uuidDelTimbre(lee(xml)), uuid);
        // The document as it was stamped, byte for byte.
        EXPECT_EQ(lee(xml), timbrado);
        juzga(xml);
    }
    // An XML that carries its stamp is left alone.
    const QDateTime escrito = QFileInfo(xml).lastModified();
    const auto r = documents::AseguraXmlTimbrado(db, "A", 15);
    EXPECT_EQ(r.estado, Estado::Intacto);
    EXPECT_EQ(QFileInfo(xml).lastModified(), escrito);
}

TEST_F(AseguraXmlTimbradoTest, AnUnstampedReceiptHasNothingToRepair) {
    const QString base = reciboTimbrado("A", 15, "W", "ana@escuela.mx", 15);
    quitaTimbre("A", 15, XmlSinTimbre::Reescrito);
    const QByteArray sellado = lee(base + ".xml");
    // A UUID of only spaces with an empty TIMBRADO must count as having no stamp, giving SinTimbre
    // rather than Falla.
    ejecuta(
        "UPDATE DATOSELECTRONICA SET UUID = '  ', TIMBRADO = '' WHERE SERIE = 'A' AND FOLIO = 15");
    EXPECT_EQ(documents::AseguraXmlTimbrado(db, "A", 15).estado, Estado::SinTimbre);
    // The sealed-but-unstamped file stays exactly as it was.
    EXPECT_EQ(lee(base + ".xml"), sellado);
}

TEST_F(AseguraXmlTimbradoTest, ARepairThatCannotBeMadeSaysWhyAndWritesNothing) {
    // A NULL VERSIONCFDI routes the receipt to the 3.3 writer, while its stored data belongs to a
    // 4.0 receipt.
    const auto comoCfdi33 = [this](long long folio) {
        ejecuta("UPDATE NOMINAS SET VERSIONCFDI = NULL WHERE SERIE = 'A' AND FOLIO = ?", {folio});
    };
    struct Caso {
        const char* nombre;
        std::function<void(long long folio)> prepara;
        QString motivo;
    };
    const std::vector<Caso> casos = {
        {"the stored stamp is not this document's",
         [this](long long f) { danaTimbreGuardado("A", f); },
         "El timbre guardado no corresponde al sello del documento."},
        // A 4.0 receipt taken for a 3.3 one: the 3.3 writer refuses its stored string.
        {"CFDI 3.3 whose writer fails", comoCfdi33,
         "La cadena original guardada del documento no es de un CFDI 3.3."},
        {"a version no writer knows",
         [this](long long f) {
             ejecuta("UPDATE NOMINAS SET VERSIONCFDI = '5.0' WHERE SERIE = 'A' AND FOLIO = ?", {f});
         },
         "no hay escritor de XML para la versión \"5.0\"."},
    };
    long long folio = 20;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The increment comes before use, so the cases stamp folios 21, 22 and 23, and damage from
        // one never reaches another.
        ++folio;
        const QString xml = reciboTimbrado("A", folio, "W", "ana@escuela.mx", folio) + ".xml";
        quitaTimbre("A", folio, XmlSinTimbre::Reescrito);
        const QByteArray sellado = lee(xml);
        c.prepara(folio);
        const auto r = documents::AseguraXmlTimbrado(db, "A", folio);
        EXPECT_EQ(r.estado, Estado::Falla);
        EXPECT_FALSE(r.ok());
        // For folio 21 the message must start with "El XML del documento A21 (" followed by the
        // file path, before the specific reason.
        EXPECT_TRUE(r.mensaje.startsWith(
            QStringLiteral("El XML del documento A%1 (%2) no lleva su timbre y no "
                           "se pudo escribir de nuevo: ")
                .arg(folio)
                .arg(xml)))
            << r.mensaje.toStdString();
        EXPECT_TRUE(r.mensaje.contains(c.motivo)) << r.mensaje.toStdString();
        // A failed repair leaves the file byte for byte as it was before the attempt.
        EXPECT_EQ(lee(xml), sellado);
    }
}

}  // namespace
