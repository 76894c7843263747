// The CFDI 3.3 writer as the stored-documents browser and the stamp repair call it: it writes a
// stored 3.3 receipt again with its stamp.
#include "Cfdi33Prueba.h"
#include "cfdi33/GeneraXMLTimbrado33.h"
#include "documents/AseguraXmlTimbrado.h"

namespace {

using namespace cfdi33prueba;

class GanchoCfdi33Test : public BaseCfdi33 {
protected:
    void SetUp() override {
        BaseCfdi33::SetUp();
        // The writer finds the certificates in the connection's data folder.
        ASSERT_EQ(db.dataFolder(), datos);
    }
};

TEST_F(GanchoCfdi33Test, DuplicateOfAStored33ReceiptGoesToTheChosenFile) {
    const Recibo r = rico33("NOM", 21);
    sella(r);
    const Timbre t = guardaTimbre(r);
    const QString copia = dir.filePath("DuplicadoNOM21.XML");
    const auto escrito = documents::EscribeXmlTimbrado(db, QString(), r.serie, r.folio, copia);
    ASSERT_EQ(escrito.estado, documents::EscrituraXml::Estado::Escrito)
        << escrito.mensaje.toStdString();
    juzga(copia, r);
    juzgaTimbre(copia, t);
    EXPECT_FALSE(QFile::exists(rutaXml(r)));
    muestra(copia, QStringLiteral("Duplicado_NOM21"));
}

TEST_F(GanchoCfdi33Test, WriterSaysWhyWhenTheReceiptIsNoLongerWhatWasSealed) {
    const Recibo r = minimo33("A", 22);
    sella(r);
    guardaTimbre(r);
    // The document's amounts come from its lines.
    ejecuta(
        "UPDATE DETNOMINAPERCEPCIONES SET IMPORTEGRAVADO = 5001 WHERE SERIE = 'A' AND FOLIO = 22");
    const auto escrito = documents::EscribeXmlTimbrado(db, QString(), r.serie, r.folio);
    EXPECT_EQ(escrito.estado, documents::EscrituraXml::Estado::Falla);
    EXPECT_TRUE(escrito.mensaje.contains("ya no son los que se sellaron"))
        << escrito.mensaje.toStdString();
    EXPECT_FALSE(QFile::exists(rutaXml(r)));
}

TEST_F(GanchoCfdi33Test, StampRepairRewritesA33FileThatLostItsStamp) {
    const Recibo r = minimo33("A", 23);
    sella(r);
    // The sealed file was written, the stamp stored, and the program stopped before the rewrite.
    ASSERT_TRUE(cfdi33::GeneraXMLTimbrado33(db, db.dataFolder(), r.serie, r.folio).ok);
    const Timbre t = guardaTimbre(r);
    ASSERT_FALSE(documents::XmlLlevaTimbre(rutaXml(r), kUuid));

    const auto reparado = documents::AseguraXmlTimbrado(db, r.serie, r.folio);
    ASSERT_EQ(reparado.estado, documents::ResultadoXmlTimbrado::Estado::Reparado)
        << reparado.mensaje.toStdString();
    EXPECT_EQ(reparado.ruta, rutaXml(r));
    juzga(rutaXml(r), r);
    juzgaTimbre(rutaXml(r), t);
    muestra(rutaXml(r), QStringLiteral("Reparado_A23"));
    EXPECT_EQ(documents::AseguraXmlTimbrado(db, r.serie, r.folio).estado,
              documents::ResultadoXmlTimbrado::Estado::Intacto);
}

}  // namespace
