// The checks a stamp passes before it is stored, the seal of the document sent, and the reading
// of a SOAP fault.
#include <gtest/gtest.h>

#include <functional>

#include "stamping/TimbrePac.h"

namespace {

using stamping::TimbreFiscal;

// Seal of the document every stamp in these tests must claim in SelloCFD; it is the second
// argument of RevisaTimbre.
const QString kSello = QStringLiteral("c2VsbG8gZGVsIGRvY3VtZW50byBBMTI=");

// A stamp of the SAT's shape for the document sealed with kSello.
TimbreFiscal timbreBueno() {
    // Each value is built to pass its own check: an upper-case 8-4-4-4-12 UUID, a 2024 date
    // without zone or fraction, a 12-character RFC, a 20-digit certificate number and a SelloSAT
    // of 256 bytes. texto is left empty.
    TimbreFiscal t;
    t.uuid = QStringLiteral("5E2C7A10-3B4D-4F6E-8A9B-0C1D2E3F4A5B");
    t.fechaTimbrado = QStringLiteral("2024-03-15T10:06:01");
    t.rfcProvCertif = QStringLiteral("AAA010101AAA");
    t.selloCfd = kSello;
    t.noCertificadoSat = QStringLiteral("30001000000300023708");
    t.selloSat = QString::fromLatin1(QByteArray(256, '\xa5').toBase64());
    return t;
}

// The stamp's element as a PAC may write it: its own order, one attribute replaced or added.
QString elemento(const TimbreFiscal& t, const QString& extra = {}) {
    // Attributes come in a fixed order with the namespace declared on the element itself. extra
    // goes after SelloSAT, so passing an attribute already present makes it appear twice.
    return QStringLiteral(
               "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
               "Version=\"1.1\" UUID=\"%1\" FechaTimbrado=\"%2\" RfcProvCertif=\"%3\" "
               "SelloCFD=\"%4\" NoCertificadoSAT=\"%5\" SelloSAT=\"%6\"%7/>")
        .arg(t.uuid, t.fechaTimbrado, t.rfcProvCertif, t.selloCfd, t.noCertificadoSat, t.selloSat,
             extra);
}

// One check: nombre labels the SCOPED_TRACE, cambia edits a copy of the good stamp, and revision
// is the expected message.
struct Caso {
    const char* nombre;
    std::function<void(TimbreFiscal&)> cambia;  // then the text is rebuilt, unless it sets one
    QString revision;                           // empty: the stamp passes
};

TEST(RevisaTimbreTest, EachCheckOnItsOwn) {
    // Builds a change that sets one field through a pointer to member. texto stays empty, so the
    // loop rebuilds it from the edited values with TextoTimbre.
    const auto valor = [](QString TimbreFiscal::*campo, const QString& v) {
        return [campo, v](TimbreFiscal& t) { t.*campo = v; };
    };
    // Sets the raw text itself. The loop keeps it, so the parsed text and the unchanged field
    // values must still agree.
    const auto texto = [](const QString& v) { return [v](TimbreFiscal& t) { t.texto = v; }; };
    const QString uuid = QStringLiteral(
        "su UUID no tiene la forma que pide el SAT (8-4-4-4-12 "
        "dígitos hexadecimales)");
    const QString fecha =
        QStringLiteral("su FechaTimbrado no es una fecha y hora AAAA-MM-DDThh:mm:ss válida");
    const QString rfc = QStringLiteral("su RfcProvCertif no es un RFC de persona moral");
    const QString certificado = QStringLiteral("su NoCertificadoSAT no es de 20 dígitos");
    const QString base64 = QStringLiteral("su SelloSAT no es Base64");
    // 256 bytes give 344 Base64 characters: 85 full groups of three bytes, then one byte left,
    // written as two characters and "==".
    const QString b64 = [](int n) {
        return QString::fromLatin1(QByteArray(n, 'z').toBase64());
    }(256);
    QString sobrante = b64;
    // Third from the end is the second character of the last group. For one leftover byte it
    // carries 2 data bits and 4 bits that must be zero; 'x' sets some of those 4 bits.
    sobrante[sobrante.size() - 3] = u'x';  // bits of no byte in the last character
    const TimbreFiscal bueno = timbreBueno();

    // The first six cases must pass; each later one breaks a single check and names the message
    // RevisaTimbre must give.
    const std::vector<Caso> casos = {
        {"as built from its values", nullptr, {}},
        {"as a PAC wrote it, a Leyenda among its attributes",
         texto(elemento(bueno, QStringLiteral(" Leyenda=\"Timbre de prueba\""))),
         {}},
        {"a UUID in small letters", valor(&TimbreFiscal::uuid, bueno.uuid.toLower()), {}},
        {"an RFC with Ñ and &",
         valor(&TimbreFiscal::rfcProvCertif, QStringLiteral("Ñ&A010101AB1")),
         {}},
        {"the 29th of February of a leap year",
         valor(&TimbreFiscal::fechaTimbrado, QStringLiteral("2024-02-29T23:59:59")),
         {}},
        {"the namespace declared by the document around it",
         [&](TimbreFiscal& t) {
             // The element is left without its xmlns:tfd declaration, as when the document
             // declares the prefix on an ancestor.
             t.texto = elemento(t).remove(
                 QStringLiteral(" xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\""));
             // espacio records the namespace found around the element, the value CortaTimbre fills
             // in; with it the undeclared prefix is accepted.
             t.espacio = stamping::kEspacioTimbreFiscal;
         },
         {}},

        {"another document's SelloCFD", valor(&TimbreFiscal::selloCfd, kSello.left(20) + "QUJD"),
         QStringLiteral("su SelloCFD no es el sello del documento")},
        {"a UUID with a quote",
         valor(&TimbreFiscal::uuid, bueno.uuid + QStringLiteral("\" Extra=\"1")), uuid},
        {"a UUID of 35 characters", valor(&TimbreFiscal::uuid, bueno.uuid.chopped(1)), uuid},
        {"a UUID in braces", valor(&TimbreFiscal::uuid, "{" + bueno.uuid + "}"), uuid},
        {"a UUID with a blank before it", valor(&TimbreFiscal::uuid, " " + bueno.uuid), uuid},
        {"a UUID of letters beyond F",
         valor(&TimbreFiscal::uuid, QStringLiteral("5E2C7A10-3B4D-4F6E-8A9B-0C1D2E3F4A5G")), uuid},
        {"the 29th of February of another year",
         valor(&TimbreFiscal::fechaTimbrado, QStringLiteral("2023-02-29T10:00:00")), fecha},
        {"a time with its zone",
         valor(&TimbreFiscal::fechaTimbrado, QStringLiteral("2024-03-15T10:06:01Z")), fecha},
        {"a time with fractions",
         valor(&TimbreFiscal::fechaTimbrado, QStringLiteral("2024-03-15T10:06:01.5")), fecha},
        {"the hour 24", valor(&TimbreFiscal::fechaTimbrado, QStringLiteral("2024-03-15T24:00:00")),
         fecha},
        {"a year before 2010",
         valor(&TimbreFiscal::fechaTimbrado, QStringLiteral("2009-03-15T10:06:01")), fecha},
        {"an RFC of a person", valor(&TimbreFiscal::rfcProvCertif, QStringLiteral("GODE561231GR8")),
         rfc},
        {"an RFC in small letters",
         valor(&TimbreFiscal::rfcProvCertif, QStringLiteral("aaa010101aaa")), rfc},
        {"an RFC of month 13", valor(&TimbreFiscal::rfcProvCertif, QStringLiteral("AAA011301AAA")),
         rfc},
        {"a certificate number of 19 digits",
         valor(&TimbreFiscal::noCertificadoSat, QStringLiteral("3000100000030002370")),
         certificado},
        {"a certificate number with a letter",
         valor(&TimbreFiscal::noCertificadoSat, QStringLiteral("3000100000030002370A")),
         certificado},
        {"a SelloSAT with a character outside Base64",
         valor(&TimbreFiscal::selloSat, b64.left(100) + "*" + b64.mid(101)), base64},
        {"a SelloSAT broken by a blank",
         valor(&TimbreFiscal::selloSat, b64.left(100) + " " + b64.mid(100)), base64},
        {"a SelloSAT with = inside",
         valor(&TimbreFiscal::selloSat, b64.left(100) + "=" + b64.mid(101)), base64},
        {"a SelloSAT without its padding", valor(&TimbreFiscal::selloSat, b64.chopped(2)), base64},
        {"a SelloSAT with stray bits", valor(&TimbreFiscal::selloSat, sobrante), base64},
        {"an empty SelloSAT", valor(&TimbreFiscal::selloSat, {}), base64},
        {"a SelloSAT of 255 bytes",
         valor(&TimbreFiscal::selloSat, QString::fromLatin1(QByteArray(255, 'z').toBase64())),
         QStringLiteral("su SelloSAT no es de 256 bytes (trae 255)")},
        {"a SelloSAT of 257 bytes",
         valor(&TimbreFiscal::selloSat, QString::fromLatin1(QByteArray(257, 'z').toBase64())),
         QStringLiteral("su SelloSAT no es de 256 bytes (trae 257)")},

        {"not XML", texto(QStringLiteral("<tfd:TimbreFiscalDigital UUID=\"x")),
         QStringLiteral("no es un elemento XML legible")},
        {"two elements", [&](TimbreFiscal& t) { t.texto = elemento(t) + elemento(t); },
         QStringLiteral("no es un solo elemento tfd:TimbreFiscalDigital")},
        {"a comment after the element",
         [&](TimbreFiscal& t) { t.texto = elemento(t) + "<!-- x -->"; },
         QStringLiteral("no es un solo elemento tfd:TimbreFiscalDigital")},
        {"another element",
         [&](TimbreFiscal& t) { t.texto = elemento(t).replace("TimbreFiscalDigital ", "Timbre "); },
         QStringLiteral("no es un solo elemento tfd:TimbreFiscalDigital")},
        {"an element inside",
         [&](TimbreFiscal& t) {
             // A child element makes the element non-empty, which the stamp's standard forbids.
             t.texto = elemento(t).replace("/>", "><x/></tfd:TimbreFiscalDigital>");
         },
         QStringLiteral(
             "trae contenido dentro del elemento, que el estándar del timbre no admite")},
        {"a comment inside",
         [&](TimbreFiscal& t) {
             // A comment also counts as content inside the element, not only child elements.
             t.texto = elemento(t).replace("/>", "><!-- x --></tfd:TimbreFiscalDigital>");
         },
         QStringLiteral(
             "trae contenido dentro del elemento, que el estándar del timbre no admite")},
        {"an attribute the standard has not",
         [&](TimbreFiscal& t) { t.texto = elemento(t, QStringLiteral(" Extra=\"1\"")); },
         QStringLiteral("trae el atributo Extra, que el estándar del timbre no tiene")},
        {"an attribute twice",
         [&](TimbreFiscal& t) {
             // The extra UUID is appended after the one elemento already writes, so the attribute
             // is repeated.
             t.texto =
                 elemento(t, QStringLiteral(" UUID=\"00000000-0000-0000-0000-000000000000\""));
         },
         QStringLiteral("repite el atributo UUID")},
        {"another namespace",
         [&](TimbreFiscal& t) {
             // The quote then blank follows the URI only in the xmlns value, not the element name,
             // so only the namespace gets "/v2".
             t.texto = elemento(t).replace("TimbreFiscalDigital\" ", "TimbreFiscalDigital/v2\" ");
         },
         QStringLiteral("su espacio de nombres no es http://www.sat.gob.mx/TimbreFiscalDigital")},
        {"no namespace at all",
         [&](TimbreFiscal& t) {
             // Unlike the accepted case above, espacio keeps the good stamp's value, so nothing
             // binds the tfd prefix.
             t.texto = elemento(t).remove(
                 QStringLiteral(" xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\""));
         },
         QStringLiteral("su espacio de nombres no es http://www.sat.gob.mx/TimbreFiscalDigital")},
        {"version 1.0",
         [&](TimbreFiscal& t) {
             t.texto = elemento(t).replace("Version=\"1.1\"", "Version=\"1.0\"");
         },
         QStringLiteral("su Version no es 1.1")},
        {"an attribute missing",
         [&](TimbreFiscal& t) {
             // The attribute is removed by its exact text, value included, so only
             // NoCertificadoSAT goes.
             t.texto = elemento(t).remove(QStringLiteral(" NoCertificadoSAT=\"") +
                                          t.noCertificadoSat + "\"");
         },
         QStringLiteral("le falta el atributo NoCertificadoSAT")},
        {"values that are not its element's",
         [&](TimbreFiscal& t) {
             // The text is fixed from the good values before the UUID changes. The loop does not
             // rebuild it, so the answer's UUID and the element's disagree.
             t.texto = elemento(t);
             t.uuid = QStringLiteral("00000000-0000-0000-0000-000000000000");
         },
         QStringLiteral("el UUID de la respuesta no es el del timbre que trae")},
    };
    // Every case starts from a fresh copy of the good stamp, so no change leaks into the next
    // case.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TimbreFiscal t = bueno;
        // Cleared so that a case which sets no text is rebuilt below from its field values.
        t.texto.clear();
        if (caso.cambia) caso.cambia(t);
        if (t.texto.isEmpty()) t.texto = stamping::TextoTimbre(t);
        const auto revision = stamping::RevisaTimbre(t, kSello);
        // A pass is nullopt, mapped to an empty string here to match the empty revision of the
        // passing cases.
        EXPECT_EQ(revision.value_or(QString()), caso.revision);
    }
    // A document whose seal is unknown owns no stamp.
    TimbreFiscal t = bueno;
    // With no known seal for the document, even the good stamp fails its SelloCFD check.
    t.texto = stamping::TextoTimbre(t);
    EXPECT_EQ(stamping::RevisaTimbre(t, QString()).value_or(QString()),
              "su SelloCFD no es el sello del documento");
}

TEST(RevisaTimbreTest, TheStampedDocumentAnAnswerCarriesAndTheSealOfTheOneSent) {
    // The template starts with a byte-order mark and an XML declaration, as a PAC's answer may. %1
    // takes the Sello value.
    const QString comprobante = QStringLiteral(
        "\uFEFF<?xml version=\"1.0\" encoding=\"UTF-8\"?><cfdi:Comprobante "
        "xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" "
        "Sello=\"%1\"><cfdi:Complemento/>"
        "</cfdi:Comprobante>");
    // The Sello is read through the byte-order mark once the text is encoded as UTF-8.
    EXPECT_EQ(stamping::SelloComprobante(comprobante.arg(kSello).toUtf8()), kSello);
    // Each answer's CFDI is compared with the seal of the document sent. An empty Sello against an
    // empty expected seal is still reported as another document.
    const struct {
        const char* nombre;
        QString cfdi, sello, revision;
    } casos[] = {
        {"ours", comprobante.arg(kSello), kSello, {}},
        {"another document", comprobante.arg("QUJD"), kSello,
         "el comprobante que trae la respuesta no es el documento enviado (su Sello es otro)"},
        {"one without a seal", comprobante.arg(""), QString(),
         "el comprobante que trae la respuesta no es el documento enviado (su Sello es otro)"},
        {"not XML", QStringLiteral("<cfdi:Comprobante Sello=\"") + kSello, kSello,
         "el comprobante que trae la respuesta no es un CFDI legible"},
        {"not a CFDI", QStringLiteral("<Comprobante Sello=\"%1\"/>").arg(kSello), kSello,
         "el comprobante que trae la respuesta no es un CFDI legible"},
    };
    // As above, nullopt (the document is the one sent) compares as an empty string.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(stamping::RevisaComprobanteTimbrado(caso.cfdi, caso.sello).value_or(QString()),
                  caso.revision);
    }
    // Without the cfdi namespace the Sello attribute is not read, and the result is an empty
    // string.
    EXPECT_EQ(stamping::SelloComprobante("<Comprobante Sello=\"x\"/>"), "");
    // Text that is not XML also yields an empty seal, not a failure.
    EXPECT_EQ(stamping::SelloComprobante("no es XML"), "");
}

// CortaTimbre cuts the stamp out of a stamped document whose tfd prefix is declared only on the
// root.
TEST(RevisaTimbreTest, CortaTimbreTakesTheNamespaceFromAroundTheElement) {
    const QString documento = QStringLiteral(
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
        "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Sello=\"%1\"><cfdi:Complemento>%2"
        "</cfdi:Complemento></cfdi:Comprobante>");
    TimbreFiscal t = timbreBueno();
    const QString sinDeclaracion = elemento(t).remove(
        QStringLiteral(" xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\""));
    // The element is cut without its own declaration, so the namespace must come from the root.
    const auto cortado = stamping::CortaTimbre(documento.arg(kSello, sinDeclaracion));
    ASSERT_TRUE(cortado);
    // texto is the element exactly as written in the document, and espacio carries the root's
    // namespace.
    EXPECT_EQ(cortado->texto, sinDeclaracion);
    EXPECT_EQ(cortado->espacio, stamping::kEspacioTimbreFiscal);
    // With espacio set, the cut stamp passes every check against the document's seal.
    EXPECT_EQ(stamping::RevisaTimbre(*cortado, kSello), std::nullopt);

    // Declared on the element, the element's declaration is the one that counts.
    const auto propio = stamping::CortaTimbre(
        documento.arg(kSello, elemento(t).replace("TimbreFiscalDigital\" ", "Otro\" ")));
    // Here the element declares tfd itself, with a URI ending in Otro, which overrides the root's
    // declaration.
    ASSERT_TRUE(propio);
    EXPECT_EQ(stamping::RevisaTimbre(*propio, kSello).value_or(QString()),
              "su espacio de nombres no es http://www.sat.gob.mx/TimbreFiscalDigital");
}

// FallaSoap returns the fault text of SOAP 1.1 faultstring or SOAP 1.2 Reason/Text, with entities
// decoded and runs of blanks collapsed. A Fault without text gives an empty string, which is not
// the same as nullopt. An answer with no Fault in its Body, non-XML text or empty input gives
// nullopt.
TEST(FallaSoapTest, TheFaultstringAndNothingElse) {
    const struct {
        const char* nombre;
        QByteArray respuesta;
        std::optional<QString> falla;
    } casos[] = {
        {"SOAP 1.1",
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
         "<faultcode>s:Server</faultcode><faultstring>Usuario o contrase\xC3\xB1"
         "a &apos;inv&#225;lida&apos; &amp; "
         "bloqueada</faultstring></s:Fault></s:Body></s:Envelope>",
         QStringLiteral("Usuario o contraseña 'inválida' & bloqueada")},
        {"another prefix, blanks collapsed",
         "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<soapenv:Header/><soapenv:Body><soapenv:Fault><faultcode>x</faultcode><faultstring>\n  "
         "Falla\n   interna  </faultstring></soapenv:Fault></soapenv:Body></soapenv:Envelope>",
         QStringLiteral("Falla interna")},
        {"SOAP 1.2",
         "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><env:Fault>"
         "<env:Code><env:Value>env:Receiver</env:Value></env:Code><env:Reason><env:Text "
         "xml:lang=\"es\">Sin "
         "servicio</env:Text></env:Reason></env:Fault></env:Body></env:Envelope>",
         QStringLiteral("Sin servicio")},
        {"a fault without its string",
         "<s:Envelope xmlns:s=\"x\"><s:Body><s:Fault><faultcode>s:Server</faultcode></s:Fault>"
         "</s:Body></s:Envelope>",
         QString()},
        {"an answer", "<s:Envelope xmlns:s=\"x\"><s:Body><r>ok</r></s:Body></s:Envelope>",
         std::nullopt},
        {"a Fault outside the body",
         "<s:Envelope xmlns:s=\"x\"><s:Fault><faultstring>x</faultstring>"
         "</s:Fault></s:Envelope>",
         std::nullopt},
        {"not XML", "<s:Envelope><s:Body><sin cerrar", std::nullopt},
        {"empty", "", std::nullopt},
    };
    // The optionals are compared whole, so an empty string and nullopt count as different results.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(stamping::FallaSoap(caso.respuesta), caso.falla);
    }
    // A long faultstring is cut: the operator reads a message, not a page.
    const QByteArray larga = "<s:Envelope xmlns:s=\"x\"><s:Body><s:Fault><faultstring>" +
                             QByteArray(2000, 'x') +
                             "</faultstring></s:Fault></s:Body></s:Envelope>";
    // The 2000-character faultstring is cut to its first 500 characters followed by an ellipsis.
    EXPECT_EQ(stamping::FallaSoap(larga), QString(500, u'x') + QStringLiteral("…"));
    // TextoFallaSoap turns the fault into the operator's message.
    EXPECT_EQ(stamping::TextoFallaSoap("Sin servicio"),
              "El PAC respondió con una falla SOAP: Sin servicio");
    // An empty fault text gets a wording of its own instead of a trailing colon.
    EXPECT_EQ(stamping::TextoFallaSoap(""), "El PAC respondió con una falla SOAP sin descripción");
}

}  // namespace
