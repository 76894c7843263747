// "Generar Documento" and "Vista Previa" as an operator uses them: the walk to a stamped CFDI,
// its printed receipt and mail offer, the failure roads against a local PAC service, the saved
// rows, the chain of checks and the preview.
#include <QCheckBox>
#include <QDateTime>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <chrono>
#include <set>
#include <thread>

#include "PruebaGeneracion.h"
#include "catalogs/forms/CheckableDateEdit.h"
#include "catalogs/forms/NumberBox.h"
#include "documents/CorreoPrueba.h"
#include "documents/forms/frmEMailAutomatico.h"
#include "payroll/RecibosPrueba.h"
#include "payroll/UltimoRecibo.h"
#include "payroll/ValidacionCaptura.h"
#include "payroll/forms/FrmDetalleOtrosPagos.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "seal/Base64SinRelleno.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "shell/ModEstandarBorraNomina.h"
#include "shell/Servicios.h"
#include "stamping/AjustesPac.h"
#include "support/FallaPrueba.h"
#include "support/MotorPrueba.h"
#include "support/ProcesoPropio.h"
#include "support/QuienDonde.h"
#include "support/RelevoPostgres.h"

using namespace pruebageneracion;
using platform::Decimal;
using Desenlace = payroll::ResultadoGeneracion::Desenlace;

namespace {

// Scripted PAC answer used by the rejection tests. Its code, message and detail come back verbatim
// in the operator's "Problema" text, so changing any field here also changes the exact strings
// those tests compare.
const QJsonObject kRechazo{{"tipo", "rechazo"},
                           {"codigo", "301"},
                           {"mensaje", "XML mal formado"},
                           {"detalle", "Atributo 'Fecha' inválido"}};

// Converts the printed receipt to plain text with pdftotext in layout mode, writing to standard
// output ("-"). It waits at most 30 seconds and returns whatever output was read. If the tool is
// missing or stalls, the text is empty, so the later contains() checks fail instead of the test
// hanging.
QString pdfTexto(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the file's raw bytes, or returns an empty array when it cannot be opened. A missing file
// therefore makes the byte comparison with the mail attachment fail, rather than stopping the
// test.
QByteArray bytes(const QString& archivo) {
    QFile f(archivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Same as bytes(), but decoded as UTF-8 so the stamped XML can be searched for elements,
// attributes and the UUID. An unreadable file yields an empty string.
QString contenido(const QString& archivo) {
    QFile f(archivo);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

// Full successful walk through the window: the receipt is captured, stamped by the local PAC,
// written as XML and PDF, mailed through the real mail window, and the form is then cleared for
// the next receipt.
TEST_F(PruebaGeneracion, GenerarTimbraEscribeElPdfOfreceElCorreoYVaciaLaForma) {
    // The local PAC checks each request against the expectation built for folio 1 and answers once
    // with a response of type "100". Problems it finds in a request are collected and read back
    // through peticiones().
    pruebapac::ServidorPac pac("DFACTURE", esperado(1), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    // Points the configured PAC at the local service's SOAP path, so stamping never leaves the
    // machine.
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    // The offer is the mail window itself, sending through a local SMTP server.
    correoprueba::ServidorSmtp smtp(
        correoprueba::ServidorSmtp::Opciones(correoprueba::ServidorSmtp::Modo::Plano));
    // Aims the system mail settings at the local SMTP server, with no SSL and no authentication.
    // This lets the mail window really deliver the message, and lets the test inspect what
    // arrived.
    ejecuta(
        "UPDATE VARSIS SET DOMINIO = '127.0.0.1', REMITENTE = ?, PUERTOCORREO = ?, SSL = 0, "
        "REQUIEREAUTENTICACION = 0",
        {correoprueba::kRemitente, QString::number(smtp.puerto())});
    // Swapping the offer hook for the real mail window makes the offer a modal dialog.
    // prompt.onModal intercepts that dialog below instead of waiting for a user.
    servicios.OfreceCorreo = &frmEMailAutomatico::Muestra;
    abre();
    capturaRecibo();
    // Set only inside the modal handler, so the later EXPECT_TRUE proves the offer window actually
    // opened, not just that generation finished.
    bool ofrecido = false;
    // While the offer is open, the handler checks its title and that the generate button is still
    // disabled. It then presses the send button and returns 0 to close the modal.
    prompt.onModal([&](QWidget* w) {
        ofrecido = true;
        EXPECT_EQ(w->windowTitle(), "Envío Automático");
        // The command keeps its button disabled while the offer is open.
        EXPECT_FALSE(control<QPushButton>(ventana, QStringLiteral("cmdGenerar"))->isEnabled());
        pulsa(w, "CmdEnviarDocumentos");
        return 0;
    });
    // One Ok answer is queued for the only message box expected in this walk, the "Mensaje
    // enviado" confirmation that follows the send.
    prompt.answer(platform::Answer::Ok);
    genera();
    EXPECT_TRUE(ofrecido);
    EXPECT_EQ(prompt.messages(), QStringList{"Mensaje enviado"});
    // ASSERT rather than EXPECT because the following lines dereference UltimaGeneracion; an empty
    // result would otherwise crash the test.
    ASSERT_TRUE(ventana->UltimaGeneracion);
    EXPECT_EQ(ventana->UltimaGeneracion->desenlace, Desenlace::Generado);
    // Exactly one request reached the PAC, so a successful stamp is never retried. The problems
    // list of that request must be empty, meaning it matched the expectation for folio 1.
    ASSERT_EQ(pac.peticiones().size(), 1u);
    EXPECT_TRUE(pac.peticiones()[0].problemas.isEmpty())
        << str(pac.peticiones()[0].problemas.join(';'));

    // The stamped XML in the series' folder, as the SAT judges it; the PDF beside it.
    ASSERT_TRUE(QFileInfo::exists(xml(1)));
    juzga(xml(1));
    // The original chain recomputed from the stamped file must equal the chain stored when the
    // receipt was sealed. Surrounding whitespace is trimmed before comparing.
    EXPECT_EQ(satprueba::cadena(xml(1)).trimmed(),
              consulta("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'NOM' AND FOLIO = 1")
                  .value(0));
    // The stored UUID is the reference for the rest of the walk: its form, its presence in the
    // XML, in the PDF, and in the mail attachment.
    const QString uuid =
        consulta("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = 'NOM' AND FOLIO = 1").value(0);
    // A UUID in canonical text form is 32 hex digits plus 4 hyphens, 36 characters. A truncated or
    // empty column fails here.
    EXPECT_EQ(uuid.size(), 36);
    EXPECT_TRUE(contenido(xml(1)).contains("tfd:TimbreFiscalDigital")) << "no stamp";
    // Compared case-insensitively, so only the UUID's value has to match between the database and
    // the file, not its letter case.
    EXPECT_TRUE(contenido(xml(1)).contains(uuid, Qt::CaseInsensitive));
    ASSERT_TRUE(QFileInfo::exists(pdf(1)));
    // The printed receipt must show the same UUID and the receiver's name. The first 400
    // characters are printed on failure to show what the PDF actually contained.
    const QString impreso = pdfTexto(pdf(1));
    EXPECT_TRUE(impreso.contains(uuid, Qt::CaseInsensitive)) << str(impreso.left(400));
    EXPECT_TRUE(impreso.contains("ANA PEREZ"));
    copiaMuestra(xml(1), "DFACTURE");
    // Exactly one message reached the SMTP server, addressed to the worker's mail. It carries two
    // attachments, and the second one, base64-decoded, must equal the stamped XML byte for byte.
    const auto recibidos = smtp.recibidos();
    ASSERT_EQ(recibidos.size(), 1u);
    EXPECT_EQ(recibidos[0].sobre["rcpt_tos"].toArray().first().toString(), "ana@ejemplo.mx");
    const auto adjuntos = recibidos[0].leido["adjuntos"].toArray();
    ASSERT_EQ(adjuntos.size(), 2);
    EXPECT_EQ(QByteArray::fromBase64(adjuntos[1].toObject()["datos"].toString().toLatin1()),
              bytes(xml(1)));
    // Stored markers the save and stamp are expected to leave on a stamped receipt: FACELEC on the
    // electronic data row, GENNOMINA on the header.
    EXPECT_EQ(consulta("SELECT FACELEC FROM DATOSELECTRONICA WHERE SERIE = 'NOM' AND FOLIO = 1"),
              QStringList{"2"});
    EXPECT_EQ(consulta("SELECT GENNOMINA FROM NOMINAS WHERE SERIE = 'NOM' AND FOLIO = 1"),
              QStringList{"A"});

    // The computed columns of the saved receipt.
    EXPECT_EQ(
        consulta(
            "SELECT SUBTOTAL, DESCUENTO, TOTAL, TIPONOMINA, USOCFDI, FOLIOANTERIOR, SERIEANTERIOR, "
            "FECHA, CUANDO, QUIEN, DONDE, METODOPAGO, VERSIONCFDI, REGIMENFISCALRECEPTOR, "
            "EXPORTACION, FECHAPAGO, BANCO, RIESGOPUESTO, ANTIGUEDAD, COMP_RELACIONADOS "
            "FROM NOMINAS WHERE SERIE = 'NOM' AND FOLIO = 1"),
        QStringList{"5000|500|4500|O|CN01|1|NOM|2025-06-04 09:58:00|2025-06-04 10:00:00|CAPTURISTA|"
                    "CAJA2|PUE|4.0|605|01|2025-06-04|002|1|" +
                    payroll::CalculaAntiguedad(QDate(2015, 6, 1), QDate(2025, 6, 3)) + "|0"});
    // One concept line with the payroll service key, price and amount equal to the 5000 subtotal,
    // and object-of-tax 01.
    EXPECT_EQ(
        consulta("SELECT PARTIDA, ARTICULO, DESCRIPCION, PRECIO, IMPORTE, OBJETOIMP FROM DETNOMINA "
                 "WHERE SERIE = 'NOM' AND FOLIO = 1"),
        QStringList{"1|84111505|Pago de nómina|5000|5000|01"});
    // The subsidy row is stored as partida 1 with parent partida 1, meaning it hangs under the 002
    // other payment of this receipt, with a caused subsidy of 0.
    EXPECT_EQ(consulta("SELECT PARTIDA, PARTIDAPADRE, TIPOOTROPAGO, SUBSIDIOCAUSADO FROM "
                       "DETNOMINASUBSIDIOALEMPLEO "
                       "WHERE SERIE = 'NOM' AND FOLIO = 1"),
              QStringList{"1|1|002|0"});

    // The form is empty for the next receipt and the button works again.
    EXPECT_EQ(control<QComboBox>(ventana, QStringLiteral("txtRFC"))->currentText(), QString());
    // After a successful generation every capture field, grid and total is emptied. The "Total a
    // Pagar:" label loses its amount, and the use-of-CFDI combo returns to its default.
    EXPECT_EQ(texto(ventana, QStringLiteral("TxtCURP")), QString());
    EXPECT_EQ(ventana->captura.partidaPercepciones(), 0);
    EXPECT_EQ(ventana->captura.partidaOtrosPagos(), 0);
    EXPECT_EQ(valor(ventana, QStringLiteral("tdbTotal")), Decimal());
    EXPECT_EQ(texto(ventana, QStringLiteral("txtImporteLetra")), QString());
    EXPECT_EQ(control<QLabel>(ventana, QStringLiteral("TxtTotalAPagar"))->text(),
              QStringLiteral("Total a Pagar:"));
    EXPECT_EQ(control<QComboBox>(ventana, QStringLiteral("CmbUCfdi"))->currentText(),
              QStringLiteral("CN01 Nómina"));
    // The button disabled during the mail offer is enabled again once the whole walk has finished.
    EXPECT_TRUE(control<QPushButton>(ventana, QStringLiteral("cmdGenerar"))->isEnabled());
    // No insertion error may be left in the session after a successful save.
    EXPECT_TRUE(shell::session().sErrorInsercion.isEmpty());
}

// A PAC rejection removes every saved trace of the receipt. It saves the rejected XML under
// XmlErrores, once per attempt, and keeps the capture so the operator can correct and retry.
TEST_F(PruebaGeneracion, UnRechazoNoDejaNadaGuardaElXmlEnXmlErroresYConservaLaCaptura) {
    pruebapac::ServidorPac pac("DFACTURE", esperado(1), QJsonArray{kRechazo},
                               pruebapac::carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    abre();
    capturaRecibo();
    // The program's clean-up of the name ("ANA," to "ANA") must not complete it to another
    // worker's (ANA LOPEZ).
    {
        // The QSignalBlocker stops the combo's handlers from reacting while "ANA," is set. The
        // block ends at the closing brace, so the program's own clean-up first sees the value
        // during generation.
        auto* nombre = control<QComboBox>(ventana, QStringLiteral("txtNombreCliente"));
        const QSignalBlocker bloqueo(nombre);
        nombre->setEditText(QStringLiteral("ANA,"));
    }
    // Two attempts in a row. Each must leave its own error file, errores(1, 0) then errores(1, 1),
    // while errores(1, 2) must not exist afterwards. This shows exactly one file per attempt and
    // no overwrite.
    for (int intento = 0; intento < 2; ++intento) {
        prompt.clear();
        prompt.answer(platform::Answer::Ok);
        genera();
        ASSERT_TRUE(ventana->UltimaGeneracion);
        EXPECT_EQ(ventana->UltimaGeneracion->desenlace, Desenlace::Eliminado);
        // The exact message layout: "\r\n" line breaks with a leading space before Código, Mensaje
        // and Detalle. The document is named by series and folio, NOM1.
        EXPECT_EQ(prompt.last().text,
                  "Problema: \r\nDocumento: NOM1\r\n Código: 301\r\n Mensaje: XML mal "
                  "formado\r\n Detalle: Atributo 'Fecha' inválido");
        EXPECT_EQ(prompt.last().title, QStringLiteral("VELSARIO"));
        // No rows remain for folio 1, and neither the XML nor the PDF exists in the output folder:
        // a rejection leaves nothing stamped behind.
        EXPECT_EQ(filas(1), 0);
        EXPECT_TRUE(QFileInfo::exists(errores(1, intento))) << intento;
        EXPECT_FALSE(QFileInfo::exists(xml(1)));
        EXPECT_FALSE(QFileInfo::exists(pdf(1)));
        // The capture stays for correction; the button works again.
        EXPECT_EQ(control<QComboBox>(ventana, QStringLiteral("txtRFC"))->currentText(), kRfc);
        // The name was cleaned from "ANA," to "ANA" and kept. It was not completed to the other
        // worker whose name also starts with ANA.
        EXPECT_EQ(control<QComboBox>(ventana, QStringLiteral("txtNombreCliente"))->currentText(),
                  "ANA");
        EXPECT_EQ(ventana->captura.partidaPercepciones(), 1);
        EXPECT_TRUE(control<QPushButton>(ventana, QStringLiteral("cmdGenerar"))->isEnabled());
    }
    EXPECT_FALSE(QFileInfo::exists(errores(1, 2)));
    // A rejected receipt is never offered by mail.
    EXPECT_TRUE(correos.empty());
    // Both attempts reached the PAC; the rejection did not block the second try.
    EXPECT_EQ(pac.peticiones().size(), 2u);
}

// A failure raised before the request is sent: the receipt ends as Eliminado, with the reason of
// this document, and the PAC is never asked.
TEST_F(PruebaGeneracion, UnErrorAntesDeTimbrarTerminaLimpioConSuPropioMotivo) {
    pruebapac::ServidorPac pac("DFACTURE", esperado(1), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    // Stores a key password that does not match the key file, so sealing fails locally. The value
    // is saved base64 without padding, the same way the sealer reads it.
    ejecuta("UPDATE CLAFIEL SET CLAVE = ? WHERE SERIE = 'NOM'",
            {seal::CodificaBase64SinRelleno(QStringLiteral("otra"))});
    abre();
    capturaRecibo();
    prompt.clear();
    // The sealer's own two messages, then this document's reason.
    prompt.answer(platform::Answer::Ok).answer(platform::Answer::Ok).answer(platform::Answer::Ok);
    genera();
    ASSERT_TRUE(ventana->UltimaGeneracion);
    EXPECT_EQ(ventana->UltimaGeneracion->desenlace, Desenlace::Eliminado);
    EXPECT_FALSE(ventana->UltimaGeneracion->mensaje.isEmpty());
    // The reason shown must be about this document, not a message that points at some other
    // document.
    EXPECT_FALSE(prompt.messages().join('\n').contains("otro documento"));
    EXPECT_EQ(prompt.last().title, QStringLiteral("VELSARIO"));
    // The last box shows the same text the result carries, so callers without a window get the
    // reason the operator saw.
    EXPECT_EQ(prompt.last().text, ventana->UltimaGeneracion->mensaje);
    EXPECT_EQ(prompt.messages(),
              (QStringList{"La contraseña no corresponde al archivo key",
                           "A ocurrido un error en su certificado, archivo key o contraseña",
                           ventana->UltimaGeneracion->mensaje}));
    // No rows for folio 1, no request to the PAC, XmlErrores absent or empty, and no file in the
    // output folder. The error happened before anything was sent or written out.
    EXPECT_EQ(filas(1), 0);
    EXPECT_TRUE(pac.peticiones().empty());
    EXPECT_FALSE(QDir(dir.filePath("XmlErrores")).exists() &&
                 !QDir(dir.filePath("XmlErrores")).isEmpty());
    EXPECT_TRUE(QDir(salida).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(ventana->captura.partidaPercepciones(), 1);
}

// When the PAC does not answer in time after the request was sent, the receipt may already be
// stamped. So it is kept as pending, with its rows, XML and folio, and it cannot be deleted.
TEST_F(PruebaGeneracion, UnTiempoAgotadoTrasEnviarConservaElDocumentoPendiente) {
    // The local PAC delays its answer by 4 seconds.
    pruebapac::ServidorPac pac("DFACTURE", esperado(1),
                               QJsonArray{QJsonObject{{"tipo", "espera"}, {"segundos", 4}}},
                               pruebapac::carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    // The total network time is lowered to 1, below the server's 4-second delay, so the client
    // stops waiting after the request has already gone out.
    platform::Settings::setValue(stamping::kSeccionAjustes, QStringLiteral("RedTiempoTotal"), "1");
    abre();
    capturaRecibo();
    prompt.clear();
    prompt.answer(platform::Answer::Ok);
    genera();
    ASSERT_TRUE(ventana->UltimaGeneracion);
    EXPECT_EQ(ventana->UltimaGeneracion->desenlace, Desenlace::Pendiente);
    // The operator is told the document is pending, in a box with the program's usual title.
    EXPECT_TRUE(prompt.last().text.contains("pendiente")) << str(prompt.last().text);
    EXPECT_EQ(prompt.last().title, QStringLiteral("VELSARIO"));
    // Kept with its XML and its folio; nobody deletes it.
    EXPECT_GT(filas(1), 0);
    EXPECT_TRUE(QFileInfo::exists(xml(1)));
    EXPECT_FALSE(QDir(dir.filePath("XmlErrores")).exists() &&
                 !QDir(dir.filePath("XmlErrores")).isEmpty());
    // The response row is flagged as pending stamp, value 1. This flag is what the delete check
    // below refuses on.
    EXPECT_EQ(
        consulta("SELECT TIMBRADOPENDIENTE FROM DATOS_RESPONSE WHERE SERIE = 'NOM' AND FOLIO = 1"),
        QStringList{"1"});
    // Deleting a pending receipt through the standard delete must fail, with an error that
    // mentions the pending state. The rows must still be there afterwards.
    QString error;
    EXPECT_FALSE(ModEstandar::BorraNomina(cn(), "NOM", "1", &error));
    EXPECT_TRUE(error.contains("pendiente")) << str(error);
    EXPECT_GT(filas(1), 0);
    EXPECT_TRUE(correos.empty());
    // The receipt exists: the form is emptied, and the next receipt takes the next folio.
    EXPECT_EQ(ventana->captura.partidaPercepciones(), 0);
    EXPECT_EQ(payroll::traefolio(cn(), "Nomina", "MATRIZ", "NOM")->folio, 2);
}

// A database failure injected in the middle of the save rolls back the whole receipt. No rows
// remain and folio 1 stays free.
TEST_F(PruebaGeneracion, UnaSentenciaQueFallaAMitadDelGuardadoNoDejaNada) {
    abre();
    capturaRecibo();
    // Installs a failure on inserts into DETNOMINASUBSIDIOALEMPLEO with the message "disco lleno".
    // That table is written after the header and lines, so earlier rows of the same save must be
    // undone too. On failure the connection's last error is printed.
    ASSERT_TRUE(
        test::creaFalla(cn(), "falla", "INSERT", "DETNOMINASUBSIDIOALEMPLEO", "disco lleno"))
        << str(cn().lastError());
    prompt.clear();
    prompt.answer(platform::Answer::Ok);
    genera();
    // The save failed before generation began, so no generation result is recorded.
    EXPECT_FALSE(ventana->UltimaGeneracion);
    // The error box starts with the retry advice and carries the database's own message.
    EXPECT_TRUE(prompt.last().text.startsWith("Ha ocurrido un error, intentelo nuevamente"))
        << str(prompt.last().text);
    EXPECT_TRUE(prompt.last().text.contains("disco lleno"));
    EXPECT_EQ(filas(1), 0);
    // The folio counter is unchanged, so the failed save did not consume folio 1.
    EXPECT_EQ(payroll::traefolio(cn(), "Nomina", "MATRIZ", "NOM")->folio, 1);
    // The capture survives the failed save, and the button is enabled again.
    EXPECT_EQ(ventana->captura.partidaPercepciones(), 1);
    EXPECT_TRUE(control<QPushButton>(ventana, QStringLiteral("cmdGenerar"))->isEnabled());
}

// A preview shows the document without saving rows, writing files or asking the PAC. Folio 1 stays
// free for the real generation that follows.
TEST_F(PruebaGeneracion, VistaPreviaMuestraNoDejaFilasNiArchivosYElFolioSigueLibre) {
    pruebapac::ServidorPac pac("DFACTURE", esperado(1), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    abre();
    capturaRecibo();
    // Snapshot of the perception grid, used to check that a preview does not change the capture.
    const QStringList antes = lineas(ventana, QStringLiteral("MSFlexGridPercepciones"));
    // Two previews in a row. visores counts opened viewers and must equal the pass number, so each
    // preview opens exactly one viewer.
    for (int vez = 1; vez <= 2; ++vez) {
        prompt.clear();
        previa();
        // A successful preview shows no message boxes at all.
        EXPECT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));
        ASSERT_TRUE(ventana->UltimaGeneracion);
        EXPECT_EQ(ventana->UltimaGeneracion->desenlace, Desenlace::VistaPrevia);
        // Both previews report folio 1, which proves the folio was not consumed.
        EXPECT_EQ(ventana->FolioNomina, 1);
        EXPECT_EQ(visores, vez);
        EXPECT_EQ(filas(1), 0);
        EXPECT_TRUE(QDir(salida).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(pac.peticiones().empty());
        EXPECT_EQ(lineas(ventana, QStringLiteral("MSFlexGridPercepciones")), antes);
        EXPECT_EQ(control<QComboBox>(ventana, QStringLiteral("txtRFC"))->currentText(), kRfc);
    }
    // No preview ever creates the error folder.
    EXPECT_FALSE(QDir(dir.filePath("XmlErrores")).exists());
    // After two previews, the real generation still takes folio 1 and writes its XML.
    genera();
    ASSERT_TRUE(ventana->UltimaGeneracion);
    EXPECT_EQ(ventana->UltimaGeneracion->desenlace, Desenlace::Generado);
    EXPECT_EQ(ventana->FolioNomina, 1);
    EXPECT_TRUE(QFileInfo::exists(xml(1)));
}

// Stores a complete receipt as folio 5 of series NOM straight into the tables, bypassing the
// window. The extra detail rows in mas are appended to the rich receipt's own, so a test can add a
// row a capture would refuse.
void PruebaGeneracion::guardaUltimoRecibo(
    const std::vector<std::pair<QString, nominaprueba::Fila>>& mas) {
    nominaprueba::Recibo r = nominaprueba::reciboRico("NOM", 5);
    // Dated 2025-05-15, before the new pay date, so it is the worker's last receipt when reloaded.
    nominaprueba::pon(r.nomina, "FECHA", "2025-05-15 10:00:00");
    // The compensation belongs to the year before the new pay date.
    for (auto& [tabla, fila] : r.detalles)
        if (tabla == "DETNOMINACOMPENSACIONES") nominaprueba::pon(fila, "ANIO", 2024);
    r.detalles.insert(r.detalles.end(), mas.begin(), mas.end());
    // Generic insert for one row. SERIE and FOLIO are forced to NOM and 5, and the column list,
    // the "?" marks and the bound values are built in the same iteration, so they stay in step.
    const auto inserta = [&](const QString& tabla, nominaprueba::Fila f) {
        nominaprueba::pon(f, "SERIE", "NOM");
        nominaprueba::pon(f, "FOLIO", 5);
        QStringList columnas, marcas;
        platform::db::Params valores;
        for (const auto& [c, v] : f) {
            columnas << c;
            marcas << "?";
            valores.emplace_back(v);
        }
        ejecuta(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(tabla, columnas.join(','), marcas.join(',')),
                valores);
    };
    // Header first, then the concept line, then every detail table, then the related UUIDs, each
    // with relation type 04.
    inserta("NOMINAS", r.nomina);
    inserta("DETNOMINA", r.concepto);
    for (const auto& [tabla, fila] : r.detalles) inserta(tabla, fila);
    for (const QString& u : r.relacionados)
        inserta("COMP_RELACIONADOS", {{"TIPORELACION", "04"}, {"UUID", u}});
}

// Opens the window, types the stored receipt's RFC and presses the load button, then completes the
// fields the stored receipt lacks. The method of payment is set to PUE.
void PruebaGeneracion::recargaUltimoRecibo() {
    abre();
    control<QComboBox>(ventana, QStringLiteral("txtRFC"))
        ->setEditText(QStringLiteral("NUPJ800101AB1"));
    pulsa(ventana, QStringLiteral("CmdCargarDatosNomina"));
    // The stored receipt had no address; the operator types it.
    for (const char* caja : {"txtDireccion", "txtColonia", "txtCiudad", "txtEstado"})
        escribe(ventana, QLatin1String(caja), QStringLiteral("Centro"));
    control<QComboBox>(ventana, QStringLiteral("txtMetodoPago"))
        ->setEditText(QStringLiteral("PUE"));
}

// A reloaded receipt carrying the retirement, severance, share and compensation sections is saved
// and stamped with each section intact.
TEST_F(PruebaGeneracion, UnReciboRecargadoSeGeneraConJubilacionEIndemnizacion) {
    // The worker's last receipt, stored with every section, reloaded and generated again.
    guardaUltimoRecibo();
    // The stored receipt holds folio 5, so the new one is expected at folio 6. Its file name is
    // built from series and folio, RFC and pay date, and the local PAC is told to expect that
    // file.
    const QString archivo = QDir(salida).filePath(
        QStringLiteral("NOM6_%1_%2.xml").arg(QStringLiteral("NUPJ800101AB1"), kFechaPago));
    QJsonObject espera = esperado(6);
    espera["archivo"] = archivo;
    pruebapac::ServidorPac pac("DFACTURE", espera, QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    recargaUltimoRecibo();
    // All seven perception lines of the rich receipt must come back through the reload before
    // generating.
    ASSERT_EQ(ventana->captura.partidaPercepciones(), 7);
    prompt.clear();
    genera();
    ASSERT_TRUE(ventana->UltimaGeneracion) << str(prompt.messages().join('\n'));
    EXPECT_EQ(ventana->UltimaGeneracion->desenlace, Desenlace::Generado)
        << str(prompt.messages().join('\n'));
    // Retirement totals saved for folio 6: the one-time payment of 6000 splits into 5000
    // accumulable and 1000 non-accumulable.
    EXPECT_EQ(consulta("SELECT TOTALUNAEXHIBICION, INGRESOACUMULABLE, INGRESONOACUMULABLE FROM "
                       "DETNOMINAPERCEPCIONESJUBILACION WHERE SERIE = 'NOM' AND FOLIO = 6"),
              QStringList{"6000|5000|1000"});
    EXPECT_EQ(
        consulta("SELECT TOTALPAGADO, NUMANIOSSERVICIO, ULTIMOSUELDOMENSORD FROM "
                 "DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION WHERE SERIE = 'NOM' AND FOLIO = 6"),
        QStringList{"10000|8|10000"});
    // The share row hangs under perception 3, and the compensation row under other payment 2.
    // Reloading keeps each linked row with its own line.
    EXPECT_EQ(consulta("SELECT PARTIDA, PARTIDAPADRE FROM DETNOMINAACCIONESOTITULOS WHERE SERIE = "
                       "'NOM' AND FOLIO = 6"),
              QStringList{"1|3"});
    EXPECT_EQ(consulta("SELECT PARTIDA, PARTIDAPADRE FROM DETNOMINACOMPENSACIONES WHERE SERIE = "
                       "'NOM' AND FOLIO = 6"),
              QStringList{"1|2"});
    ASSERT_TRUE(QFileInfo::exists(archivo));
    juzga(archivo);
    copiaMuestra(archivo, "DFACTURE");
}

// A worker's last receipt saved by an older capture with an other payment whose key is blanks:
// reloaded with "Cargar Datos Nomina", Generar refuses it before the seal, in words, and the PAC
// is never asked (it would refuse Clave=""); once the line has its key it is stamped.
TEST_F(PruebaGeneracion, UnOtroPagoRecargadoConClaveEnBlancoSeRechazaAntesDeSellar) {
    // Adds a fourth detail row: an other payment whose CLAVE is only a space, a tab and a space.
    // It counts as having no key.
    guardaUltimoRecibo({{"DETNOMINAPERCEPCIONESOTROSPAGOS",
                         {{"PARTIDA", 3},
                          {"TIPOOTROPAGO", "999"},
                          {"CLAVE", " \t "},
                          {"CONCEPTO", "Viaticos"},
                          {"IMPORTE", "50"}}}});
    const QString archivo = QDir(salida).filePath(
        QStringLiteral("NOM6_%1_%2.xml").arg(QStringLiteral("NUPJ800101AB1"), kFechaPago));
    QJsonObject espera = esperado(6);
    espera["archivo"] = archivo;
    pruebapac::ServidorPac pac("DFACTURE", espera, QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    recargaUltimoRecibo();
    // The blank-key line reloads as the third other payment, next to the rich receipt's own two.
    ASSERT_EQ(ventana->captura.partidaOtrosPagos(), 3);
    prompt.clear();
    prompt.answer(platform::Answer::Ok);
    genera();
    ASSERT_TRUE(ventana->UltimaGeneracion) << str(prompt.messages().join('\n'));
    EXPECT_EQ(ventana->UltimaGeneracion->desenlace, Desenlace::Eliminado);
    // The refusal names the payment type, its concept and the receipt, and asks for the key. It
    // must appear both in the result and in the boxes the operator saw.
    const QString motivo = QStringLiteral(
        "El otro pago 999 (\"Viaticos\") del recibo NOM6 no tiene clave; captúrela antes de "
        "generar el recibo.");
    EXPECT_TRUE(ventana->UltimaGeneracion->mensaje.contains(motivo))
        << str(ventana->UltimaGeneracion->mensaje);
    EXPECT_TRUE(prompt.messages().join('\n').contains(motivo)) << str(prompt.messages().join('\n'));
    // Refused before sealing: no PAC request, no rows for folio 6, no XML, and nothing in the
    // error folder.
    EXPECT_TRUE(pac.peticiones().empty());
    EXPECT_EQ(filas(6), 0);
    EXPECT_FALSE(QFileInfo::exists(archivo));
    EXPECT_FALSE(QDir(dir.filePath("XmlErrores")).exists() &&
                 !QDir(dir.filePath("XmlErrores")).isEmpty());
    // The capture stays for correction: the line takes its key through its dialog.
    ASSERT_EQ(ventana->captura.partidaOtrosPagos(), 3);
    // Selects the grid row at index 2, the reloaded blank-key line, then opens its edit dialog
    // through the modify handler.
    selecciona(QStringLiteral("MSFlexGridOtrosPagos"), 2);
    ventana->CmdModificarOtrosPagos_Click();
    auto* dialogo = ventana->findChild<FrmDetalleOtrosPagos*>();
    ASSERT_NE(dialogo, nullptr);
    control<QLineEdit>(dialogo, QStringLiteral("TxtClaveOpago"))->setText(QStringLiteral("999"));
    pulsa(dialogo, QStringLiteral("cmdAceptar"));
    // Processes pending deferred deletions, so the dialog closed by Aceptar is really destroyed
    // before the next generation runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    prompt.clear();
    genera();
    ASSERT_TRUE(ventana->UltimaGeneracion) << str(prompt.messages().join('\n'));
    ASSERT_EQ(ventana->UltimaGeneracion->desenlace, Desenlace::Generado)
        << str(prompt.messages().join('\n'));
    EXPECT_EQ(pac.peticiones().size(), 1u);
    ASSERT_TRUE(QFileInfo::exists(archivo));
    // The stamped XML carries the typed key right before the concept on the other-payment element.
    EXPECT_TRUE(contenido(archivo).contains(QStringLiteral("Clave=\"999\" Concepto=\"Viaticos\"")))
        << str(contenido(archivo));
    juzga(archivo);
    copiaMuestra(archivo, "DFACTURE");
}

namespace {

// The receipt of the walk, as the window hands it to the save.
payroll::EncabezadoCaptura encabezadoRecibo(const QString& rfc) {
    // Fixed receipt header used by the direct calls to GuardaNomina. The RFC is a parameter so
    // tests can vary only that field. Totals are consistent: 5000 of perceptions minus 500 of
    // deductions gives 4500, with the ISR retained equal to the deduction.
    payroll::EncabezadoCaptura e;
    e.SUCURSAL = "MATRIZ";
    e.NOMBRE = "ANA PEREZ";
    e.RFC = rfc;
    e.CP = "06600";
    e.PAIS = "MEXICO";
    e.MONEDA = "MXN";
    e.TOTAL = Decimal(4500);
    e.TotalPercepciones = Decimal(5000);
    e.TotalDeducciones = Decimal(500);
    e.TOTALGRAVADOPERCEPCIONES = Decimal(5000);
    e.IMPORTERETISR = Decimal(500);
    e.LUGAREXPEDICION = "06000";
    e.REGIMEN = "601";
    e.REGISTROPATRONAL = "B5510768108";
    e.NUMEMPLEADO = "0042";
    e.CURP = "PEAA800101MDFRNN09";
    e.TIPOREGIMEN = "02 Sueldos";
    e.NUMSEGURIDADSOCIAL = "12345678901";
    e.FECHAPAGO = QDate(2025, 6, 4);
    e.FECHAINICIALPAGO = QDate(2025, 5, 20);
    e.FECHAFINALPAGO = QDate(2025, 6, 3);
    e.NUMDIASPAGADOS = Decimal(15);
    e.CLABE = "002180700123456788";
    e.BANCO = "002";
    e.FECHAINICIORELLABORAL = QDate(2015, 6, 1);
    e.ANTIGUEDAD = "P522W";
    e.TIPOCONTRATO = "01 Contrato de trabajo por tiempo indeterminado";
    e.TIPOJORNADA = "01 Diurna";
    e.PERIODICIDADPAGO = "04 Quincenal";
    e.SALARIOBASECOTAPOR = Decimal(350);
    e.RIESGOPUESTO = "1";
    e.SALARIODIARIOINTEGRADO = Decimal(365);
    e.TipoNomina = "Ordinaria";
    e.SINDICALIZADO = "No";
    e.CLAVEENTFED = "DIF";
    e.UsoCfdi = "CN01 Nómina";
    return e;
}

// Receipt lines matching encabezadoRecibo: a 5000 salary perception, a 500 ISR deduction and a 002
// other payment of zero. A default subsidy entry is pushed to go with the 002 line.
payroll::CapturaNomina lineasRecibo() {
    using payroll::CapturaNomina;
    CapturaNomina c;
    c.AgregaPercepcion(
        CapturaNomina::NuevaPercepcion(1, "001", "Sueldo", Decimal(5000), Decimal()));
    c.AgregaDeduccion(CapturaNomina::NuevaDeduccion(2, "002", "ISR", Decimal(500)));
    c.AgregaOtroPago(CapturaNomina::NuevoOtroPago(2, "002", "Subsidio para el empleo", Decimal()));
    c.ArregloSubsidioCausado.push_back({});
    return c;
}

}  // namespace

// The stamp succeeds, but writing the stamped XML back fails. The document is kept with its UUID,
// and the operator is told instead of the receipt being deleted.
TEST_F(PruebaGeneracion, UnTimbreGuardadoCuyoXmlNoSePuedeReescribirConservaElDocumento) {
    pruebapac::ServidorPac pac("DFACTURE", esperado(1), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    // Saved directly, without the window, so it takes folio 1, the folio the local PAC expects.
    const auto guardado =
        payroll::GuardaNomina(cn(), "NOM", encabezadoRecibo(kRfc), lineasRecibo(), "U", "PC");
    ASSERT_TRUE(guardado.ok) << str(guardado.error);
    // The window's own services are copied so that only the stamp call is wrapped and everything
    // else behaves as in the window.
    auto generacion = FrmNomina::ServiciosDeGeneracion(servicios);
    const auto timbra = generacion.timbra;
    // Stamped for real; then the folder refuses the stamped file (a folder with a file in it
    // stands at its name), so the rewrite must fail.
    generacion.timbra = [&](const QString& ruta, const QString& serie, long long folio) {
        const auto r = timbra(ruta, serie, folio);
        QFile::remove(ruta);
        QDir().mkpath(ruta + "/ocupado");
        return r;
    };
    // Mode 1 generates; the RFC tests show mode 0 giving a preview.
    const auto r = payroll::GeneraDocumentoElectronico(cn(), dir.path(), "NOM", 1, 1, generacion);
    // A stamped receipt is never deleted. Its rows stay and its header keeps the stamped marker.
    // The message carries the UUID so the document can still be traced.
    EXPECT_EQ(r.desenlace, Desenlace::ConservadoConError);
    const QString uuid =
        consulta("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = 'NOM' AND FOLIO = 1").value(0);
    EXPECT_EQ(uuid.size(), 36);
    EXPECT_TRUE(r.mensaje.contains(uuid)) << str(r.mensaje);
    EXPECT_GT(filas(1), 0);
    EXPECT_EQ(consulta("SELECT GENNOMINA FROM NOMINAS WHERE SERIE = 'NOM' AND FOLIO = 1"),
              QStringList{"A"});
    EXPECT_FALSE(QDir(dir.filePath("XmlErrores")).exists());
    // With the XML unwritten, no PDF is printed, no mail is offered, and nothing goes to the error
    // folder.
    EXPECT_FALSE(QFileInfo::exists(pdf(1)));
    EXPECT_TRUE(correos.empty());
}

// A stamp that comes with a warning (a PAC in test mode): the warning is seen before the mail
// offer opens, as it arose; a caller that shows nothing on the way gets it in the result.
TEST_F(PruebaGeneracion, LasCajasDelTimbradoSeVenAntesDeLaOfertaDeCorreo) {
    // Runs twice: once with a box presenter, once without. Each pass saves its own receipt and
    // starts its own local PAC expecting that receipt's folio.
    for (const bool presenta : {true, false}) {
        SCOPED_TRACE(presenta ? "shown on the way" : "carried in the result");
        const auto guardado =
            payroll::GuardaNomina(cn(), "NOM", encabezadoRecibo(kRfc), lineasRecibo(), "U", "PC");
        ASSERT_TRUE(guardado.ok) << str(guardado.error);
        pruebapac::ServidorPac pac("DFACTURE", esperado(guardado.folio),
                                   QJsonArray{QJsonObject{{"tipo", "100"}}},
                                   pruebapac::carpetaCa());
        configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
        QStringList sucesos;
        auto generacion = FrmNomina::ServiciosDeGeneracion(servicios);
        const auto timbra = generacion.timbra;
        // Adds a warning box to the real stamp result, as a PAC in test mode would.
        generacion.timbra = [&](const QString& ruta, const QString& serie, long long folio) {
            auto r = timbra(ruta, serie, folio);
            platform::AgregaCaja(r.cajas, "Alerta De Timbrado", platform::Tono::Aviso);
            return r;
        };
        // Records the offer as an event, so its order relative to the shown boxes can be compared.
        generacion.ofreceCorreo = [&](const QString&, long long folio) {
            sucesos << QStringLiteral("correo %1").arg(folio);
        };
        // With a presenter, the boxes are shown as they arise and none are left in the result. An
        // empty function leaves them in r.cajas for the caller.
        if (presenta)
            generacion.presentaCajas = [&](const platform::Cajas& cajas) {
                for (const auto& c : cajas) sucesos << c.texto;
            };
        else
            generacion.presentaCajas = {};
        const auto r = payroll::GeneraDocumentoElectronico(cn(), dir.path(), "NOM", guardado.folio,
                                                           1, generacion);
        ASSERT_EQ(r.desenlace, Desenlace::Generado) << str(r.mensaje);
        const QString correo = QStringLiteral("correo %1").arg(guardado.folio);
        if (presenta) {
            // The warning is seen before the mail offer, never after it.
            EXPECT_EQ(sucesos, QStringList({"Alerta De Timbrado", correo}));
            EXPECT_TRUE(r.cajas.empty());
        } else {
            EXPECT_EQ(sucesos, QStringList{correo});
            ASSERT_EQ(r.cajas.size(), 1u);
            EXPECT_EQ(r.cajas[0].texto, "Alerta De Timbrado");
        }
    }
}

// An RFC that would take the file name out of the output folder, through "..", a slash or a
// backslash, is refused before the stamp. No file is created anywhere.
TEST_F(PruebaGeneracion, UnNombreDeArchivoQueSaleDeLaCarpetaSeRechazaSinTocarArchivos) {
    for (const char* rfc : {"../PEAA800101", "PEA/A800101AB", "PEAA8001\\01AB"}) {
        SCOPED_TRACE(rfc);
        const auto guardado = payroll::GuardaNomina(
            cn(), "NOM", encabezadoRecibo(QString::fromLatin1(rfc)), lineasRecibo(), "U", "PC");
        ASSERT_TRUE(guardado.ok);
        int llamadas = 0;
        payroll::ServiciosGeneracion s;
        // The stub reports success, so if generation ever reached it the receipt would look
        // stamped. Counting the calls proves generation stops before this point.
        s.timbra = [&](const QString&, const QString&, long long) {
            ++llamadas;
            return stamping::ResultadoTimbrado(true);
        };
        const auto r =
            payroll::GeneraDocumentoElectronico(cn(), dir.path(), "NOM", guardado.folio, 1, s);
        EXPECT_EQ(r.desenlace, Desenlace::Eliminado);
        EXPECT_TRUE(r.mensaje.contains("no es válido")) << str(r.mensaje);
        EXPECT_EQ(llamadas, 0);
        // The refused receipt is removed, and there is no file in the output folder, no error
        // folder, and no XML in dir's own folder.
        EXPECT_EQ(filas(guardado.folio), 0);
        EXPECT_TRUE(QDir(salida).entryList(QDir::Files).isEmpty());
        EXPECT_FALSE(QDir(dir.filePath("XmlErrores")).exists());
        EXPECT_TRUE(QDir(dir.path()).entryList({"*.xml"}, QDir::Files).isEmpty());
    }
}

// RFCs outside the SAT's form are refused on both roads, generation and preview, and again when
// the chain builder is asked directly. The cases include a quote-laden string, lowercase letters,
// month 13, hyphens and a trailing quote.
TEST_F(PruebaGeneracion, UnRfcQueElSatNoAceptaSeRechazaAntesDeSellarYNoNombraArchivos) {
    for (const char* rfc :
         {"X' OR '1'='1", "pegj800101ab1", "PEGJ801301AB1", "PEGJ-800101-AB1", "PEGJ800101AB1'"}) {
        // Mode 1 generates and must end as Eliminado; mode 0 previews and ends as VistaPrevia.
        // Either way the RFC reason is given and nothing is stamped, stored or written.
        for (const int modo : {1, 0}) {
            SCOPED_TRACE(std::string(rfc) + (modo == 1 ? " generando" : " vista previa"));
            const auto guardado = payroll::GuardaNomina(
                cn(), "NOM", encabezadoRecibo(QString::fromUtf8(rfc)), lineasRecibo(), "U", "PC");
            ASSERT_TRUE(guardado.ok);
            int llamadas = 0;
            payroll::ServiciosGeneracion s;
            s.timbra = [&](const QString&, const QString&, long long) {
                ++llamadas;
                return stamping::ResultadoTimbrado(true);
            };
            const auto r = payroll::GeneraDocumentoElectronico(cn(), dir.path(), "NOM",
                                                               guardado.folio, modo, s);
            EXPECT_EQ(r.desenlace, modo == 1 ? Desenlace::Eliminado : Desenlace::VistaPrevia);
            EXPECT_TRUE(r.mensaje.contains("no es un RFC válido")) << str(r.mensaje);
            EXPECT_EQ(llamadas, 0);
            EXPECT_EQ(filas(guardado.folio), 0);
            EXPECT_TRUE(QDir(salida).entryList(QDir::Files).isEmpty());
            EXPECT_TRUE(QDir(dir.path()).entryList({"*.xml"}, QDir::Files).isEmpty());
            EXPECT_FALSE(QDir(dir.filePath("XmlErrores")).exists());
        }
        // The seal itself is refused too, whatever road asks for it.
        const auto guardado = payroll::GuardaNomina(
            cn(), "NOM", encabezadoRecibo(QString::fromUtf8(rfc)), lineasRecibo(), "U", "PC");
        ASSERT_TRUE(guardado.ok);
        // Calling the chain builder directly with the test's authorship must fail with the same
        // reason. No seal may be stored for that folio.
        const auto cadena =
            seal::GeneraCadenaOriginal40(cn(), "NOM", guardado.folio, test::kAutoria);
        EXPECT_FALSE(cadena.ok);
        EXPECT_TRUE(cadena.mensaje.contains("no es un RFC válido")) << str(cadena.mensaje);
        EXPECT_EQ(
            consulta(QStringLiteral(
                         "SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = 'NOM' AND FOLIO = %1 "
                         "AND SELLO IS NOT NULL AND SELLO <> ''")
                         .arg(guardado.folio)),
            QStringList{"0"});
    }
}

// An RFC saved with surrounding spaces or a tab is kept as typed in NOMINAS, but the original
// chain carries it trimmed.
TEST_F(PruebaGeneracion, UnRfcGuardadoConBlancosAlrededorSeSellaSinEllos) {
    for (const char* rfc : {"PEGJ800101AB1 ", " PEGJ800101AB1", "PEGJ800101AB1\t"}) {
        SCOPED_TRACE(rfc);
        const auto guardado = payroll::GuardaNomina(
            cn(), "NOM", encabezadoRecibo(QString::fromUtf8(rfc)), lineasRecibo(), "U", "PC");
        ASSERT_TRUE(guardado.ok);
        EXPECT_EQ(
            consulta(QStringLiteral("SELECT RFC FROM NOMINAS WHERE SERIE = 'NOM' AND FOLIO = %1")
                         .arg(guardado.folio)),
            QStringList{QString::fromUtf8(rfc)});
        const auto cadena =
            seal::GeneraCadenaOriginal40(cn(), "NOM", guardado.folio, test::kAutoria);
        ASSERT_TRUE(cadena.ok) << str(cadena.mensaje);
        const QString sellada =
            consulta(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'NOM' "
                                    "AND FOLIO = %1")
                         .arg(guardado.folio))
                .value(0);
        // Fields in the chain are separated by "|", so the RFC must appear alone between two
        // separators, with no blank on either side.
        EXPECT_TRUE(sellada.contains("|PEGJ800101AB1|")) << str(sellada);
        EXPECT_FALSE(sellada.contains("PEGJ800101AB1 ") || sellada.contains(" PEGJ800101AB1"))
            << str(sellada);
    }
}

// A receiver's name with a character a CFDI cannot carry is refused when the capture is saved,
// naming the field: nothing is stored, the folio stays free (the embedded engine would give
// U+FFFE, U+FFFF and a lone surrogate back changed, so only the save can see them). A control
// character stored by another road is refused before the seal.
TEST_F(PruebaGeneracion, UnNombreConUnCaracterQueElXmlNoLlevaNoSeGuardaNiSeSella) {
    // Characters an XML document cannot carry: the noncharacters U+FFFE and U+FFFF, NUL, two other
    // controls below 0x20, and an unpaired high surrogate.
    const struct {
        const char* que;
        char16_t caracter;
    } casos[] = {{"U+FFFE", 0xFFFE}, {"U+FFFF", 0xFFFF}, {"NUL", 0x0000},
                 {"U+0001", 0x0001}, {"ESC", 0x001B},    {"a lone surrogate", 0xD800}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        payroll::EncabezadoCaptura e = encabezadoRecibo(kRfc);
        e.NOMBRE = QStringLiteral("ANA") + QChar(c.caracter) + QStringLiteral("PEREZ");
        // The row count before and after each refused save must match, so nothing is half-written.
        // The error names the receiver's name field.
        const QStringList antes = consulta("SELECT COUNT(*) FROM NOMINAS");
        const auto r = payroll::GuardaNomina(cn(), "NOM", e, lineasRecibo(), "U", "PC");
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.startsWith("El nombre del receptor")) << str(r.error);
        EXPECT_TRUE(r.error.contains("que un CFDI no puede llevar")) << str(r.error);
        EXPECT_EQ(consulta("SELECT COUNT(*) FROM NOMINAS"), antes);
    }
    // The folio the refusals did not take is the next save's.
    const auto bueno =
        payroll::GuardaNomina(cn(), "NOM", encabezadoRecibo(kRfc), lineasRecibo(), "U", "PC");
    ASSERT_TRUE(bueno.ok) << str(bueno.error);
    EXPECT_EQ(bueno.folio, 1);

    // Second pass, only for control characters, stored past the save check with a direct UPDATE.
    // U+FFFE, U+FFFF and the surrogate are skipped because they cannot be stored unchanged. NUL is
    // also skipped on the server.
    for (const auto& c : casos) {
        // The server refuses to store a NUL in a text at all.
        if (c.caracter >= 0x20 || (c.caracter == 0 && test::enServidor())) continue;
        SCOPED_TRACE(std::string("stored: ") + c.que);
        const auto guardado =
            payroll::GuardaNomina(cn(), "NOM", encabezadoRecibo(kRfc), lineasRecibo(), "U", "PC");
        ASSERT_TRUE(guardado.ok) << str(guardado.error);
        ASSERT_TRUE(cn().exec(
            "UPDATE NOMINAS SET NOMBRE = ? WHERE SERIE = 'NOM' AND FOLIO = ?",
            {QStringLiteral("ANA") + QChar(c.caracter) + QStringLiteral("PEREZ"), guardado.folio}));
        int llamadas = 0;
        payroll::ServiciosGeneracion s;
        // The stub counts calls, so the refusal is proven to come before any stamp.
        s.timbra = [&](const QString&, const QString&, long long) {
            ++llamadas;
            return stamping::ResultadoTimbrado(true);
        };
        const auto r =
            payroll::GeneraDocumentoElectronico(cn(), dir.path(), "NOM", guardado.folio, 1, s);
        // Generation refuses the stored name, removes the receipt, and writes no file.
        EXPECT_EQ(r.desenlace, Desenlace::Eliminado);
        EXPECT_TRUE(r.mensaje.contains("El nombre del receptor")) << str(r.mensaje);
        EXPECT_EQ(llamadas, 0);
        EXPECT_EQ(filas(guardado.folio), 0);
        EXPECT_TRUE(QDir(salida).entryList(QDir::Files).isEmpty());
    }
}

namespace {

// One workstation saving receipts one after another on its own connection: the folios it got,
// or the first error.
const bool kGuardadoConcurrente =
    test::registraTrabajoPropio("guarda-recibos", [](const QByteArray& e) {
        // Body of one workstation process. It reads its input JSON, opens its own connection with
        // the shared data folder and database, and returns its folios or the first error as JSON.
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        platform::db::Connection cn(QStringLiteral("estacion"));
        cn.setDataFolder(entrada["datos"].toString());
        QJsonObject salida;
        // A failure to open is reported as the only output, so the test can tell a connection
        // problem apart from a failed save.
        if (!cn.open(entrada["base"].toString())) {
            salida["error"] = cn.lastError();
            return QJsonDocument(salida).toJson();
        }
        // All three start together, so their saves overlap.
        while (QDateTime::currentMSecsSinceEpoch() < entrada["inicio"].toInteger())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Saves the requested number of receipts one after another. The first failed save stops
        // the loop and its error is returned together with the folios obtained so far.
        QJsonArray folios;
        for (int i = 0; i < entrada["recibos"].toInt(); ++i) {
            const auto r =
                payroll::GuardaNomina(cn, "NOM", encabezadoRecibo(kRfc), lineasRecibo(), "U", "PC");
            if (!r.ok) {
                salida["error"] = r.error;
                break;
            }
            folios.append(r.folio);
        }
        salida["folios"] = folios;
        return QJsonDocument(salida).toJson();
    });

}  // namespace

// Three workstations saving at once: every save succeeds (each waits for the others' writes)
// and no folio is handed out twice.
TEST_F(PruebaGeneracion, TresEstacionesGuardanALaVezSinFallarNiRepetirFolio) {
    // The worker must have registered before it can be run in its own process.
    ASSERT_TRUE(kGuardadoConcurrente);
    constexpr int kRecibos = 30;
    QJsonObject entrada;
    // The shared start is 3 seconds ahead, giving the three processes time to launch and open
    // their connections. Their saves then overlap.
    entrada["inicio"] = QDateTime::currentMSecsSinceEpoch() + 3000;
    entrada["datos"] = cn().dataFolder();
    entrada["base"] = cn().databaseName();
    entrada["recibos"] = kRecibos;
    // One optional output per workstation. Each thread runs a separate process and writes only its
    // own element, so no lock is needed.
    std::vector<std::optional<QByteArray>> salidas(3);
    std::vector<std::thread> estaciones;
    for (auto& salida : salidas)
        estaciones.emplace_back([&salida, &entrada] {
            salida = test::correEnProcesoPropio("guarda-recibos", QJsonDocument(entrada).toJson());
        });
    for (auto& t : estaciones) t.join();
    // A set detects repeats: insert().second is false for a folio already seen.
    std::set<long long> folios;
    for (const auto& salida : salidas) {
        ASSERT_TRUE(salida.has_value());
        const QJsonObject r = QJsonDocument::fromJson(*salida).object();
        EXPECT_FALSE(r.contains("error")) << str(r["error"].toString());
        const auto lista = r["folios"].toArray();
        EXPECT_EQ(lista.size(), kRecibos);
        for (const auto& f : lista)
            EXPECT_TRUE(folios.insert(f.toInteger()).second) << "folio repeated: " << f.toInteger();
    }
    // Ninety distinct folios whose smallest is 1 and largest is 90 must be exactly 1 to 90, with
    // no gap, and NOMINAS holds exactly 90 rows.
    EXPECT_EQ(folios.size(), 3u * kRecibos);
    EXPECT_EQ(*folios.begin(), 1);
    EXPECT_EQ(*folios.rbegin(), 3 * kRecibos);
    EXPECT_EQ(consulta("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = 'NOM'"),
              QStringList{QString::number(3 * kRecibos)});
}

// Each linked row is stored with its parent's partida, and parents are written before the rows
// that depend on them. Rows without a parent, and empty values, are stored as NULL.
TEST_F(PruebaGeneracion, ElGuardadoLigaCadaRenglonASuPartidaYEscribeAntesElLigado) {
    using payroll::CapturaNomina;
    CapturaNomina c;
    // Five perceptions with keys 001, 045, 001, 001, 045, each of 10. They become partidas 1 to 5,
    // and the type number is taken from the key.
    for (const char* clave : {"001", "045", "001", "001", "045"})
        c.AgregaPercepcion(CapturaNomina::NuevaPercepcion(QString(clave).toInt(), clave, "P",
                                                          Decimal(10), Decimal()));
    // A share entry whose first field is 0. It is stored under partida 2, the first 045
    // perception, and no share row goes to partida 5.
    c.ArregloAccionesTitulos.push_back({0, Decimal(12), Decimal(10)});
    c.AgregaOtroPago(CapturaNomina::NuevoOtroPago(4, "004", "Compensación", Decimal(300)));
    c.AgregaOtroPago(CapturaNomina::NuevoOtroPago(2, "002", "Subsidio d'O", Decimal()));
    // A compensation for 2024, stored under other payment 1, the 004 line.
    c.ArregloCompensaciones.push_back({"004", Decimal(1000), 2024, Decimal(700)});
    // A caused subsidy of 50 for the 002 line, stored under other payment 2.
    c.ArregloSubsidioCausado.push_back({"002", Decimal(50)});
    payroll::PartidaHorasExtra h;  // no perception linked: no parent
    h.DIAS = 1;
    h.HORASEXTRA = 2;
    h.TIPOHORAS = "01";
    h.IMPORTEPAGADO = Decimal(5);
    c.ArregloHorasExtra.push_back(h);
    auto e = encabezadoRecibo(kRfc);
    // Both optional header values are cleared, so their columns must be stored as NULL.
    e.FECHAINICIORELLABORAL.reset();
    e.NUMDIASPAGADOS.reset();
    const auto r = payroll::GuardaNomina(cn(), "NOM", e, c, "U", "PC");
    ASSERT_TRUE(r.ok) << str(r.error);
    EXPECT_EQ(r.folio, 1);
    // The share row before perception 2; perception 5 gets none.
    EXPECT_EQ(consulta("SELECT PARTIDA, PARTIDAPADRE, VALORMERCADO FROM DETNOMINAACCIONESOTITULOS"),
              QStringList{"1|2|12"});
    // Exactly one perception row precedes partida 2, showing the perception rows are written in
    // partida order.
    EXPECT_EQ(consulta("SELECT COUNT(*) FROM DETNOMINAPERCEPCIONES WHERE ROWID < "
                       "(SELECT ROWID FROM DETNOMINAPERCEPCIONES WHERE PARTIDA = 2)"),
              QStringList{"1"});
    EXPECT_EQ(consulta("SELECT PARTIDA, PARTIDAPADRE, ANIO FROM DETNOMINACOMPENSACIONES"),
              QStringList{"1|1|2024"});
    EXPECT_EQ(
        consulta("SELECT PARTIDA, PARTIDAPADRE, SUBSIDIOCAUSADO FROM DETNOMINASUBSIDIOALEMPLEO"),
        QStringList{"1|2|50"});
    // The concept with an apostrophe must come back unchanged.
    EXPECT_EQ(consulta("SELECT CONCEPTO FROM DETNOMINAPERCEPCIONESOTROSPAGOS WHERE PARTIDA = 2"),
              QStringList{"Subsidio d'O"});
    // Empty boxes and an unlinked overtime row are stored as NULL.
    EXPECT_EQ(consulta("SELECT PARTIDAPADRE FROM DETNOMINAHORASEXTRA"), QStringList{"<null>"});
    // The stored subtotal is the one the lines add up to (50 of perceptions, 300 of other
    // payments), as the XML states it, not the header's 5000.
    EXPECT_EQ(consulta("SELECT FECHAINICIORELLABORAL, NUMDIASPAGADOS, SUBTOTAL, TIPONOMINA, "
                       "USOCFDI FROM NOMINAS"),
              QStringList{"<null>|<null>|350|O|CN01"});
    // With no deductions, total and concept amount both equal the subtotal: 5 × 10 of perceptions
    // plus 300 of other payments gives 350.
    EXPECT_EQ(consulta("SELECT TOTAL, IMPORTE FROM NOMINAS JOIN DETNOMINA USING (SERIE, FOLIO)"),
              QStringList{"350|350"});
    // No retirement section was captured, so no retirement row may be written.
    EXPECT_EQ(consulta("SELECT COUNT(*) FROM DETNOMINAPERCEPCIONESJUBILACION"), QStringList{"0"});
}

// A preview whose sealing fails also leaves no rows behind. No viewer opens and the capture is
// kept.
TEST_F(PruebaGeneracion, UnaVistaPreviaQueFallaTampocoDejaFilas) {
    // Same mismatched key password as in the pre-stamp test, so sealing fails and the same three
    // boxes appear.
    ejecuta("UPDATE CLAFIEL SET CLAVE = ? WHERE SERIE = 'NOM'",
            {seal::CodificaBase64SinRelleno(QStringLiteral("otra"))});
    abre();
    capturaRecibo();
    prompt.clear();
    prompt.answer(platform::Answer::Ok).answer(platform::Answer::Ok).answer(platform::Answer::Ok);
    previa();
    ASSERT_TRUE(ventana->UltimaGeneracion);
    EXPECT_FALSE(ventana->UltimaGeneracion->mensaje.isEmpty());
    EXPECT_EQ(prompt.last().title, QStringLiteral("VELSARIO"));
    EXPECT_EQ(visores, 0);
    EXPECT_EQ(filas(1), 0);
    EXPECT_EQ(ventana->captura.partidaPercepciones(), 1);
}

// A new installation as the README leaves it: no directory service and nothing in the PAC
// tables, only ATEB's settings and the company's account at ATEB.
TEST_F(PruebaGeneracion, ConSoloLosAjustesDeAtebGenerarTimbraConAteb) {
    // Empties both PAC tables, so the only PAC configuration left is the settings section and the
    // account stored in the system variables.
    ejecuta("DELETE FROM TOLVEX_MULTIPAC");
    ejecuta("DELETE FROM PACS");
    const QString espacio = QStringLiteral("https://ateb.pruebas/timbradov2");
    // The local PAC expects the SOAP action under the configured namespace, the company's user and
    // password, and the folio 1 file. It answers with a response of type "texto".
    pruebapac::ServidorPac ateb("ATEB",
                                {{"soapAction", espacio + "/GeneraTimbre"},
                                 {"espacio", espacio},
                                 {"usuario", "EKU9003173C9"},
                                 {"password", "Clave'Ateb&1"},
                                 {"archivo", xml(1)}},
                                QJsonArray{QJsonObject{{"tipo", "texto"}}}, pruebapac::carpetaCa());
    platform::Settings::setValue(stamping::kSeccionAjustes, QStringLiteral("AtebEspacio"), espacio);
    platform::Settings::setValue(stamping::kSeccionAjustes, QStringLiteral("AtebDireccion"),
                                 ateb.direccion("/timbradov2/wsTimbrado.asmx"));
    platform::Settings::setValue(stamping::kSeccionAjustes,
                                 QStringLiteral("AtebDireccionRecuperacion"),
                                 ateb.direccion("/wsTimbradoRec.asmx"));
    // The password is stored encrypted, while the local PAC expects it in plain text. The request
    // must therefore carry the decrypted value. It contains characters XML has to escape, so an
    // unescaped request would show up in the PAC's problems list.
    ejecuta("UPDATE VARSIS SET USUARIOPAC = ?, PASSWORDPAC = ?",
            {QStringLiteral("EKU9003173C9"),
             platform::secrets::encrypt(QStringLiteral("Clave'Ateb&1"))});
    abre();
    capturaRecibo();
    prompt.clear();
    genera();
    ASSERT_TRUE(ventana->UltimaGeneracion);
    EXPECT_EQ(ventana->UltimaGeneracion->desenlace, Desenlace::Generado)
        << str(prompt.messages().join('\n'));
    // A clean stamp through this PAC shows no message boxes.
    EXPECT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));
    ASSERT_EQ(ateb.peticiones().size(), 1u);
    EXPECT_TRUE(ateb.peticiones()[0].problemas.isEmpty())
        << str(ateb.peticiones()[0].problemas.join(';'));
    // Exactly one waiting text is shown, during the send to the service.
    EXPECT_EQ(esperas, QStringList{" Enviando a Web Service SAT... "})
        << "under the window's waiting window";
    // The response row records which provider stamped the receipt and that nothing is pending.
    EXPECT_EQ(
        consulta(
            "SELECT PROVEEDORTIMBRADO, TIMBRADOPENDIENTE FROM DATOS_RESPONSE WHERE SERIE = 'NOM' "
            "AND FOLIO = 1"),
        QStringList{"ATEB|0"});
    const QString uuid =
        consulta("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = 'NOM' AND FOLIO = 1").value(0);
    // The UUID the local PAC issued is the one stored and the one written as the stamped XML's
    // UUID attribute.
    ASSERT_EQ(ateb.uuidsEmitidos(), QStringList{uuid});
    EXPECT_TRUE(contenido(xml(1)).contains("UUID=\"" + uuid + "\""));
    juzga(xml(1));
    copiaMuestra(xml(1), "ATEB");
    // A successful stamp leads to exactly one mail offer.
    EXPECT_EQ(correos.size(), 1u);
}

// A receipt the PAC refused whose rows cannot be removed stays whole, and the operator is told.
TEST_F(PruebaGeneracion, UnRechazoQueNoSePuedeBorrarConservaElDocumentoYLoDice) {
    // A rejected receipt whose rows cannot be deleted is kept whole: rows, folio and XML. The
    // operator is told why it is kept unstamped.
    pruebapac::ServidorPac pac("DFACTURE", esperado(1), QJsonArray{kRechazo},
                               pruebapac::carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    // Installs a failure on deletes from DETNOMINA with its own message. The clean-up after the
    // rejection therefore fails.
    ASSERT_TRUE(test::creaFalla(cn(), "no_borra", "DELETE", "DETNOMINA", "disco de solo lectura"))
        << str(cn().lastError());
    abre();
    capturaRecibo();
    prompt.clear();
    prompt.answer(platform::Answer::Ok);
    genera();
    ASSERT_TRUE(ventana->UltimaGeneracion);
    const auto& r = *ventana->UltimaGeneracion;
    EXPECT_EQ(r.desenlace, Desenlace::ConservadoSinTimbre);
    // The message starts with the PAC's rejection, then explains that the document could not be
    // removed. It includes the database's reason and says the document is kept unstamped.
    EXPECT_TRUE(r.mensaje.startsWith("Problema: \r\nDocumento: NOM1\r\n Código: 301"))
        << str(r.mensaje);
    EXPECT_TRUE(r.mensaje.contains("El documento NOM1 no se timbró y no se pudo eliminar: "))
        << str(r.mensaje);
    EXPECT_TRUE(r.mensaje.contains("disco de solo lectura")) << str(r.mensaje);
    EXPECT_TRUE(r.mensaje.contains("Se conserva sin timbrar")) << str(r.mensaje);
    EXPECT_EQ(prompt.last().text, r.mensaje);
    // Nothing of it was taken away: rows, folio and XML.
    EXPECT_GT(filas(1), 0);
    EXPECT_TRUE(QFileInfo::exists(xml(1)));
    EXPECT_FALSE(QDir(dir.filePath("XmlErrores")).exists() &&
                 !QDir(dir.filePath("XmlErrores")).isEmpty());
    // The folio stays used, so the next receipt takes folio 2, and nothing is mailed.
    EXPECT_EQ(payroll::traefolio(cn(), "Nomina", "MATRIZ", "NOM")->folio, 2);
    EXPECT_TRUE(correos.empty());
}

namespace {

// Overtime split over two 019 lines: each row goes under its own line in the stamped document.
// A row linked to no 019 line stops "Generar", named, before anything is saved.
TEST_F(PruebaGeneracion, HorasExtraDeDosLineas019SeTimbranCadaUnaBajoSuLinea) {
    pruebapac::ServidorPac pac("DFACTURE", esperado(1), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    abre();
    capturaRecibo();
    // Two 019 overtime perceptions, of 200 and of 100.
    agregaPercepcion(QStringLiteral("019"), QStringLiteral("200"));
    agregaPercepcion(QStringLiteral("019"), QStringLiteral("100"));
    // Fills one overtime row (days, hours type, hours, amount paid) and presses the add button,
    // the same way the operator does.
    const auto horas = [&](const char* tipo, const char* importe) {
        escribe(ventana, QStringLiteral("TDBDiasExtras"), QStringLiteral("1"));
        control<QComboBox>(ventana, QStringLiteral("CmbTipoHorasExtra"))
            ->setEditText(QString::fromUtf8(tipo));
        escribe(ventana, QStringLiteral("TDBHorasExtra"), QStringLiteral("2"));
        escribe(ventana, QStringLiteral("TDBImportePagadoHorasExtras"),
                QString::fromLatin1(importe));
        pulsa(ventana, QStringLiteral("CmdAgregarHorasExtra"));
    };
    // Added in the order triples of 100, then doubles of 200. The stamped XML below is expected to
    // pair them with the lines in line order, not in the order they were added.
    horas("02 Triples", "100");
    horas("01 Dobles", "200");
    ASSERT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));

    // A row left linked to no line (as a receipt saved before rows were refused reloads).
    payroll::PartidaHorasExtra suelta;
    suelta.DIAS = 1;
    suelta.TIPOHORAS = QStringLiteral("01");
    suelta.HORASEXTRA = 1;
    suelta.IMPORTEPAGADO = Decimal(60);
    ventana->captura.ArregloHorasExtra.push_back(suelta);
    prompt.answer(platform::Answer::Ok);
    genera();
    // The refusal names the row by its position, "fila 3", and nothing is saved or sent.
    EXPECT_TRUE(prompt.messages().join('\n').contains("fila 3 de Horas Extra"))
        << str(prompt.messages().join('\n'));
    EXPECT_EQ(filas(1), 0);
    EXPECT_TRUE(pac.peticiones().empty());
    prompt.clear();

    // Removing the loose row leaves only linked rows, and generation then succeeds.
    ventana->captura.ArregloHorasExtra.pop_back();
    genera();
    ASSERT_TRUE(ventana->UltimaGeneracion);
    ASSERT_EQ(ventana->UltimaGeneracion->desenlace, Desenlace::Generado)
        << str(prompt.messages().join('\n'));
    juzga(xml(1));
    copiaMuestra(xml(1), "DFACTURE");
    const QString x = contenido(xml(1));
    // Matches a 019 perception with exactly one overtime element inside it. It captures the
    // perception's taxed amount, the hours type and the amount paid.
    const QRegularExpression linea(
        "<nomina12:Percepcion "
        "[^>]*TipoPercepcion=\"019\"[^>]*ImporteGravado=\"(\\d+\\.\\d\\d)\"[^>]*>\\s*"
        "<nomina12:HorasExtra "
        "[^>]*TipoHoras=\"(\\d\\d)\"[^>]*ImportePagado=\"(\\d+\\.\\d\\d)\"/>\\s*"
        "</nomina12:Percepcion>");
    QStringList vistas;
    for (auto it = linea.globalMatch(x); it.hasNext();) {
        const auto m = it.next();
        vistas << m.captured(1) + "/" + m.captured(2) + "/" + m.captured(3);
    }
    // The 200 line carries the doubles row of 200, and the 100 line carries the triples row of
    // 100.
    EXPECT_EQ(vistas, (QStringList{"200.00/01/200.00", "100.00/02/100.00"})) << str(x);
}

}  // namespace

namespace {

// Two 002 lines with different subsidies, the second made by changing an earlier line: Generar
// names the line still without its subsidy, and once it has one each subsidy is stamped, saved
// and reloaded under its own line.
TEST_F(PruebaGeneracion, DosLineas002SeTimbranCadaUnaConSuSubsidio) {
    pruebapac::ServidorPac pac("DFACTURE", esperado(1), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    abre();
    capturaRecibo();  // line 1: 002 of 0.00 with its subsidy of 0
    agregaOtroPago(QStringLiteral("001"), QStringLiteral("30"));
    agregaOtroPago(QStringLiteral("002"), QStringLiteral("50"));
    escribe(ventana, QStringLiteral("TDBSubCausado"), QStringLiteral("80"));
    pulsa(ventana, QStringLiteral("CmdAgregarSubsidio"));
    ASSERT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));

    // The earlier line 2 becomes a 002: it must not take line 3's subsidy.
    selecciona(QStringLiteral("MSFlexGridOtrosPagos"), 1);
    ventana->CmdModificarOtrosPagos_Click();
    auto* dialogo = ventana->findChild<FrmDetalleOtrosPagos*>();
    ASSERT_NE(dialogo, nullptr);
    escribe(dialogo, QStringLiteral("TDBTipoOpago"), QStringLiteral("2"));
    control<QLineEdit>(dialogo, QStringLiteral("TxtClaveOpago"))->setText(QStringLiteral("002"));
    control<QLineEdit>(dialogo, QStringLiteral("TxtConceptoOpago"))
        ->setText(QStringLiteral("Subsidio segunda"));
    escribe(dialogo, QStringLiteral("TDBImporteOpago"), QStringLiteral("20"));
    pulsa(dialogo, QStringLiteral("cmdAceptar"));
    // Deletes the closed dialog before continuing, so a later lookup cannot find it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));

    prompt.answer(platform::Answer::Ok);
    genera();
    EXPECT_TRUE(prompt.messages().join('\n').contains(
        QStringLiteral("La línea 2 de Otros Pagos (clave 002, «Subsidio segunda») no tiene su "
                       "propio Subsidio Causado")))
        << str(prompt.messages().join('\n'));
    EXPECT_EQ(filas(1), 0);
    EXPECT_TRUE(pac.peticiones().empty());
    EXPECT_FALSE(QFileInfo::exists(xml(1)));
    prompt.clear();

    // The next subsidy added, 25, goes to the line still without one.
    escribe(ventana, QStringLiteral("TDBSubCausado"), QStringLiteral("25"));
    pulsa(ventana, QStringLiteral("CmdAgregarSubsidio"));
    ASSERT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));
    genera();
    ASSERT_TRUE(ventana->UltimaGeneracion);
    ASSERT_EQ(ventana->UltimaGeneracion->desenlace, Desenlace::Generado)
        << str(prompt.messages().join('\n'));
    juzga(xml(1));
    copiaMuestra(xml(1), "DFACTURE");
    const QString x = contenido(xml(1));
    // Matches each 002 other payment holding a single subsidy element, capturing its amount and
    // its caused subsidy.
    const QRegularExpression otro(
        "<nomina12:OtroPago [^>]*TipoOtroPago=\"002\"[^>]*Importe=\"(\\d+\\.\\d\\d)\"[^>]*>\\s*"
        "<nomina12:SubsidioAlEmpleo SubsidioCausado=\"(\\d+\\.\\d\\d)\"/>\\s*</nomina12:OtroPago>");
    QStringList vistas;
    for (auto it = otro.globalMatch(x); it.hasNext();) {
        const auto m = it.next();
        vistas << m.captured(1) + "/" + m.captured(2);
    }
    EXPECT_EQ(vistas, (QStringList{"0.00/0.00", "20.00/25.00", "50.00/80.00"})) << str(x);
    // Each subsidy row is stored with partida equal to its parent, giving 1|1, 2|2 and 3|3.
    EXPECT_EQ(
        consulta("SELECT PARTIDA, PARTIDAPADRE, SUBSIDIOCAUSADO FROM DETNOMINASUBSIDIOALEMPLEO "
                 "WHERE SERIE = 'NOM' AND FOLIO = 1 ORDER BY PARTIDA"),
        (QStringList{"1|1|0", "2|2|25", "3|3|80"}));

    // The reloaded receipt keeps each subsidy with its line, through a later change too.
    QString error;
    // Reads the worker's last saved receipt by RFC and loads it into a fresh capture, as the
    // reload button would.
    const auto recibo = payroll::LeeUltimoRecibo(cn(), kRfc, &error);
    ASSERT_TRUE(recibo) << str(error);
    payroll::CapturaNomina c;
    payroll::CapturaDeRecibo(*recibo, c);
    // Lists each 002 line's amount with the subsidy found for it. "-" is shown when SubsidioDe
    // returns a negative index, meaning no subsidy is linked.
    const auto subsidios = [&c] {
        QStringList r;
        for (const auto& o : c.ArregloOtrosPagos)
            if (o.CLAVE.trimmed() == QLatin1String("002")) {
                const int f = c.SubsidioDe(o.id);
                r << o.IMPORTE.toFixed(2) + "/" +
                         (f < 0 ? QStringLiteral("-")
                                : c.ArregloSubsidioCausado[size_t(f)].SUBSIDIOCAUSADO.toFixed(2));
            }
        return r;
    };
    EXPECT_EQ(subsidios(), (QStringList{"0.00/0.00", "20.00/25.00", "50.00/80.00"}));
    // Turning the first line into a 001 removes it from the 002 list, while the two remaining
    // lines keep their own subsidies. RevisaLigadas is then expected to return false.
    ASSERT_TRUE(c.ModificaOtroPago(c.ArregloOtrosPagos[0].id, payroll::CapturaNomina::NuevoOtroPago(
                                                                  1, "001", "Otro", Decimal(5))));
    EXPECT_EQ(subsidios(), (QStringList{"20.00/25.00", "50.00/80.00"}));
    EXPECT_FALSE(c.RevisaLigadas());
}

}  // namespace

// A login as long as the sign-in takes and a computer named with 40 characters: the receipt is
// saved, sealed and stamped with both whole on either engine (the server refused what the
// embedded engine kept).
TEST_F(PruebaGeneracion, UnUsuarioDeVeinteYUnEquipoDeCuarentaGuardanYSellan) {
    pruebapac::ServidorPac pac("DFACTURE", esperado(1), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    // User and computer names at the tested lengths. The ASSERTs keep the literals at exactly 20
    // and 40 characters if they are ever edited.
    const QString usuario = QStringLiteral("CAPTURISTANOMINA0001");
    const QString equipo = QStringLiteral("CONTABILIDAD-PC-03.OFICINA-CENTRAL.LOCAL");
    ASSERT_EQ(usuario.size(), 20);
    ASSERT_EQ(equipo.size(), 40);
    // Set in the session too, so the window's services run with the same names the save is given.
    shell::session().sUsuario = usuario;
    shell::session().sNombrePc = equipo;
    const auto guardado =
        payroll::GuardaNomina(cn(), "NOM", encabezadoRecibo(kRfc), lineasRecibo(), usuario, equipo);
    ASSERT_TRUE(guardado.ok) << str(guardado.error);
    const auto r = payroll::GeneraDocumentoElectronico(cn(), dir.path(), "NOM", guardado.folio, 1,
                                                       FrmNomina::ServiciosDeGeneracion(servicios));
    EXPECT_EQ(r.desenlace, Desenlace::Generado) << str(r.mensaje);
    // consulta joins columns with "|", so each expected row is the literal table name followed by
    // "|user|computer". The label shows which table failed.
    const QString quien = QStringLiteral("|") + usuario + QStringLiteral("|") + equipo;
    EXPECT_EQ(
        consulta("SELECT 'NOMINAS', QUIEN, DONDE FROM NOMINAS WHERE SERIE = 'NOM' AND FOLIO = 1"),
        QStringList{"NOMINAS" + quien});
    EXPECT_EQ(
        consulta(
            "SELECT 'DETNOMINA', QUIEN, DONDE FROM DETNOMINA WHERE SERIE = 'NOM' AND FOLIO = 1"),
        QStringList{"DETNOMINA" + quien});
    EXPECT_EQ(consulta("SELECT 'DATOSELECTRONICA', QUIEN, DONDE FROM DATOSELECTRONICA WHERE SERIE "
                       "= 'NOM' AND FOLIO = 1"),
              QStringList{"DATOSELECTRONICA" + quien});
    EXPECT_EQ(
        consulta("SELECT length(UUID) FROM DATOSELECTRONICA WHERE SERIE = 'NOM' AND FOLIO = 1"),
        QStringList{"36"});
    juzga(xml(1));
}

// The server made the save's commit and its answer was lost with the connection: once connected
// again the receipt is found and told as saved, so the operator does not capture it twice.
TEST_F(PruebaGeneracion, UnGuardadoCuyaRespuestaSePierdeSeEncuentraYSeDaPorGuardado) {
    // Runs only against the server. The relay sits between the workstation and the server, and it
    // connects to the server through a socket path, which starts with "/".
    if (!cn().isServer()) GTEST_SKIP() << "Solo en el servidor: la conexión pasa por un relevo";
    ASSERT_TRUE(cn().server()->host.startsWith('/'))
        << "the suite's server is reached by its socket";
    test::RelevoPostgres relevo(cn().server()->host, cn().server()->port);
    ASSERT_TRUE(relevo.escucha());
    platform::db::Connection::Place lugar = cn().place();
    lugar.server->host = QStringLiteral("127.0.0.1");
    lugar.server->port = relevo.puerto();
    lugar.server->sslMode = QStringLiteral("disable");
    platform::db::Connection estacion(QStringLiteral("estacion-relevo"));
    ASSERT_TRUE(estacion.openLike(lugar)) << str(estacion.lastError());

    // The relay cuts the connection right after the commit, so the save's answer is lost. It must
    // cut exactly once.
    relevo.cortaTrasCommit();
    const auto r =
        payroll::GuardaNomina(estacion, "NOM", encabezadoRecibo(kRfc), lineasRecibo(), "U", "PC");
    EXPECT_EQ(relevo.cortes(), 1);
    // Once reconnected, the save finds its own receipt and reports it saved as folio 1. The next
    // save gets folio 2.
    EXPECT_TRUE(r.ok) << str(r.error);
    EXPECT_EQ(r.folio, 1);
    const auto siguiente =
        payroll::GuardaNomina(estacion, "NOM", encabezadoRecibo(kRfc), lineasRecibo(), "U", "PC");
    EXPECT_TRUE(siguiente.ok) << str(siguiente.error);
    EXPECT_EQ(siguiente.folio, 2);
    // Exactly two rows exist, so the lost answer did not lead to the receipt being saved twice.
    EXPECT_EQ(consulta("SELECT FOLIO, QUIEN FROM NOMINAS WHERE SERIE = 'NOM' ORDER BY FOLIO"),
              (QStringList{"1|U", "2|U"}));
    estacion.close();
}
