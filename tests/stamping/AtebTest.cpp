// Stamping at ATEB under the company's own account, with the recovery of an earlier stamp,
// against a local ATEB service that seals real stamps with the SAT's test key.
#include <QDir>
#include <QFile>
#include <QJsonArray>

#include "TimbradoPrueba.h"
#include "platform/Settings.h"
#include "shell/Session.h"
#include "stamping/AjustesPac.h"
#include "stamping/Mod_MultiPac.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace pruebapac;
using nominaprueba::Recibo;
using Estado = stamping::ResultadoTimbrado::Estado;

// Accented capitals, Ñ and a typographic apostrophe in the worker's name run each stamp through
// non-ASCII text.
const QString kTrabajador = QStringLiteral("Íñigo Ñandú Óscar Úrsula Éder O’Brien");

class AtebTest : public BaseTimbrado {
protected:
    // Reads the fourteen DATOS_RESPONSE columns of the document's row in their SELECT order; with
    // no row it returns an empty list, which the size check of fourteen then fails.
    QStringList encabezado(const Recibo& r) {
        auto c = db.query(
            "SELECT TRACKID, REQUESTDATETIME, IPCALLER, CLIENTEID, ESTATUS, ID, DETAIL, "
            "AMBIENTE, XMLNS, CFDIID, FECHAHORA, RFCEMISOR, RFCRECEPTOR, ENCABEZADO "
            "FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?",
            {r.serie, r.folio});
        QStringList v;
        if (c.next())
            for (int i = 0; i < 14; ++i) v << c.text(i);
        return v;
    }
};

// One exchange with the service: the answers the stamping service gives, the one the recovery
// gives, and what the run must leave behind.
struct Caso {
    const char* nombre;
    QJsonArray respuestas;
    QJsonObject recuperacion;
    Estado estado;
    QString mensaje;     // the message exactly; "*" + text: begins with it
    int peticiones;      // GeneraTimbre requests
    int recuperaciones;  // GeneraTimbreRec requests
    bool encabezado;     // DATOS_RESPONSE holds the header
    bool aviso;          // the test-stamp warning shows
};

// Each case stamps its own document against a fresh local service, then checks the result, the
// count of each kind of request, the stored response row and header, any warning box and, when
// stamped, the stored stamp.
TEST_F(AtebTest, AnswersOfTheStampingAndRecoveryServices) {
    const QJsonObject texto{{"tipo", "texto"}, {"detalle", "Recibido por D'Angelo"}};
    // ATEB's 'already stamped' answer: in the cases that use it, one recovery request follows and
    // decides the outcome.
    const QJsonObject yaTimbrado{{"tipo", "error"},
                                 {"descripciones", QJsonArray{"El documento ya fue timbrado."}}};
    const std::vector<Caso> casos = {
        {"stamp as escaped text, a header value with an apostrophe",
         {texto},
         {},
         Estado::Timbrado,
         "",
         1,
         0,
         true,
         false},
        {"stamp as markup, a test stamp",
         {QJsonObject{{"tipo", "marcado"}, {"leyenda", "Timbre de prueba"}}},
         {},
         Estado::Timbrado,
         "",
         1,
         0,
         true,
         true},
        {"two descriptions",
         {QJsonObject{{"tipo", "error"},
                      {"descripciones", QJsonArray{"XML mal formado", "Sello inválido"}}}},
         {},
         Estado::Rechazado,
         "Problema: \r\nDocumento: NOM3\r\n\"XML mal formado\"\r\n\"Sello inválido\"",
         1,
         0,
         true,
         false},
        {"already stamped, recovered",
         {yaTimbrado},
         QJsonObject{{"tipo", "timbre"}},
         Estado::Timbrado,
         "",
         1,
         1,
         true,
         false},
        {"already stamped, the recovery fails",
         {yaTimbrado},
         QJsonObject{{"tipo", "error"}, {"descripciones", QJsonArray{"No encontrado"}}},
         Estado::Pendiente,
         "*No se pudo confirmar con el PAC ATEB si el documento NOM5 quedó timbrado: ProblemaRec: "
         "\r\nDocumento: NOM5\r\n\"No encontrado\"",
         1,
         1,
         true,
         false},
        {"no GeneraTimbreResult, then the stamp",
         {QJsonObject{{"tipo", "sin_resultado"}, {"encabezado", false}}, yaTimbrado},
         QJsonObject{{"tipo", "timbre"}},
         Estado::Timbrado,
         "",
         2,
         1,
         true,
         false},
        {"HTTP 500",
         {QJsonObject{{"tipo", "500"}}},
         {},
         Estado::Pendiente,
         "*No se pudo confirmar con el PAC ATEB si el documento NOM7 quedó timbrado: Error Codigo "
         "de "
         "Estado Web Service Status: 500: Internal Server ErrorAl Timbrar la Factura: NOM7",
         4,
         0,
         false,
         false},
    };
    activa({"ATEB"});
    // Folios rise once per case, so the Nth case stamps NOMN; the third case, for instance, is
    // NOM3, the name its expected message shows.
    long long folio = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const Recibo r = sellado("NOM", ++folio, kTrabajador);
        // A new server per case, so the request counts below are only this case's.
        ServidorPac ateb("ATEB", esperadoAteb(r), caso.respuestas, carpetaCa(), caso.recuperacion);
        configuraAteb(ateb.direccion(""));
        // Nothing is shown: the test-stamp warning travels in the result.
        test::ScriptedPrompt prompt;

        const auto resultado = timbra(r);
        EXPECT_EQ(resultado.estado, caso.estado) << resultado.mensaje.toStdString();
        if (caso.mensaje.startsWith('*'))
            EXPECT_TRUE(resultado.mensaje.startsWith(caso.mensaje.mid(1)))
                << resultado.mensaje.toStdString();
        else
            EXPECT_EQ(resultado.mensaje, caso.mensaje);
        // timbrado() must agree with the state alone.
        EXPECT_EQ(resultado.timbrado(), caso.estado == Estado::Timbrado);
        int peticiones = 0, recuperaciones = 0;
        // Requests to /wsTimbradoRec.asmx count as recoveries, all others as stamping requests;
        // each one's problems list must be empty.
        for (const auto& p : ateb.peticiones()) {
            EXPECT_EQ(p.problemas, QStringList()) << p.ruta.toStdString();
            (p.ruta.endsWith("/wsTimbradoRec.asmx") ? recuperaciones : peticiones)++;
        }
        EXPECT_EQ(peticiones, caso.peticiones);
        EXPECT_EQ(recuperaciones, caso.recuperaciones);
        // The response row names the PAC first and keeps, second, exactly the message returned.
        EXPECT_EQ(respuesta(r).value(0), "ATEB");
        EXPECT_EQ(respuesta(r).value(1), resultado.mensaje);
        const QStringList e = encabezado(r);
        ASSERT_EQ(e.size(), 14);
        // The expected header values are the same for every case except DETAIL, which carries the
        // apostrophe text for the first case and Sin detalle otherwise.
        if (caso.encabezado) {
            EXPECT_EQ(
                e.mid(0, 13),
                (QStringList{"T-1", "2024-03-15T10:06:00", "127.0.0.1", "C-7", "OK", "42",
                             QString(caso.nombre).contains("apostrophe") ? "Recibido por D'Angelo"
                                                                         : "Sin detalle",
                             "Pruebas", "https://ateb.pruebas/timbradov2", "NOM1",
                             "2024-03-15T10:06:01", "EKU9003173C9", "NUPJ800101AB1"}));
            // The last column holds the SOAP header markup whole, from its opening tag to its
            // closing one.
            EXPECT_TRUE(e[13].startsWith("<soap:Header><ResponseHeader"));
            EXPECT_TRUE(e[13].endsWith("</soap:Header>"));
        } else {
            // With no header the row still exists, with TRACKID empty.
            EXPECT_EQ(e[0], "");
        }
        EXPECT_TRUE(prompt.shown().empty());
        // The test-stamp warning comes back as one box in cajas, titled Alerta De Timbrado in the
        // error tone, and only for the markup answer with a leyenda.
        ASSERT_EQ(resultado.cajas.size(), caso.aviso ? 1u : 0u);
        if (caso.aviso) {
            EXPECT_EQ(resultado.cajas[0].titulo, "Alerta De Timbrado");
            EXPECT_EQ(resultado.cajas[0].tono, platform::Tono::Error);
        }
        if (caso.estado == Estado::Timbrado) {
            // TIMBRADO holds the TimbreFiscalDigital element alone, with no trace of the
            // GeneraTimbre envelope, and its UUID attribute equals the UUID column.
            const QString timbrado = columna(r, "TIMBRADO");
            EXPECT_TRUE(timbrado.startsWith("<tfd:TimbreFiscalDigital")) << timbrado.toStdString();
            EXPECT_TRUE(timbrado.contains("UUID=\"" + columna(r, "UUID") + "\""));
            EXPECT_FALSE(timbrado.contains("GeneraTimbre"));
            EXPECT_EQ(columna(r, "CERTIFICADOSAT"), "30001000000300023708");
            juzgaTimbrado(rutaXml(r));
            copiaMuestra(rutaXml(r), "ATEB");
        } else {
            // Anything short of Timbrado leaves the UUID column empty.
            EXPECT_EQ(columna(r, "UUID"), "");
        }
    }
}

// Stamps of another document or not of the SAT's shape, from the stamping service or from the
// recovery of an earlier stamp.
TEST_F(AtebTest, AStampThatIsNotThisDocumentsIsNeverStored) {
    // otroDocumento gives a stamp of a different document and writes that document's seal into
    // otroSello, so a recovery can bring a genuine-looking stamp certifying the wrong seal.
    QString otroSello;
    const QString otro = otroDocumento(&otroSello);
    // A UUID followed by a quote and Extra="1": as given it fails the UUID shape, and in the cases
    // whose crudo lists UUID the expected refusal names the Extra attribute instead.
    const QString uuidConComilla = "5E2C7A10-3B4D-4F6E-8A9B-0C1D2E3F4A5B\" Extra=\"1";
    const QJsonObject yaTimbrado{{"tipo", "error"},
                                 {"descripciones", QJsonArray{"El documento ya fue timbrado."}}};
    // revision is the reason revisaTimbreRechazado expects for the refusal.
    const struct {
        const char* nombre;
        QJsonObject respuesta, recuperacion;
        QString revision;
    } casos[] = {
        {"another document's stamp",
         {{"tipo", "texto"}, {"otro", otro}},
         {},
         "su SelloCFD no es el sello del documento"},
        {"another document's stamp as markup",
         {{"tipo", "marcado"}, {"otro", otro}},
         {},
         "su SelloCFD no es el sello del documento"},
        {"a UUID with a quote",
         {{"tipo", "marcado"}, {"timbre", QJsonObject{{"UUID", uuidConComilla}}}},
         {},
         "su UUID no tiene la forma que pide el SAT (8-4-4-4-12 dígitos hexadecimales)"},
        {"a UUID whose quote opens another attribute",
         {{"tipo", "texto"},
          {"timbre", QJsonObject{{"UUID", uuidConComilla}}},
          {"crudo", QJsonArray{"UUID"}}},
         {},
         "trae el atributo Extra, que el estándar del timbre no tiene"},
        {"SelloSAT not Base64",
         {{"tipo", "texto"}, {"timbre", QJsonObject{{"SelloSAT", "****"}}}},
         {},
         "su SelloSAT no es Base64"},
        {"SelloSAT of 255 bytes",
         {{"tipo", "texto"},
          {"timbre",
           QJsonObject{{"SelloSAT", QString::fromLatin1(QByteArray(255, '\x7f').toBase64())}}}},
         {},
         "su SelloSAT no es de 256 bytes (trae 255)"},
        {"the recovery brings another document's stamp",
         yaTimbrado,
         {{"tipo", "timbre"}, {"otro", otro}},
         "su SelloCFD no es el sello del documento"},
        {"the recovery brings our stamp certifying another seal",
         yaTimbrado,
         {{"tipo", "timbre"}, {"timbre", QJsonObject{{"SelloCFD", otroSello}}}},
         "su SelloCFD no es el sello del documento"},
        {"the recovery brings a UUID whose quote opens another attribute",
         yaTimbrado,
         {{"tipo", "timbre"},
          {"timbre", QJsonObject{{"UUID", uuidConComilla}}},
          {"crudo", QJsonArray{"UUID"}}},
         "trae el atributo Extra, que el estándar del timbre no tiene"},
    };
    activa({"ATEB"});
    long long folio = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const Recibo r = sellado("NOM", ++folio, kTrabajador);
        // Recovery cases answer the stamping call with yaTimbrado, so one more request goes to the
        // recovery service.
        const bool recupera = !caso.recuperacion.isEmpty();
        // The hostile answer, then, asked again later, the document's genuine stamp.
        ServidorPac ateb("ATEB", esperadoAteb(r),
                         QJsonArray{caso.respuesta, QJsonObject{{"tipo", "texto"}}}, carpetaCa(),
                         caso.recuperacion);
        configuraAteb(ateb.direccion(""));
        {
            test::ScriptedPrompt prompt;
            const auto resultado = timbra(r);
            revisaTimbreRechazado(r, "ATEB", resultado, caso.revision);
            EXPECT_TRUE(prompt.shown().empty());
            // One request, or two with the recovery; the plain texto answer queued second is not
            // reached here.
            EXPECT_EQ(ateb.peticiones().size(), recupera ? 2u : 1u);
            // What is kept is the answer that carried the stamp.
            const QStringList guardadas = QDir(QDir(datos).filePath("XmlErrores"))
                                              .entryList({QString("NOM%1_ATEB_*.xml").arg(folio)});
            // Exactly one refused answer is kept per document under XmlErrores; the file holds
            // GeneraTimbreRecResponse exactly when the refusal came from the recovery.
            ASSERT_EQ(guardadas.size(), 1);
            QFile guardada(QDir(datos).filePath("XmlErrores/" + guardadas[0]));
            ASSERT_TRUE(guardada.open(QIODevice::ReadOnly));
            EXPECT_EQ(guardada.readAll().contains("GeneraTimbreRecResponse"), recupera);
        }

        // Asked again, the same server serves its queued plain texto answer, the document's
        // genuine stamp; the response row then reads ATEB, an empty message and 0, and the UUID
        // lands in the column and in the XML file.
        const auto otraVez = timbra(r);
        EXPECT_EQ(otraVez.estado, Estado::Timbrado) << otraVez.mensaje.toStdString();
        EXPECT_EQ(respuesta(r), (QStringList{"ATEB", "", "0"}));
        EXPECT_EQ(columna(r, "UUID"), otraVez.uuid);
        QFile xml(rutaXml(r));
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
        EXPECT_TRUE(xml.readAll().contains("UUID=\"" + otraVez.uuid.toUtf8() + "\""));
    }
}

// A SOAP fault of the stamping or the recovery service is told by its faultstring.
TEST_F(AtebTest, ASoapFaultShowsItsFaultstring) {
    // Quote, ampersand and angle brackets in the fault text: the message must carry it as plain
    // text, with neither the Envelope nor the faultstring tag.
    const QString falla = "Servicio en mantenimiento: 'ventana' de 10 & <20> min";
    const QJsonObject yaTimbrado{{"tipo", "error"},
                                 {"descripciones", QJsonArray{"El documento ya fue timbrado."}}};
    // empieza is the prefix expected; peticiones counts every request, stamping and recovery
    // alike: four in the stamping cases, two in the recovery ones.
    const struct {
        const char* nombre;
        QJsonObject respuesta, recuperacion;
        QString empieza;
        int peticiones;
    } casos[] = {
        {"HTTP 500",
         {{"tipo", "500"}, {"falla", falla}},
         {},
         "No se pudo confirmar con el PAC ATEB si el documento NOM1 quedó timbrado: Error Codigo "
         "de "
         "Estado Web Service Status: 500: Internal Server ErrorAl Timbrar la Factura: NOM1\r\n",
         4},
        {"HTTP 200",
         {{"tipo", "falla"}, {"falla", falla}},
         {},
         "No se pudo confirmar con el PAC ATEB si el documento NOM2 quedó timbrado: ",
         4},
        {"recovery, HTTP 500",
         yaTimbrado,
         {{"tipo", "500"}, {"falla", falla}},
         "No se pudo confirmar con el PAC ATEB si el documento NOM3 quedó timbrado: ProblemaRec: "
         "\r\nDocumento: NOM3\r\nError Codigo de Estado Web Service Status: 500: Internal Server "
         "Error\r\n",
         2},
        {"recovery, HTTP 200",
         yaTimbrado,
         {{"tipo", "falla"}, {"falla", falla}},
         "No se pudo confirmar con el PAC ATEB si el documento NOM4 quedó timbrado: ProblemaRec: "
         "\r\nDocumento: NOM4\r\n",
         2},
    };
    activa({"ATEB"});
    long long folio = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const Recibo r = sellado("NOM", ++folio);
        ServidorPac ateb("ATEB", esperadoAteb(r), QJsonArray{caso.respuesta}, carpetaCa(),
                         caso.recuperacion);
        configuraAteb(ateb.direccion(""));
        const auto resultado = timbra(r);
        // Every fault case leaves the document Pendiente with no UUID.
        EXPECT_EQ(resultado.estado, Estado::Pendiente);
        EXPECT_TRUE(resultado.mensaje.startsWith(caso.empieza)) << resultado.mensaje.toStdString();
        EXPECT_TRUE(resultado.mensaje.contains("El PAC respondió con una falla SOAP: " + falla))
            << resultado.mensaje.toStdString();
        EXPECT_FALSE(resultado.mensaje.contains("Envelope"));
        EXPECT_FALSE(resultado.mensaje.contains("faultstring"));
        EXPECT_EQ(static_cast<int>(ateb.peticiones().size()), caso.peticiones);
        EXPECT_EQ(columna(r, "UUID"), "");
    }
}

// With PASSWORDPAC NULL the first active PAC, ATEB, gets no request and DFACTURE stamps;
// afterwards, with the password back, removing AtebEspacio alone leaves ATEB unsent with a message
// that names it.
TEST_F(AtebTest, WithoutThePacPasswordNothingIsSentAndTheNextPacStamps) {
    activa({"ATEB", "DFACTURE"});
    const Recibo r = sellado("NOM", 1);
    ServidorPac ateb("ATEB", esperadoAteb(r), QJsonArray{QJsonObject{{"tipo", "texto"}}},
                     carpetaCa());
    ServidorPac dfacture("DFACTURE", esperadoDfacture(r), QJsonArray{QJsonObject{{"tipo", "100"}}},
                         carpetaCa());
    configuraAteb(ateb.direccion(""));
    configuraDfacture(dfacture.direccion("/WSTimbradoSOAP.svc"));
    ejecuta("UPDATE VARSIS SET PASSWORDPAC = NULL");
    const auto resultado = timbra(r);
    EXPECT_EQ(resultado.estado, Estado::Timbrado) << resultado.mensaje.toStdString();
    EXPECT_EQ(resultado.mensaje, "");
    EXPECT_EQ(ateb.peticiones().size(), 0u);
    EXPECT_EQ(dfacture.peticiones().size(), 1u);
    EXPECT_EQ(respuesta(r).value(0), "DFACTURE");

    // Without its settings ATEB is skipped, naming it.
    ejecuta("UPDATE VARSIS SET PASSWORDPAC = 'x'");
    // Only AtebEspacio is taken from the stamping settings section; the password was set back to
    // 'x' just above, so the missing namespace is the one reason left.
    platform::Settings::remove(stamping::kSeccionAjustes, "AtebEspacio");
    // ATEB is now the only active PAC, so no other PAC can stamp and the state is NoEnviado.
    activa({"ATEB"});
    const Recibo otro = sellado("NOM", 2);
    const auto sinAjustes = timbra(otro);
    EXPECT_EQ(sinAjustes.estado, Estado::NoEnviado);
    EXPECT_EQ(sinAjustes.mensaje,
              "El PAC ATEB no está configurado (falta el espacio de nombres del "
              "servicio); no se le envió el documento.");
}

}  // namespace
