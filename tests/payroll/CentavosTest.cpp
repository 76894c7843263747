// Cents: every amount is written rounded to two decimals, halves away from zero, and every total
// is the sum of its lines as written, so the figures a PAC adds up are the figures it reads.
#include <QFile>
#include <pugixml.hpp>

#include "NominaPrueba.h"
#include "SatTools.h"
#include "cfdi/CargaComprobanteNomina.h"
#include "payroll/GeneraArchivoXML40.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "support/QuienDonde.h"

namespace {

using namespace nominaprueba;

// Adds nothing to BaseNomina; each test stores receipts through its db, datos, guarda and rutaXml.
class CentavosTest : public BaseNomina {};

// A missing element or attribute yields pugixml's empty value, so an absent figure reads as an
// empty QString and fails the comparison rather than crashing.
QString atributo(const pugi::xml_document& doc, const char* ruta, const char* nombre) {
    return QString::fromUtf8(doc.first_element_by_path(ruta).attribute(nombre).value());
}

TEST_F(CentavosTest, EachLineIsRoundedAndEachTotalIsTheSumOfTheWrittenLines) {
    const Recibo r = reciboCentavos("CEN", 1);
    registraSerie(r.serie);
    guarda(r);
    // The original string and the seal are generated before the XML is written; any failing step
    // stops the test, since later checks read what it stored.
    ASSERT_TRUE(seal::GeneraCadenaOriginal40(db, r.serie, r.folio, test::kAutoria).ok);
    ASSERT_TRUE(seal::GeneraSello(db, datos, r.serie, r.folio).ok);
    const auto escrito = payroll::GeneraArchivoXML40(db, datos, r.serie, r.folio);
    ASSERT_TRUE(escrito.ok) << escrito.mensaje.toStdString();

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(rutaXml(r).toLocal8Bit().constData()));
    const char* const kComprobante = "cfdi:Comprobante";
    const char* const kNomina = "cfdi:Comprobante/cfdi:Complemento/nomina12:Nomina";
    const char* const kPercepciones =
        "cfdi:Comprobante/cfdi:Complemento/nomina12:Nomina/"
        "nomina12:Percepciones";
    const char* const kDeducciones =
        "cfdi:Comprobante/cfdi:Complemento/nomina12:Nomina/"
        "nomina12:Deducciones";
    const char* const kConcepto = "cfdi:Comprobante/cfdi:Conceptos/cfdi:Concepto";
    // Figures are compared as exact text, so "0.00" and "0" differ. Worked sums: gravado 1000.13 +
    // 2.68 + 0.01 + 0.00 = 1002.82; exento 0.00 + 1.01 + 0.00 + 0.01 = 1.02; sueldos 1002.82 +
    // 1.02 = 1003.84; deductions 99.99 + 100.13 = 200.12; Total 1003.84 - 200.12 = 803.72.
    const struct {
        const char* ruta;
        const char* atributo;
        const char* valor;
    } casos[] = {
        // 0.0049 + 0.005 + 0.005 was stored as 1.0099; written, they are 0.00 + 1.01 + 0.01.
        {kPercepciones, "TotalExento", "1.02"},
        // 1000.125 -> 1000.13, 2.675 -> 2.68 (no binary float), 0.005 -> 0.01.
        {kPercepciones, "TotalGravado", "1002.82"},
        {kPercepciones, "TotalSueldos", "1003.84"},
        {kNomina, "TotalPercepciones", "1003.84"},
        // 33.3333 three times is 99.99 as written, not 100.00.
        {kDeducciones, "TotalOtrasDeducciones", "99.99"},
        {kDeducciones, "TotalImpuestosRetenidos", "100.13"},
        {kNomina, "TotalDeducciones", "200.12"},
        {kNomina, "TotalOtrosPagos", "0.00"},
        {kComprobante, "SubTotal", "1003.84"},
        {kComprobante, "Descuento", "200.12"},
        {kComprobante, "Total", "803.72"},
        {kConcepto, "ValorUnitario", "1003.84"},
        {kConcepto, "Importe", "1003.84"},
        {kConcepto, "Descuento", "200.12"},
    };
    // Streaming the path and attribute name identifies which of the cases failed.
    for (const auto& c : casos)
        EXPECT_EQ(atributo(doc, c.ruta, c.atributo), QString::fromLatin1(c.valor))
            << c.ruta << "@" << c.atributo;

    QStringList lineas;
    // Children come in document order, so each line's position in the list must match its partida.
    for (const auto& n : doc.first_element_by_path(kPercepciones).children("nomina12:Percepcion"))
        lineas << QStringLiteral("%1/%2").arg(
            QString::fromUtf8(n.attribute("ImporteGravado").value()),
            QString::fromUtf8(n.attribute("ImporteExento").value()));
    // Each entry is "gravado/exento" for one perception, rounded on its own before any total is
    // taken.
    EXPECT_EQ(lineas, QStringList({"1000.13/0.00", "2.68/1.01", "0.01/0.00", "0.00/0.01"}));
    lineas.clear();
    for (const auto& n : doc.first_element_by_path(kDeducciones).children("nomina12:Deduccion"))
        lineas << QString::fromUtf8(n.attribute("Importe").value());
    EXPECT_EQ(lineas, QStringList({"33.33", "33.33", "33.33", "100.13"}));

    // The original string carries the same figures, and a PAC's rules add up.
    const auto reglas = satprueba::reglasNomina(rutaXml(r));
    EXPECT_EQ(reglas.codigo, 0) << reglas.texto.toStdString();
    // The string rebuilt from the written file must equal the CADENAORIG stored at sealing, so the
    // seal covers the same rounded figures that were written.
    EXPECT_EQ(satprueba::cadena(rutaXml(r)),
              uno("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'CEN' AND FOLIO = 1"));
}

TEST_F(CentavosTest, TheModelOmitsAClassThatAddsUpToNothing) {
    // Halves of a tenth of a cent: typed, but nothing once written; the totals follow the lines.
    Recibo r = reciboMinimo("A", 2);
    // A single ISR deduction of 0.0049, which rounds to 0.00.
    r.detalles.push_back({"DETNOMINADEDUCCIONES",
                          {{"PARTIDA", 1},
                           {"TIPO", "002"},
                           {"CLAVE", "002"},
                           {"CONCEPTO", "ISR"},
                           {"IMPORTEGRAVADO", "0.0049"}}});
    // The stored totals hold the unrounded 0.0049 too; loading must still treat them as nothing.
    pon(r.nomina, "TOTALDEDUCCIONES", "0.0049");
    pon(r.nomina, "TOTALIMPRETENIDOS", "0.0049");
    guarda(r);
    QString error;
    // Loads the receipt model from the database; error gets the reason when nothing comes back.
    const auto c = cfdi::CargaComprobanteNomina(db, "A", 2, &error);
    ASSERT_TRUE(c) << error.toStdString();
    ASSERT_TRUE(c->complemento.nomina.deducciones);
    // Zero once rounded, the withheld-tax total, the deduction total and the discount are all left
    // out rather than written as 0.00.
    EXPECT_FALSE(c->complemento.nomina.deducciones->TotalImpuestosRetenidos);
    EXPECT_FALSE(c->complemento.nomina.TotalDeducciones);
    EXPECT_FALSE(c->Descuento);
    // With no discount, Total and the concept's Importe stay at the minimal receipt's 5000.00.
    EXPECT_EQ(c->Total, "5000.00");
    EXPECT_EQ(c->conceptos.conceptos.at(0).Importe, "5000.00");
}

}  // namespace
