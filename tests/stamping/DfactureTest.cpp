// Stamping at DFACTURE through the dispatcher, against a local DFACTURE service that seals real
// stamps with the SAT's test key.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <functional>

#include "TimbradoPrueba.h"
#include "cfdi/TextoVerificacion.h"
#include "payroll/SatTools.h"
#include "platform/Settings.h"
#include "shell/Session.h"
#include "stamping/AjustesPac.h"
#include "stamping/GeneraCodigoQR.h"
#include "stamping/Mod_MultiPac.h"
#include "stamping/TimbraDfacture.h"
#include "support/FallaPrueba.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace pruebapac;
using nominaprueba::Recibo;
using Estado = stamping::ResultadoTimbrado::Estado;

// Returns an empty string when the file cannot be opened, so the contains() checks that use it
// fail instead of reading stale text.
QString leeTexto(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// What zbarimg reads from the stored QR image.
QString leeQR(const QByteArray& bmp, const QString& carpeta) {
    // The image is written to qr.bmp in carpeta, and zbarimg prints the raw decoded text. It waits
    // up to 30 s and gives an empty string if the file cannot be written or nothing is decoded.
    const QString ruta = QDir(carpeta).filePath("qr.bmp");
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bmp);
    f.close();
    QProcess p;
    p.start("zbarimg", {"--raw", "-q", ruta});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Adds a reader for the stored QR image.
class DfactureTest : public BaseTimbrado {
protected:
    // The IMGCBBPAC blob of the receipt's DATOSELECTRONICA row, or empty bytes when there is no
    // row.
    QByteArray imagen(const Recibo& r) {
        auto c = db.query("SELECT IMGCBBPAC FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?",
                          {r.serie, r.folio});
        return c.next() ? c.blob("IMGCBBPAC") : QByteArray();
    }
};

// Two receipts stamped on the same day: each adds one to today's count, and both are counted in a
// single TOLVEX_CONSUMOTIMBRADO row whose DONDE is EQUIPO1.
TEST_F(DfactureTest, StampsStoresRewritesAndCountsTheDay) {
    activa({"DFACTURE"});
    int cuenta = 0;
    for (long long folio : {1, 2}) {
        SCOPED_TRACE(folio);
        const Recibo r = sellado("NOM", folio);
        ServidorPac pac("DFACTURE", esperadoDfacture(r), QJsonArray{QJsonObject{{"tipo", "100"}}},
                        carpetaCa());
        configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));

        // The stamp is written in a transaction that reaches the disk at its commit.
        QList<bool> duradero;
        // Records, for each UPDATE of TIMBRADO, whether it ran in a durable transaction. Exactly
        // one such update is expected, and no transaction may remain open afterwards.
        db.setStatementObserver([&](const QString& sql, const platform::db::Params&) {
            if (sql.startsWith("UPDATE DATOSELECTRONICA SET TIMBRADO"))
                duradero << db.inDurableTransaction();
        });
        const auto resultado = timbra(r);
        // The observer captures locals of this iteration, so it is cleared before they go out of
        // scope.
        db.setStatementObserver(nullptr);
        EXPECT_EQ(duradero, QList<bool>{true});
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(resultado.estado, Estado::Timbrado) << resultado.mensaje.toStdString();
        EXPECT_TRUE(resultado.completo);
        EXPECT_EQ(resultado.mensaje, "");
        EXPECT_EQ(resultado.estatusHttp, "200");
        EXPECT_TRUE(resultado.timbrado());
        const auto peticiones = pac.peticiones();
        ASSERT_EQ(peticiones.size(), 1u);
        EXPECT_EQ(peticiones[0].ruta, "/WSTimbradoSOAP.svc");
        EXPECT_EQ(peticiones[0].problemas, QStringList());

        EXPECT_EQ(columna(r, "UUID"), resultado.uuid);
        // The response row is (PAC, message, pending flag), and a clean stamp leaves an empty
        // message with pending 0.
        EXPECT_EQ(respuesta(r), (QStringList{"DFACTURE", "", "0"}));
        const QString xml = rutaXml(r);
        EXPECT_TRUE(leeTexto(xml).contains("UUID=\"" + resultado.uuid + "\""));
        juzgaTimbrado(xml);
        copiaMuestra(xml, "DFACTURE");

        QString total;
        // The QR's tt comes from the receipt's TOTAL, and fe is the last 8 characters of the
        // document's SELLO.
        for (const auto& [columna, valor] : r.nomina)
            if (columna == "TOTAL") total = valor.toString();
        EXPECT_EQ(leeQR(imagen(r), dir.path()),
                  "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=" +
                      resultado.uuid + "&re=EKU9003173C9&rr=NUPJ800101AB1&tt=" + total +
                      "&fe=" + columna(r, "SELLO").right(8));
        EXPECT_EQ(consumoHoy(), ++cuenta);
    }
    EXPECT_EQ(uno("SELECT COUNT(*) FROM TOLVEX_CONSUMOTIMBRADO"), "1");
    EXPECT_EQ(uno("SELECT DONDE FROM TOLVEX_CONSUMOTIMBRADO"), "EQUIPO1");
}

// One answer of DFACTURE's service (or its transport), and what the dispatch makes of it.
struct Caso {
    const char* nombre;
    QJsonArray respuestas;                                 // of the first PAC
    std::function<QString(const ServidorPac&)> direccion;  // where the first PAC is
    // Expected final state of the dispatch.
    Estado estado;
    QString estatusHttp;
    QString mensajeEmpieza;  // the message begins with it
    int peticionesPrimero;   // requests the first PAC's service received
    bool segundoTimbra;      // the second PAC stamped it
    bool guardado;           // a stamp is stored
    // Expected count of today's stamps.
    int consumo;
    QString pendiente;  // TIMBRADOPENDIENTE
};

TEST_F(DfactureTest, AnswersAndTransportFailures) {
    const auto suDireccion = [](const ServidorPac& s) {
        return s.direccion("/WSTimbradoSOAP.svc");
    };
    // A refusal sent with HTTP 200. Its code, message and detail are expected in that order in the
    // message, lines joined by "\r\n".
    const QJsonObject rechazo{{"tipo", "rechazo"},
                              {"codigo", "301"},
                              {"mensaje", "XML mal formado"},
                              {"detalle", "Atributo 'Fecha' inválido"}};
    // If the first PAC is reached but fails (500, time-out), the document stays pending at that
    // PAC and the second is not asked. Only when the first cannot be connected to (refused,
    // unknown host) does the dispatch move on, and then the second PAC stamps.
    const std::vector<Caso> casos = {
        {"stamped now",
         {QJsonObject{{"tipo", "100"}}},
         suDireccion,
         Estado::Timbrado,
         "200",
         "",
         1,
         false,
         true,
         1,
         "0"},
        {"already stamped, Leyenda kept",
         {QJsonObject{{"tipo", "506"}, {"leyenda", "Timbre de prueba"}}},
         suDireccion,
         Estado::Timbrado,
         "200",
         "",
         1,
         false,
         true,
         1,
         "0"},
        {"refused with HTTP 200",
         {rechazo},
         suDireccion,
         Estado::Rechazado,
         "200",
         "Problema: \r\nDocumento: NOM3\r\n Código: 301\r\n Mensaje: XML mal formado\r\n "
         "Detalle: Atributo 'Fecha' inválido",
         1,
         false,
         false,
         0,
         "0"},
        {"malformed answer, then the stamp",
         {QJsonObject{{"tipo", "malformado"}}, QJsonObject{{"tipo", "506"}}},
         suDireccion,
         Estado::Timbrado,
         "200",
         "",
         2,
         false,
         true,
         1,
         "0"},
        {"HTTP 500 four times",
         {QJsonObject{{"tipo", "500"}}},
         suDireccion,
         Estado::Pendiente,
         "500",
         "No se pudo confirmar con el PAC DFACTURE",
         4,
         false,
         false,
         0,
         "1"},
        // Its retries share the one total time-out: the first request spends it.
        {"time-out",
         {QJsonObject{{"tipo", "espera"}, {"segundos", 4}}},
         suDireccion,
         Estado::Pendiente,
         "12002",
         "No se pudo confirmar con el PAC DFACTURE",
         1,
         false,
         false,
         0,
         "1"},
        {"connection refused",
         {QJsonObject{{"tipo", "100"}}},
         [](const ServidorPac&) {
             return QStringLiteral("https://127.0.0.1:%1/WSTimbradoSOAP.svc").arg(puertoCerrado());
         },
         Estado::Timbrado,
         "200",
         "",
         0,
         true,
         true,
         1,
         "0"},
        {"unknown host",
         {QJsonObject{{"tipo", "100"}}},
         [](const ServidorPac&) {
             return QStringLiteral("https://nohost.invalid/WSTimbradoSOAP.svc");
         },
         Estado::Timbrado,
         "200",
         "",
         0,
         true,
         true,
         1,
         "0"},
    };
    // DFACTURE is asked first, and PRODIGIA is second on the list.
    activa({"DFACTURE", "PRODIGIA"});
    long long folio = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ejecuta("DELETE FROM TOLVEX_CONSUMOTIMBRADO");
        // For the time-out case, the total network time is 2 s against a service that waits 4 s,
        // so the first request uses it all and no retry is made (status 12002). Other cases get 30
        // s.
        const bool espera = caso.respuestas.at(0).toObject()["tipo"] == "espera";
        platform::Settings::setValue(stamping::kSeccionAjustes, "RedTiempoTotal",
                                     espera ? "2" : "30");
        const Recibo r = sellado("NOM", ++folio);
        ServidorPac primero("DFACTURE", esperadoDfacture(r), caso.respuestas, carpetaCa());
        ServidorPac segundo("DFACTURE", esperadoDfacture(r),
                            QJsonArray{QJsonObject{{"tipo", "100"}}}, carpetaCa());
        // Each case decides where DFACTURE's settings point, including addresses that cannot be
        // reached.
        configuraDfacture(caso.direccion(primero));
        // The next PAC in the list, here spoken to with DFACTURE's client at an address of its own.
        const QString otra = segundo.direccion("/otro");
        // PRODIGIA is replaced by DFACTURE's own client aimed at the second service, with its
        // account renamed. The copy is restored right after timbra, so a failing expectation
        // cannot leave the substitute registered.
        const auto antes = stamping::ClientesPac();
        stamping::ClientesPac()[QStringLiteral("PRODIGIA")] = {
            [otra](platform::db::Connection&, const QString&, const QString&, QString* f) {
                auto c = stamping::CuentaDfacture({}, otra, f);
                if (c) c->pac = QStringLiteral("PRODIGIA");
                return c;
            },
            stamping::TimbraDfacture};

        const auto resultado = timbra(r);
        stamping::ClientesPac() = antes;
        EXPECT_EQ(resultado.estado, caso.estado) << resultado.mensaje.toStdString();
        EXPECT_EQ(resultado.estatusHttp, caso.estatusHttp);
        EXPECT_TRUE(caso.mensajeEmpieza.isEmpty()
                        ? resultado.mensaje.isEmpty()
                        : resultado.mensaje.startsWith(caso.mensajeEmpieza))
            << resultado.mensaje.toStdString();
        EXPECT_EQ(resultado.timbrado(), caso.guardado);
        // Every request that reached the first service must have passed its checks.
        EXPECT_EQ(static_cast<int>(primero.peticiones().size()), caso.peticionesPrimero);
        for (const auto& p : primero.peticiones()) EXPECT_EQ(p.problemas, QStringList());
        EXPECT_EQ(segundo.peticiones().size(), caso.segundoTimbra ? 1u : 0u);
        EXPECT_EQ(columna(r, "UUID") != "", caso.guardado);
        EXPECT_EQ(consumoHoy(), caso.consumo);
        const QStringList fila = respuesta(r);
        ASSERT_EQ(fila.size(), 3);
        // The response row names the PAC that answered last: PRODIGIA only when the first could
        // not be reached.
        EXPECT_EQ(fila[0], caso.segundoTimbra ? "PRODIGIA" : "DFACTURE");
        EXPECT_EQ(fila[1], resultado.mensaje);
        EXPECT_EQ(fila[2], caso.pendiente);
        const QString xml = leeTexto(rutaXml(r));
        EXPECT_EQ(xml.contains("TimbreFiscalDigital"), caso.guardado);
        if (caso.guardado) {
            juzgaTimbrado(rutaXml(r));
            // A stored stamp also stores a BMP QR image, which starts with "BM".
            EXPECT_TRUE(imagen(r).startsWith("BM"));
        }
        // For the Leyenda case, the TIMBRADO column must keep the stamp exactly as issued:
        // attribute order and Leyenda.
        if (QString(caso.nombre).contains("Leyenda")) {
            // The stamp exactly as issued: the PAC's attribute order and its Leyenda.
            EXPECT_TRUE(columna(r, "TIMBRADO")
                            .contains("Version=\"1.1\" UUID=\"" + columna(r, "UUID") + "\""));
            EXPECT_TRUE(columna(r, "TIMBRADO").contains("Leyenda=\"Timbre de prueba\""));
        }
        // A pending document is retried with PRODIGIA listed first. It must still go to DFACTURE,
        // whose 506 "already stamped" settles it on one request and resets the row to pending 0.
        if (caso.estado == Estado::Pendiente) {
            // Next time the same PAC is asked first, and its "already stamped" settles it.
            ServidorPac despues("DFACTURE", esperadoDfacture(r),
                                QJsonArray{QJsonObject{{"tipo", "506"}}}, carpetaCa());
            configuraDfacture(despues.direccion("/WSTimbradoSOAP.svc"));
            platform::Settings::setValue(stamping::kSeccionAjustes, "RedTiempoTotal", "30");
            activa({"PRODIGIA", "DFACTURE"});
            const auto otraVez = timbra(r);
            // Restores the list order the remaining cases expect.
            activa({"DFACTURE", "PRODIGIA"});
            EXPECT_EQ(otraVez.estado, Estado::Timbrado) << otraVez.mensaje.toStdString();
            EXPECT_EQ(despues.peticiones().size(), 1u);
            EXPECT_EQ(respuesta(r), (QStringList{"DFACTURE", "", "0"}));
            juzgaTimbrado(rutaXml(r));
        }
    }
}

TEST_F(DfactureTest, UntrustedCertificateAndPlainHttpSendNothing) {
    activa({"DFACTURE"});
    QTemporaryDir otraCa;
    const Recibo r = sellado("NOM", 1);
    // The service's certificate comes from a CA in otraCa, a folder other than carpetaCa(). The
    // connection fails with error 12175 and the service receives no request.
    ServidorPac ajeno("DFACTURE", esperadoDfacture(r), QJsonArray{QJsonObject{{"tipo", "100"}}},
                      otraCa.path());
    configuraDfacture(ajeno.direccion("/WSTimbradoSOAP.svc"));
    auto resultado = timbra(r);
    EXPECT_EQ(resultado.estado, Estado::NoEnviado);
    EXPECT_TRUE(resultado.mensaje.startsWith("Error: 12175: ")) << resultado.mensaje.toStdString();
    EXPECT_TRUE(
        resultado.mensaje.endsWith("Hubo un problema al Recuperar los datos XML enviados "));
    EXPECT_EQ(ajeno.peticiones().size(), 0u);
    EXPECT_EQ(columna(r, "UUID"), "");

    // A plain http address is refused before any connection, and its message is stored in the
    // response row.
    configuraDfacture(QStringLiteral("http://127.0.0.1:1/WSTimbradoSOAP.svc"));
    resultado = timbra(r);
    EXPECT_EQ(resultado.estado, Estado::NoEnviado);
    EXPECT_EQ(resultado.mensaje,
              "La dirección de timbrado del PAC DFACTURE no es https "
              "(http://127.0.0.1:1/WSTimbradoSOAP.svc); no se le envió el documento.");
    EXPECT_EQ(respuesta(r)[0], "DFACTURE");
    EXPECT_EQ(respuesta(r)[1], resultado.mensaje);

    // Without its account DFACTURE is skipped, naming it.
    platform::Settings::remove(stamping::kSeccionAjustes, stamping::kAjusteDfactureUsuario);
    resultado = timbra(r);
    EXPECT_EQ(resultado.estado, Estado::NoEnviado);
    EXPECT_EQ(resultado.mensaje,
              "El PAC DFACTURE no está configurado (falta la cuenta); no se le "
              "envió el documento.");
}

TEST_F(DfactureTest, AStampThatCannotBeStoredIsKeptAndLeavesTheDocumentPending) {
    activa({"DFACTURE"});
    const Recibo r = sellado("NOM", 1);
    ServidorPac pac("DFACTURE", esperadoDfacture(r), QJsonArray{QJsonObject{{"tipo", "100"}}},
                    carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    // The row vanishes between the seal and the stamp.
    ASSERT_TRUE(
        test::creaFalla(db, "sin_timbre", "UPDATE OF UUID", "DATOSELECTRONICA", "disco lleno"));
    const auto resultado = timbra(r);
    // The PAC did stamp, so the document is left pending rather than marked as not sent.
    EXPECT_EQ(resultado.estado, Estado::Pendiente);
    // The PAC is not blamed; the database's own words follow, as each engine puts them.
    EXPECT_TRUE(resultado.mensaje.startsWith(
        "El PAC DFACTURE respondió que timbró el documento NOM1, pero su "
        "timbre no se pudo guardar: Error al obtener los datos del timbre: "))
        << resultado.mensaje.toStdString();
    EXPECT_TRUE(resultado.mensaje.contains("disco lleno")) << resultado.mensaje.toStdString();
    EXPECT_FALSE(resultado.timbrado());
    EXPECT_EQ(pac.peticiones().size(), 1u);
    // The raw answer is kept in XmlErrores as NOM1_DFACTURE_*.xml, holding the PAC's UUID, and the
    // row is flagged pending 1.
    const QStringList guardadas =
        QDir(QDir(datos).filePath("XmlErrores")).entryList({"NOM1_DFACTURE_*.xml"});
    ASSERT_EQ(guardadas.size(), 1);
    EXPECT_TRUE(leeTexto(QDir(datos).filePath("XmlErrores/" + guardadas[0])).contains("<a:UUID>"));
    EXPECT_EQ(respuesta(r)[2], "1");

    // A stored stamp whose QR image cannot be stored still counts, and the file gets its stamp.
    ASSERT_TRUE(test::quitaFalla(db, "sin_timbre", "DATOSELECTRONICA"));
    ASSERT_TRUE(
        test::creaFalla(db, "sin_imagen", "UPDATE OF IMGCBBPAC", "DATOSELECTRONICA", "sin imagen"));
    const auto otraVez = timbra(r);
    EXPECT_EQ(otraVez.estado, Estado::Timbrado);
    EXPECT_FALSE(otraVez.completo);
    EXPECT_EQ(otraVez.mensaje, "No se pudo inicializar el codificador de la imagen QR");
    EXPECT_TRUE(otraVez.timbrado());
    juzgaTimbrado(rutaXml(r));
}

// Answers that say stamped but whose stamp is not this document's, or not of the SAT's shape.
TEST_F(DfactureTest, AStampThatIsNotThisDocumentsIsNeverStored) {
    // otroDocumento yields another document's XML and its seal. Each case uses them to build a
    // stamp that belongs elsewhere.
    QString otroSello;
    const QString otro = otroDocumento(&otroSello);
    // A valid-looking UUID followed by a quote and extra attribute text.
    const QString uuidConComilla = "5E2C7A10-3B4D-4F6E-8A9B-0C1D2E3F4A5B\" Extra=\"1";
    // 128 bytes encoded in Base64, so the SelloSAT decodes to 128 bytes instead of the 256
    // checked.
    const QString sello128 = QString::fromLatin1(QByteArray(128, '\x5a').toBase64());
    const struct {
        const char* nombre;
        QJsonObject respuesta;
        QString revision;
    } casos[] = {
        {"100 carrying another document's stamp",
         {{"tipo", "100"}, {"otro", otro}},
         "su SelloCFD no es el sello del documento"},
        {"506 carrying another document",
         {{"tipo", "506"}, {"otro", otro}},
         "el comprobante que trae la respuesta no es el documento enviado (su Sello es otro)"},
        {"506 carrying another document with our SelloCFD in its stamp",
         {{"tipo", "506"}, {"otro", otro}, {"timbre", QJsonObject{{"SelloCFD", "{sello}"}}}},
         "el comprobante que trae la respuesta no es el documento enviado (su Sello es otro)"},
        {"506 carrying our document with another's stamp",
         {{"tipo", "506"}, {"timbre", QJsonObject{{"SelloCFD", otroSello}}}},
         "su SelloCFD no es el sello del documento"},
        {"100, a UUID with a quote",
         {{"tipo", "100"}, {"timbre", QJsonObject{{"UUID", uuidConComilla}}}},
         "su UUID no tiene la forma que pide el SAT (8-4-4-4-12 dígitos hexadecimales)"},
        {"506, a UUID with an escaped quote",
         {{"tipo", "506"}, {"timbre", QJsonObject{{"UUID", uuidConComilla}}}},
         "su UUID no tiene la forma que pide el SAT (8-4-4-4-12 dígitos hexadecimales)"},
        {"506, a UUID whose quote opens another attribute",
         {{"tipo", "506"},
          {"timbre", QJsonObject{{"UUID", uuidConComilla}}},
          {"crudo", QJsonArray{"UUID"}}},
         "trae el atributo Extra, que el estándar del timbre no tiene"},
        {"100, SelloSAT not Base64",
         {{"tipo", "100"}, {"timbre", QJsonObject{{"SelloSAT", "no es Base64!"}}}},
         "su SelloSAT no es Base64"},
        {"506, SelloSAT of 128 bytes",
         {{"tipo", "506"}, {"timbre", QJsonObject{{"SelloSAT", sello128}}}},
         "su SelloSAT no es de 256 bytes (trae 128)"},
        {"100, a FechaTimbrado that is no date",
         {{"tipo", "100"}, {"timbre", QJsonObject{{"FechaTimbrado", "2023-02-29T10:00:00"}}}},
         "su FechaTimbrado no es una fecha y hora AAAA-MM-DDThh:mm:ss válida"},
        {"100, RfcProvCertif of a person",
         {{"tipo", "100"}, {"timbre", QJsonObject{{"RfcProvCertif", "GODE561231GR8"}}}},
         "su RfcProvCertif no es un RFC de persona moral"},
        {"100, NoCertificadoSAT of 19 digits",
         {{"tipo", "100"}, {"timbre", QJsonObject{{"NoCertificadoSAT", "3000100000030002370"}}}},
         "su NoCertificadoSAT no es de 20 dígitos"},
        {"506, Version 1.0",
         {{"tipo", "506"}, {"timbre", QJsonObject{{"Version", "1.0"}}}},
         "su Version no es 1.1"},
        {"506, another namespace",
         {{"tipo", "506"},
          {"timbre", QJsonObject{{"xmlns:tfd", "http://www.sat.gob.mx/TimbreFiscalDigital11"}}}},
         "su espacio de nombres no es http://www.sat.gob.mx/TimbreFiscalDigital"},
    };
    activa({"DFACTURE"});
    long long folio = 0;
    // Each case answers first with the bad stamp, then with the genuine 506 on the next request.
    // The bad answer must be rejected with its reason, and a retry must store the real stamp.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Today's count is cleared so a rejected stamp can be shown to count 0.
        ejecuta("DELETE FROM TOLVEX_CONSUMOTIMBRADO");
        const Recibo r = sellado("NOM", ++folio);
        // The hostile answer, then, asked again later, the document's genuine stamp.
        ServidorPac pac("DFACTURE", esperadoDfacture(r),
                        QJsonArray{conSello(caso.respuesta, r), QJsonObject{{"tipo", "506"}}},
                        carpetaCa());
        configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
        const auto resultado = timbra(r);
        revisaTimbreRechazado(r, "DFACTURE", resultado, caso.revision);
        // Asked once: what it answered is kept, not asked over.
        EXPECT_EQ(pac.peticiones().size(), 1u);
        // A rejected stamp is not counted as consumed.
        EXPECT_EQ(consumoHoy(), 0);

        const auto otraVez = timbra(r);
        EXPECT_EQ(otraVez.estado, Estado::Timbrado) << otraVez.mensaje.toStdString();
        // After the genuine stamp, the row is cleared of the rejection and pending is back to 0.
        EXPECT_EQ(respuesta(r), (QStringList{"DFACTURE", "", "0"}));
        EXPECT_EQ(columna(r, "UUID"), otraVez.uuid);
        QFile xml(rutaXml(r));
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
        EXPECT_TRUE(xml.readAll().contains("UUID=\"" + otraVez.uuid.toUtf8() + "\""));
    }
}

// A SOAP fault is told by its faultstring, never by its envelope.
TEST_F(DfactureTest, ASoapFaultShowsItsFaultstring) {
    // Quote, ampersand and angle brackets, which XML escapes, must come back in the message as
    // written.
    const QString falla = "Servicio en mantenimiento: 'ventana' de 10 & <20> min";
    activa({"DFACTURE"});
    long long folio = 0;
    // Both HTTP 500 and a fault with another status must leave the document pending after four
    // requests, showing the faultstring and no envelope.
    for (const char* tipo : {"500", "falla"}) {
        SCOPED_TRACE(tipo);
        const Recibo r = sellado("NOM", ++folio);
        ServidorPac pac("DFACTURE", esperadoDfacture(r),
                        QJsonArray{QJsonObject{{"tipo", tipo}, {"falla", falla}}}, carpetaCa());
        configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
        const auto resultado = timbra(r);
        EXPECT_EQ(resultado.estado, Estado::Pendiente);
        EXPECT_TRUE(resultado.mensaje.contains("El PAC respondió con una falla SOAP: " + falla))
            << resultado.mensaje.toStdString();
        EXPECT_FALSE(resultado.mensaje.contains("Envelope"));
        EXPECT_FALSE(resultado.mensaje.contains("faultstring"));
        EXPECT_EQ(pac.peticiones().size(), 4u);
    }
}

TEST_F(DfactureTest, QrTextAndTheDocumentTableOverEveryBranch) {
    // tt keeps the total's decimals but pads to at least two: 1500 gives 1500.00, 0.1 gives 0.10,
    // and 1234.5678 stays as is. fe is the last 8 characters of the seal, "efghij==".
    const struct {
        const char* total;
        const char* tt;
    } totales[] = {{"1500", "1500.00"}, {"1234.5678", "1234.5678"}, {"0.1", "0.10"}};
    for (const auto& t : totales)
        EXPECT_EQ(
            cfdi::TextoVerificacion("U", "E", "R", platform::Decimal::parse(t.total).value(),
                                    "abcdefghij=="),
            QString("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=U&re=E"
                    "&rr=R&tt=") +
                t.tt + "&fe=efghij==");
    // NOM is the payroll series of the second branch row only.
    EXPECT_EQ(stamping::TablaDocumento(db, "NOM").value_or("-"), "NOMINAS");
    // A series no branch names, with no receipts, has no document table.
    EXPECT_EQ(stamping::TablaDocumento(db, "ZZ").value_or("-"), "-");
    // A series that no branch names but whose receipts are payroll receipts.
    ASSERT_TRUE(db.exec("INSERT INTO NOMINAS (SUCURSAL, SERIE, FOLIO) VALUES (1, 'ZZ', 1)"))
        << db.lastError().toStdString();
    // Once a NOMINAS row uses series ZZ, the table is found from the receipts themselves.
    EXPECT_EQ(stamping::TablaDocumento(db, "ZZ").value_or("-"), "NOMINAS");
}

}  // namespace
