// The checks the other tests lean on catch what they are there for: a good generated receipt passes
// them, and the same receipt with a wrong total, a broken seal, or a seal over an original string
// other than the SAT's transformation's fails them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "NominaPrueba.h"
#include "SatTools.h"
#include "payroll/GeneraArchivoXML40.h"
#include "platform/PkiCertificate.h"
#include "platform/PkiKey.h"
#include "platform/PkiSign.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "support/Lectores.h"
#include "support/QuienDonde.h"

namespace {

using namespace nominaprueba;
namespace pki = platform::pki;

TEST(MontoNomina, AmountsAreReadAndAddedExactly) {
    using reglasnomina::leeMonto;
    // Ten times 0.1 is exactly 1, as no binary fraction would give it.
    reglasnomina::Monto suma;
    // A default Monto is the start of the sum here: ten additions of 0.1 must equal 1 exactly.
    for (int i = 0; i < 10; ++i) suma = suma + *leeMonto("0.1");
    EXPECT_EQ(suma, *leeMonto("1"));
    // Six decimals survive subtraction: 19499.25 − 0.000001 reads back as 19499.249999, not a
    // rounded value.
    EXPECT_EQ((*leeMonto("19499.25") - *leeMonto("0.000001")).texto(), "19499.249999");
    EXPECT_EQ(leeMonto("-3550.75")->texto(), "-3550.75");
    // decimales records the digits as typed, so the trailing zero of "5000.10" counts and gives 2.
    EXPECT_EQ(leeMonto("5000.10")->decimales, 2);
    // Rejected: empty text, an exponent, seven decimals (six are accepted above), a leading blank,
    // a bare point on either side, a thousands separator and NaN.
    for (const char* malo : {"", "1e3", "1.1234567", " 5", "5.", ".5", "1,000.00", "NaN"})
        EXPECT_FALSE(leeMonto(malo).has_value()) << malo;
}

// SetUp runs the whole road for the rich receipt in its required order, string then seal then XML,
// and keeps the written text in bueno; the tests damage copies of that text, never the file
// itself.
class HerramientasSatTest : public BaseNomina {
protected:
    void SetUp() override {
        BaseNomina::SetUp();
        recibo = reciboRico(QStringLiteral("NOM"), 1);
        registraSerie(recibo.serie);
        guarda(recibo);
        ASSERT_TRUE(
            seal::GeneraCadenaOriginal40(db, recibo.serie, recibo.folio, test::kAutoria).ok);
        ASSERT_TRUE(seal::GeneraSello(db, datos, recibo.serie, recibo.folio).ok);
        ASSERT_TRUE(payroll::GeneraArchivoXML40(db, datos, recibo.serie, recibo.folio).ok);
        QFile f(rutaXml(recibo));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        bueno = QString::fromUtf8(f.readAll());
    }

    // The receipt with one attribute of the first `elemento` set to `valor`.
    static QString cambia(const QString& xml, const QString& elemento, const QString& atributo,
                          const QString& valor) {
        // Group 1 runs from the element's opening through `atributo="` and group 2 is the closing
        // quote; quoted values are skipped whole so a '>' inside one does not end the tag. \b
        // keeps "nomina12:Percepcion" from matching "nomina12:Percepciones", and the \s before the
        // name keeps "Total" from matching inside "SubTotal".
        const QRegularExpression re(
            QStringLiteral("(<%1\\b(?:[^>\"]|\"[^\"]*\")*\\s%2=\")[^\"]*(\")")
                .arg(elemento, atributo));
        const auto m = re.match(xml);
        EXPECT_TRUE(m.hasMatch()) << elemento.toStdString() << "@" << atributo.toStdString();
        // Only the matched span is rebuilt, so other attributes and later elements keep their
        // exact text.
        return QString(xml).replace(m.capturedStart(), m.capturedLength(),
                                    m.captured(1) + valor + m.captured(2));
    }
    // Same pattern as cambia, returning the value of that attribute on the first matching element.
    static QString atributo(const QString& xml, const QString& elemento, const QString& nombre) {
        const auto m =
            QRegularExpression(QStringLiteral("<%1\\b(?:[^>\"]|\"[^\"]*\")*\\s%2=\"([^\"]*)\"")
                                   .arg(elemento, nombre))
                .match(xml);
        EXPECT_TRUE(m.hasMatch()) << elemento.toStdString() << "@" << nombre.toStdString();
        return m.captured(1);
    }
    // Writes a damaged copy beside the good document; its path.
    QString copia(const QString& nombre, const QString& xml) {
        // Written into the fixture's folder and truncated first, so a name used again overwrites
        // the earlier copy.
        const QString ruta = dir.filePath(nombre + QStringLiteral(".xml"));
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml.toUtf8());
        return ruta;
    }
    // The receipt sealed anew, with the issuer's test key, over `cadena`.
    QString sellaCon(const QString& cadena) {
        const auto llave = pki::readPrivateKeyFile(
            satprueba::rutaCsd(QStringLiteral("EKU9003173C9.key")), kPassword);
        EXPECT_TRUE(llave);
        // Without the key the undamaged document comes back, so the test fails on the expectation
        // above instead of dereferencing an empty result.
        if (!llave) return bueno;
        // Only Sello changes; Certificado and NoCertificado still name the issuer's certificate,
        // so the signature is genuine and only the signed string differs.
        return cambia(bueno, QStringLiteral("cfdi:Comprobante"), QStringLiteral("Sello"),
                      pki::sealUtf8(*llave, cadena));
    }

    Recibo recibo;
    QString bueno;
};

TEST_F(HerramientasSatTest, TheGeneratedReceiptPassesEveryCheck) {
    const QString xml = rutaXml(recibo);
    const auto validacion = satprueba::valida(xml);
    EXPECT_EQ(validacion.codigo, 0) << validacion.texto.toStdString();
    EXPECT_EQ(satprueba::cadena(xml),
              uno("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'NOM' AND FOLIO = 1"));
    const auto sello = satprueba::verificaSello(xml);
    EXPECT_EQ(sello.codigo, 0);
    EXPECT_TRUE(sello.texto.contains("Verified OK")) << sello.texto.toStdString();
    const auto reglas = satprueba::reglasNomina(xml);
    EXPECT_EQ(reglas.codigo, 0) << reglas.texto.toStdString();
    // The sample is copied only when every check above passed.
    if (!HasFailure())
        lectores::copiaMuestra(xml, {},
                               QStringLiteral("herramientas-") + QFileInfo(xml).fileName());
}

// A wrong amount keeps the schema's shape, so only the payroll rules catch it.
TEST_F(HerramientasSatTest, AWrongTotalBreaksThePayrollRules) {
    struct Dano {
        const char* nombre;
        const char* elemento;
        const char* atributo;
        const char* regla;
    };
    // Each row names the element and attribute to raise and the rule id the report must name; two
    // damages may expect the same rule, as TotalOtrosPagos and the OtroPago Importe both do.
    const Dano danos[] = {
        {"Total", "cfdi:Comprobante", "Total", "NOM109"},
        {"SubTotal", "cfdi:Comprobante", "SubTotal", "NOM106"},
        {"Descuento", "cfdi:Comprobante", "Descuento", "NOM107"},
        {"ValorUnitario", "cfdi:Concepto", "ValorUnitario", "NOM146"},
        {"Importe", "cfdi:Concepto", "Importe", "NOM147"},
        {"DescuentoConcepto", "cfdi:Concepto", "Descuento", "NOM148"},
        {"TotalPercepciones", "nomina12:Nomina", "TotalPercepciones", "NOM157"},
        {"TotalDeducciones", "nomina12:Nomina", "TotalDeducciones", "NOM159"},
        {"TotalOtrosPagos", "nomina12:Nomina", "TotalOtrosPagos", "NOM160"},
        {"TotalSueldos", "nomina12:Percepciones", "TotalSueldos", "NOM190"},
        {"TotalGravado", "nomina12:Percepciones", "TotalGravado", "NOM193"},
        {"ImporteExento", "nomina12:Percepcion", "ImporteExento", "NOM194"},
        {"TotalImpuestosRetenidos", "nomina12:Deducciones", "TotalImpuestosRetenidos", "NOM211"},
        {"TotalOtrasDeducciones", "nomina12:Deducciones", "TotalOtrasDeducciones",
         "X-OTRASDEDUCCIONES"},
        {"ImporteOtroPago", "nomina12:OtroPago", "Importe", "NOM160"},
    };
    for (const Dano& d : danos) {
        SCOPED_TRACE(d.nombre);
        // One cent more than the generated amount.
        const auto actual = reglasnomina::leeMonto(atributo(bueno, d.elemento, d.atributo));
        ASSERT_TRUE(actual);
        // The cent is added with Monto arithmetic, so the new text is exact, e.g. 100.50 becomes
        // 100.51, with no binary rounding.
        const QString otro = (*actual + *reglasnomina::leeMonto("0.01")).texto();
        const QString xml = copia(d.nombre, cambia(bueno, d.elemento, d.atributo, otro));
        const auto validacion = satprueba::valida(xml);
        // The damaged copy must still pass the schema, so only the rules report below catches it.
        EXPECT_EQ(validacion.codigo, 0) << validacion.texto.toStdString();
        const auto reglas = satprueba::reglasNomina(xml);
        EXPECT_EQ(reglas.codigo, 1);
        // The colon after the id keeps one id from being matched inside a longer id that begins
        // with it.
        EXPECT_TRUE(reglas.texto.contains(QString::fromLatin1(d.regla) + ':'))
            << reglas.texto.toStdString();
    }
    // An amount with more decimals than the peso has.
    const QString tresDecimales =
        copia("TresDecimales",
              cambia(bueno, "cfdi:Comprobante", "Total",
                     atributo(bueno, "cfdi:Comprobante", "Total") + QStringLiteral("1")));
    // Appending "1" to the total's text, e.g. 1500.00 to 1500.001, gives three decimals.
    EXPECT_TRUE(satprueba::reglasNomina(tresDecimales).texto.contains("X-DECIMALES:"));
}

TEST_F(HerramientasSatTest, ABrokenSealFailsTheSealCheck) {
    const QString sello = atributo(bueno, "cfdi:Comprobante", "Sello");
    QString otroSello = sello;
    // Switching to whichever of A and B the character is not guarantees the seal text differs at
    // index 10.
    otroSello[10] = otroSello[10] == u'A' ? u'B' : u'A';
    const auto aaa =
        pki::readCertificateFile(satprueba::rutaCsd(QStringLiteral("AAA010101AAA.cer")));
    ASSERT_TRUE(aaa);
    QFile cer(satprueba::rutaCsd(QStringLiteral("AAA010101AAA.cer")));
    ASSERT_TRUE(cer.open(QIODevice::ReadOnly));
    // The certificate goes in as the Base64 of the .cer file's bytes, the form the Certificado
    // attribute holds.
    const QString otroCertificado = QString::fromLatin1(cer.readAll().toBase64());
    // The third case swaps certificate and number together, consistent with each other, so only
    // the key behind the seal is foreign; the fourth keeps the issuer's certificate but names
    // AAA's number.
    const std::pair<const char*, QString> casos[] = {
        {"one character of the seal", cambia(bueno, "cfdi:Comprobante", "Sello", otroSello)},
        {"a datum changed after sealing", cambia(bueno, "cfdi:Receptor", "Nombre", "OTRA PERSONA")},
        {"another issuer's certificate",
         cambia(cambia(bueno, "cfdi:Comprobante", "Certificado", otroCertificado),
                "cfdi:Comprobante", "NoCertificado", aaa->number)},
        {"a certificate number that is not the certificate's",
         cambia(bueno, "cfdi:Comprobante", "NoCertificado", aaa->number)},
    };
    int n = 0;
    for (const auto& [nombre, texto] : casos) {
        SCOPED_TRACE(nombre);
        const auto r = satprueba::verificaSello(copia(QStringLiteral("sello%1").arg(++n), texto));
        EXPECT_NE(r.codigo, 0);
        EXPECT_FALSE(r.texto.contains("Verified OK")) << r.texto.toStdString();
    }
}

// A seal over a string the SAT's transformation does not derive from the document fails, however
// good the signature itself: the check derives the string itself.
TEST_F(HerramientasSatTest, ASealOverAnotherOriginalStringFailsTheSealCheck) {
    const QString sat = satprueba::cadena(rutaXml(recibo));
    // The derived string must carry the outer bars and version, so the cases below edit a real
    // string.
    ASSERT_TRUE(sat.startsWith("||4.0|") && sat.endsWith("||")) << sat.toStdString();
    // The same signing over the SAT's own string holds: what fails below is the string alone.
    const auto propio = satprueba::verificaSello(copia("propio", sellaCon(sat)));
    EXPECT_TRUE(propio.texto.contains("Verified OK")) << propio.texto.toStdString();

    // The rich receipt's name, with markup characters and typographic quotes, appears in the
    // derived string collapsed and unescaped; the cases below replace exactly this text.
    ASSERT_TRUE(sat.contains("|José Ñúñez & “Hijos” <Pérez> O’Brien|")) << sat.toStdString();
    const std::pair<const char*, QString> casos[] = {
        // The name as typed, its double blank not collapsed as the transformation does.
        {"blanks kept", QString(sat).replace("|José Ñúñez", "|José  Ñúñez")},
        // The name escaped as the XML holds it.
        {"escaped text", QString(sat).replace("& “Hijos” <Pérez>", "&amp; “Hijos” &lt;Pérez&gt;")},
        {"a field left out", QString(sat).replace("|CN01|", "|")},
        {"without the closing bars", sat.chopped(1)},
    };
    int n = 0;
    for (const auto& [nombre, cadena] : casos) {
        SCOPED_TRACE(nombre);
        // Each variant must really differ, otherwise a replacement that found nothing would make
        // the case prove nothing.
        ASSERT_NE(cadena, sat);
        const QString xml = copia(QStringLiteral("cadena%1").arg(++n), sellaCon(cadena));
        // The file's data, and so the string the check derives, are unchanged; only the Sello
        // attribute was replaced.
        EXPECT_EQ(satprueba::cadena(xml), sat);
        const auto r = satprueba::verificaSello(xml);
        EXPECT_NE(r.codigo, 0);
        EXPECT_FALSE(r.texto.contains("Verified OK")) << r.texto.toStdString();
    }
}

// The payroll rules reach beyond the sums: the nodes some keys require, and the bank account.
TEST_F(HerramientasSatTest, TheRulesCatchMissingNodesAndAWrongAccount) {
    // Each case pairs a damaged document with the id its report must contain; the first replaces
    // every TipoPercepcion 019 with 038 and expects NOM204.
    const std::tuple<const char*, QString, const char*> casos[] = {
        {"overtime without its perception",
         QString(bueno).replace(QRegularExpression("TipoPercepcion=\"019\""),
                                "TipoPercepcion=\"038\""),
         "NOM204"},
        {"CLABE with a wrong control digit",
         cambia(bueno, "nomina12:Receptor", "CuentaBancaria", "002180700123456787"), "NOM184"},
        {"an account of twelve digits",
         cambia(bueno, "nomina12:Receptor", "CuentaBancaria", "123456789012"), "NOM182"},
        {"no payroll complement", QString(bueno).replace("nomina12:Nomina", "nomina12:Otra"),
         "X-ESTRUCTURA"},
    };
    int n = 0;
    for (const auto& [nombre, texto, regla] : casos) {
        SCOPED_TRACE(nombre);
        const auto r = satprueba::reglasNomina(copia(QStringLiteral("reglas%1").arg(++n), texto));
        EXPECT_EQ(r.codigo, 1);
        // Here the id is searched without a colon, so any mention of it in the report suffices.
        EXPECT_TRUE(r.texto.contains(QString::fromLatin1(regla))) << r.texto.toStdString();
    }
    // A path with no file also ends with code 1, so a missing copy cannot pass as clean.
    EXPECT_EQ(satprueba::reglasNomina(dir.filePath("no-existe.xml")).codigo, 1);
}

}  // namespace
