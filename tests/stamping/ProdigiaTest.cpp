// Stamping at PRODIGIA through the dispatcher, against a local PRODIGIA service that checks the
// request and answers with the CFDI stamped with the SAT's test key.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>

#include "TimbradoPrueba.h"
#include "cfdi/ProdigiaXMLPatch.h"
#include "payroll/GeneraArchivoXML40.h"
#include "platform/Settings.h"
#include "shell/Session.h"
#include "stamping/AjustesPac.h"
#include "stamping/EsperaPeticion.h"
#include "stamping/Mod_MultiPac.h"
#include "stamping/TimbraProdigia.h"
#include "support/FallaPrueba.h"
#include "support/QuienDonde.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace pruebapac;
using nominaprueba::Recibo;
using Estado = stamping::ResultadoTimbrado::Estado;

// The contract the local service expects in every request. configura never writes it, so per its
// comment it must come from the program's default. sinCuenta checks that it never shows up in
// stored or shown text.
const QString kContrato = "a7e03b94-6c1f-4e27-9b85-3d0c2f6a81e4";
// The password the service expects by default, checked by sinCuenta in the same way as the
// contract.
const QString kPassword = "R902817364#";
const QString kEspacio = "urn:pruebas:timbrado.prodigia";

// Reads the whole file as UTF-8, or returns a null string when it cannot be opened. Callers'
// contains() checks then simply fail to match.
QString leeTexto(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// What zbarimg reads from a BMP image.
QString leeQR(const QByteArray& bmp, const QString& carpeta) {
    // Writes the image to qr.bmp in carpeta, overwriting it on each call.
    const QString ruta = QDir(carpeta).filePath("qr.bmp");
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bmp);
    f.close();
    QProcess p;
    // --raw prints only the decoded payload and -q suppresses status output. The wait is capped at
    // 30 seconds. If the process cannot run, the standard output is empty and an empty string is
    // returned.
    p.start("zbarimg", {"--raw", "-q", ruta});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Fixture for PRODIGIA: points the settings at a local ServidorPac and builds the request that
// service must see. It also writes and stamps receipts through the dispatcher, and checks that the
// account never leaks into text.
class ProdigiaTest : public BaseTimbrado {
protected:
    void SetUp() override {
        BaseTimbrado::SetUp();
        // Each test starts after activa has been given PRODIGIA alone.
        activa({"PRODIGIA"});
    }
    // The settings pointed at the local service; contract and password keep their defaults.
    void configura(const ServidorPac& pac) {
        using namespace stamping;
        platform::Settings::setValue(kSeccionAjustes, kAjusteProdigiaDireccion,
                                     pac.direccion("/servicio/Timbrado4.0"));
        platform::Settings::setValue(kSeccionAjustes, kAjusteProdigiaEspacio, kEspacio);
        platform::Settings::setValue(kSeccionAjustes, kAjusteProdigiaUsuario, "VELSARIOPAC1");
    }
    // The request the local service checks against: namespace, contract, user, password, and the
    // path of corregido.xml written by anotaCorregido. The password can be overridden for the
    // settings test.
    QJsonObject esperado(const QString& password = kPassword) const {
        return {{"espacio", kEspacio},
                {"contrato", kContrato},
                {"usuario", "VELSARIOPAC1"},
                {"passwd", password},
                {"corregido", dir.filePath("corregido.xml")}};
    }
    // Writes what the service must receive for the file at `ruta`: the document with its
    // complements' declarations on the root.
    void anotaCorregido(const QString& ruta) {
        QString texto = leeTexto(ruta);
        // Drops a leading byte order mark before correcting, so the expected document is built
        // from the text without it.
        if (texto.startsWith(QChar(0xFEFF))) texto.remove(0, 1);
        QFile f(dir.filePath("corregido.xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The service compares the received document against this file, so it must be written
        // before each send.
        f.write(cfdi::CorrigeNamespacesComplemento(texto).toUtf8());
    }
    // Writes and stamps the receipt. With `enComplemento` the payroll namespace and its schema
    // location are first moved from the root onto nomina12:Nomina, as a 3.3 rewrite writes them.
    // Its requests wait under `espera`.
    stamping::ResultadoTimbrado timbra(const Recibo& r, bool enComplemento = false,
                                       const stamping::Espera& espera = {}) {
        // GeneraArchivoXML40 writes the receipt's file and calls the lambda with its path. The
        // lambda's return value reaches resultado through the pointer passed last.
        stamping::ResultadoTimbrado resultado;
        const auto escrito = payroll::GeneraArchivoXML40(
            db, datos, r.serie, r.folio, {},
            [&](const QString& ruta) {
                // bajaNomina runs before anotaCorregido, so the expected document is built from
                // the rewritten file the dispatcher will actually send.
                if (enComplemento) bajaNomina(ruta);
                anotaCorregido(ruta);
                // The Espera goes in the third field, with the first two fields left empty.
                return stamping::TimbraMultiPac(db, ruta, r.serie, r.folio,
                                                {QString(), QString(), espera});
            },
            &resultado);
        EXPECT_TRUE(escrito.ok) << escrito.mensaje.toStdString();
        return resultado;
    }
    // Each ASSERT here returns from this void function on failure, leaving the file unchanged.
    // Both the namespace declaration and the schema-location pair must occur exactly once. Each is
    // removed along with its leading space, then both are inserted into each "<nomina12:Nomina "
    // start tag.
    static void bajaNomina(const QString& ruta) {
        QString texto = leeTexto(ruta);
        const QString ns = "xmlns:nomina12=\"http://www.sat.gob.mx/nomina12\"";
        const QString par =
            "http://www.sat.gob.mx/nomina12 "
            "http://www.sat.gob.mx/sitio_internet/cfd/nomina/nomina12.xsd";
        ASSERT_EQ(texto.count(ns), 1);
        ASSERT_EQ(texto.count(" " + par), 1);
        texto.remove(" " + ns).remove(" " + par);
        texto.replace("<nomina12:Nomina ",
                      "<nomina12:Nomina " + ns + " xsi:schemaLocation=\"" + par + "\" ");
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto.toUtf8());
    }
    // Returns the stored QR image, or an empty array when the receipt has no row.
    QByteArray imagen(const Recibo& r) {
        auto c = db.query("SELECT IMGCBBPAC FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?",
                          {r.serie, r.folio});
        return c.next() ? c.blob("IMGCBBPAC") : QByteArray();
    }
    // Nothing the program keeps or shows holds the vendor's account.
    void sinCuenta(const QStringList& textos) {
        for (const QString& t : textos) {
            EXPECT_FALSE(t.contains(kPassword)) << t.toStdString();
            EXPECT_FALSE(t.contains(kContrato)) << t.toStdString();
        }
    }
};

// The SAT's checks on the stamped file, the stamp stored as issued, the QR and the day's count.
TEST_F(ProdigiaTest, StampsWithTheVendorsAccountAndStoresTheStampAsIssued) {
    // Counts stamps across both iterations, so consumoHoy must reach 1 and then 2.
    int cuenta = 0;
    for (const bool enComplemento : {false, true}) {
        SCOPED_TRACE(enComplemento ? "payroll namespace on the complement" : "4.0 document");
        // Distinct folios, 1 and 2, keep the two documents' rows separate.
        const Recibo r = sellado("NOM", enComplemento ? 2 : 1);
        ServidorPac pac("PRODIGIA", esperado(), QJsonArray{QJsonObject{{"tipo", "true"}}},
                        carpetaCa());
        configura(pac);
        // The scripted prompt records any dialog, and shown() being empty proves none was opened.
        test::ScriptedPrompt prompt;

        const auto resultado = timbra(r, enComplemento);
        EXPECT_EQ(resultado.estado, Estado::Timbrado) << resultado.mensaje.toStdString();
        EXPECT_TRUE(resultado.completo);
        EXPECT_EQ(resultado.mensaje, "");
        EXPECT_EQ(resultado.estatusHttp, "200");
        EXPECT_TRUE(resultado.timbrado());
        EXPECT_TRUE(prompt.shown().empty());
        const auto peticiones = pac.peticiones();
        ASSERT_EQ(peticiones.size(), 1u);
        // The request goes to the configured path with an empty SOAPAction.
        EXPECT_EQ(peticiones[0].ruta, "/servicio/Timbrado4.0");
        EXPECT_EQ(peticiones[0].soapAction, "");
        EXPECT_EQ(peticiones[0].problemas, QStringList());

        // The stamp element exactly as PRODIGIA issued it, and its values in their columns.
        ASSERT_FALSE(peticiones[0].timbre.isEmpty());
        // The TIMBRADO column stores the stamp element byte for byte as the service issued it.
        EXPECT_EQ(columna(r, "TIMBRADO"), peticiones[0].timbre);
        EXPECT_EQ(columna(r, "UUID"), resultado.uuid);
        EXPECT_TRUE(peticiones[0].timbre.contains("UUID=\"" + resultado.uuid + "\""));
        EXPECT_TRUE(peticiones[0].timbre.contains("SelloSAT=\"" + columna(r, "SELLOSAT") + "\""));
        EXPECT_TRUE(peticiones[0].timbre.contains("NoCertificadoSAT=\"" +
                                                  columna(r, "CERTIFICADOSAT") + "\""));
        EXPECT_TRUE(
            peticiones[0].timbre.contains("FechaTimbrado=\"" + columna(r, "FECHATIMBRADO") + "\""));
        EXPECT_EQ(respuesta(r), (QStringList{"PRODIGIA", "", "0"}));

        const QString xml = rutaXml(r);
        EXPECT_TRUE(leeTexto(xml).contains("UUID=\"" + resultado.uuid + "\""));
        juzgaTimbrado(xml);
        copiaMuestra(xml, "PRODIGIA");

        // The total is taken from the receipt's TOTAL column, for the tt field of the QR.
        QString total;
        for (const auto& [col, valor] : r.nomina)
            if (col == "TOTAL") total = valor.toString();
        // The QR must decode to the SAT verification URL. Its fields are id = the stamp's UUID,
        // the literal issuer and receiver RFCs, tt = the total, and fe = the last 8 characters of
        // the SELLO column.
        EXPECT_EQ(leeQR(imagen(r), dir.path()),
                  "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=" +
                      resultado.uuid + "&re=EKU9003173C9&rr=NUPJ800101AB1&tt=" + total +
                      "&fe=" + columna(r, "SELLO").right(8));
        EXPECT_EQ(consumoHoy(), ++cuenta);
        sinCuenta({resultado.mensaje, columna(r, "TIMBRADO"), respuesta(r).join('|')});
    }
}

// One answer of PRODIGIA's service, and what the dispatch makes of it.
struct Caso {
    const char* nombre;
    QJsonArray respuestas;
    Estado estado;
    QString estatusHttp;
    QString mensajeEmpieza;   // the message begins with it
    QString timbradoEmpieza;  // TIMBRADO begins with it
    // How many requests the service must receive; with guardado, whether a stamp ends up stored.
    int peticiones;
    bool guardado;
    QString caja;  // title of the box shown, empty for none
    // The expected mark column, as text.
    QString pendiente;
};

// Cases that end Pendiente expect four requests and leave mark 1. "empty body, then stamped" stops
// at its second request and stores the stamp. A refusal is Rechazado after one request, with mark
// 0 and a box whose text is the TIMBRADO column.
TEST_F(ProdigiaTest, AnswersAndTransportFailures) {
    // The service's own text, with a quote and an ampersand, must come back unescaped in both the
    // message and the TIMBRADO column.
    const QString refusal =
        "Error al timbrar\r\nCódigo de respuesta: 301.\r\n Mensaje de "
        "respuesta: Sello 'inválido' & más";
    const QString malformada =
        "Ocurrio un error al procesar la respuesta XML del Web Service "
        "Error Code: ";
    const QString sinReturn =
        "Ocurrio un error al procesar la respuesta XML del Web Service "
        "Error: No se encontró el nodo Return en la respuesta";
    const QString pendiente = "No se pudo confirmar con el PAC PRODIGIA";
    const QString tfd = "<tfd:TimbreFiscalDigital";
    const std::vector<Caso> casos = {
        {"true",
         {QJsonObject{{"tipo", "true"}}},
         Estado::Timbrado,
         "200",
         "",
         tfd,
         1,
         true,
         "",
         "0"},
        {"307: stamped before, stored like a fresh stamp",
         {QJsonObject{{"tipo", "307"}}},
         Estado::Timbrado,
         "200",
         "",
         tfd,
         1,
         true,
         "",
         "0"},
        {"test mode: stamped, with the warning",
         {QJsonObject{{"tipo", "prueba"}}},
         Estado::Timbrado,
         "200",
         "",
         tfd,
         1,
         true,
         "Alerta De Timbrado",
         "0"},
        {"refused",
         {QJsonObject{
             {"tipo", "rechazo"}, {"codigo", "301"}, {"mensaje", "Sello 'inválido' & más"}}},
         Estado::Rechazado,
         "200",
         refusal,
         refusal,
         1,
         false,
         "Error al Timbrar",
         "0"},
        {"True in capitals is a refusal",
         {QJsonObject{{"tipo", "rechazo"}, {"ok", "True"}, {"codigo", "0"}, {"mensaje", "x"}}},
         Estado::Rechazado,
         "200",
         "Error al timbrar\r\nCódigo de respuesta: 0.",
         "Error al timbrar",
         1,
         false,
         "Error al Timbrar",
         "0"},
        {"HTTP 500 with a SOAP fault",
         {QJsonObject{{"tipo", "500"}}},
         Estado::Pendiente,
         "500",
         pendiente,
         "Error Codigo de Estado Web Service Status: 500: Internal Server Error , Respuesta "
         "recibida: El PAC respondió con una falla SOAP: Falla interna",
         4,
         false,
         "",
         "1"},
        {"HTTP 200 with a SOAP fault",
         {QJsonObject{{"tipo", "falla"},
                      {"falla", "Servicio en mantenimiento: 'ventana' & <20> min"}}},
         Estado::Pendiente,
         "200",
         pendiente,
         "El PAC respondió con una falla SOAP: Servicio en mantenimiento: 'ventana' & <20> min",
         4,
         false,
         "",
         "1"},
        {"HTTP 200, empty body, then stamped",
         {QJsonObject{{"tipo", "vacio"}}, QJsonObject{{"tipo", "307"}}},
         Estado::Timbrado,
         "200",
         "",
         tfd,
         2,
         true,
         "",
         "0"},
        {"HTTP 200, empty body four times",
         {QJsonObject{{"tipo", "vacio"}}},
         Estado::Pendiente,
         "200",
         pendiente,
         malformada,
         4,
         false,
         "",
         "1"},
        {"no return",
         {QJsonObject{{"tipo", "sin_return"}}},
         Estado::Pendiente,
         "200",
         pendiente,
         sinReturn,
         4,
         false,
         "",
         "1"},
    };
    long long folio = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Empties the consumption table so consumoHoy counts only this case's stamp.
        ejecuta("DELETE FROM TOLVEX_CONSUMOTIMBRADO");
        const Recibo r = sellado("NOM", ++folio);
        ServidorPac pac("PRODIGIA", esperado(), caso.respuestas, carpetaCa());
        configura(pac);
        // Nothing is shown: the boxes travel in the result.
        test::ScriptedPrompt prompt;

        const auto resultado = timbra(r);
        EXPECT_EQ(resultado.estado, caso.estado) << resultado.mensaje.toStdString();
        EXPECT_EQ(resultado.estatusHttp, caso.estatusHttp);
        // An empty expected prefix means the message itself must be empty.
        EXPECT_TRUE(caso.mensajeEmpieza.isEmpty()
                        ? resultado.mensaje.isEmpty()
                        : resultado.mensaje.startsWith(caso.mensajeEmpieza))
            << resultado.mensaje.toStdString();
        EXPECT_EQ(resultado.timbrado(), caso.guardado);
        const auto peticiones = pac.peticiones();
        EXPECT_EQ(static_cast<int>(peticiones.size()), caso.peticiones);
        for (const auto& p : peticiones) EXPECT_EQ(p.problemas, QStringList());
        const QString timbrado = columna(r, "TIMBRADO");
        // TIMBRADO holds the stamp when stored. Otherwise it holds the refusal or the transport
        // error text.
        EXPECT_TRUE(timbrado.startsWith(caso.timbradoEmpieza)) << timbrado.toStdString();
        EXPECT_EQ(columna(r, "UUID") != "", caso.guardado);
        // Only a stored stamp adds to the day's count.
        EXPECT_EQ(consumoHoy(), caso.guardado ? 1 : 0);
        const QStringList fila = respuesta(r);
        ASSERT_EQ(fila.size(), 3);
        EXPECT_EQ(fila[0], "PRODIGIA");
        EXPECT_EQ(fila[1], resultado.mensaje);
        EXPECT_EQ(fila[2], caso.pendiente);
        EXPECT_TRUE(prompt.shown().empty());
        if (caso.caja.isEmpty()) {
            EXPECT_TRUE(resultado.cajas.empty());
        } else {
            ASSERT_EQ(resultado.cajas.size(), 1u);
            EXPECT_EQ(resultado.cajas[0].titulo, caso.caja);
            // The refusal box repeats the TIMBRADO text with the Aviso tone. The test-mode box
            // tells that the document was stamped, with the Error tone.
            if (caso.caja == "Error al Timbrar") {
                EXPECT_EQ(resultado.cajas[0].texto, timbrado);
                EXPECT_EQ(resultado.cajas[0].tono, platform::Tono::Aviso);
            } else {
                EXPECT_TRUE(
                    resultado.cajas[0].texto.startsWith("El Comprobante se ha timbrado "
                                                        "correctamente pero"));
                EXPECT_EQ(resultado.cajas[0].tono, platform::Tono::Error);
            }
        }
        if (caso.guardado) {
            // The stored stamp is the one from the last request, the one that succeeded.
            EXPECT_EQ(timbrado, peticiones.back().timbre);
            // "BM" is the BMP file signature.
            EXPECT_TRUE(imagen(r).startsWith("BM"));
            juzgaTimbrado(rutaXml(r));
            copiaMuestra(rutaXml(r), "PRODIGIA");
        } else {
            // Without a stored stamp the document file gains no TimbreFiscalDigital.
            EXPECT_FALSE(leeTexto(rutaXml(r)).contains("TimbreFiscalDigital"));
        }
        // A SOAP fault is told by its faultstring, never by its envelope.
        EXPECT_FALSE(timbrado.contains("Envelope")) << timbrado.toStdString();
        EXPECT_FALSE(resultado.mensaje.contains("Envelope")) << resultado.mensaje.toStdString();
        sinCuenta({resultado.mensaje, timbrado, fila.join('|')});
        for (const auto& c : resultado.cajas) sinCuenta({c.texto});
    }
}

// Answers that say stamped but carry another document, another document's stamp, or a stamp
// not of the SAT's shape.
TEST_F(ProdigiaTest, AStampThatIsNotThisDocumentsIsNeverStored) {
    // otroDocumento returns a different document and writes its seal into otroSello, which the
    // "another's stamp" case sends back.
    QString otroSello;
    const QString otro = otroDocumento(&otroSello);
    // A UUID with a closing quote and text that reads as another attribute when inserted raw.
    const QString uuidConComilla = "5E2C7A10-3B4D-4F6E-8A9B-0C1D2E3F4A5B\" Extra=\"1";
    const QString otroComprobante =
        "el comprobante que trae la respuesta no es el documento enviado (su Sello es otro)";
    const struct {
        const char* nombre;
        QJsonObject respuesta;
        QString revision;
    } casos[] = {
        {"true carrying another document", {{"tipo", "true"}, {"otro", otro}}, otroComprobante},
        {"307 carrying another document", {{"tipo", "307"}, {"otro", otro}}, otroComprobante},
        {"another document carrying our SelloCFD in its stamp",
         {{"tipo", "true"}, {"otro", otro}, {"timbre", QJsonObject{{"SelloCFD", "{sello}"}}}},
         otroComprobante},
        {"our document carrying another's stamp",
         {{"tipo", "307"}, {"timbre", QJsonObject{{"SelloCFD", otroSello}}}},
         "su SelloCFD no es el sello del documento"},
        {"a UUID with a quote",
         {{"tipo", "true"}, {"timbre", QJsonObject{{"UUID", uuidConComilla}}}},
         "su UUID no tiene la forma que pide el SAT (8-4-4-4-12 dígitos hexadecimales)"},
        {"a UUID whose quote opens another attribute",
         {{"tipo", "true"},
          {"timbre", QJsonObject{{"UUID", uuidConComilla}}},
          {"crudo", QJsonArray{"UUID"}}},
         "trae el atributo Extra, que el estándar del timbre no tiene"},
        {"SelloSAT not Base64",
         {{"tipo", "true"}, {"timbre", QJsonObject{{"SelloSAT", "%%%%"}}}},
         "su SelloSAT no es Base64"},
        {"SelloSAT of 200 bytes",
         {{"tipo", "true"},
          {"timbre",
           QJsonObject{{"SelloSAT", QString::fromLatin1(QByteArray(200, 'S').toBase64())}}}},
         "su SelloSAT no es de 256 bytes (trae 200)"},
        {"a UUID in the answer that is not its stamp's",
         {{"tipo", "true"},
          {"datos", QJsonObject{{"UUID", "5E2C7A10-3B4D-4F6E-8A9B-0C1D2E3F4A5B"}}}},
         "el UUID de la respuesta no es el del timbre que trae"},
    };
    long long folio = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ejecuta("DELETE FROM TOLVEX_CONSUMOTIMBRADO");
        const Recibo r = sellado("NOM", ++folio);
        // The hostile answer, then, asked again later, the document's genuine stamp.
        ServidorPac pac("PRODIGIA", esperado(),
                        QJsonArray{conSello(caso.respuesta, r), QJsonObject{{"tipo", "307"}}},
                        carpetaCa());
        configura(pac);
        {
            test::ScriptedPrompt prompt;
            const auto resultado = timbra(r);
            // The answer must be rejected with the case's reason, after a single request and with
            // nothing counted or shown.
            revisaTimbreRechazado(r, "PRODIGIA", resultado, caso.revision);
            EXPECT_EQ(pac.peticiones().size(), 1u);
            EXPECT_EQ(consumoHoy(), 0);
            EXPECT_TRUE(prompt.shown().empty());
            ASSERT_EQ(resultado.cajas.size(), 1u);
            EXPECT_EQ(resultado.cajas[0].titulo, "Error al Timbrar");
            EXPECT_EQ(resultado.cajas[0].tono, platform::Tono::Error);
            EXPECT_TRUE(resultado.cajas[0].texto.contains(caso.revision));
            // Nothing from the rejected answer reaches the TIMBRADO column.
            EXPECT_EQ(columna(r, "TIMBRADO"), "");
        }

        // The retry gets the genuine 307 stamp. This shows the rejected answer blocked nothing:
        // the mark is 0 and the stamp and UUID are stored.
        const auto otraVez = timbra(r);
        EXPECT_EQ(otraVez.estado, Estado::Timbrado) << otraVez.mensaje.toStdString();
        EXPECT_EQ(respuesta(r), (QStringList{"PRODIGIA", "", "0"}));
        EXPECT_EQ(columna(r, "UUID"), otraVez.uuid);
        QFile xml(rutaXml(r));
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
        EXPECT_TRUE(xml.readAll().contains("UUID=\"" + otraVez.uuid.toUtf8() + "\""));
    }
}

// A stored stamp stays as it is whatever a later attempt brings, and counts as stamped even when
// its QR image cannot be stored.
TEST_F(ProdigiaTest, AStoredStampIsNeverOverwrittenAndCountsWithoutItsImage) {
    const Recibo r = sellado("NOM", 1);
    {
        ServidorPac pac("PRODIGIA", esperado(), QJsonArray{QJsonObject{{"tipo", "true"}}},
                        carpetaCa());
        configura(pac);
        // Makes updates of IMGCBBPAC in DATOSELECTRONICA fail with "sin imagen", so the QR image
        // cannot be stored.
        ASSERT_TRUE(test::creaFalla(db, "sin_imagen", "UPDATE OF IMGCBBPAC", "DATOSELECTRONICA",
                                    "sin imagen"));
        test::ScriptedPrompt prompt;
        const auto resultado = timbra(r);
        EXPECT_EQ(resultado.estado, Estado::Timbrado);
        // The stamp counts as stored although the result is incomplete. The message is the QR
        // encoder text.
        EXPECT_FALSE(resultado.completo);
        EXPECT_EQ(resultado.mensaje, "No se pudo inicializar el codificador de la imagen QR");
        EXPECT_TRUE(resultado.timbrado());
        juzgaTimbrado(rutaXml(r));
        // Removes the failure before the later attempts, which must not be affected by it.
        ASSERT_TRUE(test::quitaFalla(db, "sin_imagen", "DATOSELECTRONICA"));
    }
    const QString timbre = columna(r, "TIMBRADO"), uuid = columna(r, "UUID");
    ASSERT_FALSE(uuid.isEmpty());
    // Copies the stamped file so each later send uses a document that already carries its stamp.
    const QString archivo = dir.filePath("enviado.xml");
    ASSERT_TRUE(QFile::copy(rutaXml(r), archivo));
    for (const QJsonObject& otra :
         {QJsonObject{{"tipo", "rechazo"}, {"codigo", "301"}, {"mensaje", "No"}},
          QJsonObject{{"tipo", "500"}}, QJsonObject{{"tipo", "sin_return"}}}) {
        SCOPED_TRACE(otra["tipo"].toString().toStdString());
        ServidorPac pac("PRODIGIA", esperado(), QJsonArray{otra}, carpetaCa());
        configura(pac);
        // The service compares against corregido.xml, so it is rebuilt from the copy each time.
        anotaCorregido(archivo);
        test::ScriptedPrompt prompt;
        // The dispatcher never sends a stamped document again; the client itself keeps the stamp
        // too.
        const auto cuenta = stamping::CuentaProdigia({}, nullptr);
        ASSERT_TRUE(cuenta);
        // Calls the client directly, bypassing the dispatcher. A request does reach the service,
        // yet the stored stamp, UUID and SAT seal stay as they were.
        const auto intento = stamping::TimbraProdigia(db, archivo, r.serie, r.folio, *cuenta);
        EXPECT_TRUE(prompt.shown().empty());
        // Of the three answers, only the refusal yields a box.
        EXPECT_EQ(intento.cajas.size(), otra["tipo"] == "rechazo" ? 1u : 0u);
        EXPECT_FALSE(pac.peticiones().empty());
        EXPECT_EQ(columna(r, "TIMBRADO"), timbre);
        EXPECT_EQ(columna(r, "UUID"), uuid);
        EXPECT_FALSE(columna(r, "SELLOSAT").isEmpty());

        // Through the dispatcher the already stamped document is reported as Timbrado with the
        // stored UUID. The request count stays at 1, so nothing new was sent.
        const auto otraVez =
            stamping::TimbraMultiPac(db, archivo, r.serie, r.folio, test::kEstacion);
        EXPECT_EQ(otraVez.estado, Estado::Timbrado);
        EXPECT_EQ(otraVez.uuid, uuid);
        EXPECT_EQ(pac.peticiones().size(), 1u);
        EXPECT_EQ(columna(r, "TIMBRADO"), timbre);
    }
}

// A document that cannot be read, and a PRODIGIA without its account, send nothing.
TEST_F(ProdigiaTest, NothingIsSentWithoutADocumentOrAnAccount) {
    const Recibo r = sellado("NOM", 1);
    ServidorPac pac("PRODIGIA", esperado(), QJsonArray{QJsonObject{{"tipo", "true"}}}, carpetaCa());
    configura(pac);
    // A file that is not XML, to check the unreadable-document path.
    QFile basura(dir.filePath("basura.xml"));
    ASSERT_TRUE(basura.open(QIODevice::WriteOnly));
    basura.write("no es XML <");
    basura.close();
    const struct {
        QString ruta, mensaje;
    } archivos[] = {
        {dir.filePath("no-existe.xml"),
         "No se pudo leer el archivo XML del documento: " + dir.filePath("no-existe.xml")},
        {basura.fileName(), "El archivo XML del documento no es un CFDI legible ("},
    };
    // Both a missing file and an unparsable one end NoEnviado before any request. The TIMBRADO
    // column stays empty.
    for (const auto& a : archivos) {
        SCOPED_TRACE(a.ruta.toStdString());
        const auto resultado =
            stamping::TimbraMultiPac(db, a.ruta, r.serie, r.folio, test::kEstacion);
        EXPECT_EQ(resultado.estado, Estado::NoEnviado);
        EXPECT_TRUE(resultado.mensaje.startsWith(a.mensaje)) << resultado.mensaje.toStdString();
        EXPECT_EQ(columna(r, "TIMBRADO"), "");
    }
    EXPECT_EQ(pac.peticiones().size(), 0u);

    // The user name has no default: until it is set PRODIGIA is skipped, naming it.
    platform::Settings::remove(stamping::kSeccionAjustes, stamping::kAjusteProdigiaUsuario);
    const auto resultado = timbra(r);
    EXPECT_EQ(resultado.estado, Estado::NoEnviado);
    EXPECT_EQ(resultado.mensaje,
              "El PAC PRODIGIA no está configurado (falta el usuario de la "
              "cuenta); no se le envió el documento.");
    EXPECT_EQ(pac.peticiones().size(), 0u);
}

// The account's settings: the password kept encrypted, PACS.URLPOST before the setting.
TEST_F(ProdigiaTest, TheAccountComesFromTheSettingsWithItsPasswordEncrypted) {
    const Recibo r = sellado("NOM", 1);
    // A password with a quote, an ampersand and an angle bracket, which the service expects in
    // place of kPassword.
    const QString otra = "Otra'Clave&<1";
    ServidorPac pac("PRODIGIA", esperado(otra), QJsonArray{QJsonObject{{"tipo", "true"}}},
                    carpetaCa());
    configura(pac);
    // Saves the password through the secret-setting call. The check at the end shows ajustes.ini
    // has the key but not the clear text.
    ASSERT_TRUE(stamping::GuardaAjusteSecreto(stamping::kAjusteProdigiaPassword, otra));
    // PACS's address wins over the setting's.
    platform::Settings::setValue(stamping::kSeccionAjustes, stamping::kAjusteProdigiaDireccion,
                                 QString("https://127.0.0.1:%1/otra").arg(puertoCerrado()));
    ejecuta("INSERT INTO PACS (PAC, URLSOAP, URLPOST) VALUES ('PRODIGIA', 'urn:no-se-usa', ?)",
            {pac.direccion("/servicio/Timbrado4.0")});
    // Flushes the settings so ajustes.ini on disk can be read at the end.
    platform::Settings::sync();
    test::ScriptedPrompt prompt;
    // What the status window tells the operator while PRODIGIA is asked.
    QStringList leyendas;
    // The wait callback records the legend shown and then runs the request itself.
    const auto resultado = timbra(
        r, false, [&leyendas](const QString& leyenda, const std::function<void()>& peticion) {
            leyendas << leyenda;
            peticion();
        });
    // Exactly one legend for one request, spaces around it included.
    EXPECT_EQ(leyendas, QStringList{" Enviando petición, espere un momento... "});
    EXPECT_EQ(resultado.estado, Estado::Timbrado) << resultado.mensaje.toStdString();
    ASSERT_EQ(pac.peticiones().size(), 1u);
    EXPECT_EQ(pac.peticiones()[0].problemas, QStringList());
    EXPECT_EQ(pac.peticiones()[0].soapAction, "");
    const QString ajustes = leeTexto(dir.filePath("ajustes.ini"));
    EXPECT_TRUE(ajustes.contains("ProdigiaPassword")) << ajustes.toStdString();
    EXPECT_FALSE(ajustes.contains("Otra")) << ajustes.toStdString();
}

// The request as the template fills it, and the answer element names of both kinds.
TEST_F(ProdigiaTest, TemplatesAndTheirElementNames) {
    // Each known kind has a non-empty template that contains its own operation element.
    for (const QString tipo : {"TIMBRADO", "CANCELACION"}) {
        EXPECT_FALSE(stamping::PlantillaProdigia(tipo).isEmpty());
        EXPECT_TRUE(stamping::PlantillaProdigia(tipo).contains(
            "<" + stamping::OperacionProdigia(tipo) + ">"));
    }
    EXPECT_EQ(stamping::RespuestaProdigia("TIMBRADO"), "ns2:timbradoResponse");
    EXPECT_EQ(stamping::RespuestaProdigia("CANCELACION"), "ns2:cancelarResponse");
    // An unknown kind yields empty strings from both calls.
    EXPECT_EQ(stamping::PlantillaProdigia("OTRA"), "");
    EXPECT_EQ(stamping::OperacionProdigia("OTRA"), "");
    // An account whose user and password hold characters that XML escaping must handle.
    stamping::CuentaPac cuenta;
    cuenta.espacio = kEspacio;
    cuenta.contrato = "C";
    cuenta.usuario = "U&<";
    cuenta.password = "P]]>'";
    // Traced: "U&<" becomes "U&amp;&lt;", and "P]]>'" becomes "P]]&gt;'", with the apostrophe
    // kept. The document goes inside CDATA unescaped, and the namespace becomes xmlns:tim. The
    // options element asks for error 307 with the XML.
    const QString sobre = QString::fromUtf8(stamping::SobreProdigia(cuenta, "<a x=\"1\">ñ</a>"));
    EXPECT_EQ(sobre,
              "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "xmlns:tim=\"" +
                  kEspacio +
                  "\"><soapenv:Header/><soapenv:Body><tim:timbrado>"
                  "<contrato>C</contrato><usuario>U&amp;&lt;</usuario><passwd>P]]&gt;'</passwd>"
                  "<cfdiXml><![CDATA[<a x=\"1\">ñ</a>]]></cfdiXml>"
                  "<opciones>REGRESAR_CON_ERROR_307_XML</opciones></tim:timbrado></soapenv:Body>"
                  "</soapenv:Envelope>");
    // No template placeholder may survive in the filled envelope.
    for (const char* marcador : {"CONTRATO", "USUARIO", "CONTRASEÑA", "CFDIVALUE", "ESPACIO"})
        EXPECT_FALSE(sobre.contains(marcador)) << marcador;
}

}  // namespace
