// The final form of a stamped file: complement declarations moved onto the root, the UTF-8
// declaration and the two-space indentation.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "cfdi/ProdigiaXMLPatch.h"

namespace {

using cfdi::CorrigeNamespacesComplemento;

// The root as the tests write it: cfdi and xsi declared, with one schemaLocation pair. The cases
// build their inputs and expected outputs by appending to it, or by trimming its closing bracket
// and appending an attribute.
const QString kRaiz = QStringLiteral(
    "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/3 cfdv33.xsd\" Version=\"3.3\">");

// Each complement's namespace declaration moves onto Comprobante, after the attributes already
// there. The complement's own schemaLocation pair is appended to the root's, while
// TimbreFiscalDigital keeps its own declarations.
TEST(CorrigeNamespacesTest, ComplementDeclarationsMoveToTheRoot) {
    const struct {
        const char* caso;
        QString entrada, salida;
    } casos[] = {
        {"payroll complement with its own declarations, stamp untouched",
         kRaiz +
             "<cfdi:Complemento><nomina12:Nomina xmlns:nomina12=\"http://www.sat.gob.mx/nomina12\" "
             "xsi:schemaLocation=\"http://www.sat.gob.mx/nomina12 nomina12.xsd\" Version=\"1.2\"/>"
             "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
             "xsi:schemaLocation=\"t t.xsd\" UUID=\"U\"/></cfdi:Complemento></cfdi:Comprobante>",
         "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/3 cfdv33.xsd "
         "http://www.sat.gob.mx/nomina12 "
         "nomina12.xsd\" Version=\"3.3\" xmlns:nomina12=\"http://www.sat.gob.mx/nomina12\">"
         "<cfdi:Complemento><nomina12:Nomina Version=\"1.2\"/>"
         "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
         "xsi:schemaLocation=\"t t.xsd\" UUID=\"U\"/></cfdi:Complemento></cfdi:Comprobante>"},
        {"only the namespace, no schema location",
         kRaiz + "<cfdi:Complemento><ine:INE "
                 "xmlns:ine=\"urn:ine\"/></cfdi:Complemento></cfdi:Comprobante>",
         kRaiz.left(kRaiz.size() - 1) + " xmlns:ine=\"urn:ine\"><cfdi:Complemento><ine:INE/>"
                                        "</cfdi:Complemento></cfdi:Comprobante>"},
        {"iedu inside a concept, no Complemento",
         kRaiz + "<cfdi:Conceptos><cfdi:Concepto><cfdi:ComplementoConcepto><iedu:instEducativas "
                 "xmlns:iedu=\"urn:iedu\" xsi:schemaLocation=\"urn:iedu iedu.xsd\" CURP=\"X\"/>"
                 "</cfdi:ComplementoConcepto></cfdi:Concepto></cfdi:Conceptos></cfdi:Comprobante>",
         "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/3 cfdv33.xsd urn:iedu iedu.xsd\" "
         "Version=\"3.3\" xmlns:iedu=\"urn:iedu\"><cfdi:Conceptos><cfdi:Concepto>"
         "<cfdi:ComplementoConcepto><iedu:instEducativas CURP=\"X\"/></cfdi:ComplementoConcepto>"
         "</cfdi:Concepto></cfdi:Conceptos></cfdi:Comprobante>"},
        {"not XML", "<cfdi:Comprobante><sin cerrar", "<cfdi:Comprobante><sin cerrar"},
    };
    // Every case runs twice: a second pass over the first pass's output must return it unchanged.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString una = CorrigeNamespacesComplemento(c.entrada);
        // Compared as std::string so that a mismatch prints both texts in full.
        EXPECT_EQ(una.toStdString(), c.salida.toStdString());
        EXPECT_EQ(CorrigeNamespacesComplemento(una), una) << "a second run moves nothing";
    }
}

// NormalizaArchivoXML rewrites the file in place and returns whether it succeeded.
TEST(NormalizaArchivoTest, IndentsWithTheDeclarationAndIsStable) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("a.xml");
    // One QFile object is reopened for each write and each read; WriteOnly truncates what was
    // written before.
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?>\n<r>  <a><b/></a><c>texto</c>\n</r>");
    f.close();
    ASSERT_TRUE(cfdi::NormalizaArchivoXML(ruta));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray una = f.readAll();
    f.close();
    // The expected form has three leading bytes and the declaration rewritten with single quotes
    // and encoding UTF-8. Lines end in CRLF with two spaces per level. The whitespace-only text
    // before a is dropped, while texto stays inline inside c.
    EXPECT_EQ(una.toStdString(),
              "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\r\n<r>\r\n  <a>\r\n    <b/>\r\n"
              "  </a>\r\n  <c>texto</c>\r\n</r>");
    // A second normalization must produce the same bytes.
    ASSERT_TRUE(cfdi::NormalizaArchivoXML(ruta));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), una);
    f.close();

    // A file that is not XML is left as it was.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no es <xml");
    f.close();
    // Unparseable content still yields true, and the bytes stay as written.
    EXPECT_TRUE(cfdi::NormalizaArchivoXML(ruta));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "no es <xml");
}

}  // namespace
