// The edge cases of a CFDI 3.3 receipt's values, in the stored original string and in the XML
// alike: the XML written for the sealed document reads, through the SAT's transformation, as the
// very string that was stored.
#include <QVariant>

#include "Cfdi33Prueba.h"
#include "cfdi33/GeneraArchivoXML33.h"

namespace {

using namespace cfdi33prueba;

// Before each test, series "C" is registered and approved, so every receipt here can be sealed and
// written.
class CasosCfdi33Test : public BaseCfdi33 {
protected:
    void SetUp() override {
        BaseCfdi33::SetUp();
        registraSerie("C");
        aprueba("C");
    }

    // The receipt saved, sealed and written (not stamped); its file, whose transformation must
    // be the stored string.
    QString escribe(const Recibo& r) {
        sella(r, false);
        const auto escrito = cfdi33::GeneraArchivoXML33(db, datos, r.serie, r.folio);
        EXPECT_TRUE(escrito.ok) << escrito.mensaje.toStdString();
        // The central rule: the SAT transformation of the written file must match the stored
        // original string exactly.
        EXPECT_EQ(satprueba::cadena(rutaXml(r)), cadenaGuardada(r));
        return rutaXml(r);
    }

    // Each test increments this before building a receipt, so every case in a test gets its own
    // folio above 100.
    long long folio_ = 100;
};

// " PESOS ", "P" and "MXN" become MXN with no TipoCambio. Lowercase "pesos" is kept as written and
// gets a rate. U and DOLARES become USD and E becomes EUR. NULL gives an empty code. The stored
// 18.2456 is written as 18.25.
TEST_F(CasosCfdi33Test, CurrencyRuleGivesTheSameCodeAndRateInStringAndXml) {
    const struct {
        QVariant moneda;
        const char* codigo;
        const char* tipoCambio;
    } casos[] = {
        {" PESOS ", "MXN", "<ninguno>"}, {"P", "MXN", "<ninguno>"},   {"pesos", "pesos", "18.25"},
        {"MXN", "MXN", "<ninguno>"},  // as the capture stores pesos
        {"U", "USD", "18.25"},           {"DOLARES", "USD", "18.25"}, {"E", "EUR", "18.25"},
        {QVariant(), "", "18.25"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.moneda.toString().toStdString());
        Recibo r = minimo33("C", ++folio_);
        pon(r.nomina, "MONEDA", caso.moneda);
        pon(r.nomina, "TIPOCAMBIO", "18.2456");
        const Documento d(escribe(r));
        // "<ninguno>" is what the expectations use for an attribute that is not written.
        EXPECT_EQ(Documento::attr(d.raiz(), "Moneda"), caso.codigo);
        EXPECT_EQ(Documento::attr(d.raiz(), "TipoCambio"), caso.tipoCambio);
        // The string carries the same code right after the 5000.00 subtotal, so the string and the
        // XML apply one rule.
        EXPECT_TRUE(cadenaGuardada(r).contains(QStringLiteral("|5000.00|%1|").arg(caso.codigo)));
    }
}

// DESCUENTO holds 999 and is ignored. A 0.004 deduction rounds to 0.00, so no Descuento is
// written. 0.005 rounds to 0.01, giving 5000.00 - 0.01 = 4999.99. 150.5 gives 150.50 and 4849.50.
TEST_F(CasosCfdi33Test, DiscountIsTheDeductionsAsWrittenOnTheReceiptAndEveryConcept) {
    // The stored discount is not the document's: its deductions, each rounded as written, are.
    const struct {
        const char* deduccion;
        const char* escrito;
        const char* total;
    } casos[] = {{"0", "<ninguno>", "5000.00"},
                 {"0.004", "<ninguno>", "5000.00"},
                 {"0.005", "0.01", "4999.99"},
                 {"150.5", "150.50", "4849.50"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.deduccion);
        Recibo r = minimo33("C", ++folio_);
        pon(r.nomina, "DESCUENTO", "999");
        pon(r.nomina, "TOTALOTRASDEDUCCIONES", caso.deduccion);
        r.detalles.push_back({"DETNOMINADEDUCCIONES",
                              {{"PARTIDA", 1},
                               {"TIPO", "004"},
                               {"CLAVE", "004"},
                               {"CONCEPTO", "Otros"},
                               {"IMPORTEGRAVADO", caso.deduccion},
                               {"IMPORTEEXENTO", "0"}}});
        const Documento d(escribe(r));
        EXPECT_EQ(Documento::attr(d.raiz(), "Descuento"), caso.escrito);
        EXPECT_EQ(Documento::attr(d.raiz(), "SubTotal"), "5000.00");
        EXPECT_EQ(Documento::attr(d.raiz(), "Total"), caso.total);
        // The single concept carries the same Descuento as the document, and its Importe stays at
        // the full 5000.00.
        const auto concepto = d.raiz().child("cfdi:Conceptos").child("cfdi:Concepto");
        ASSERT_TRUE(concepto);
        EXPECT_EQ(Documento::attr(concepto, "Descuento"), caso.escrito);
        EXPECT_EQ(Documento::attr(concepto, "Importe"), "5000.00");
    }
}

// Contracts 01, 02 and 03 keep the employment attributes; 09, 10 and 99 drop them. An 18-digit
// account is written without Banco. Accounts of 10, 11 and 16 digits are written with Banco. A
// 12-digit account or an empty one writes neither.
TEST_F(CasosCfdi33Test, ContractKeysDropTheEmploymentDataAndAccountLengthsChooseBankAndAccount) {
    const struct {
        const char* contrato;
        const char* clabe;
        bool relacionLaboral, banco, cuenta;
    } casos[] = {
        {"01 Contrato de trabajo por tiempo indeterminado", "002180700123456788", true, false,
         true},
        {"10 Jubilación, pensión, retiro.", "1234567890", false, true, true},
        {"09 Modalidades de contratación donde no existe relación de trabajo", "12345678901", false,
         true, true},
        {"99 Otro contrato", "1234567890123456", false, true, true},
        {"02 Contrato de trabajo para obra determinada", "123456789012", true, false, false},
        {"03 Contrato de trabajo por tiempo determinado", " 002180700123456788 ", true, false,
         true},
        {"01 Contrato de trabajo por tiempo indeterminado", "", true, false, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.contrato) + " / " + caso.clabe);
        Recibo r = minimo33("C", ++folio_);
        pon(r.nomina, "TIPOCONTRATO", caso.contrato);
        pon(r.nomina, "CLABE", caso.clabe);
        const Documento d(escribe(r));
        const auto receptor =
            d.raiz().child("cfdi:Complemento").child("nomina12:Nomina").child("nomina12:Receptor");
        ASSERT_TRUE(receptor);
        for (const char* laboral : {"NumSeguridadSocial", "FechaInicioRelLaboral", "Antigüedad",
                                    "RiesgoPuesto", "SalarioDiarioIntegrado"})
            EXPECT_EQ(bool(receptor.attribute(laboral)), caso.relacionLaboral) << laboral;
        EXPECT_EQ(bool(receptor.attribute("Banco")), caso.banco);
        EXPECT_EQ(bool(receptor.attribute("CuentaBancaria")), caso.cuenta);
        // The account is expected trimmed, so the 18 digits with blanks around them still count as
        // 18.
        if (caso.cuenta)
            EXPECT_EQ(Documento::attr(receptor, "CuentaBancaria"),
                      QString::fromUtf8(caso.clabe).trimmed());
        // TipoContrato is the description's first two characters.
        EXPECT_EQ(Documento::attr(receptor, "TipoContrato"),
                  QString::fromUtf8(caso.contrato).left(2));
    }
}

// Related documents are written only when the flag is 1 and rows exist. Flags 0, 2 and NULL, or a
// flag of 1 with no rows, write nothing.
TEST_F(CasosCfdi33Test, RelatedDocumentsGoUnderTheFirstRowsTypeOnlyWhenFlagged) {
    const QString uno = QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF");
    const QString dos = QStringLiteral("A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D");
    const struct {
        QVariant bandera;
        bool conFilas;
        const char* tipo;  // nullptr: no related documents
    } casos[] = {
        {1, true, "04"},    {1, false, nullptr},         {0, true, nullptr},
        {2, true, nullptr}, {QVariant(), true, nullptr},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.bandera.toString().toStdString() + (caso.conFilas ? " con filas" : ""));
        Recibo r = minimo33("C", ++folio_);
        pon(r.nomina, "COMP_RELACIONADOS", caso.bandera);
        if (caso.conFilas) {
            inserta("COMP_RELACIONADOS", {{"FOLIO", r.folio},
                                          {"SERIE", r.serie},
                                          {"TIPORELACION", "04 Sustitución de los CFDI previos"},
                                          {"UUID", " " + uno + " "}});
            inserta("COMP_RELACIONADOS", {{"FOLIO", r.folio},
                                          {"SERIE", r.serie},
                                          {"TIPORELACION", "01 Nota de crédito"},
                                          {"UUID", dos}});
        }
        const Documento d(escribe(r));
        const auto relacionados = d.raiz().child("cfdi:CfdiRelacionados");
        ASSERT_EQ(bool(relacionados), caso.tipo != nullptr);
        if (!caso.tipo) continue;
        // Although the two rows have different relation types, there is one group, and its type
        // comes from the first row.
        EXPECT_FALSE(relacionados.next_sibling("cfdi:CfdiRelacionados"));
        EXPECT_EQ(Documento::attr(relacionados, "TipoRelacion"), caso.tipo);
        QStringList uuids;
        for (const auto n : relacionados.children("cfdi:CfdiRelacionado"))
            uuids << Documento::attr(n, "UUID");
        // Both UUIDs are listed in row order. The first one's surrounding blanks are trimmed away.
        EXPECT_EQ(uuids, QStringList({uno, dos}));
    }
}

// An empty or blank name means the series' own folder. A path ending in "/" gets the usual file
// name in that folder. Any other path is used exactly as given, with no .xml added.
TEST_F(CasosCfdi33Test, OutputNameIsTheSeriesFolderAFolderOrExactlyTheFileGiven) {
    const QString carpeta = dir.filePath("elegida");
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const struct {
        QString archivo, esperado;  // esperado relative to the test folder; empty: rutaXml
    } casos[] = {
        {"", ""},
        {"   ", ""},
        {carpeta + "/", "elegida/%1"},
        {carpeta + "/Recibo de Ana.xml", "elegida/Recibo de Ana.xml"},
        {carpeta + "/sin extension", "elegida/sin extension"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.archivo.toStdString());
        const Recibo r = minimo33("C", ++folio_);
        sella(r, false);
        // The default file name; the "%1" of a folder case is replaced with it.
        const QString base = QFileInfo(rutaXml(r)).fileName();
        const QString esperado = caso.esperado.isEmpty()
                                     ? rutaXml(r)
                                     : dir.filePath(QString(caso.esperado).replace("%1", base));
        const auto escrito = cfdi33::GeneraArchivoXML33(db, datos, r.serie, r.folio, caso.archivo);
        ASSERT_TRUE(escrito.ok) << escrito.mensaje.toStdString();
        ASSERT_TRUE(QFile::exists(esperado)) << esperado.toStdString();
        EXPECT_EQ(satprueba::cadena(esperado), cadenaGuardada(r));
        // A file written elsewhere must not also leave a copy in the default place.
        if (esperado != rutaXml(r)) EXPECT_FALSE(QFile::exists(rutaXml(r)));
    }
}

TEST_F(CasosCfdi33Test, EmptyNamesAreLeftOutOfStringAndXmlAlike) {
    // Clears the contributor's name, so the issuer has no name to write.
    ejecuta("UPDATE VARSIS SET CONTRIBUYENTE = NULL");
    Recibo r = minimo33("C", ++folio_);
    // The receiver's name is only blanks and parentheses, and the test expects it to be treated as
    // empty.
    pon(r.nomina, "NOMBRE", " ( ) ");
    const QString xml = escribe(r);
    const Documento d(xml);
    EXPECT_FALSE(d.raiz().child("cfdi:Emisor").attribute("Nombre"));
    EXPECT_FALSE(d.raiz().child("cfdi:Receptor").attribute("Nombre"));
    // Besides matching the string, the file must pass validation with code 0.
    const auto validacion = satprueba::valida(xml);
    EXPECT_EQ(validacion.codigo, 0) << validacion.texto.toStdString();
}

// Double spaces collapse to one and curly quotes become the plain apostrophe. The &, <, > and "
// characters survive in the attribute values while the file stays well formed. The regime is
// reduced to its key, "601".
TEST_F(CasosCfdi33Test, TextsAreCleanedAlikeAndTheFileStaysWellFormed) {
    Recibo r = rico33("C", ++folio_);
    pon(r.concepto, "DESCRIPCION", "Pago  de nómina ’extra’ & <bono> \"anual\"");
    pon(r.concepto, "UNIDAD", "ACT");
    pon(r.nomina, "REGIMEN", "601 General de Ley Personas Morales");
    const QString xml = escribe(r);
    const Documento d(xml);
    ASSERT_TRUE(d.raiz());
    const auto concepto = d.raiz().child("cfdi:Conceptos").child("cfdi:Concepto");
    EXPECT_EQ(Documento::attr(concepto, "Descripcion"),
              "Pago de nómina 'extra' & <bono> \"anual\"");
    EXPECT_EQ(Documento::attr(d.raiz().child("cfdi:Emisor"), "Nombre"),
              "Escuela Kemper Urgate & Hijos <Ñandú> \"Ávila\" O'Neil");
    EXPECT_EQ(Documento::attr(d.raiz().child("cfdi:Emisor"), "RegimenFiscal"), "601");
    EXPECT_EQ(Documento::attr(d.raiz().child("cfdi:Receptor"), "UsoCFDI"), "P01");
    EXPECT_EQ(Documento::attr(d.raiz(), "LugarExpedicion"), "42501");
    // One apostrophe, as the string stored it.
    EXPECT_TRUE(cadenaGuardada(r).contains("|Pago de nómina 'extra' & <bono> \"anual\"|"));
}

}  // namespace
