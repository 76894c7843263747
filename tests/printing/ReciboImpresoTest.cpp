// The printed payroll receipt judged against its stamped XML by poppler and zbarimg.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>
#include <iostream>
#include <optional>
#include <pugixml.hpp>

#include "NominaPrueba.h"
#include "SatTools.h"
#include "company/ImagenesEmpresa.h"
#include "payroll/GeneraArchivoXML40.h"
#include "payroll/GeneraXMLTimbrado40.h"
#include "platform/NumberFormat.h"
#include "platform/PkiCertificate.h"
#include "platform/PkiKey.h"
#include "platform/PkiSign.h"
#include "platform/Qr.h"
#include "platform/ReportText.h"
#include "platform/Settings.h"
#include "printing/ARPDFNOMINA.h"
#include "printing/ARPDFNOMINA40.h"
#include "printing/ImprimeReciboNomina.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"
#include "schema/IndicesSerieFolio.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "shell/AltaContribuyente.h"
#include "shell/IniciaProyectoImporte.h"
#include "shell/ModEstandarBorraNomina.h"
#include "shell/Session.h"
#include "support/Lectores.h"
#include "support/LogoEnImagenes.h"
#include "support/MotorPrueba.h"
#include "support/OtroUsuario.h"
#include "support/ProcesoPropio.h"
#include "support/QuienDonde.h"

using namespace nominaprueba;
namespace pki = platform::pki;

namespace {

// The UUID every stamp in these tests carries. Tests that stamp more than one receipt drop the
// unique UUID index for that reason.
const QString kUuid = QStringLiteral("6F1B1D2A-3C4E-4F50-8A9B-0C1D2E3F4A5B");

// One concept, three perceptions, three deductions, other payment 002 with its subsidy row.
Recibo reciboTipico(const QString& serie, long long folio) {
    // Totals agree with the detail rows. Perceptions 5000+300+200 = 5500, plus other payments 150,
    // give SUBTOTAL 5650. Deductions 450.5+600.25+100 = 1150.75 go in DESCUENTO, and TOTAL is 5650
    // − 1150.75 = 4499.25. Taxed 5000+300 = 5300, exempt 200. Withheld tax is the 002 row, 600.25;
    // the other deductions are 450.5+100 = 550.5.
    Recibo r = reciboMinimo(serie, folio);
    for (const auto& [c, v] : Fila{{"SUBTOTAL", "5650"},
                                   {"DESCUENTO", "1150.75"},
                                   {"TOTAL", "4499.25"},
                                   {"TOTALPERCEPCIONES", "5500"},
                                   {"TOTALDEDUCCIONES", "1150.75"},
                                   {"TOTALOTROSPAGOS", "150"},
                                   {"TOTALSUELDOS", "5500"},
                                   {"TOTALGRAVADOPERCEPCIONES", "5300"},
                                   {"TOTALEXENTOPERCEPCIONES", "200"},
                                   {"TOTALOTRASDEDUCCIONES", "550.5"},
                                   {"TOTALIMPRETENIDOS", "600.25"}})
        pon(r.nomina, c, v);
    pon(r.concepto, "PRECIO", "5650");
    pon(r.concepto, "IMPORTE", "5650");
    // Each line uses its type as its key too, so its printed line starts with that code.
    const auto linea = [](int partida, const char* tipo, const char* concepto, const char* gravado,
                          const char* exento) {
        return Fila{{"PARTIDA", partida},
                    {"TIPO", tipo},
                    {"CLAVE", tipo},
                    {"CONCEPTO", concepto},
                    {"IMPORTEGRAVADO", gravado},
                    {"IMPORTEEXENTO", exento}};
    };
    const QString p = QStringLiteral("DETNOMINAPERCEPCIONES"),
                  d = QStringLiteral("DETNOMINADEDUCCIONES");
    // Each detail table numbers its own partidas from 1; the pair's first member names the table.
    r.detalles = {
        {p, linea(1, "001", "Sueldo", "5000", "0")},
        {p, linea(2, "010", "Premios por puntualidad", "300", "0")},
        {p, linea(3, "049", "Premios por asistencia", "0", "200")},
        {d, linea(1, "001", "Seguridad social", "450.5", "0")},
        {d, linea(2, "002", "ISR", "600.25", "0")},
        {d, linea(3, "004", "Otros", "100", "0")},
        {"DETNOMINASUBSIDIOALEMPLEO",
         {{"PARTIDA", 1},
          {"PARTIDAPADRE", 1},
          {"TIPOOTROPAGO", "002"},
          {"SUBSIDIOCAUSADO", "200"}}},
        {"DETNOMINAPERCEPCIONESOTROSPAGOS",
         {{"PARTIDA", 1},
          {"TIPOOTROPAGO", "002"},
          {"CLAVE", "002"},
          {"CONCEPTO", "Subsidio para el empleo"},
          {"IMPORTE", "150"}}},
    };
    return r;
}

// Rows of a SAT catalogue file: id, then text.
QList<QStringList> catalogo(const QString& archivo) {
    // Reads a SAT catalogue CSV. The first line is a header and is skipped; fields split on commas
    // outside double quotes, and the quote characters themselves are dropped. A file that cannot
    // be opened records a non-fatal failure and yields no rows, so setup goes on with empty
    // catalogues.
    QList<QStringList> filas;
    QFile f(satprueba::carpetaSat() + QStringLiteral("/catalogos/") + archivo);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing SAT catalogue " << f.fileName().toStdString();
        return filas;
    }
    QTextStream in(&f);
    in.readLine();
    while (!in.atEnd()) {
        const QString linea = in.readLine();
        QStringList campos;
        QString actual;
        bool comillas = false;
        for (const QChar ch : linea) {
            if (ch == u'"')
                comillas = !comillas;
            else if (ch == u',' && !comillas)
                campos << actual, actual.clear();
            else
                actual += ch;
        }
        // The text after the last comma is the final field, so "601,General" gives two fields.
        campos << actual;
        filas << campos;
    }
    return filas;
}

QString atributo(const QString& xml, const QString& elemento, const QString& nombre) {
    // Finds the first element with that tag holding the attribute after whitespace, and returns
    // its raw text with entities undecoded. On no match it returns "<sin tag@attr>", a text the
    // PDF never holds, so a check built on it fails and names the field.
    const QRegularExpression re(
        QStringLiteral("<%1\\b[^>]*\\s%2=\"([^\"]*)\"").arg(elemento, nombre));
    const auto m = re.match(xml);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<sin %1@%2>").arg(elemento, nombre);
}

QString desescapa(QString t) {
    // "&amp;" is replaced last so an escaped entity stays literal: "&amp;lt;" becomes "&lt;", not
    // "<".
    return t.replace("&quot;", "\"")
        .replace("&lt;", "<")
        .replace("&gt;", ">")
        .replace("&apos;", "'")
        .replace("&amp;", "&");
}

class ReciboImpresoTest : public BaseNomina {
protected:
    void SetUp() override {
        // Adds the branch, the company address and phone the heading prints, an empty logo, the
        // registered RFC, and catalogue rows for just the keys these receipts use. descripciones
        // keeps each "key - text" line for the print checks.
        BaseNomina::SetUp();
        // Regime 601 belongs to the branch; the stamped print must take the issuer's regime from
        // the document instead.
        inserta("SUCURSALES", {{"SUCURSAL", kSucursal},
                               {"CIUDAD", "TOLUCA"},
                               {"ESTADO", "MEXICO"},
                               {"REGIMEN", "601"}});
        // The heading prints these as "AV. JUAREZ 10 COL. CENTRO" and "TEL:(722) 2150000". An
        // empty LOGOTIPO means no logo unless a test sets one.
        ejecuta(
            "UPDATE VARSIS SET DIRECCION = 'AV. JUAREZ 10', COLONIA = 'CENTRO', CIUDAD = 'TOLUCA', "
            "ESTADO = 'MEXICO', LADA = '722', TELEFONO = '2150000', LOGOTIPO = ''");
        // The session's registered RFC, the same one the stamped XML names as issuer.
        shell::session().sRFCRegistrado = QStringLiteral("EKU9003173C9");
        const std::tuple<const char*, const char*, const char*, const char*, QStringList> cats[] = {
            {"cfdi_40_regimenes_fiscales.csv",
             "CAT_REGIMENFISCAL",
             "C_REGIMENFISCAL",
             "DESCRIPCION",
             {"601", "605", "622"}},
            {"cfdi_40_usos_cfdi.csv", "CAT_USOCFDI", "C_USOCFDI", "DESCRIPCION", {"CN01"}},
            {"cfdi_40_metodos_pago.csv", "CAT_METODOPAGO", "C_METODOPAGO", "DESCRIPCION", {"PUE"}},
            {"cfdi_40_monedas.csv", "CAT_MONEDA", "C_MONEDA", "DESCRIPCION", {"MXN"}},
            {"cfdi_40_objetos_impuestos.csv",
             "CAT_OBJETOIMP",
             "C_OBJETOIMP",
             "DESCRIPCION",
             {"01"}},
            {"cfdi_40_tipos_comprobantes.csv",
             "CAT_TIPODECOMPROBANTE",
             "C_TIPODECOMPROBANTE",
             "DESCRIPCION",
             {"N"}},
            {"cfdi_40_claves_unidades.csv", "CAT_CLAVEUNIDAD", "C_CLAVEUNIDAD", "NOMBRE", {"ACT"}}};
        for (const auto& [archivo, tabla, clave, texto, ids] : cats)
            for (const QStringList& f : catalogo(QString::fromLatin1(archivo)))
                if (ids.contains(f.value(0))) {
                    inserta(tabla, {{clave, f.value(0)}, {texto, f.value(1)}});
                    descripciones << f.value(0) + " - " + f.value(1);
                }
        // Product keys are not among the SAT files here.
        inserta("CAT_CLAVEPRODSERV",
                {{"C_CLAVEPRODSERV", "84111505"},
                 {"DESCRIPCION", "Servicios de contabilidad de sueldos y salarios"}});
        // Recorded by hand, since this catalogue is not read from a file.
        descripciones << "84111505 - Servicios de contabilidad de sueldos y salarios";
    }

    // Saves the receipt and writes its sealed CFDI 4.0 XML as the generation does.
    void generaSellado(const Recibo& r) {
        // Registers the series and saves the rows. Then it sets the payment method, place of issue
        // and receiver's regime, and the concept's unit, product key, tax object and text, all of
        // which the 4.0 XML carries.
        registraSerie(r.serie);
        guarda(r);
        ejecuta(
            "UPDATE NOMINAS SET METODOPAGO = 'PUE', LUGAREXPEDICION = '42501', "
            "REGIMENFISCALRECEPTOR = '605' WHERE SERIE = ? AND FOLIO = ?",
            {r.serie, r.folio});
        ejecuta(
            "UPDATE DETNOMINA SET UNIDAD = 'ACT', ARTICULO = '84111505', OBJETOIMP = '01', "
            "DESCRIPCION = 'Pago de nómina' WHERE SERIE = ? AND FOLIO = ?",
            {r.serie, r.folio});
        // Order matters: the seal is made over the original string, and the XML carries the seal,
        // so each step needs the one before it.
        EXPECT_TRUE(seal::GeneraCadenaOriginal40(db, r.serie, r.folio, test::kAutoria).ok);
        EXPECT_TRUE(seal::GeneraSello(db, datos, r.serie, r.folio).ok);
        EXPECT_TRUE(payroll::GeneraArchivoXML40(db, datos, r.serie, r.folio).ok);
    }

    // A test stamp over the document's seal, stored as the stamping stores it (with the QR
    // picture of the verification text when `conImagen`). Returns the stamp element.
    QString guardaTimbre(const Recibo& r, bool conImagen) {
        // The stamp covers the seal already stored for the document, so the document must be
        // sealed first. The string "||1.1|uuid|date|provider RFC|seal|certificate||" is signed
        // with the test CSD key as the SAT seal. cadenaTimbre, selloSat and verificacion keep
        // these values for later checks.
        const QString sello = uno(
            "SELECT SELLO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?", {r.serie, r.folio});
        const auto certificado = pki::readCertificateFile(satprueba::rutaCsd("AAA010101AAA.cer"));
        const auto llave =
            pki::readPrivateKeyFile(satprueba::rutaCsd("AAA010101AAA.key"), kPassword);
        EXPECT_TRUE(certificado && llave);
        // A certificate or key that cannot be read fails the test and returns an empty element,
        // storing nothing.
        if (!certificado || !llave) return {};
        const QString fecha = QStringLiteral("2024-03-15T10:06:00");
        cadenaTimbre = QStringLiteral("||1.1|%1|%2|AAA010101AAA|%3|%4||")
                           .arg(kUuid, fecha, sello, certificado->number);
        selloSat = pki::sealUtf8(*llave, cadenaTimbre);
        const QString tfd =
            QStringLiteral(
                "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                "xsi:schemaLocation=\"http://www.sat.gob.mx/TimbreFiscalDigital "
                "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/"
                "TimbreFiscalDigitalv11.xsd\" "
                "Version=\"1.1\" UUID=\"%1\" FechaTimbrado=\"%2\" RfcProvCertif=\"AAA010101AAA\" "
                "SelloCFD=\"%3\" NoCertificadoSAT=\"%4\" SelloSAT=\"%5\"/>")
                .arg(kUuid, fecha, sello, certificado->number, selloSat);
        const QString rfc =
            uno("SELECT RFC FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?", {r.serie, r.folio});
        const QString total =
            uno("SELECT TOTAL FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?", {r.serie, r.folio});
        // The verification text the QR must read back: UUID, issuer and receiver RFCs, total and
        // the seal's last 8 characters. The total uses "0.00####": 4499.25 stays "4499.25" and
        // 5650 becomes "5650.00".
        verificacion =
            QStringLiteral(
                "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=%1"
                "&re=EKU9003173C9&rr=%2&tt=%3&fe=%4")
                .arg(kUuid, rfc,
                     platform::formatNumber(*platform::Decimal::parse(total), "0.00####"),
                     sello.right(8));
        QByteArray png;
        if (conImagen) {
            // The QR of the verification text is stored as a 250×250 BMP in IMGCBBPAC. Without
            // conImagen NULL is stored, and the receipt draws the QR itself.
            QImage qr = platform::qr::encode(verificacion.toUtf8()).scaled(250, 250);
            QBuffer b(&png);
            b.open(QIODevice::WriteOnly);
            qr.save(&b, "BMP");
        }
        ejecuta(
            "UPDATE DATOSELECTRONICA SET UUID = ?, TIMBRADO = ?, SELLOSAT = ?, CERTIFICADOSAT = ?, "
            "FECHATIMBRADO = ?, IMGCBBPAC = ? WHERE SERIE = ? AND FOLIO = ?",
            {kUuid, tfd, selloSat, certificado->number, fecha,
             conImagen ? platform::db::Param(png) : platform::db::Param(nullptr), r.serie,
             r.folio});
        return tfd;
    }

    // Saves, seals, writes and stamps the receipt as the generation does. Returns the XML's path.
    QString generaTimbrado(const Recibo& r, bool conImagen = true) {
        // The stamped XML is written only after the stamp is stored, since it takes the stamp
        // element from the stored row.
        generaSellado(r);
        guardaTimbre(r, conImagen);
        EXPECT_TRUE(payroll::GeneraXMLTimbrado40(db, datos, r.serie, r.folio).ok);
        return rutaXml(r);
    }

    // The same receipt as a stamped CFDI 3.3 document of earlier years: the XML carries the
    // 3.3 attributes (payment form 99, use P01, no export or tax-object keys, no receiver's
    // address or regime), sealed over the 3.3 original string; the stored rows have no version.
    QString generaTimbrado33(const Recibo& r) {
        // Builds a 3.3 document from the 4.0 one. It rewrites namespace, schema location, version
        // and keys in the file, and re-seals it with the issuer key over the 3.3 original string.
        // It stores that seal and string and clears the stored 4.0-only fields. Only then does it
        // stamp, so the stamp covers the new seal.
        generaSellado(r);
        const QString xml = rutaXml(r);
        QFile f(xml);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QString t = QString::fromUtf8(f.readAll());
        f.close();
        t.replace("xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\"",
                  "xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\"");
        t.replace(
            "http://www.sat.gob.mx/cfd/4 http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd",
            "http://www.sat.gob.mx/cfd/3 http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv33.xsd");
        // Only the Comprobante's Version changes, and FormaPago="99" goes right after it.
        t.replace(QRegularExpression("(<cfdi:Comprobante\\b[^>]*) Version=\"4.0\""),
                  "\\1 Version=\"3.3\" FormaPago=\"99\"");
        // Removed wherever they appear, concept included.
        t.remove(QRegularExpression(
            " (Exportacion|ObjetoImp|DomicilioFiscalReceptor|RegimenFiscalReceptor)=\"[^\"]*\""));
        t.replace("UsoCFDI=\"CN01\"", "UsoCFDI=\"P01\"");
        const auto escribe = [&] {
            QFile o(xml);
            EXPECT_TRUE(o.open(QIODevice::WriteOnly | QIODevice::Truncate));
            o.write(t.toUtf8());
        };
        // Written before the original string is taken, so the SAT tools read the 3.3 text.
        escribe();
        // The original string comes from the rewritten file, so it must start with the 3.3
        // version.
        const QString cadena = satprueba::cadena(xml).trimmed();
        EXPECT_TRUE(cadena.startsWith("||3.3|")) << cadena.toStdString();
        const auto llave =
            pki::readPrivateKeyFile(satprueba::rutaCsd("EKU9003173C9.key"), kPassword);
        EXPECT_TRUE(llave);
        // Without the issuer key the file stays unsealed; the failed expectation already marks the
        // test.
        if (!llave) return xml;
        const QString sello = pki::sealUtf8(*llave, cadena);
        // The space before Sello and the "=" after it restrict the match to that one attribute.
        t.replace(QRegularExpression(" Sello=\"[^\"]*\""), " Sello=\"" + sello + "\"");
        ejecuta(
            "UPDATE DATOSELECTRONICA SET SELLO = ?, CADENAORIG = ? WHERE SERIE = ? AND FOLIO = ?",
            {sello, cadena, r.serie, r.folio});
        // The stored rows as a 3.3 document leaves them: no version, use P01, and no receiver
        // regime, export or tax-object keys.
        ejecuta(
            "UPDATE NOMINAS SET VERSIONCFDI = NULL, USOCFDI = 'P01', REGIMENFISCALRECEPTOR = NULL, "
            "EXPORTACION = NULL WHERE SERIE = ? AND FOLIO = ?",
            {r.serie, r.folio});
        ejecuta("UPDATE DETNOMINA SET OBJETOIMP = NULL WHERE SERIE = ? AND FOLIO = ?",
                {r.serie, r.folio});
        // Stamps over the new seal, with a stored QR picture.
        const QString tfd = guardaTimbre(r, true);
        // The stamp element goes last inside the complement; the file is then written again.
        t.replace("</cfdi:Complemento>", "  " + tfd + "\r\n  </cfdi:Complemento>");
        escribe();
        return xml;
    }

    // "key - text" lines from SetUp: the 4.0 prints must show them and the 3.3 prints must not.
    QStringList descripciones;
    // Set by guardaTimbre for the latest stamp; tests compare the printed stamp string and QR with
    // them.
    QString cadenaTimbre, selloSat, verificacion;
};

// One receipt run: a factory for its rows, whether it must fit on one page, and whether it is
// stored as a 3.3 document.
struct Caso {
    const char* nombre;
    Recibo (*recibo)(const QString&, long long);
    bool unaPagina;
    bool cfdi33 = false;  // a stored CFDI 3.3 document (empty version)
};
// Lets test output name the case by nombre instead of dumping its bytes.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

class JuezRecibo : public ReciboImpresoTest, public ::testing::WithParamInterface<Caso> {};

TEST_P(JuezRecibo, PdfShowsWhatTheXmlCarries) {
    // Generates and stamps a receipt and checks its XML with the SAT tools. It then prints the
    // receipt, looks in the PDF's text for each value the XML holds, and reads the QR back.
    const Caso& caso = GetParam();
    const Recibo r = caso.recibo("A", 7);
    const QString xml = caso.cfdi33 ? generaTimbrado33(r) : generaTimbrado(r);
    const auto valida = satprueba::valida(xml);
    // A zero code from the validator means the XML passes its schemas.
    EXPECT_EQ(valida.codigo, 0) << valida.texto.toStdString();
    if (caso.cfdi33) {
        // A rewritten 3.3 XML must also pass the seal check and the payroll rules, since it was
        // re-sealed here.
        const auto sello = satprueba::verificaSello(xml);
        EXPECT_TRUE(sello.texto.contains("Verified OK")) << sello.texto.toStdString();
        const auto reglas = satprueba::reglasNomina(xml);
        EXPECT_EQ(reglas.codigo, 0) << reglas.texto.toStdString();
    }

    // With both flags false the receipt is exported: no rows are deleted and the PDF lands in the
    // output folder under the XML's name. An empty version selects the 3.3 layouts.
    const auto res = printing::ImprimeReciboNomina(db, false, caso.cfdi33 ? "" : "4.0", "A", 7,
                                                   false, false, {});
    ASSERT_TRUE(res.ok) << res.error.toStdString();
    const QString pdf = QDir(salida).filePath(QFileInfo(xml).completeBaseName() + ".pdf");
    EXPECT_EQ(res.pdf, pdf);
    ASSERT_TRUE(QFile::exists(pdf));
    const QString info = lectores::infoPdf(pdf);
    // Only the typical receipt must fit on one page. "(letter)" is the page size the PDF info
    // reports.
    if (caso.unaPagina)
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\b"))) << info.toStdString();
    EXPECT_TRUE(info.contains("(letter)"));

    QFile f(xml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString x = QString::fromUtf8(f.readAll());
    const QString texto = lectores::textoPdf(pdf);
    // Text with all whitespace removed, so a value the layout wrapped or spaced out still matches.
    const QString plano = lectores::sinEspacios(texto);
    // The XML writer's clean-up writes typographic double quotes as plain ones; the receipt
    // prints the stored text.
    const auto comillas = [](QString t) {
        return t.replace(QChar(0x201C), u'"').replace(QChar(0x201D), u'"');
    };
    const QString planoComillas = comillas(plano);
    // A value counts as shown if it is found as is, without spaces, or without spaces with curly
    // double quotes made plain.
    const auto muestra = [&](const QString& valor, const char* que) {
        EXPECT_TRUE(texto.contains(valor) || plano.contains(lectores::sinEspacios(valor)) ||
                    planoComillas.contains(comillas(lectores::sinEspacios(valor))))
            << que << ": " << valor.toStdString();
    };
    // The XML holds the name with entities; the PDF holds the plain characters.
    muestra(desescapa(atributo(x, "cfdi:Receptor", "Nombre")), "nombre");
    muestra(atributo(x, "cfdi:Receptor", "Rfc"), "rfc");
    muestra(atributo(x, "nomina12:Receptor", "Curp"), "curp");
    muestra(atributo(x, "nomina12:Receptor", "NumSeguridadSocial"), "nss");
    muestra(atributo(x, "nomina12:Nomina", "FechaPago"), "fecha pago");
    muestra(atributo(x, "nomina12:Nomina", "FechaInicialPago"), "inicial");
    muestra(atributo(x, "nomina12:Nomina", "FechaFinalPago"), "final");
    muestra(atributo(x, "cfdi:Comprobante", "Fecha"), "fecha");
    muestra(atributo(x, "tfd:TimbreFiscalDigital", "UUID"), "uuid");
    muestra(atributo(x, "tfd:TimbreFiscalDigital", "FechaTimbrado"), "fecha timbrado");
    muestra(atributo(x, "cfdi:Comprobante", "NoCertificado"), "certificado");
    muestra(atributo(x, "tfd:TimbreFiscalDigital", "NoCertificadoSAT"), "certificado sat");
    muestra(atributo(x, "cfdi:Comprobante", "Sello"), "sello");
    muestra(atributo(x, "tfd:TimbreFiscalDigital", "SelloSAT"), "sello sat");
    muestra(satprueba::cadenaTimbre(xml).trimmed(), "cadena del timbre");
    // Amounts as the layout prints them: "4499.25" becomes "$4,499.25".
    const auto dinero = [](const QString& v) {
        return platform::formatNumber(*platform::Decimal::parse(v), "$#,##0.00");
    };
    muestra(dinero(atributo(x, "cfdi:Comprobante", "Total")), "total");
    muestra(dinero(atributo(x, "nomina12:Nomina", "TotalPercepciones")), "percepciones");
    muestra(dinero(atributo(x, "nomina12:Nomina", "TotalDeducciones")), "deducciones");
    muestra(dinero(atributo(x, "nomina12:Nomina", "TotalOtrosPagos")), "otros pagos");
    // Numbers the layout prints without a pattern compare by value.
    EXPECT_TRUE(texto.contains(QRegularExpression("Num Dias Pagados\\s+15\\.00\\b")) &&
                platform::Decimal::parse(atributo(x, "nomina12:Nomina", "NumDiasPagados")) ==
                    platform::Decimal(15));
    // Attributes are expected in the order TipoPercepcion, Concepto, ImporteGravado,
    // ImporteExento. Each printed line is type, concept and the sum of both amounts: 0 + 200
    // prints "049 Premios por asistencia $200.00".
    const QRegularExpression percepcion(
        "<nomina12:Percepcion\\b[^>]*TipoPercepcion=\"(\\d+)\"[^>]*Concepto=\"([^\"]*)\"[^>]*"
        "ImporteGravado=\"([^\"]*)\"[^>]*ImporteExento=\"([^\"]*)\"");
    int n = 0;
    // n counts matched perceptions; the loop's increment adds one per match.
    for (auto it = percepcion.globalMatch(x); it.hasNext(); ++n) {
        const auto m = it.next();
        const auto suma =
            *platform::Decimal::parse(m.captured(3)) + *platform::Decimal::parse(m.captured(4));
        muestra(m.captured(1) + " " + desescapa(m.captured(2)) + " " +
                    platform::formatNumber(suma, "$#,##0.00"),
                "percepción");
    }
    // As many matches as stored rows, so no perception slipped past the pattern.
    EXPECT_EQ(
        n,
        uno("SELECT COUNT(*) FROM DETNOMINAPERCEPCIONES WHERE SERIE = 'A' AND FOLIO = 7").toInt());
    // Deductions print their single Importe after type and concept.
    const QRegularExpression deduccion(
        "<nomina12:Deduccion\\b[^>]*TipoDeduccion=\"(\\d+)\"[^>]*Concepto=\"([^\"]*)\"[^>]*Importe="
        "\"([^\"]*)\"");
    n = 0;
    for (auto it = deduccion.globalMatch(x); it.hasNext(); ++n) {
        const auto m = it.next();
        muestra(m.captured(1) + " " + desescapa(m.captured(2)) + " " + dinero(m.captured(3)),
                "deducción");
    }
    EXPECT_EQ(
        n,
        uno("SELECT COUNT(*) FROM DETNOMINADEDUCCIONES WHERE SERIE = 'A' AND FOLIO = 7").toInt());
    // Other payment 002 prints with the 150 it pays, and the subsidy caused, 200, appears as its
    // own amount.
    muestra("002 Subsidio para el empleo " + dinero("150"), "otro pago");
    muestra(dinero("200"), "subsidio causado");
    muestra(desescapa(atributo(x, "cfdi:Receptor", "Nombre")), "nombre");
    // The total in words, in pesos, as ImporteConLetra writes it.
    muestra(IniciaProyecto::ImporteConLetra(
                *platform::Decimal::parse(atributo(x, "cfdi:Comprobante", "Total")), "PESOS"),
            "con letra");
    if (caso.cfdi33) {
        // Keys as stored, no catalogue read, no concept rows.
        for (const QString& d : descripciones) EXPECT_FALSE(texto.contains(d)) << d.toStdString();
        for (const char* clave :
             {"Uso del CFDI: P01", "Regimen fiscal: 601", "Forma de pago: PUE", "Comprobante N",
              "Moneda MXN", "Tipo Nomina: Ordinaria", "Versión: 3.3"})
            EXPECT_TRUE(
                texto.contains(QRegularExpression(QString::fromUtf8(clave).replace(" ", "\\s*"))))
                << clave;
        EXPECT_TRUE(x.contains("UsoCFDI=\"P01\"") && !x.contains("CN01"));
        EXPECT_FALSE(texto.contains("Pago de nómina"));
    } else {
        // The issuer's regime is the document's, not the branch's.
        const QString regimen =
            QRegularExpression("\\sRegimenFiscal=\"(\\d+)\"").match(x).captured(1);
        for (const QString& d : descripciones) {
            if (d.startsWith("603")) continue;
            // Regimes 601 and 622 are both loaded, but only the document's may print. Every other
            // description, the receiver's 605 included, must appear.
            if ((d.startsWith("601 ") || d.startsWith("622 ")) && !d.startsWith(regimen + " ")) {
                EXPECT_FALSE(plano.contains(lectores::sinEspacios(d))) << d.toStdString();
                continue;
            }
            muestra(d, "descripción");
        }
        muestra("Nómina ordinaria", "tipo");
    }
    muestra("RECIBO DE NÓMINA", "título");
    // The RFC prints with dashes, EKU9003173C9 as EKU-900317-3C9. It is followed by the postal
    // code from the place of issue and by LADA and TELEFONO from VARSIS.
    muestra("RFC: EKU-900317-3C9 C.P. 42501 TEL:(722) 2150000", "rfc emisor");
    muestra("AV. JUAREZ 10 COL. CENTRO", "dirección");
    // CANCELADA is not set on these receipts.
    EXPECT_FALSE(texto.contains("CANCELADA"));

    // The QR reads back as the verification text.
    QString leido;
    // The QR is on page 1, or on page 2 of a two-page receipt; the loop stops at the first page
    // that decodes.
    for (int pagina = 1; pagina <= 2 && leido.isEmpty(); ++pagina) {
        const QString png = dir.filePath(QStringLiteral("pagina%1.png").arg(pagina));
        const QImage imagen = lectores::imagenPdf(pdf, pagina, 200);
        if (imagen.isNull() || !imagen.save(png)) continue;
        leido = lectores::salida("zbarimg", {"-q", "--raw", png}).trimmed();
        // No red on the page: red is tied to CANCELADA, as the modes test shows.
        EXPECT_EQ(lectores::pixelesRojos(lectores::imagenPdf(pdf, pagina, 50)), 0);
    }
    // The stored QR picture decodes to exactly the verification text guardaTimbre built.
    EXPECT_EQ(leido, verificacion);
    // The QR goes in as a one-bit grey picture, each module a sharp square.
    const QString imagenes = lectores::salida("pdfimages", {"-list", pdf});
    // In pdfimages' list this is a gray image with one component and one bit per component.
    EXPECT_TRUE(imagenes.contains(QRegularExpression("image\\s+\\d+\\s+\\d+\\s+gray\\s+1\\s+1\\s")))
        << imagenes.toStdString();
    // Samples are kept only for XML that passed validation.
    if (valida.codigo == 0) {
        const QString nombre = QStringLiteral("recibo-") + QString::fromLatin1(caso.nombre);
        lectores::copiaMuestra(xml, {}, nombre + ".xml");
        lectores::copiaMuestra(pdf, {}, nombre + ".pdf");
    }
}

// Four runs: typical and rich, each as 4.0 and as a stored 3.3 document. Only the typical ones
// must fit on one page, and test names come from nombre.
INSTANTIATE_TEST_SUITE_P(Recibos, JuezRecibo,
                         ::testing::Values(Caso{"tipico", &reciboTipico, true},
                                           Caso{"rico", &reciboRico, false},
                                           Caso{"tipico33", &reciboTipico, true, true},
                                           Caso{"rico33", &reciboRico, false, true}),
                         [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace

namespace {

class ReciboModosTest : public ReciboImpresoTest {
protected:
    QString pdfDe(const printing::ResultadoImpresion& r) { return r.ok ? r.pdf : QString(); }
    // The text of the receipt's first page, printed to a PDF of its own.
    QString textoDe(const printing::ResultadoImpresion& r) {
        // Writes the report held in memory to its own numbered PDF, so a run in viewing mode,
        // which writes no file, can still be read as text.
        const QString archivo = dir.filePath(QStringLiteral("vista%1.pdf").arg(++vistas));
        EXPECT_TRUE(platform::report::writePdf(*r.reporte->pages(), archivo));
        return lectores::textoPdf(archivo);
    }
    // Numbers the files textoDe writes, so none overwrites another.
    int vistas = 0;
};

TEST_F(ReciboModosTest, HeadingTablesAndWatermark) {
    generaTimbrado(reciboTipico("A", 7));
    // One change: its statement, a text the print must hold, and one it must not hold (nullptr for
    // none).
    struct Caso {
        const char* sql;
        const char* esperado;
        const char* ausente;
    } casos[] = {
        // Stamped: the issuer's RFC is its XML's, whatever the settings say now.
        {"UPDATE VARSIS SET RFC = 'ABCD010203XY9'", "RFC: EKU-900317-3C9 C.P.", "ABCD-010203-XY9"},
        {"UPDATE VARSIS SET RFC = 'ABC010203XY9'", "RFC: EKU-900317-3C9 C.P.", "ABC-010203-XY9"},
        {"UPDATE VARSIS SET DELEGACION = 'COYOACAN'", "TOLUCA,MEXICO DELEG. COYOACAN", nullptr},
        {"UPDATE VARSIS SET DELEGACION = 'TOLUCA'", "TOLUCA,MEXICO", "DELEG. TOLUCA"},
        {"UPDATE VARSIS SET DENOMINACION = EMPRESA", "Escuela", "Kemper"},
        {"UPDATE VARSIS SET COLONIA = 'COL. CENTRO'", "AV. JUAREZ 10 COL. CENTRO", "COL. COL."},
        {"UPDATE NOMINAS SET MONEDA = ' mxn '", "CUATRO MIL CUATROCIENTOS NOVENTA Y NUEVE PESOS",
         nullptr},
        {"UPDATE NOMINAS SET MONEDA = 'CAD'", "TOTAL CON LETRA", "CUATRO MIL"},
        {"UPDATE NOMINAS SET TIPONOMINA = 'E'", "Nómina extraordinaria", "Nómina ordinaria"},
    };
    // Each case changes one setting or row inside a transaction and prints in viewing mode. It
    // checks its two texts, then rolls back so the cases do not add up.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sql);
        ASSERT_TRUE(db.begin()) << db.lastError().toStdString();
        ejecuta(QString::fromLatin1(c.sql));
        // Seventh argument true: the report is only shown, no PDF is written, so textoDe renders
        // it.
        const auto r = printing::ImprimeReciboNomina(db, false, "4.0", "A", 7, false, true, {});
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const QString t = textoDe(r);
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.esperado))) << t.toStdString();
        if (c.ausente) EXPECT_FALSE(t.contains(QString::fromUtf8(c.ausente)));
        ASSERT_TRUE(db.rollback()) << db.lastError().toStdString();
    }
    // Layout choice: title and version.
    const auto cliente = printing::ImprimeReciboNomina(db, true, "4.0", "A", 7, false, true, {});
    ASSERT_TRUE(cliente.ok);
    const QString t = textoDe(cliente);
    EXPECT_TRUE(lectores::sinEspacios(t).contains("ANTICIPOACUENTADEUTILIDADES") &&
                lectores::sinEspacios(t).contains("pagoacuentadeutilidades"));
    EXPECT_FALSE(t.contains("RECIBO DE NÓMINA"));
    EXPECT_TRUE(t.contains(QRegularExpression("Versión:\\s+4\\.0")));
    EXPECT_EQ(cliente.reporte->caption, "A  7");
    // An empty version prints the CFDI 3.3 layouts: "3.3" after "Versión:", keys as stored;
    // the customer's has no version row and still runs to its end.
    const auto v33 = printing::ImprimeReciboNomina(db, false, "", "A", 7, false, true, {});
    ASSERT_TRUE(v33.ok) << v33.error.toStdString();
    const QString t33 = textoDe(v33);
    EXPECT_TRUE(t33.contains(QRegularExpression("Versión:\\s+3\\.3"))) << t33.toStdString();
    // The standard 3.3 layout keeps its own captions and signature lines.
    for (const char* texto :
         {"RECIBO DE NÓMINA", "Tipo Nomina:", "Num Empleado", "Firma del Trabajador",
          "Recibi de la Empresa Arriba Mencionada", "Forma de pago:"})
        EXPECT_TRUE(t33.contains(QString::fromUtf8(texto))) << texto;
    const auto c33 = printing::ImprimeReciboNomina(db, true, "", "A", 7, false, true, {});
    ASSERT_TRUE(c33.ok) << c33.error.toStdString();
    const QString tc33 = textoDe(c33);
    EXPECT_TRUE(lectores::sinEspacios(tc33).contains("ANTICIPOACUENTADEUTILIDADES"));
    // Spaces are dropped on both sides, since the customer layout may set these captions apart.
    for (const char* texto : {"Comprobante Antpo. a cta. de utilidades", "Núm.", "Tipo:", "Firma",
                              "pago a cuenta de utilidades según el art. 94"})
        EXPECT_TRUE(
            lectores::sinEspacios(tc33).contains(lectores::sinEspacios(QString::fromUtf8(texto))))
            << texto;
    // None of the standard layout's words, nor any version, appear in the customer's 3.3 layout.
    for (const char* texto :
         {"Versión", "3.3", "RECIBO DE NÓMINA", "Firma del Trabajador", "Num Empleado"})
        EXPECT_FALSE(tc33.contains(QString::fromUtf8(texto))) << texto;
    // A page number line "1 / 1" shows the layout ran to its end.
    EXPECT_TRUE(tc33.contains("1 / 1") || tc33.contains(QRegularExpression("1\\s*/\\s*1")))
        << tc33.toStdString();
    // CANCELADA: red pixels only when true, in either version's layout.
    for (const auto& [valor, rojos] :
         {std::pair{QVariant(1), true}, {QVariant(0), false}, {QVariant(), false}})
        for (const char* version : {"4.0", ""}) {
            ejecuta("UPDATE NOMINAS SET CANCELADA = ?", {valor});
            const auto r =
                printing::ImprimeReciboNomina(db, false, version, "A", 7, false, true, {});
            ASSERT_TRUE(r.ok);
            // The first page, rendered at 50 dpi from the report in memory.
            const QImage p = platform::report::renderPage(*r.reporte->pages(), 0, 50);
            EXPECT_EQ(lectores::pixelesRojos(p) > 500, rojos)
                << valor.toString().toStdString() << " " << version;
        }
}

// A receipt stamped, then the company's identity changed, then printed again: its paper still
// shows the issuer and the QR its stamped XML carries; an unstamped one shows today's settings.
TEST_F(ReciboModosTest, AStampedReceiptPrintsTheIssuerOfItsXml) {
    // Stamped with no stored QR picture, so the print draws the QR from what it reads.
    const QString xml = generaTimbrado(reciboTipico("A", 9), false);
    QFile f(xml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString x = QString::fromUtf8(f.readAll());
    f.close();
    // The issuer's RFC and name and the total as the XML holds them, the name with its entities
    // decoded.
    const QString rfcXml = atributo(x, "cfdi:Emisor", "Rfc");
    const QString nombreXml = desescapa(atributo(x, "cfdi:Emisor", "Nombre"));
    const QString totalXml = atributo(x, "cfdi:Comprobante", "Total");
    ASSERT_EQ(rfcXml, "EKU9003173C9");
    // As the identity window leaves it, with the trade name changed too.
    ejecuta(
        "UPDATE VARSIS SET RFC = 'NUE010101AB1', CONTRIBUYENTE = 'NUEVA SA', DENOMINACION = 'NUEVA "
        "SA'");
    // Decodes the QR on page 1 at 200 dpi. It gives an empty string if the page cannot be rendered
    // or saved.
    const auto qrDe = [&](const QString& pdf) {
        const QString png = dir.filePath(QStringLiteral("identidad.png"));
        const QImage imagen = lectores::imagenPdf(pdf, 1, 200);
        if (imagen.isNull() || !imagen.save(png)) return QString();
        return lectores::salida("zbarimg", {"-q", "--raw", png}).trimmed();
    };
    const struct {
        const char* nombre;
        bool conXml;
    } casos[] = {{"con su XML", true}, {"sin su XML: de la cadena original guardada", false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The second case deletes the XML file, so the print has only the stored original string
        // to take the issuer from.
        if (!c.conXml) ASSERT_TRUE(QFile::remove(xml));
        const auto res = printing::ImprimeReciboNomina(db, false, "4.0", "A", 9, false, false, {});
        ASSERT_TRUE(res.ok) << res.error.toStdString();
        const QString t = lectores::textoPdf(res.pdf);
        EXPECT_TRUE(t.contains("RFC: " + printing::RfcConGuiones(rfcXml) + " C.P."))
            << t.toStdString();
        // Neither the new RFC nor the new name may appear.
        EXPECT_FALSE(t.contains("NUE-010101-AB1"));
        EXPECT_FALSE(t.contains("NUEVA SA"));
        // Only the first 20 characters of the XML's name, spaces removed, are required.
        EXPECT_TRUE(lectores::sinEspacios(t).contains(lectores::sinEspacios(nombreXml).left(20)))
            << t.toStdString();
        const QString leido = qrDe(res.pdf);
        // Only the start is checked, up to "fe=". The total is the XML's, and the receiver RFC is
        // the test receipt's.
        EXPECT_TRUE(leido.startsWith(
            "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=" + kUuid +
            "&re=" + rfcXml + "&rr=PEAA800101AB1&tt=" + totalXml + "&fe="))
            << "[" << leido.toStdString() << "] tt=" << totalXml.toStdString();
    }
    // Unstamped: today's settings, in either RFC length.
    generaSellado(reciboTipico("A", 10));
    for (const auto& [rfc, linea] : {std::pair{"ABCD010203XY9", "RFC: ABCD-010203-XY9 C.P."},
                                     std::pair{"ABC010203XY9", "RFC: ABC-010203-XY9 C.P."}}) {
        ejecuta("UPDATE VARSIS SET RFC = ?", {QString::fromLatin1(rfc)});
        const auto res = printing::ImprimeReciboNomina(db, false, "4.0", "A", 10, false, true, {});
        ASSERT_TRUE(res.ok) << res.error.toStdString();
        EXPECT_TRUE(textoDe(res).contains(QString::fromLatin1(linea))) << rfc;
    }
}

TEST_F(ReciboModosTest, RelatedCfdiListAndADrawnQr) {
    // Two related UUIDs: the first is stored as another document in upper case, the second is
    // stored nowhere.
    Recibo r = reciboTipico("A", 8);
    const QString otro = QStringLiteral("1a2b3c4d-0000-4000-8000-000000000001");
    r.relacionados = {otro, QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF")};
    // No stored QR picture, so every run below draws it.
    generaTimbrado(r, false);
    // A stored document answers for the first UUID.
    inserta("DATOSELECTRONICA", {{"FOLIO", 3}, {"SERIE", "B"}, {"UUID", otro.toUpper()}});
    for (const auto& [valor, lista] :
         {std::pair{QVariant(), false}, {QVariant(0), false}, {QVariant(1), true}}) {
        // The list prints only when COMP_RELACIONADOS is 1; NULL and 0 hide it.
        ejecuta("UPDATE NOMINAS SET COMP_RELACIONADOS = ?", {valor});
        const auto res = printing::ImprimeReciboNomina(db, false, "4.0", "A", 8, false, false, {});
        ASSERT_TRUE(res.ok) << res.error.toStdString();
        const QString t = lectores::textoPdf(res.pdf);
        EXPECT_EQ(t.contains("CFDI Relacionados:"), lista);
        if (lista) {
            // The lower-case UUID still finds the upper-case stored row: its series B and folio 3
            // come before "04" and the UUID.
            EXPECT_TRUE(t.contains(QRegularExpression("\\bB 3 04 " + otro))) << t.toStdString();
            // Not among the stored documents: empty series and folio, not the previous row's.
            EXPECT_TRUE(
                t.contains(QRegularExpression("\\n04 5FB2822E-396D-4725-8521-CDC4BDD20CCF")))
                << t.toStdString();
        }
        // No stored picture: the QR is drawn from the verification text.
        QString leido;
        for (int pagina = 1; pagina <= 2 && leido.isEmpty(); ++pagina) {
            const QString png = dir.filePath(QStringLiteral("qr%1.png").arg(pagina));
            const QImage imagen = lectores::imagenPdf(res.pdf, pagina, 200);
            if (imagen.isNull() || !imagen.save(png)) continue;
            leido = lectores::salida("zbarimg", {"-q", "--raw", png}).trimmed();
        }
        // The drawn QR carries the typical receipt's total, 4499.25.
        EXPECT_TRUE(leido.startsWith(
            "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=" + kUuid +
            "&re=EKU9003173C9&rr=PEAA800101AB1&tt=4499.25&fe="))
            << "[" << leido.toStdString() << "]";
    }
}

// A related document is found by its UUID through an index: printing a receipt reads none of
// the stamps the company keeps but those it names.
TEST_F(ReciboModosTest, RelatedDocumentsAreLookedUpByAnIndex) {
    Recibo r = reciboTipico("A", 8);
    r.relacionados = {QStringLiteral("1A2B3C4D-0000-4000-8000-000000000001")};
    generaTimbrado(r, false);
    ejecuta("UPDATE NOMINAS SET COMP_RELACIONADOS = 1");
    // Every SQL text and its bound values, recorded while the receipt prints.
    std::vector<std::pair<QString, platform::db::Params>> sentencias;
    db.setStatementObserver([&](const QString& sql, const platform::db::Params& params) {
        sentencias.emplace_back(sql, params);
    });
    const auto res = printing::ImprimeReciboNomina(db, false, "4.0", "A", 8, false, false, {});
    // The observer is cleared so the test's own statements are not recorded.
    db.setStatementObserver({});
    ASSERT_TRUE(res.ok) << res.error.toStdString();
    ASSERT_TRUE(lectores::textoPdf(res.pdf).contains("CFDI Relacionados:"));
    // The server plans for any value, a table scan its last resort: on a table this small it
    // would otherwise scan even beside a fitting index.
    const bool servidor = test::enServidor();
    // Plan settings for this session only, reset at the end.
    if (servidor) {
        ejecuta("SET enable_seqscan = off");
        ejecuta("SET plan_cache_mode = force_generic_plan");
    }
    // The statements whose plan reads the whole table.
    const auto recorridos = [&] {
        QStringList lista;
        for (const auto& [sql, params] : sentencias) {
            if (!servidor) {
                // Embedded engine: a plan detail starting "SCAN DATOSELECTRONICA" reads every row
                // of that table.
                auto plan = db.query("EXPLAIN QUERY PLAN " + sql, params);
                EXPECT_TRUE(plan.ok()) << sql.toStdString() << ": " << plan.error().toStdString();
                while (plan.next())
                    if (plan.text("detail").startsWith("SCAN DATOSELECTRONICA")) lista << sql;
                continue;
            }
            // The server explains a prepared statement run with any values.
            QString numerada;
            int marcas = 0;
            bool enTexto = false;
            for (const QChar c : sql) {
                if (c == QLatin1Char('\'')) enTexto = !enTexto;
                if (c == QLatin1Char('?') && !enTexto)
                    numerada += QStringLiteral("$%1").arg(++marcas);
                else
                    numerada += c;
            }
            EXPECT_TRUE(db.exec("PREPARE plan_prueba AS " + numerada))
                << sql.toStdString() << ": " << db.lastError().toStdString();
            // The prepared statement runs with NULL for every mark: two marks give "(NULL,NULL)"
            // and none gives no list. The forced generic plan does not depend on those values.
            const QString valores =
                marcas ? "(" + QStringList(marcas, QStringLiteral("NULL")).join(',') + ")"
                       : QString();
            auto plan = db.query("EXPLAIN EXECUTE plan_prueba" + valores);
            EXPECT_TRUE(plan.ok()) << sql.toStdString() << ": " << plan.error().toStdString();
            // Unquoted names come back in lower case in the server's plan text.
            while (plan.next())
                if (plan.text(0).contains("Seq Scan on datoselectronica")) lista << sql;
            // Frees the name so the next statement can be prepared under it.
            EXPECT_TRUE(db.exec("DEALLOCATE plan_prueba")) << db.lastError().toStdString();
        }
        return lista;
    };
    const auto porUuid = [&] {
        // True only for an index on exactly the one column UUID.
        for (const auto& i : db.indexes("DATOSELECTRONICA"))
            if (i.columns == QStringList{"UUID"}) return true;
        return false;
    };
    EXPECT_TRUE(porUuid());
    // With the index in place, no recorded statement scans the table.
    EXPECT_EQ(recorridos(), QStringList());
    // Without the index the lookup scans; the schema step brings it back.
    ejecuta("DROP INDEX IX_DATOSELECTRONICA_UUID");
    // The unique index leaves out blank UUIDs, so a lookup by UUID cannot use it.
    ejecuta("DROP INDEX IF EXISTS UX_DATOSELECTRONICA_UUID");
    EXPECT_FALSE(porUuid());
    // Without both indexes exactly one statement scans: the lookup of a related document by its
    // UUID.
    EXPECT_EQ(recorridos(), QStringList{"SELECT SERIE,FOLIO FROM DATOSELECTRONICA WHERE UUID=?"});
    // The schema step that creates the series and folio indexes also brings the UUID index back.
    ASSERT_TRUE(schema::CreaIndicesSerieFolio(db));
    EXPECT_TRUE(porUuid());
    EXPECT_EQ(recorridos(), QStringList());
    if (servidor) {
        // Puts the server's defaults back for later tests.
        ejecuta("RESET enable_seqscan");
        ejecuta("RESET plan_cache_mode");
    }
}

TEST_F(ReciboModosTest, RunModesAndFailures) {
    // Collects each report handed to the viewer, to count calls and compare objects.
    std::vector<std::shared_ptr<platform::report::Report>> vistos;
    const printing::Visor visor = [&](std::shared_ptr<platform::report::Report> r) {
        vistos.push_back(r);
    };
    // Preview: shown, no PDF, every row gone.
    registraSerie("A");
    guarda(reciboTipico("A", 9));
    // A seal but no stamp, so the receipt counts as unstamped and may be deleted.
    inserta("DATOSELECTRONICA", {{"FOLIO", 9}, {"SERIE", "A"}, {"SELLO", "X"}});
    // Sixth argument true: the report is shown once, then every payroll row of A 9 is deleted.
    const auto vista = printing::ImprimeReciboNomina(db, false, "4.0", "A", 9, true, true, visor);
    ASSERT_TRUE(vista.ok) << vista.error.toStdString();
    EXPECT_EQ(vistos.size(), 1u);
    EXPECT_TRUE(QDir(salida).entryList({"*.pdf"}).isEmpty());
    // Each payroll table is checked, not only NOMINAS.
    for (const QString& t : ModEstandar::TablasNomina())
        EXPECT_EQ(
            uno(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SERIE = 'A' AND FOLIO = 9").arg(t)),
            "0")
            << t.toStdString();
    // The shown report keeps its content after its rows are gone.
    EXPECT_TRUE(lectores::sinEspacios(textoDe(vista)).contains("Sueldo$5,000.00"));

    // Export: the PDF at return, no window; viewing: nothing written, a viewer per call.
    generaTimbrado(reciboTipico("A", 7));
    // Exported with a viewer given: the PDF exists on return and the viewer is not called.
    const auto exportado =
        printing::ImprimeReciboNomina(db, false, "4.0", "A", 7, false, false, visor);
    ASSERT_TRUE(exportado.ok);
    EXPECT_TRUE(QFile::exists(exportado.pdf));
    EXPECT_EQ(vistos.size(), 1u);
    // Removed so the later checks of the output folder start from none.
    QFile::remove(exportado.pdf);
    printing::ImprimeReciboNomina(db, false, "4.0", "A", 7, false, true, visor);
    printing::ImprimeReciboNomina(db, false, "4.0", "A", 7, false, true, visor);
    EXPECT_EQ(vistos.size(), 3u);
    // Each view gets a report object of its own.
    EXPECT_NE(vistos[1], vistos[2]);
    EXPECT_TRUE(QDir(salida).entryList({"*.pdf"}).isEmpty());
    // A stamped document is never deleted, even by a preview.
    const auto borra = printing::ImprimeReciboNomina(db, false, "4.0", "A", 7, true, true, visor);
    EXPECT_FALSE(borra.ok);
    EXPECT_TRUE(borra.error.contains("timbrado"));
    EXPECT_EQ(uno("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = 'A' AND FOLIO = 7"), "1");

    // Failures say why and leave nothing behind.
    const std::pair<const char*, const char*> fallas[] = {
        {"UPDATE CLAFIEL SET RUTA = NULL", "RUTA"},
        {"DELETE FROM CLAFIEL", "CLAFIEL"},
        {"DELETE FROM VARSIS", "VARSIS"},
        {"DELETE FROM SUCURSALES", "sucursal"},
    };
    // Each failure runs in a transaction that is rolled back afterwards. The error must name what
    // was absent: CLAFIEL's RUTA, CLAFIEL itself, VARSIS or the branch.
    for (const auto& [sql, palabra] : fallas) {
        ASSERT_TRUE(db.begin()) << db.lastError().toStdString();
        ejecuta(QString::fromLatin1(sql));
        const auto r = printing::ImprimeReciboNomina(db, false, "4.0", "A", 7, false, false, visor);
        EXPECT_FALSE(r.ok) << sql;
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(palabra))) << r.error.toStdString();
        ASSERT_TRUE(db.rollback()) << db.lastError().toStdString();
    }
    // A PDF that cannot be written.
    ejecuta("UPDATE CLAFIEL SET RUTA = ?", {dir.filePath("no/existe")});
    const auto sinCarpeta =
        printing::ImprimeReciboNomina(db, false, "4.0", "A", 7, false, false, visor);
    EXPECT_FALSE(sinCarpeta.ok);
    EXPECT_FALSE(sinCarpeta.error.isEmpty());
    EXPECT_TRUE(QDir(salida).entryList({"*.pdf"}).isEmpty());
    EXPECT_EQ(vistos.size(), 3u);
}

// The typical receipt prints on one Letter page in the customer's layouts too.
TEST_F(ReciboModosTest, CustomerLayoutsFitOnePage) {
    // Its receipts share one made-up UUID, which the company's unique index refuses.
    ejecuta("DROP INDEX IF EXISTS UX_DATOSELECTRONICA_UUID");
    // 4.0 at folio 7 and a stored 3.3 document at folio 8, both in the customer layout.
    const std::tuple<const char*, long long, bool> casos[] = {{"4.0", 7, false}, {"", 8, true}};
    for (const auto& [version, folio, cfdi33] : casos) {
        SCOPED_TRACE(version);
        const Recibo r = reciboTipico("A", folio);
        const QString xml = cfdi33 ? generaTimbrado33(r) : generaTimbrado(r);
        const auto res =
            printing::ImprimeReciboNomina(db, true, version, "A", folio, false, false, {});
        ASSERT_TRUE(res.ok) << res.error.toStdString();
        const QString info = lectores::infoPdf(res.pdf);
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\b")) &&
                    info.contains("(letter)"))
            << info.toStdString();
        const QString texto = lectores::sinEspacios(lectores::textoPdf(res.pdf));
        EXPECT_TRUE(texto.contains("ANTICIPOACUENTADEUTILIDADES"));
        // The stamp string prints whole on that single page.
        EXPECT_TRUE(texto.contains(lectores::sinEspacios(cadenaTimbre)));
        if (satprueba::valida(xml).codigo == 0) {
            const QString nombre = QStringLiteral("recibo-tipico-cliente") + (cfdi33 ? "33" : "");
            lectores::copiaMuestra(xml, {}, nombre + ".xml");
            lectores::copiaMuestra(res.pdf, {}, nombre + ".pdf");
        }
    }
}

TEST_F(ReciboModosTest, ALongReceiptFlowsOntoASecondPage) {
    Recibo r = reciboTipico("A", 7);
    // 57 more perceptions of 1 each, partidas 4 to 60, push the lists onto a second page.
    for (int i = 4; i <= 60; ++i) {
        Fila f = {{"PARTIDA", i},          {"TIPO", "010"},
                  {"CLAVE", "010"},        {"CONCEPTO", QStringLiteral("Premio %1").arg(i)},
                  {"IMPORTEGRAVADO", "1"}, {"IMPORTEEXENTO", "0"}};
        r.detalles.push_back({"DETNOMINAPERCEPCIONES", f});
    }
    generaTimbrado(r);
    const auto res = printing::ImprimeReciboNomina(db, false, "4.0", "A", 7, false, false, {});
    ASSERT_TRUE(res.ok) << res.error.toStdString();
    EXPECT_TRUE(lectores::infoPdf(res.pdf).contains(QRegularExpression("Pages:\\s+2\\b")));
    const QString uno = lectores::textoPdf(res.pdf, 1), dos = lectores::textoPdf(res.pdf, 2);
    EXPECT_TRUE(uno.contains("1 / 2")) << uno.right(300).toStdString();
    EXPECT_TRUE(dos.contains("2 / 2"));
    // The heading prints only on the first page.
    EXPECT_FALSE(dos.contains("RECIBO DE NÓMINA"));
    EXPECT_TRUE((uno + dos).contains("Premio 60"));
    // The stamp string goes to the second page, whole.
    EXPECT_TRUE(lectores::sinEspacios(dos).contains(lectores::sinEspacios(cadenaTimbre)));
}

TEST(FormatoCliente, ExactComparisonWithTheSetting) {
    // Settings go to a file in a fresh temporary folder, so the list starts empty and
    // FormatoCliente comes out false.
    QTemporaryDir d;
    platform::Settings::useFile(QDir(d.path()).filePath("a.ini"));
    shell::session().sRFCRegistrado = QStringLiteral("EKU9003173C9");
    printing::AsignaFormatoCliente();
    EXPECT_FALSE(shell::session().FormatoCliente);
    platform::Settings::setList("VELSARIO", "RfcsFormatoCliente", {"AAA010101AAA", "EKU9003173C9"});
    printing::AsignaFormatoCliente();
    EXPECT_TRUE(shell::session().FormatoCliente);
    // The comparison is exact: the same RFC in lower case does not match.
    shell::session().sRFCRegistrado = QStringLiteral("eku9003173c9");
    printing::AsignaFormatoCliente();
    EXPECT_FALSE(shell::session().FormatoCliente);
}

}  // namespace

namespace {

// Each fixed caption of the layouts fits its box on one line (or the lines its box is made for):
// a caption that wraps grows its box and pushes every control under it down.
TEST_F(ReciboModosTest, CaptionsFitTheirBoxes) {
    using platform::report::Kind;
    using platform::report::SectionType;
    for (const bool cliente : {false, true}) {
        // The layouts are built straight from the database and mode; no receipt is needed to
        // inspect their controls.
        std::vector<std::pair<QString, std::shared_ptr<platform::report::Report>>> layouts = {
            {"3.3", std::make_shared<printing::ARPDFNOMINA>(db, cliente)},
            {"4.0", std::make_shared<printing::ARPDFNOMINA40>(db, cliente)}};
        for (auto& [version, layout] : layouts)
            for (int s = 0; s < platform::report::kSectionTypes; ++s)
                for (const auto& c : layout->section(static_cast<SectionType>(s)).controls) {
                    // Only labels with fixed text; fields change with each receipt.
                    if (c.kind != Kind::Label || c.text.isEmpty()) continue;
                    const auto lineas =
                        platform::report::layoutText(c.text, c.width, c.fontSize, c.bold, c.align);
                    // The height needed is the line count times the line height: three lines of 10
                    // need 30, against the box height plus 1.
                    const double alto =
                        lineas.size() * platform::report::lineHeight(c.fontSize, c.bold);
                    EXPECT_TRUE(lineas.size() == 1 || alto <= c.height + 1)
                        << version.toStdString() << (cliente ? " cliente " : " ")
                        << c.name.toStdString() << ": " << c.text.toStdString() << " needs "
                        << lineas.size() << " lines";
                }
    }
}

}  // namespace

namespace {

// Field by field: each caption of the printed receipt is followed by the XML's value of the same
// field, whatever the stored rows say beside it (the capture leaves the concept's keys and
// discount empty, keeps the bank of a CLABE the writer leaves out, and stores totals added
// before rounding), and whether or not the company's catalogues hold its keys.
TEST_F(ReciboImpresoTest, EachPrintedFieldIsTheXmlsValue) {
    // Its receipts share one made-up UUID, which the company's unique index refuses.
    ejecuta("DROP INDEX IF EXISTS UX_DATOSELECTRONICA_UUID");
    // A configured verification page replaces the default one in the drawn QR.
    platform::Settings::setValue(QStringLiteral("VELSARIO"),
                                 QStringLiteral("PaginaVerificacionCfdi"),
                                 QStringLiteral("https://verificacion.prueba/consulta.aspx"));
    // "rico" with a bank, "centavos" without one, and "rico" again with the catalogues emptied.
    // Folios run 21, 22, 23, and the series is registered once.
    const struct {
        const char* caso;
        Recibo (*recibo)(const QString&, long long);
        bool conBanco;
        bool sinCatalogos;  // the catalogues hold none of the document's keys
    } casos[] = {{"rico", &reciboRico, true, false},
                 {"centavos", &reciboCentavos, false, false},
                 {"sin-catalogos", &reciboRico, true, true}};
    long long folio = 20;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        const Recibo r = caso.recibo("A", ++folio);
        if (folio == 21) registraSerie("A");
        // The same steps as generaTimbrado, without generaSellado's updates, so the rows stay as
        // the capture left them.
        guarda(r);
        ASSERT_TRUE(seal::GeneraCadenaOriginal40(db, r.serie, r.folio, test::kAutoria).ok);
        ASSERT_TRUE(seal::GeneraSello(db, datos, r.serie, r.folio).ok);
        ASSERT_TRUE(payroll::GeneraArchivoXML40(db, datos, r.serie, r.folio).ok);
        guardaTimbre(r, false);  // no stored QR: the receipt draws it
        ASSERT_TRUE(payroll::GeneraXMLTimbrado40(db, datos, r.serie, r.folio).ok);
        // What the capture stores beside the document's fields.
        ejecuta(
            "UPDATE NOMINAS SET LUGAREXPEDICION = 'TOLUCA', USOCFDI = 'P01', "
            "REGIMENFISCALRECEPTOR = '', METODOPAGO = '', TIPOCAMBIO = 1 WHERE FOLIO = ?",
            {folio});
        // With the catalogues emptied, the print must still show the XML's keys.
        if (caso.sinCatalogos)
            for (const char* tabla :
                 {"CAT_CLAVEUNIDAD", "CAT_CLAVEPRODSERV", "CAT_REGIMENFISCAL", "CAT_USOCFDI",
                  "CAT_METODOPAGO", "CAT_MONEDA", "CAT_OBJETOIMP", "CAT_TIPODECOMPROBANTE"})
                ejecuta(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabla)));
        const auto res =
            printing::ImprimeReciboNomina(db, false, "4.0", "A", folio, false, false, {});
        ASSERT_TRUE(res.ok) << res.error.toStdString();
        const QString xml = rutaXml(r);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(xml.toLocal8Bit().constData()));
        // The first element anywhere with that qualified name. An absent attribute fails the check
        // and gives an empty string.
        const auto atributo = [&](const char* elemento, const char* nombre) {
            const pugi::xml_node n = doc.find_node([&](const pugi::xml_node& e) {
                return QLatin1String(e.name()) == QLatin1String(elemento);
            });
            const pugi::xml_attribute v = n.attribute(nombre);
            EXPECT_TRUE(v) << elemento << "@" << nombre;
            return QString::fromUtf8(v.value());
        };
        const QString texto = lectores::textoPdf(res.pdf);
        const auto a = [&](const char* elemento, const char* nombre) {
            return QRegularExpression::escape(atributo(elemento, nombre));
        };
        // A number formatted with the layout's pattern, then escaped, since "$" and "." are
        // pattern characters. "1234.5" with "$#,##0.00" gives "\$1,234\.50".
        const auto numero = [&](const char* elemento, const char* nombre, const char* patron) {
            return QRegularExpression::escape(
                platform::formatNumber(platform::Decimal::fromText(atributo(elemento, nombre)),
                                       QString::fromLatin1(patron)));
        };
        // Each pair is a caption, whitespace, then the XML's value. The \b after a key keeps "601"
        // from matching the start of a longer number.
        const QString pares[] = {
            "Regimen fiscal:\\s+" + a("cfdi:Emisor", "RegimenFiscal") + "\\b",
            "Lugar de Expedicion:\\s+" + a("cfdi:Comprobante", "LugarExpedicion") + "\\b",
            "Uso del CFDI:\\s+" + a("cfdi:Receptor", "UsoCFDI") + "\\b",
            "Fecha Emisión\\s+" + a("cfdi:Comprobante", "Fecha"),
            "NOMBRE:\\s+" + a("cfdi:Receptor", "Nombre"),
            "DomicilioFiscalReceptor:\\s+" + a("cfdi:Receptor", "DomicilioFiscalReceptor") + "\\b",
            "RégimenFiscalReceptor:\\s+" + a("cfdi:Receptor", "RegimenFiscalReceptor") + "\\b",
            "Registro Patronal\\s+" + a("nomina12:Emisor", "RegistroPatronal"),
            "Num Empleado\\s+" + a("nomina12:Receptor", "NumEmpleado"),
            "CURP:\\s+" + a("nomina12:Receptor", "Curp"),
            "Num Seguridad Social\\s+" + a("nomina12:Receptor", "NumSeguridadSocial"),
            "FechaPago\\s+" + a("nomina12:Nomina", "FechaPago"),
            "Fecha Inicial Pago\\s+" + a("nomina12:Nomina", "FechaInicialPago"),
            "Fecha Final Pago\\s+" + a("nomina12:Nomina", "FechaFinalPago"),
            "FechaInicioRelLaboral\\s+" + a("nomina12:Receptor", "FechaInicioRelLaboral"),
            "Antigüedad\\s+" + a("nomina12:Receptor", "Antigüedad"),
            "SalarioBaseCotApor\\s+" +
                numero("nomina12:Receptor", "SalarioBaseCotApor", "0.00####"),
            "SalarioDiarioIntegrado\\s+" +
                numero("nomina12:Receptor", "SalarioDiarioIntegrado", "0.00####"),
            "CLABE\\s+" + a("nomina12:Receptor", "CuentaBancaria"),
            "CLAVE UNIDAD\\s+" + a("cfdi:Concepto", "ClaveUnidad"),
            "CLAVE PROD SERV\\s+" + a("cfdi:Concepto", "ClaveProdServ"),
            "OBJETO IMP:\\s+" + a("cfdi:Concepto", "ObjetoImp"),
            // The concept line: quantity, description, unit value, discount, amount.
            a("cfdi:Concepto", "Cantidad") + "\\s+" + a("cfdi:Concepto", "Descripcion") + "\\s+" +
                numero("cfdi:Concepto", "ValorUnitario", "#,##0.00##") + "\\s+" +
                numero("cfdi:Concepto", "Descuento", "0.00####") + "\\s+" +
                numero("cfdi:Concepto", "Importe", "#,##0.00"),
            "TOTAL PERCEPCIONES:\\s+" + numero("nomina12:Nomina", "TotalPercepciones", "$#,##0.00"),
            "TOTAL DEDUCCIONES:\\s+" + numero("nomina12:Nomina", "TotalDeducciones", "$#,##0.00"),
            "TOTAL EXENTO PERCEPCIONES:\\s+" +
                numero("nomina12:Percepciones", "TotalExento", "$#,##0.00"),
            "TOTAL GRAVADO PERCEPCIONES:\\s+" +
                numero("nomina12:Percepciones", "TotalGravado", "$#,##0.00"),
            "TOTAL OTRASDEDUCCIONES:\\s+" +
                numero("nomina12:Deducciones", "TotalOtrasDeducciones", "$#,##0.00"),
            "TOTAL IMPUESTOS RETENIDOS:\\s+" +
                numero("nomina12:Deducciones", "TotalImpuestosRetenidos", "$#,##0.00"),
            "TOTAL OTROS PAGOS:\\s+" + numero("nomina12:Nomina", "TotalOtrosPagos", "$#,##0.00"),
            "NETO A PAGAR:\\s+" + numero("cfdi:Comprobante", "Total", "$#,##0.00"),
            "Metodo de Pago:\\s+" + a("cfdi:Comprobante", "MetodoPago") + "\\b",
            "Moneda\\s+" + a("cfdi:Comprobante", "Moneda") + "\\b",
            // MXN carries no exchange rate.
            "Tipo Cambio\\s*\\n",
        };
        for (const QString& par : pares)
            EXPECT_TRUE(texto.contains(QRegularExpression(par))) << par.toStdString();
        // The bank prints only when the XML carries one.
        if (caso.conBanco)
            EXPECT_TRUE(
                texto.contains(QRegularExpression("Banco\\s+" + a("nomina12:Receptor", "Banco"))));
        else
            EXPECT_FALSE(texto.contains(QRegularExpression("Banco\\s+\\d")))
                << "the XML has no Banco";
        EXPECT_TRUE(texto.contains(IniciaProyecto::ImporteConLetra(
            platform::Decimal::fromText(atributo("cfdi:Comprobante", "Total")), "PESOS")));
        // Each perception prints the sum of its two amounts as written.
        for (pugi::xml_node p = doc.find_node([](const pugi::xml_node& e) {
                 return QLatin1String(e.name()) == QLatin1String("nomina12:Percepcion");
             });
             p; p = p.next_sibling("nomina12:Percepcion")) {
            const auto suma = platform::Decimal::fromText(
                                  QString::fromUtf8(p.attribute("ImporteGravado").value())) +
                              platform::Decimal::fromText(
                                  QString::fromUtf8(p.attribute("ImporteExento").value()));
            QStringList partes{QString::fromUtf8(p.attribute("TipoPercepcion").value())};
            for (const QString& palabra :
                 QString::fromUtf8(p.attribute("Concepto").value()).split(' ', Qt::SkipEmptyParts))
                partes << QRegularExpression::escape(palabra);
            partes << QRegularExpression::escape(platform::formatNumber(suma, "$#,##0.00"));
            const QString linea = partes.join(QStringLiteral("\\s+"));
            EXPECT_TRUE(texto.contains(QRegularExpression(linea))) << linea.toStdString();
        }

        // The drawn QR: the stamping's page and the XML's total.
        QString leido;
        // The QR is on the last page, the first or the second.
        const int paginas =
            lectores::infoPdf(res.pdf).contains(QRegularExpression("Pages:\\s+1\\b")) ? 1 : 2;
        const QString png = dir.filePath("qr.png");
        ASSERT_TRUE(lectores::imagenPdf(res.pdf, paginas, 200).save(png));
        leido = lectores::salida("zbarimg", {"-q", "--raw", png}).trimmed();
        // The drawn QR must carry the configured page, the XML's receiver RFC and total, and the
        // last 8 characters of its seal.
        EXPECT_EQ(leido, "https://verificacion.prueba/consulta.aspx?id=" + kUuid +
                             "&re=EKU9003173C9&rr=" + atributo("cfdi:Receptor", "Rfc") +
                             "&tt=" + atributo("cfdi:Comprobante", "Total") +
                             "&fe=" + atributo("cfdi:Comprobante", "Sello").right(8));
        lectores::copiaMuestra(xml, {}, QStringLiteral("campos-%1.xml").arg(caso.caso));
        lectores::copiaMuestra(res.pdf, {}, QStringLiteral("campos-%1.pdf").arg(caso.caso));
    }
}

// Every text of the four layouts stays inside the page's margins: the seals and the stamp's
// original string wrap inside them, whole.
TEST_F(ReciboImpresoTest, EveryTextStaysInsideThePage) {
    // All four layouts, standard and customer in 4.0 and 3.3. Each text line must lie within the
    // left and right margins with 1 unit of slack. The lines joined must hold both seals whole, so
    // wrapping loses nothing.
    registraSerie("A");
    generaTimbrado(reciboRico("A", 7));
    for (const bool cliente : {false, true})
        for (const char* version : {"4.0", ""}) {
            SCOPED_TRACE(std::string(cliente ? "cliente " : "") + (*version ? version : "3.3"));
            const auto res =
                printing::ImprimeReciboNomina(db, cliente, version, "A", 7, false, true, {});
            ASSERT_TRUE(res.ok) << res.error.toStdString();
            const auto doc = res.reporte->pages();
            const double izquierda = res.reporte->marginLeft;
            const double derecha = doc->width - res.reporte->marginRight;
            QString unido;
            for (const auto& pagina : doc->pages)
                for (const auto& it : pagina.items) {
                    if (it.type != platform::report::Item::Type::Text) continue;
                    for (const auto& l : it.lines) {
                        const QFontMetricsF m(platform::report::reportFont(it.fontSize, it.bold));
                        // Items stand on the page, margins included.
                        const double fin = it.left + l.x + m.horizontalAdvance(l.text);
                        EXPECT_LE(fin, derecha + 1) << l.text.toStdString();
                        EXPECT_GE(it.left + l.x, izquierda - 1) << l.text.toStdString();
                        unido += l.text;
                    }
                }
            // Lines are joined without separators, so a seal split over several lines reads back
            // whole.
            EXPECT_TRUE(unido.contains(uno("SELECT SELLO FROM DATOSELECTRONICA WHERE FOLIO = 7")));
            EXPECT_TRUE(
                unido.contains(uno("SELECT SELLOSAT FROM DATOSELECTRONICA WHERE FOLIO = 7")));
        }
}

}  // namespace

namespace {

// A text too long for its box stays inside it (shrunk, then cut), never over the row below: the
// SAT's wording of regime 02 leaves the social security number under it readable. Every amount of
// the lists carries its "$", the incapacity's too.
TEST_F(ReciboImpresoTest, ALongTextStaysInItsBoxAndEveryListAmountHasItsSign) {
    Recibo r = reciboRico("A", 7);
    // A long regime text, and a number that must stay readable in the row below it.
    pon(r.nomina, "TIPOREGIMEN",
        "02 Sueldos (Incluye ingresos señalados en la fracción I del artículo 94 de LISR)");
    pon(r.nomina, "NUMSEGURIDADSOCIAL", "98765432109");
    generaTimbrado(r);
    for (const char* version : {"4.0", ""}) {
        SCOPED_TRACE(*version ? version : "3.3");
        const auto res =
            printing::ImprimeReciboNomina(db, false, version, "A", 7, false, false, {});
        ASSERT_TRUE(res.ok) << res.error.toStdString();
        const QString texto = lectores::textoPdf(res.pdf);
        EXPECT_TRUE(texto.contains(QRegularExpression("Num Seguridad Social\\s+98765432109\\b")))
            << texto.toStdString();
        // The incapacity amount prints with its "$".
        EXPECT_TRUE(texto.contains(QRegularExpression("02\\s+\\$250\\.00"))) << "incapacity amount";
        const auto doc = res.reporte->pages();
        const platform::report::Item* regimen = nullptr;
        const platform::report::Item* nss = nullptr;
        for (const auto& it : doc->pages[0].items) {
            if (it.type != platform::report::Item::Type::Text) continue;
            if (it.text.startsWith("02 Sueldos")) regimen = &it;
            if (it.text == "98765432109") nss = &it;
        }
        ASSERT_TRUE(regimen && nss);
        ASSERT_FALSE(regimen->lines.empty());
        // The bottom of the regime's last line (baseline plus descent) must not pass the top of
        // the number's first line (baseline minus ascent), with 1 unit of slack.
        const double fondo =
            regimen->top + regimen->lines.back().baseline +
            QFontMetricsF(platform::report::reportFont(regimen->fontSize, regimen->bold)).descent();
        EXPECT_LE(
            fondo,
            nss->top + nss->lines.front().baseline -
                QFontMetricsF(platform::report::reportFont(nss->fontSize, nss->bold)).ascent() + 1)
            << "the regime's text reaches into the social security number's row";
        // Shrinking stops at the minimum size; text still too long is cut.
        EXPECT_GE(regimen->fontSize, platform::report::kMinFontSize);
    }
}

// The company's logo is read from the data folder's "imagenes" as a regular file only: a link
// another user of the group put at its name or at the folder's, to a picture only the writer may
// read, puts nothing in the receipt, which the group reads and mails.
TEST_F(ReciboImpresoTest, TheLogoIsPrintedAndNoPictureOfTheWriterThroughALink) {
    generaTimbrado(reciboTipico("A", 7));
    ejecuta("UPDATE VARSIS SET LOGOTIPO = 'logo.png'");
    // Each case puts the logo, or a link to a picture, at "logo.png" in a different way.
    for (const test::CasoLogo& caso : test::kCasosLogo) {
        SCOPED_TRACE(caso.nombre);
        ASSERT_TRUE(test::ponLogo(datos, dir.filePath(QStringLiteral("propio")),
                                  QStringLiteral("logo.png"), caso.donde));
        const auto res = printing::ImprimeReciboNomina(db, false, "4.0", "A", 7, false, false, {});
        ASSERT_TRUE(res.ok) << res.error.toStdString();
        // Only the regular-file case may print the logo; the writer's own picture, of another
        // size, never prints.
        const bool propio = caso.donde == test::LogoEn::Archivo;
        lectores::copiaMuestra(res.pdf, QStringLiteral("logo"),
                               QStringLiteral("recibo-%1.pdf").arg(QString::fromUtf8(caso.nombre)));
        EXPECT_EQ(test::imagenesDe(res.pdf, test::kLogoAncho, test::kLogoAlto), propio ? 1 : 0);
        EXPECT_EQ(test::imagenesDe(res.pdf, test::kPropiaAncho, test::kPropiaAlto), 0);
        if (propio) lectores::copiaMuestra(res.pdf, {}, QStringLiteral("recibo-con-logo.pdf"));
    }
}

// Another user of the office, in its own process: opens the company database `base` to write in
// it, then prints receipt A 7 of the master, with the logo, into the series' folder.
const bool kImprimeRegistrado =
    test::registraTrabajoPropio("imprime-como-otro", [](const QByteArray& e) {
        // Runs in the other user's process. It reads the data folder and database name from JSON
        // and uses its own settings file. It writes the logo name in the company database, then
        // prints A 7 from the master database and returns the PDF path and any error as JSON.
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        platform::Settings::useFile(QDir::home().filePath(QStringLiteral("ajustes.ini")));
        shell::session().sRFCRegistrado = QStringLiteral("EKU9003173C9");
        QJsonObject r;
        platform::db::Connection cn{QStringLiteral("otro")};
        cn.setDataFolder(entrada["datos"].toString());
        // "ok" only if the company database opened and the update ran; otherwise the connection's
        // last error.
        r["escribe"] = cn.open(entrada["base"].toString()) &&
                               cn.exec(QStringLiteral("UPDATE VARSIS SET LOGOTIPO = 'logo.png'"))
                           ? QStringLiteral("ok")
                           : cn.lastError();
        // Without the master database nothing is printed.
        if (!cn.open(schema::kMasterDatabase)) {
            r["error"] = cn.lastError();
            return QJsonDocument(r).toJson();
        }
        const auto res = printing::ImprimeReciboNomina(cn, false, "4.0", "A", 7, false, false, {});
        r["pdf"] = res.pdf;
        r["error"] = res.error;
        cn.close();
        return QJsonDocument(r).toJson();
    });

// Under a umask of 077, what one user makes in the data folder of the office's group (2770) is the
// group's: the company's logo copied into "imagenes", "imagenes" itself, and a company registered
// there, its database to read and write. Another user of the group then writes in that company
// and prints the receipt with the logo. In a folder of one user all of it stays owner-only.
TEST_F(ReciboImpresoTest, WhatOneUserMakesInTheOfficesFolderAnotherOfTheGroupUses) {
    // Skipped unless the embedded engine keeps the databases in the data folder, and when the
    // second user cannot run.
    SOLO_MOTOR_EMBEBIDO("la carpeta de datos guarda las bases");
    const test::OtroUsuario b = test::OtroUsuario::deLaOficina(test::kUsuarioB);
    if (const QString motivo = b.motivoParaOmitir(); !motivo.isEmpty())
        GTEST_SKIP() << motivo.toStdString();
    generaTimbrado(reciboTipico("A", 7));
    ejecuta("UPDATE VARSIS SET LOGOTIPO = 'logo.png'");
    db.close();
    const QString origen = dir.filePath(QStringLiteral("logo-elegido.png"));
    {
        QFile f(origen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) &&
                    f.write(test::png(test::kLogoAncho, test::kLogoAlto, Qt::blue)) > 0);
    }
    const QString imagenes = company::CarpetaImagenes(datos);
    const QString logo = QDir(imagenes).filePath(QStringLiteral("logo.png"));
    // The session's connection registers new companies in this data folder.
    shell::session().cnBaseDatos.setDataFolder(datos);
    // The company's window and "M Contribuyente", under the umask given.
    const auto haz = [&](const QString& clave) -> std::optional<int> {
        const mode_t antes = ::umask(077);
        QString error;
        company::CopiaImagenes copia(imagenes);
        const bool copiada =
            copia.agrega(origen, QStringLiteral("logo.png"), &error) && copia.confirma(&error);
        const auto numero =
            copiada ? shell::RegistraContribuyente(
                          {clave + "010101AB1", "EMPRESA " + clave, "CALLE", "1", "", "CENTRO",
                           "MONTERREY", "MONTERREY", "NUEVO LEON", "MEXICO", "64000", "a@b.com.mx"},
                          &error)
                    : std::nullopt;
        ::umask(antes);
        EXPECT_TRUE(numero) << error.toStdString();
        return numero;
    };
    const auto estado = [](const QString& ruta) {
        // lstat, so a link is described itself and not its target. Gives the permission bits as
        // four octal digits and the group id, e.g. "0660 1000".
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(ruta).constData(), &st), 0) << ruta.toStdString();
        return QStringLiteral("%1 %2")
            .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
            .arg(st.st_gid);
    };
    const auto esperado = [](mode_t modo, gid_t grupo) {
        return QStringLiteral("%1 %2").arg(modo, 4, 8, QLatin1Char('0')).arg(grupo);
    };
    const auto base = [&](int numero) {
        return shell::session().cnBaseDatos.fileFor(schema::companyDatabaseName(numero));
    };

    // A folder of one user (guard).
    ASSERT_EQ(::chmod(QFile::encodeName(datos).constData(), 0700), 0);
    const auto propia = haz(QStringLiteral("UNO"));
    ASSERT_TRUE(propia);
    EXPECT_EQ(estado(imagenes), esperado(0700, ::getegid()));
    EXPECT_EQ(estado(logo), esperado(0600, ::getegid()));
    EXPECT_EQ(estado(base(*propia)), esperado(0600, ::getegid()));

    // The office's: the folders and what is in them as the README's steps leave them.
    ASSERT_TRUE(QDir(imagenes).removeRecursively());
    // The test folder at 0711 lets the other user pass through to the data folders without listing
    // it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    // Data and output folders and their files, hidden ones too, go to the office group: files
    // 0660, folders 02770. The setgid bit gives new entries the folder's group.
    for (const QString& carpeta : {datos, salida}) {
        for (const QString& f : QDir(carpeta).entryList(QDir::Files | QDir::Hidden)) {
            const QByteArray n = QFile::encodeName(QDir(carpeta).filePath(f));
            ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), test::kGrupoOficina), 0);
            ASSERT_EQ(::chmod(n.constData(), 0660), 0);
        }
        const QByteArray n = QFile::encodeName(carpeta);
        ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), test::kGrupoOficina), 0);
        ASSERT_EQ(::chmod(n.constData(), 02770), 0);
    }
    const auto delGrupo = haz(QStringLiteral("DOS"));
    ASSERT_TRUE(delGrupo);
    shell::session().cnBaseDatos.close();
    // Despite umask 077, what is made in the group's folder belongs to the group: imagenes 02770,
    // the logo and the database 0660.
    EXPECT_EQ(estado(imagenes), esperado(02770, test::kGrupoOficina));
    EXPECT_EQ(estado(logo), esperado(0660, test::kGrupoOficina));
    EXPECT_EQ(estado(base(*delGrupo)), esperado(0660, test::kGrupoOficina));

    (void)kImprimeRegistrado;
    // Runs the registered job as the other user, passing the data folder and the new company's
    // database name.
    const auto dicho =
        b.corre("imprime-como-otro",
                QJsonDocument(
                    QJsonObject{{"datos", datos}, {"base", schema::companyDatabaseName(*delGrupo)}})
                    .toJson());
    ASSERT_TRUE(dicho.has_value());
    const QJsonObject r = QJsonDocument::fromJson(*dicho).object();
    EXPECT_EQ(r["escribe"].toString(), QStringLiteral("ok"));
    const QString pdf = r["pdf"].toString();
    ASSERT_FALSE(pdf.isEmpty()) << r["error"].toString().toStdString();
    lectores::copiaMuestra(pdf, QStringLiteral("logo"), QStringLiteral("recibo-otro-usuario.pdf"));
    // The other user's PDF holds the logo once.
    EXPECT_EQ(test::imagenesDe(pdf, test::kLogoAncho, test::kLogoAlto), 1);
}

}  // namespace
