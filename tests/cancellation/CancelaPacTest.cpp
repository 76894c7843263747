// The road from the request form with each PAC as principal, against the local services: the
// request row, the PAC's client, the SAT query, CANCELADA, the acknowledgement, the boxes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>

#include "CancelacionPrueba.h"
#include "cancellation/CancelaAteb.h"
#include "cancellation/CancelaDfacture.h"
#include "cancellation/CancelaMultiPac.h"
#include "cancellation/CancelaProdigia.h"
#include "cancellation/ConsultaEstatusSAT.h"
#include "cancellation/RegistroCancelacion.h"
#include "cancellation/XML_MakeSig.h"
#include "cancellation/forms/frmCancelacionMotivoV20.h"
#include "documents/BusquedaDocumentos.h"
#include "documents/ReconsultaCancelaciones.h"
#include "payroll/SatTools.h"
#include "platform/PkiKey.h"
#include "support/Controles.h"
#include "support/FallaPrueba.h"

namespace {

using namespace pruebacancelacion;
using platform::Answer;

// The CodigoEstatus that sat() puts into every scripted answer of the SAT's status service.
const QString kExito = QStringLiteral("S - Comprobante obtenido satisfactoriamente.");
// Built with kUuid, which every case stamps, so one expected text fits every case that ends
// cancelled.
const QString kCancelado =
    QStringLiteral("Documento Electrónico Cancelado\nEl SAT reporta cancelado el Folio Fiscal ") +
    kUuid + QStringLiteral(".");
// The box prefix when the PAC refuses; the cases append "\nCódigo N: text" and then what the SAT
// reports, usually kVigente.
const QString kNoCancelado = QStringLiteral("No se pudo Cancelar el Documento");
// The whole outcome box for a request that was received and is waiting for the receiver; the cases
// append nothing after it.
const QString kRecibida = QStringLiteral(
    "La solicitud de cancelación fue recibida; el receptor del documento aún debe aceptarla.\nEl "
    "documento queda "
    "En Proceso de Cancelación hasta que el SAT lo reporte cancelado.");
// A PAC's 201 the SAT has not confirmed as waiting for the receiver.
const QString kRecibidaPuede = QStringLiteral(
    "La solicitud de cancelación fue recibida; puede que el receptor del documento deba "
    "aceptarla.\nEl documento "
    "queda En Proceso de Cancelación hasta que el SAT lo reporte cancelado.");
// Appended after the explanation of a PAC answer that no attempt could read; the box then ends
// with what the SAT reports.
const QString kSinRespuesta = QStringLiteral(
    "\nLa solicitud pudo haber llegado al SAT: no la envíe de nuevo. Su estatus en el SAT se "
    "volverá a consultar "
    "al abrir la consulta de documentos.");
// The start of the question asked before sending to the PAC whose operation is CancelarCFDI;
// revisa drops that box so that only the outcome is compared.
const QString kAvisoDfacture =
    QStringLiteral("La solicitud de cancelación de DFACTURE no lleva el motivo");
// The tail added when the SAT answers "Vigente" with no cancellation status.
const QString kVigente = QStringLiteral("\nEl SAT reporta el documento Vigente.");

// Builds one scripted answer of the status service. For example, sat("Vigente", "En proceso")
// reports a document in force with its cancellation in process; without estatus, the status field
// is empty.
QJsonObject sat(const QString& estado, const QString& estatus = {}) {
    return {{"CodigoEstatus", kExito}, {"Estado", estado}, {"EstatusCancelacion", estatus}};
}

// One row of an answers table: what the PAC and the SAT answer, and what the box, the tables and
// the output folder must hold afterwards.
struct Caso {
    const char* caso;
    QJsonObject respuesta;  // the PAC's
    QJsonObject estatus;    // the SAT's
    QString mensaje;        // the one box of the outcome
    QString codigo;         // stored at the end
    // The document's cancelled column read as text, "1" or "0".
    QString cancelada;
    QString acuse;       // the operation whose acknowledgement is kept, empty when none
    int peticiones = 1;  // requests to the PAC's cancellation
};

// Fixture that drives the cancellation window end to end. envia sends through the form, cuenta
// counts what the local server received, and revisa checks a finished case against its Caso.
class CaminoCancelacion : public BaseCancelacion {
protected:
    // Opens the form on the receipt, chooses `motivo` (the list's index) and sends, going on past
    // DFACTURE's question and answering the outcome's box.
    void envia(long long folio, const QString& uuid, bool pregunta = false, int motivo = 1) {
        // Answers are queued before the window opens: Yes first for the question, which comes
        // before the outcome, then Ok for the outcome box.
        if (pregunta) prompt->answer(Answer::Yes);
        prompt->answer(Answer::Ok);
        // The total 1500.0 is what the scripted PACs expect, "1500" in the CancelarCFDI request
        // and "1500.00" in the cancelar arreglo. It is also what revisa finds in CANCELACION.
        cancellation::ValoresCancelacion v{
            nominaprueba::kSucursal, "NOM", folio, 1500.0, uuid, "NOMINAS", kRfcTrabajador};
        auto* f = frmCancelacionMotivoV20::Muestra(v, serviciosVentanas);
        ASSERT_NE(f, nullptr);
        // Index n sends the reason "0" followed by n + 1, so the default index 1 sends "02", which
        // revisa expects in CANCELACION.MOTIVO.
        test::control<QComboBox>(f, "cmbMotivoCancelacion")->setCurrentIndex(motivo);
        test::pulsa(f, "cmdEnviarCancelacion");
        EXPECT_FALSE(f->isVisible()) << "the window closes after the send";
        // Closing only posts the window's deletion; delivering DeferredDelete deletes it before
        // the next case opens another.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // How many requests of `operacion` the server has received.
    static int cuenta(const pruebapac::ServidorPac& s, const QString& operacion) {
        // Each request the server takes leaves one file named operacion_N.peticion in its folder,
        // so the file count is the request count.
        return static_cast<int>(
            QDir(s.carpeta()).entryList({operacion + QStringLiteral("_*.peticion")}).size());
    }

    // `antes`: the requests of `operacion` received before the case.
    void revisa(const Caso& c, const pruebapac::ServidorPac& s, const QString& operacion,
                long long folio, int antes) {
        // Names the case in every failure reported below.
        SCOPED_TRACE(c.caso);
        QStringList mensajes = prompt->messages();
        // Only a first box that starts with the question is dropped; any other extra box fails the
        // comparison.
        if (!mensajes.isEmpty() && mensajes[0].startsWith(kAvisoDfacture)) mensajes.removeFirst();
        EXPECT_EQ(mensajes, QStringList{c.mensaje});
        EXPECT_EQ(codigo("NOM", folio), c.codigo);
        EXPECT_EQ(cancelada("NOM", folio), c.cancelada);
        // The acknowledgement file is named after series and folio, for example
        // CancelXMLAcuseNOM20.xml for folio 20.
        const QString archivoAcuse =
            QDir(salida).filePath(QStringLiteral("CancelXMLAcuseNOM%1.xml").arg(folio));
        if (c.acuse.isEmpty()) {
            EXPECT_FALSE(QFile::exists(archivoAcuse));
        } else {
            // The acknowledgement of the latest request of that operation. Its files are numbered
            // from 0, so after three requests the index is 2.
            const QByteArray enviado =
                recibido(s, QStringLiteral("%1_%2.acuse").arg(c.acuse).arg(cuenta(s, c.acuse) - 1));
            ASSERT_FALSE(enviado.isEmpty());
            EXPECT_EQ(lee(archivoAcuse), enviado) << "the file holds the PAC's bytes";
            EXPECT_EQ(acuseGuardado("NOM", folio), QString::fromUtf8(enviado))
                << "the column the same text";
        }
        // The server's list of problems must be empty for every request it checked.
        for (const auto& p : s.peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
        // Counts this case's requests only: two for the cases whose answer no attempt could read,
        // one otherwise.
        EXPECT_EQ(cuenta(s, operacion) - antes, c.peticiones);
        EXPECT_FALSE(
            QFile::exists(QDir(salida).filePath(QStringLiteral("CancelXMLNOM%1.xml").arg(folio))))
            << "the request file is deleted after sending";
        // The send writes exactly one request row per document, whatever the outcome.
        EXPECT_EQ(
            uno("SELECT COUNT(*) FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?", {folio}),
            "1");
        // QUE is 'A', the reason is "02" from index 1, and the substitute is empty, since only
        // "01" carries one.
        EXPECT_EQ(uno("SELECT QUE || '|' || MOTIVO || '|' || UUIDSUSTITUYE FROM CANCELACION "
                      "WHERE SERIE = 'NOM' AND FOLIO = ?",
                      {folio}),
                  "A|02|");
        // The request's row says what the document's says.
        EXPECT_EQ(uno("SELECT COALESCE(CODIGOCANCELACION, '') FROM CANCELACION WHERE SERIE = 'NOM' "
                      "AND FOLIO = ?",
                      {folio}),
                  c.codigo);
        // acuseGuardado gives "<null>" for a null column, so that text is blanked to match the
        // COALESCE here.
        EXPECT_EQ(uno("SELECT COALESCE(ACUSECANCELACION, '') FROM CANCELACION WHERE SERIE = 'NOM' "
                      "AND FOLIO = ?",
                      {folio}),
                  acuseGuardado("NOM", folio).replace("<null>", ""));
        // The request row keeps the total passed to the window, read back as a decimal.
        auto total = db.query(
            QStringLiteral("SELECT TOTAL FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?"),
            {folio});
        ASSERT_TRUE(total.next()) << total.error().toStdString();
        EXPECT_EQ(total.decimal("TOTAL"), platform::Decimal(1500));
    }
};

TEST_F(CaminoCancelacion, AtebAnswersTable) {
    // The box prefix for an EstatusUUID the client does not recognise; the raw XML answer follows
    // it.
    const QString rechazo = QStringLiteral(
        "Error al procesar la cancelacion, consulte soporte tecnico TOLVEX: Detalles: ");
    const Caso casos[] = {
        {"201", {{"EstatusUUID", "201"}}, sat("Cancelado"), kCancelado, "201", "1", "CancelaCFDIs"},
        {"201 en proceso",
         {{"EstatusUUID", "201"}},
         sat("Vigente", "En proceso"),
         kRecibida,
         "211",
         "0",
         "CancelaCFDIs"},
        {"202", {{"EstatusUUID", "202"}}, sat("Cancelado"), kCancelado, "202", "1", "CancelaCFDIs"},
        {"203",
         {{"EstatusUUID", "203"}},
         sat("Vigente"),
         kNoCancelado + "\nCódigo 203: UUID No aplicable para cancelación" + kVigente,
         "203",
         "0",
         {}},
        {"205",
         {{"EstatusUUID", "205"}},
         sat("Vigente"),
         kNoCancelado + "\nCódigo 205: UUID No existe" + kVigente,
         "205",
         "0",
         {}},
        {"error",
         {{"CodigoError", "305"}, {"Mensaje", "El UUID no corresponde al emisor"}},
         sat("Vigente"),
         "Error al Procesar la Cancelacion: Detalles: 305 Mensaje: El UUID no corresponde al "
         "emisor" +
             kVigente,
         "305",
         "0",
         {}},
    };
    // One service for the table: its answers in the cases' order, the same UUID in every receipt.
    QJsonArray respuestas, estados;
    // The answers follow the order of casos, which is the order of the sends. Every case here has
    // a SAT answer, so each send gets one status answer.
    for (const Caso& c : casos) {
        respuestas.append(c.respuesta);
        if (!c.estatus.isEmpty()) estados.append(c.estatus);
    }
    // And last, an EstatusUUID of no meaning.
    respuestas.append(QJsonObject{{"EstatusUUID", "310"}});
    estados.append(sat("Vigente"));
    auto s =
        servicios({{"ateb", esperadoAteb(kUuid)},
                   {"guion", QJsonObject{{"CancelaCFDIs", respuestas}, {"Consulta", estados}}}});
    configuraAteb(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    // Folios 20 to 25 go to the six cases and 26 to the final send, so no case meets another
    // case's rows.
    long long folio = 20;
    for (const Caso& c : casos) {
        prompt->clear();
        timbrado("NOM", folio, kUuid);
        // Counts are taken before each send, so each case checks only its own requests.
        const int antes = cuenta(*s, "CancelaCFDIs");
        const int consultas = cuenta(*s, "Consulta");
        envia(folio, kUuid);
        revisa(c, *s, "CancelaCFDIs", folio, antes);
        EXPECT_EQ(cuenta(*s, "Consulta") - consultas, 1)
            << c.caso << ": the SAT is asked after every answer";
        // The refusal leaves no acknowledgement file, since its acuse is empty, yet the
        // acknowledgement column keeps the PAC's whole error answer.
        if (QString(c.caso) == "error") {
            EXPECT_TRUE(acuseGuardado("NOM", folio).contains("<CodigoError>305</CodigoError>"))
                << "the whole answer is kept";
        }
        ++folio;
    }

    // Another EstatusUUID stores nothing; the box carries the whole answer.
    prompt->clear();
    // Folio 26, left by the loop's last increment.
    timbrado("NOM", folio, kUuid);
    envia(folio, kUuid);
    copiaSolicitudes(*s, QStringLiteral("ateb"));
    ASSERT_EQ(prompt->messages().size(), 1);
    // The box joins the fixed prefix and the PAC's raw XML answer, and ends with what the SAT
    // reports.
    EXPECT_TRUE(prompt->messages()[0].startsWith(rechazo + "<?xml"))
        << prompt->messages()[0].toStdString();
    EXPECT_TRUE(prompt->messages()[0].endsWith("\nEl SAT reporta el documento Vigente."));
    // An EstatusUUID outside the table leaves the document's code empty.
    EXPECT_EQ(codigo("NOM", folio), "");
}

// The SAT takes a cancellation only with its reason: each PAC with each reason. ATEB's signed
// request carries Motivo (and FolioSustitucion for 01), xmlsec1 verifying it against the series'
// certificate; PRODIGIA's arregloUUID carries them; DFACTURE's request has no place for them, so
// the window asks first, and "No" sends nothing.
TEST_F(CaminoCancelacion, TheReasonReachesEachPacThatTakesIt) {
    // One server plays all three PACs and the SAT. Each configura call below makes one PAC the
    // target of the next four sends.
    auto s = servicios(
        {{"ateb", esperadoAteb(kUuid)},
         {"dfacture", esperadoDfacture(kUuid, "1500")},
         {"prodigia", esperadoProdigia({})},
         {"guion", QJsonObject{{"CancelaCFDIs", QJsonArray{QJsonObject{{"EstatusUUID", "201"}}}},
                               {"CancelarCFDI", QJsonArray{QJsonObject{{"codigo", "211"}}}},
                               {"cancelar", QJsonArray{QJsonObject{{"codigo", "201"}}}},
                               {"Consulta", QJsonArray{sat("Vigente", "En proceso")}}}}});
    // PRODIGIA's arregloUUID is checked below, field by field.
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    // The window's requests wait under the waiting window it was opened with.
    QStringList leyendas;
    // The window's waiting hook is replaced: it records the caption and runs the request at once,
    // so the test can check which caption each send used.
    serviciosVentanas.EsperaPac = [&leyendas](const QString& leyenda,
                                              const std::function<void()>& peticion) {
        leyendas << leyenda;
        peticion();
    };
    const QStringList pacs{"ATEB", "PRODIGIA", "DFACTURE"};
    // Folios 100 to 111 go to the twelve sends, and 112 to the declined question at the end.
    long long folio = 100;
    for (const QString& pac : pacs) {
        if (pac == "ATEB") configuraAteb(*s);
        if (pac == "PRODIGIA") configuraProdigia(*s);
        if (pac == "DFACTURE") configuraDfacture(*s);
        // Four reasons per PAC: indexes 0 to 3 give the keys "01" to "04", so index 2 gives "03".
        for (int motivo = 0; motivo < 4; ++motivo) {
            const QString clave = QStringLiteral("0%1").arg(motivo + 1);
            SCOPED_TRACE((pac + " " + clave).toStdString());
            prompt->clear();
            timbrado("NOM", folio, kUuid);
            // Each PAC's cancellation operation, which is also the prefix of the server's request
            // files.
            const QString operacion = pac == "ATEB"       ? "CancelaCFDIs"
                                      : pac == "PRODIGIA" ? "cancelar"
                                                          : "CancelarCFDI";
            const int antes = cuenta(*s, operacion);
            // One second back, so a Fecha written in whole seconds during this same second still
            // falls inside the range.
            const QDateTime desde = QDateTime::currentDateTime().addSecs(-1);
            // Only the CancelarCFDI PAC asks the question; the Ok answers the outcome box at every
            // PAC.
            if (pac == "DFACTURE") prompt->answer(Answer::Yes);
            prompt->answer(Answer::Ok);
            leyendas.clear();
            cancellation::ValoresCancelacion v{
                nominaprueba::kSucursal, "NOM", folio, 1500.0, kUuid, "NOMINAS", kRfcTrabajador};
            auto* f = frmCancelacionMotivoV20::Muestra(v, serviciosVentanas);
            test::control<QComboBox>(f, "cmbMotivoCancelacion")->setCurrentIndex(motivo);
            // Only "01" is given a substitute UUID; the other reasons send none.
            if (clave == "01") test::control<QLineEdit>(f, "txtUUIDSustituye")->setText(kUuidNuevo);
            test::pulsa(f, "cmdEnviarCancelacion");
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Exactly one request per send, with no second attempt, since every scripted answer is
            // understood.
            ASSERT_EQ(cuenta(*s, operacion) - antes, 1);
            // The cancelar PAC's send uses a different wait caption from the other two.
            EXPECT_TRUE(leyendas.contains(pac == "PRODIGIA"
                                              ? " Enviando petición, espere un momento... "
                                              : " Enviando cancelación, espere un momento... "))
                << leyendas.join('|').toStdString();
            // The fields the server read from the first request after antes.
            const QJsonObject llevo = campos(*s, operacion, antes);
            if (pac == "ATEB") {
                const QJsonArray folios = llevo["Folios"].toArray();
                ASSERT_EQ(folios.size(), 1);
                const QJsonObject f0 = folios[0].toObject();
                EXPECT_EQ(f0["UUID"].toString(), kUuid);
                EXPECT_EQ(f0["Motivo"].toString(), clave);
                EXPECT_EQ(f0["FolioSustitucion"].toString(),
                          clave == "01" ? kUuidNuevo : QString());
                // The other reasons leave FolioSustitucion out entirely, so it reads as null
                // rather than empty.
                EXPECT_EQ(f0["FolioSustitucion"].isNull(), clave != "01")
                    << "only 01 carries the substitute";
                // Dated when it was signed, in local time.
                const QDateTime fecha =
                    QDateTime::fromString(llevo["Fecha"].toString(), Qt::ISODate);
                // The date must lie between one second before the send and one second after now,
                // both in local time.
                EXPECT_TRUE(fecha >= desde && fecha <= QDateTime::currentDateTime().addSecs(1))
                    << llevo["Fecha"].toString().toStdString();
            } else if (pac == "PRODIGIA") {
                EXPECT_EQ(llevo["UUID"].toString(), kUuid);
                EXPECT_EQ(llevo["Motivo"].toString(), clave);
                EXPECT_EQ(llevo["FolioSustitucion"].toString(),
                          clave == "01" ? kUuidNuevo : QString());
            } else {
                // The request carries no motivo child at all.
                EXPECT_FALSE(llevo["hijos"].toArray().contains(QJsonValue("motivo")));
                EXPECT_TRUE(prompt->messages()[0].startsWith(kAvisoDfacture))
                    << prompt->messages()[0].toStdString();
                // The question defaults to No, so pressing Enter alone sends nothing.
                EXPECT_EQ(prompt->shown()[0].buttons, platform::Buttons::YesNoDefaultNo);
            }
            // Each scripted PAC answer is followed by the SAT's "En proceso", so every send ends
            // with kRecibida.
            EXPECT_EQ(prompt->messages().last(), kRecibida);
            for (const auto& p : s->peticiones())
                EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
            ++folio;
        }
    }
    copiaSolicitudes(*s, QStringLiteral("ateb_motivos"));

    // DFACTURE's question answered No: nothing is kept and nothing is sent.
    prompt->clear();
    timbrado("NOM", folio, kUuid);
    const int antes = cuenta(*s, "CancelarCFDI");
    // Answering No means the form sends nothing and stays open; the only box shown is the question
    // itself.
    prompt->answer(Answer::No);
    cancellation::ValoresCancelacion v{
        nominaprueba::kSucursal, "NOM", folio, 1500.0, kUuid, "NOMINAS", kRfcTrabajador};
    auto* f = frmCancelacionMotivoV20::Muestra(v, serviciosVentanas);
    // Index 2 selects reason "03".
    test::control<QComboBox>(f, "cmbMotivoCancelacion")->setCurrentIndex(2);
    test::pulsa(f, "cmdEnviarCancelacion");
    EXPECT_EQ(prompt->messages().size(), 1);
    EXPECT_EQ(cuenta(*s, "CancelarCFDI"), antes);
    // Not even a request row is written until the question is answered Yes.
    EXPECT_EQ(uno("SELECT COUNT(*) FROM CANCELACION WHERE FOLIO = ?", {folio}), "0");
    EXPECT_TRUE(f->isVisible()) << "the window stays for another choice";
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The service refuses, as the SAT does, a request without its reason (the form before 2022).
TEST_F(CaminoCancelacion, AtebRefusesARequestWithoutItsReason) {
    timbrado("NOM", 98, kUuid);
    // An empty script: the server itself refuses the request for lacking Motivo, with code 301.
    auto s = servicios({{"ateb", esperadoAteb(kUuid)}, {"guion", QJsonObject{}}});
    configuraAteb(*s);
    // The series' test certificate and key; the key is opened with nominaprueba::kPassword.
    auto certificado = platform::pki::readCertificateFile(satprueba::rutaCsd("EKU9003173C9.cer"));
    auto llave = platform::pki::readPrivateKeyFile(satprueba::rutaCsd("EKU9003173C9.key"),
                                                   nominaprueba::kPassword);
    ASSERT_TRUE(certificado && llave);
    // A request in the older form: Folios holds a bare UUID with no Motivo.
    const QString antigua =
        QStringLiteral(
            "<Cancelacion xmlns=\"http://cancelacfd.sat.gob.mx\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" Fecha=\"2024-03-05T17:04:09\" "
            "RfcEmisor=\"EKU9003173C9\"><Folios><UUID>%1</UUID></Folios></Cancelacion>")
            .arg(kUuid);
    // Signed with the same routine the client uses, so only the missing reason differs from a
    // current request.
    const auto firmada = cancellation::FirmaXMLCancelacion(antigua, *llave, *certificado);
    ASSERT_TRUE(firmada);
    const QString ruta = QDir(salida).filePath("CancelXMLNOM98.xml");
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\xEF\xBB\xBF") + firmada->toUtf8() + "\r\n");
    f.close();
    // Only the second address points at the local server, which is the one that receives this
    // request.
    cancellation::DireccionAteb d{"https://cancela.ateb.pruebas/cancelaservices/CancelaCFDIs",
                                  s->direccion("/CancelaCFDI.asmx"),
                                  "https://cancela.ateb.pruebas/cancelaservices"};
    // The client is called directly, without the window, on the request file just written.
    const auto r = cancellation::CancelaCFDIAteb(db, ruta, salida, "NOM", 98, d, {});
    // The PAC did answer, with a refusal, and its code 301 becomes the document's code.
    EXPECT_EQ(r.entrega, cancellation::Entrega::Respondida);
    EXPECT_TRUE(r.rechazada);
    EXPECT_EQ(r.codigo, "301");
    EXPECT_TRUE(r.texto.contains("no trae Motivo")) << r.texto.toStdString();
    EXPECT_EQ(codigo("NOM", 98), "301");
    EXPECT_TRUE(prompt->shown().empty())
        << "the client shows nothing; the window tells the outcome";
    EXPECT_TRUE(campos(*s, "CancelaCFDIs", 0)["Folios"].toArray()[0].toObject()["Motivo"].isNull());
}

TEST_F(CaminoCancelacion, DfactureAnswersTable) {
    // Codes 201 and 202 end cancelled with an acknowledgement, while 203 to 602 and unknown codes
    // end refused. Both 211 and 214 store 211. The two HTML pages leave no code after two
    // attempts. The "inyeccion" code is exactly 20 characters and is stored as it came.
    const Caso casos[] = {
        {"201", {{"codigo", "201"}}, sat("Cancelado"), kCancelado, "201", "1", "AcuseCancelacion"},
        {"202", {{"codigo", "202"}}, sat("Cancelado"), kCancelado, "202", "1", "AcuseCancelacion"},
        {"203",
         {{"codigo", "203"}},
         sat("Vigente"),
         kNoCancelado + "\nCódigo 203: UUID No aplicable para cancelación" + kVigente,
         "203",
         "0",
         {}},
        {"205",
         {{"codigo", "205"}},
         sat("Vigente"),
         kNoCancelado + "\nCódigo 205: UUID No existe" + kVigente,
         "205",
         "0",
         {}},
        {"402",
         {{"codigo", "402"}},
         sat("Vigente"),
         kNoCancelado + "\nCódigo 402: El UUID enviado no tiene un formato correcto" + kVigente,
         "402",
         "0",
         {}},
        {"602",
         {{"codigo", "602"}},
         sat("Vigente"),
         kNoCancelado + "\nCódigo 602: Comprobante no encontrado." + kVigente,
         "602",
         "0",
         {}},
        {"211", {{"codigo", "211"}}, sat("Vigente", "En proceso"), kRecibida, "211", "0", {}},
        // An earlier request is in process at the SAT: this one was not taken.
        {"214",
         {{"codigo", "214"}},
         sat("Vigente", "En proceso"),
         "El PAC DFACTURE respondió 214: una solicitud anterior de cancelación del documento "
         "NOM%1 ya está en proceso en el SAT; esta solicitud no fue tomada.\nEl documento queda En "
         "Proceso de Cancelación hasta que el SAT lo reporte cancelado.\nEl SAT reporta el "
         "documento Vigente (estado de cancelación: En proceso).",
         "211",
         "0",
         {}},
        // The SAT's service has not seen the request yet: the receiver's term has only begun.
        {"211 y el SAT aún sin estatus",
         {{"codigo", "211"}},
         sat("Vigente"),
         kRecibida,
         "211",
         "0",
         {}},
        {"otro",
         {{"codigo", "999"}, {"mensaje", "Falla & <rara>"}},
         sat("Vigente"),
         "Error al Procesar la Cancelacion.\nDetalles:\nCódigo 999: Falla & <rara>" + kVigente,
         "999",
         "0",
         {}},
        {"inyeccion",
         {{"codigo", "';DROP TABLE NOMINAS"}},
         sat("Vigente"),
         "Error al Procesar la Cancelacion.\nDetalles:\nCódigo ';DROP TABLE NOMINAS: " + kVigente,
         "';DROP TABLE NOMINAS",
         "0",
         {}},
        {"pagina HTML",
         {{"tipo", "html"}},
         sat("Vigente"),
         "El PAC DFACTURE respondió a la cancelación del documento NOM%1, pero ni en 2 intentos "
         "dijo cómo quedó la "
         "solicitud: su respuesta (HTTP 200) no trae el código de cancelación." +
             kSinRespuesta + "\nEl SAT reporta el documento Vigente.",
         "",
         "0",
         {},
         2},
        {"pagina de error",
         {{"tipo", "html"}, {"http", 502}},
         sat("Vigente"),
         "El PAC DFACTURE respondió a la cancelación del documento NOM%1 con una página de error "
         "(HTTP 502), también "
         "al último de 2 intentos." +
             kSinRespuesta + "\nEl SAT reporta el documento Vigente.",
         "",
         "0",
         {},
         2},
    };
    // One service for the table: each answer as many times as it is asked.
    QJsonArray respuestas, estados;
    for (const Caso& c : casos) {
        // Each answer is repeated once per expected request, so the two HTML cases put theirs in
        // twice, one for each attempt.
        for (int i = 0; i < c.peticiones; ++i) respuestas.append(c.respuesta);
        if (!c.estatus.isEmpty()) estados.append(c.estatus);
    }
    auto s =
        servicios({{"dfacture", esperadoDfacture(kUuid, "1500")},
                   {"guion", QJsonObject{{"CancelarCFDI", respuestas}, {"Consulta", estados}}}});
    configuraDfacture(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    // Folios 30 to 42, one per case: the 214 case runs at folio 37 and the two HTML cases at 41
    // and 42, so their boxes name NOM37, NOM41 and NOM42.
    long long folio = 30;
    for (const Caso& c : casos) {
        prompt->clear();
        timbrado("NOM", folio, kUuid);
        const int antes = cuenta(*s, "CancelarCFDI");
        const int consultas = cuenta(*s, "Consulta");
        envia(folio, kUuid, true);
        Caso esperado = c;
        // Only the texts that name the document carry %1, and only those get the folio.
        if (esperado.mensaje.contains(QStringLiteral("%1")))
            esperado.mensaje = esperado.mensaje.arg(folio);
        revisa(esperado, *s, "CancelarCFDI", folio, antes);
        EXPECT_EQ(cuenta(*s, "Consulta") - consultas, 1)
            << c.caso << ": the SAT is asked, answered or not";
        // An answer clears the mark; no answer leaves it for the next look.
        EXPECT_EQ(
            uno("SELECT COALESCE(CANCELACIONSINRESPUESTA, 0) FROM DATOSELECTRONICA WHERE FOLIO = ?",
                {folio}),
            c.peticiones == 1 ? "0" : "1")
            << c.caso;
        ++folio;
    }
    // timbrado added one NOMINAS row per case, 13 in all, and none was removed.
    EXPECT_EQ(uno("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = 'NOM'"),
              QString::number(std::size(casos)));
}

TEST_F(CaminoCancelacion, DfactureTotalsAreSentWithTheDecimalsTheyNeed) {
    // Trailing zeros are dropped: "250.50" becomes "250.5" and "300.00" becomes "300".
    EXPECT_EQ(cancellation::TotalDfacture(*platform::Decimal::parse("250.50")), "250.5");
    EXPECT_EQ(cancellation::TotalDfacture(*platform::Decimal::parse("300.00")), "300");
    timbrado("NOM", 40, kUuid, "250.50");
    // The server expects "250.5" as the request's total; any mismatch would show in the problems
    // loop below.
    auto s = servicios(
        {{"dfacture", esperadoDfacture(kUuid, "250.5")},
         {"guion", QJsonObject{{"CancelarCFDI", QJsonArray{QJsonObject{{"codigo", "203"}}}},
                               {"Consulta", QJsonArray{sat("Vigente")}}}}});
    configuraDfacture(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    // Called directly on the request path; the scripted 203 is a refusal, so the result is not
    // cancelled.
    EXPECT_FALSE(cancellation::CancelaMultiPac(db, QDir(salida).filePath("CancelXMLNOM40.xml"),
                                               "NOM", 40, "NOMINAS", {})
                     .cancelada);
    for (const auto& p : s->peticiones())
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
}

// A PAC answered, but its outcome could not be stored: the answer is kept, the request is not sent
// again.
TEST_F(CaminoCancelacion, AStoreThatFailsAfterTheAnswerKeepsItAndNeverSendsAgain) {
    timbrado("NOM", 41, kUuid);
    QString error;
    // Any update of CODIGOCANCELACION in DATOSELECTRONICA now fails with "disco lleno", so the
    // PAC's 201 arrives but cannot be stored.
    ASSERT_TRUE(test::creaFalla(db, "sin_espacio", "UPDATE OF CODIGOCANCELACION",
                                "DATOSELECTRONICA", "disco lleno", &error))
        << error.toStdString();
    auto s = servicios(
        {{"dfacture", esperadoDfacture(kUuid, "1500")},
         {"guion", QJsonObject{{"CancelarCFDI", QJsonArray{QJsonObject{{"codigo", "201"}}}},
                               {"Consulta", QJsonArray{sat("Vigente", "En proceso")}}}}});
    configuraDfacture(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    prompt->answer(Answer::Ok);
    // Called with an empty request path and no window; the boxes it would show come back in
    // r.avisos.
    const auto r = cancellation::CancelaMultiPac(db, {}, "NOM", 41, "NOMINAS", {});
    cancellation::forms::MuestraCajas(r.avisos);  // as the window does, before the outcome
    EXPECT_FALSE(r.cancelada);
    // A single box, about the PAC's answer that could not be stored; the failed store of the SAT
    // status goes into r.texto instead.
    ASSERT_EQ(prompt->messages().size(), 1);
    EXPECT_TRUE(r.texto.contains("No se pudo guardar el estatus del SAT del documento NOM41: "))
        << r.texto.toStdString();
    EXPECT_TRUE(prompt->messages()[0].startsWith(
        "DFACTURE respondió a la cancelación del documento NOM41, pero su "
        "respuesta no se pudo guardar: "))
        << prompt->messages()[0].toStdString();
    EXPECT_TRUE(prompt->messages()[0].contains("disco lleno"));
    // The answer is kept as exactly one file under XmlErrores, named after series, folio and PAC.
    const QStringList guardadas =
        QDir(QDir(datos).filePath("XmlErrores")).entryList({"NOM41_DFACTURE_*.xml"});
    EXPECT_EQ(guardadas.size(), 1);
    // No request file with index 1 exists, so no second request followed the failed store.
    EXPECT_EQ(recibido(*s, "CancelarCFDI_1.peticion"), QByteArray()) << "sent once";
    EXPECT_EQ(codigo("NOM", 41), "");
}

// A code wider than its column: refused alike on every engine, the answer kept, nothing stored.
TEST_F(CaminoCancelacion, AnOverlongCodeKeepsTheAnswerAndStoresNothing) {
    timbrado("NOM", 42, kUuid);
    // This code is 25 characters, over the 20 the message names; the 20-character "inyeccion" code
    // of the earlier table fits and is stored.
    const QString largo = QStringLiteral("'); DROP TABLE NOMINAS;--");
    auto s = servicios(
        {{"dfacture", esperadoDfacture(kUuid, "1500")},
         {"guion", QJsonObject{{"CancelarCFDI", QJsonArray{QJsonObject{{"codigo", largo}}}},
                               {"Consulta", QJsonArray{sat("Vigente")}}}}});
    configuraDfacture(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    prompt->answer(Answer::Ok);
    const auto r = cancellation::CancelaMultiPac(db, {}, "NOM", 42, "NOMINAS", {});
    cancellation::forms::MuestraCajas(r.avisos);  // as the window does, before the outcome
    EXPECT_FALSE(r.cancelada);
    // The code cannot be stored, yet the outcome counts as a refusal, not as a missing answer.
    EXPECT_EQ(r.desenlace, cancellation::Desenlace::Rechazada);
    const QString guardado =
        "DFACTURE respondió a la cancelación del documento NOM42, pero su respuesta no se "
        "pudo guardar: el código de cancelación \"" +
        largo + "\" pasa de 20 caracteres.";
    const QStringList mensajes = prompt->messages();
    EXPECT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(std::any_of(mensajes.begin(), mensajes.end(), [&](const QString& m) {
        return m.startsWith(guardado);
    })) << mensajes.join("\n").toStdString();
    // As with the failed store, the answer is kept once under XmlErrores.
    EXPECT_EQ(QDir(QDir(datos).filePath("XmlErrores")).entryList({"NOM42_DFACTURE_*.xml"}).size(),
              1);
    EXPECT_EQ(recibido(*s, "CancelarCFDI_1.peticion"), QByteArray()) << "sent once";
    EXPECT_EQ(codigo("NOM", 42), "");
    EXPECT_EQ(cancelada("NOM", 42), "0");
}

TEST_F(CaminoCancelacion, ProdigiaAnswersTable) {
    // The arregloUUID the server expects: the UUID, two fixed RFCs, the total with two decimals,
    // and the reason "02" sent by index 1.
    const QString arreglo = kUuid + "|NUPJ800101AB1|EKU9003173C9|1500.00|02";
    // A true statusOk with 201 or 202 ends cancelled. A false statusOk, or a 205, ends refused and
    // shows code and message. A missing Return element leaves no code after two attempts.
    const Caso casos[] = {
        {"201",
         {{"statusOk", "true"}, {"codigo", "201"}},
         sat("Cancelado"),
         kCancelado,
         "201",
         "1",
         "cancelar"},
        {"202",
         {{"statusOk", "true"}, {"codigo", "202"}},
         sat("Cancelado"),
         kCancelado,
         "202",
         "1",
         "cancelar"},
        {"rechazo",
         {{"statusOk", "false"}, {"codigo", "312"}, {"mensaje", "UUID no encontrado"}},
         sat("Vigente"),
         "Error al cancelar\nCódigo de respuesta: 312.\n Mensaje de respuesta: UUID no encontrado" +
             kVigente,
         "312",
         "0",
         {}},
        // The request taken, the UUID refused: its code and text, and no acknowledgement.
        {"UUID rechazado",
         {{"statusOk", "true"}, {"codigo", "205"}, {"mensaje", "UUID no existe en el SAT"}},
         sat("Vigente"),
         "Error al cancelar\nCódigo de respuesta: 205.\n Mensaje de respuesta: UUID no existe en "
         "el SAT" +
             kVigente,
         "205",
         "0",
         {}},
        {"sin return",
         {{"sin_return", true}},
         sat("Vigente"),
         "El PAC PRODIGIA respondió a la cancelación del documento NOM%1, pero ni en 2 intentos "
         "dijo cómo quedó la "
         "solicitud: Ocurrio un error al procesar la respuesta XML del Web Service Error: No se "
         "encontró el nodo "
         "Return en la respuesta." +
             kSinRespuesta + "\nEl SAT reporta el documento Vigente.",
         "",
         "0",
         {},
         2},
    };
    // Unlike the CancelarCFDI table, each answer goes in once, whatever its case's peticiones.
    QJsonArray respuestas, estados;
    for (const Caso& c : casos) {
        respuestas.append(c.respuesta);
        if (!c.estatus.isEmpty()) estados.append(c.estatus);
    }
    auto s = servicios({{"prodigia", esperadoProdigia(arreglo)},
                        {"guion", QJsonObject{{"cancelar", respuestas}, {"Consulta", estados}}}});
    configuraProdigia(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    // Folios 50 to 54, so the missing-Return case runs at 54 and its box names NOM54.
    long long folio = 50;
    for (const Caso& c : casos) {
        prompt->clear();
        timbrado("NOM", folio, kUuid);
        const int antes = cuenta(*s, "cancelar");
        const int consultas = cuenta(*s, "Consulta");
        envia(folio, kUuid);
        Caso esperado = c;
        if (esperado.mensaje.contains(QStringLiteral("%1")))
            esperado.mensaje = esperado.mensaje.arg(folio);
        revisa(esperado, *s, "cancelar", folio, antes);
        EXPECT_EQ(cuenta(*s, "Consulta") - consultas, 1) << c.caso;
        // COALESCE to '<null>' tells a null code from an empty one: the missing-Return case
        // expects an empty string, so a null would fail.
        const QString enSolicitud =
            uno("SELECT COALESCE(CODIGOCANCELACION, '<null>') FROM CANCELACION WHERE "
                "SERIE = 'NOM' AND FOLIO = ?",
                {folio});
        EXPECT_EQ(enSolicitud, c.codigo) << c.caso;
        ++folio;
    }
}

TEST_F(CaminoCancelacion, ProdigiaSendsTheReasonAndTheSubstituteForReason01) {
    // With reason "01" the substitute is appended as a sixth field, while "03" leaves it out. The
    // total 1500 prints as 1500.00.
    EXPECT_EQ(cancellation::ArmaArregloUUID("U", "R", "E", platform::Decimal(1500), "01", "S"),
              "U|R|E|1500.00|01|S");
    EXPECT_EQ(cancellation::ArmaArregloUUID("U", "R", "E", platform::Decimal(1500), "03", "S"),
              "U|R|E|1500.00|03");
    timbrado("NOM", 60, kUuid);
    // Folio 61 is stamped with the new UUID so that the search below finds it.
    timbrado("NOM", 61, kUuidNuevo);
    auto s = servicios(
        {{"prodigia",
          esperadoProdigia(kUuid + "|NUPJ800101AB1|EKU9003173C9|1500.00|01|" + kUuidNuevo)},
         {"guion", QJsonObject{{"cancelar",
                                QJsonArray{QJsonObject{{"statusOk", "true"}, {"codigo", "201"}}}},
                               {"Consulta", QJsonArray{sat("Cancelado")}}}}});
    configuraProdigia(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    prompt->answer(Answer::Ok);
    cancellation::ValoresCancelacion v{nominaprueba::kSucursal, "NOM", 60, 1500.0, kUuid, "NOMINAS",
                                       kRfcTrabajador};
    auto* f = frmCancelacionMotivoV20::Muestra(v, serviciosVentanas);
    // Index 0 selects reason "01", the only one that needs a substitute.
    test::control<QComboBox>(f, "cmbMotivoCancelacion")->setCurrentIndex(0);
    test::control<QLineEdit>(f, "txtSerieBuscar")->setText("NOM");
    test::control<QSpinBox>(f, "TDBNFolioBuscar")->setValue(61);
    // Searching series NOM and folio 61 fills the substitute box with that document's UUID.
    test::pulsa(f, "cmdbuscar");
    EXPECT_EQ(test::control<QLineEdit>(f, "txtUUIDSustituye")->text(), kUuidNuevo);
    test::pulsa(f, "cmdEnviarCancelacion");
    // The outcome box is the only one, since this PAC asks no question first.
    EXPECT_EQ(prompt->messages(), QStringList{kCancelado});
    for (const auto& p : s->peticiones())
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
    // The request row keeps both the reason and the substitute found by the search.
    EXPECT_EQ(uno("SELECT MOTIVO || '|' || UUIDSUSTITUYE FROM CANCELACION WHERE FOLIO = 60"),
              "01|" + kUuidNuevo);
}

// DFACTURE's answer is lost, yet the SAT cancelled the document: it ends cancelled without
// "Estatus SAT", with DFACTURE's acknowledgement kept, and the operator told the request arrived.
TEST_F(CaminoCancelacion, ALostDfactureAnswerIsSettledByTheSat) {
    timbrado("NOM", 70, kUuid);
    // The PAC answers with an HTML page and the acknowledgement service with an empty object; the
    // SAT reports the document cancelled.
    auto s = servicios(
        {{"dfacture", esperadoDfacture(kUuid, "1500")},
         {"guion", QJsonObject{{"CancelarCFDI", QJsonArray{QJsonObject{{"tipo", "html"}}}},
                               {"AcuseCancelacion", QJsonArray{QJsonObject{}}},
                               {"Consulta", QJsonArray{sat("Cancelado")}}}}});
    configuraDfacture(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    envia(70, kUuid, true);
    // Two attempts at the PAC, then a single status query.
    EXPECT_EQ(cuenta(*s, "CancelarCFDI"), 2) << "the bounded attempts";
    EXPECT_EQ(cuenta(*s, "Consulta"), 1);
    // The SAT's "Cancelado" leads to 201 being stored although the PAC gave no code.
    EXPECT_EQ(codigo("NOM", 70), "201");
    EXPECT_EQ(cancelada("NOM", 70), "1");
    EXPECT_EQ(uno("SELECT CANCELACIONSINRESPUESTA FROM DATOSELECTRONICA WHERE FOLIO = 70"), "0")
        << "the SAT's word settles the doubt";
    // The acknowledgement comes from a separate AcuseCancelacion request. It lands in three
    // places: the document, the request row and the output file.
    const QByteArray enviado = recibido(*s, "AcuseCancelacion_0.acuse");
    ASSERT_FALSE(enviado.isEmpty());
    EXPECT_EQ(acuseGuardado("NOM", 70), QString::fromUtf8(enviado));
    EXPECT_EQ(uno("SELECT ACUSECANCELACION FROM CANCELACION WHERE FOLIO = 70"),
              QString::fromUtf8(enviado))
        << "the request's row keeps it too";
    EXPECT_EQ(lee(QDir(salida).filePath("CancelXMLAcuseNOM70.xml")), enviado);
    // The question box first, then kCancelado.
    ASSERT_EQ(prompt->messages().size(), 2);
    EXPECT_EQ(prompt->messages()[1], kCancelado);
    for (const auto& p : s->peticiones())
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
}

// An empty, nil or missing code is no answer: a document in process keeps "211", also when the
// SAT cannot be asked afterwards, and the box says the request may have arrived.
TEST_F(CaminoCancelacion, EmptyOrNilCodesStoreNothing) {
    const struct {
        const char* caso;
        const char* pac;
        QJsonObject respuesta;
    } casos[] = {
        {"DFACTURE código vacío", "DFACTURE", {{"codigo", ""}}},
        {"DFACTURE código nil", "DFACTURE", {{"nil", true}}},
        {"DFACTURE sin código", "DFACTURE", {{"sin_codigo", true}}},
        {"PRODIGIA statusOk vacío", "PRODIGIA", {{"statusOk", ""}, {"codigo", "205"}}},
        {"PRODIGIA sin statusOk", "PRODIGIA", {{"statusOk", "ausente"}, {"codigo", "205"}}},
        {"PRODIGIA código vacío", "PRODIGIA", {{"statusOk", "true"}, {"codigo", ""}}},
        {"PRODIGIA rechazo sin código", "PRODIGIA", {{"statusOk", "false"}, {"codigo", ""}}},
    };
    // The status service is pointed at a closed port, so every status query fails.
    apuntaSat(QStringLiteral("https://127.0.0.1:%1/ConsultaCFDIService.svc?wsdl")
                  .arg(pruebapac::puertoCerrado()));
    long long folio = 80;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A fresh server per case, so the request count below starts from zero.
        auto s = servicios(
            {{"dfacture", esperadoDfacture(kUuid, "1500")},
             {"prodigia", esperadoProdigia(kUuid + "|NUPJ800101AB1|EKU9003173C9|1500.00|02")},
             {"guion", QJsonObject{{"CancelarCFDI", QJsonArray{c.respuesta}},
                                   {"cancelar", QJsonArray{c.respuesta}}}}});
        if (QString(c.pac) == "DFACTURE")
            configuraDfacture(*s);
        else
            configuraProdigia(*s);
        // Each document starts in process: a request row with reason "02" and the code 211.
        timbrado("NOM", folio, kUuid);
        solicitud("NOM", folio, "02");
        ejecuta("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '211' WHERE FOLIO = ?", {folio});
        // Called directly, so prompt->shown() stays empty and the outcome is seen only in r.
        const auto r = cancellation::CancelaMultiPac(db, {}, "NOM", folio, "NOMINAS", {});
        EXPECT_EQ(r.desenlace, cancellation::Desenlace::SinRespuesta);
        EXPECT_TRUE(r.texto.contains(kSinRespuesta)) << r.texto.toStdString();
        EXPECT_TRUE(r.texto.contains("No se pudo conocer el estatus en el SAT"))
            << r.texto.toStdString();
        EXPECT_EQ(codigo("NOM", folio), "211");
        // The request row's code stays empty, since no code was taken from the answer.
        EXPECT_EQ(uno("SELECT CODIGOCANCELACION FROM CANCELACION WHERE FOLIO = ?", {folio}), "");
        EXPECT_EQ(
            uno("SELECT CANCELACIONSINRESPUESTA FROM DATOSELECTRONICA WHERE FOLIO = ?", {folio}),
            "1");
        EXPECT_FALSE(QFile::exists(
            QDir(salida).filePath(QStringLiteral("CancelXMLAcuseNOM%1.xml").arg(folio))));
        // Two requests: both attempts got an answer without a usable code.
        EXPECT_EQ(static_cast<int>(s->peticiones().size()), 2) << "the bounded attempts";
        EXPECT_TRUE(prompt->shown().empty());
        ++folio;
    }
}

// A lost answer and a SAT that has not caught up ("Vigente", no cancellation status): the mark
// stays, the start-up offer finds it, and a later answer showing the outcome clears it.
TEST_F(CaminoCancelacion, ALostAnswerKeepsItsMarkUntilTheSatShowsTheOutcome) {
    ASSERT_TRUE(cancellation::HayMarcaSinRespuesta(db)) << "the company upgrade adds the mark";
    timbrado("NOM", 90, kUuid);
    timbrado("NOM", 91, kUuidNuevo);
    solicitud("NOM", 90, "03");
    // Three SAT answers in order: one after the send, then one for each of two later queries, the
    // last reporting the document cancelled.
    auto s = servicios(
        {{"prodigia", esperadoProdigia(kUuid + "|NUPJ800101AB1|EKU9003173C9|1500.00|03")},
         {"guion", QJsonObject{{"cancelar", QJsonArray{QJsonObject{{"sin_return", true}}}},
                               {"Consulta",
                                QJsonArray{sat("Vigente"), sat("Vigente"), sat("Cancelado")}}}}});
    configuraProdigia(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    // The missing Return leaves no code, so the document keeps an empty code and the mark is set.
    const auto r = cancellation::CancelaMultiPac(db, {}, "NOM", 90, "NOMINAS", {});
    EXPECT_EQ(r.desenlace, cancellation::Desenlace::SinRespuesta);
    EXPECT_EQ(codigo("NOM", 90), "");
    EXPECT_EQ(uno("SELECT CANCELACIONSINRESPUESTA FROM DATOSELECTRONICA WHERE FOLIO = 90"), "1");
    // The start-up list has no document in process and holds only the marked one in sinRespuesta.
    const auto pendientes = documents::DocumentosPorReconsultar(db);
    ASSERT_TRUE(pendientes);
    EXPECT_FALSE(pendientes->enProceso);
    ASSERT_EQ(pendientes->sinRespuesta.size(), 1u);
    EXPECT_EQ(pendientes->sinRespuesta[0].folio, 90);
    EXPECT_TRUE(pendientes->sinRespuesta[0].sinRespuesta)
        << "listed Timbrada: the offer says what it is";
    // With nothing in process, the question is about the marked document, and the "en proceso"
    // text passed in is not used.
    EXPECT_EQ(documents::PreguntaReconsulta(*pendientes, "en proceso"),
              "La solicitud de cancelación del documento NOM90 se envió sin recibir respuesta del "
              "PAC: pudo haber "
              "llegado al SAT. Mientras el SAT no diga su estatus, el documento se lista como "
              "\"Timbrada\".\n"
              "¿Desea Consultar su Estatus en el SAT?");
    // A document in process is asked with the window's words for it, and the marked one besides it.
    ejecuta("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '211' WHERE FOLIO = 91");
    // Folio 91 is put in process with code 211 so that both lists are filled at once.
    const auto conProceso = documents::DocumentosPorReconsultar(db);
    ASSERT_TRUE(conProceso && conProceso->enProceso);
    EXPECT_EQ(conProceso->enProceso->folio, 91);
    EXPECT_FALSE(conProceso->enProceso->sinRespuesta);
    ASSERT_EQ(conProceso->sinRespuesta.size(), 1u);
    EXPECT_EQ(conProceso->sinRespuesta[0].folio, 90);
    // With a document in process, the text passed in comes back unchanged.
    EXPECT_EQ(documents::PreguntaReconsulta(*conProceso, "en proceso"), "en proceso");
    // Folio 91 goes back to no code, so only folio 90 remains pending.
    ejecuta("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '' WHERE FOLIO = 91");

    // Asked again while the SAT lags: the mark stays; then the SAT shows it cancelled.
    EXPECT_TRUE(muestra(cancellation::ConsultaEstatusSAT(db, "NOM", 90, "MASIVO", {})).respondio());
    EXPECT_EQ(uno("SELECT CANCELACIONSINRESPUESTA FROM DATOSELECTRONICA WHERE FOLIO = 90"), "1");
    // The third SAT answer, "Cancelado", clears the mark, stores 201 and marks the document
    // cancelled.
    EXPECT_TRUE(muestra(cancellation::ConsultaEstatusSAT(db, "NOM", 90, "MASIVO", {})).respondio());
    EXPECT_EQ(uno("SELECT CANCELACIONSINRESPUESTA FROM DATOSELECTRONICA WHERE FOLIO = 90"), "0");
    EXPECT_EQ(codigo("NOM", 90), "201");
    EXPECT_EQ(cancelada("NOM", 90), "1");
    // Nothing remains to query again.
    const auto ninguno = documents::DocumentosPorReconsultar(db);
    ASSERT_TRUE(ninguno);
    EXPECT_TRUE(ninguno->vacio());
    EXPECT_TRUE(prompt->shown().empty());
}

// The SAT's status service cannot be read after the PAC answered: the box names the service and
// the HTTP status, and nothing stored changes.
TEST_F(CaminoCancelacion, AnUnreadableSatAnswerIsNamedInTheBox) {
    timbrado("NOM", 95, kUuid);
    // The request row with reason "02", as the form would have written it before sending.
    solicitud("NOM", 95, "02");
    auto s = servicios(
        {{"prodigia", esperadoProdigia(kUuid + "|NUPJ800101AB1|EKU9003173C9|1500.00|02")},
         {"guion",
          QJsonObject{{"cancelar", QJsonArray{QJsonObject{{"codigo", "201"}}}},
                      {"Consulta", QJsonArray{QJsonObject{{"tipo", "html"}, {"http", 500}}}}}}});
    configuraProdigia(*s);
    const QString direccion = s->direccion("/ConsultaCFDIService.svc?wsdl");
    apuntaSat(direccion);
    // The PAC's 201 is understood, but the status service answers with an HTML page and HTTP 500.
    const auto r = cancellation::CancelaMultiPac(db, QDir(salida).filePath("CancelXMLNOM95.xml"),
                                                 "NOM", 95, "NOMINAS", {});
    // Received, not cancelled: this PAC's 201 is stored as 211, and the box starts with
    // kRecibidaPuede.
    EXPECT_EQ(r.desenlace, cancellation::Desenlace::Recibida);
    EXPECT_TRUE(r.texto.startsWith(kRecibidaPuede)) << r.texto.toStdString();
    EXPECT_TRUE(r.texto.contains(
        "El servicio de estatus del SAT (" + direccion +
        ") respondió con una página de error (HTTP 500) en lugar del estatus del documento."))
        << r.texto.toStdString();
    EXPECT_EQ(codigo("NOM", 95), "211");
    EXPECT_EQ(cancelada("NOM", 95), "0");
}

// A PAC's definite refusal is followed by one status query: an earlier request the SAT still
// has in process ("En proceso") leaves the document in process, at each PAC.
TEST_F(CaminoCancelacion, ARefusalIsFollowedByOneStatusQuery) {
    const struct {
        const char* pac;
        const char* operacion;
        QJsonObject respuesta;
        QString rechazo;
    } casos[] = {
        {"ATEB",
         "CancelaCFDIs",
         {{"CodigoError", "300"}, {"Mensaje", "Solicitud previa en proceso"}},
         "Error al Procesar la Cancelacion: Detalles: 300 Mensaje: Solicitud previa en proceso"},
        {"DFACTURE",
         "CancelarCFDI",
         {{"codigo", "300"}, {"mensaje", "Solicitud previa en proceso"}},
         "Error al Procesar la Cancelacion.\nDetalles:\nCódigo 300: Solicitud previa en proceso"},
        {"PRODIGIA",
         "cancelar",
         {{"statusOk", "false"}, {"codigo", "300"}, {"mensaje", "Solicitud previa en proceso"}},
         "Error al cancelar\nCódigo de respuesta: 300.\n Mensaje de respuesta: Solicitud previa en "
         "proceso"},
    };
    // Folios 150 to 152, one per PAC, each with a fresh server so the counts below start at zero.
    long long folio = 150;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pac);
        auto s = servicios(
            {{"ateb", esperadoAteb(kUuid)},
             {"dfacture", esperadoDfacture(kUuid, "1500")},
             {"prodigia", esperadoProdigia(kUuid + "|NUPJ800101AB1|EKU9003173C9|1500.00|02")},
             {"guion", QJsonObject{{c.operacion, QJsonArray{c.respuesta}},
                                   {"Consulta", QJsonArray{sat("Vigente", "En proceso")}}}}});
        if (QString(c.pac) == "ATEB") configuraAteb(*s);
        if (QString(c.pac) == "DFACTURE") configuraDfacture(*s);
        if (QString(c.pac) == "PRODIGIA") configuraProdigia(*s);
        apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
        timbrado("NOM", folio, kUuid);
        solicitud("NOM", folio, "02");
        const auto r = cancellation::CancelaMultiPac(
            db, QDir(salida).filePath(QStringLiteral("CancelXMLNOM%1.xml").arg(folio)), "NOM",
            folio, "NOMINAS", {});
        EXPECT_EQ(cuenta(*s, c.operacion), 1);
        EXPECT_EQ(cuenta(*s, "Consulta"), 1) << "one status query after the refusal";
        // A refusal, yet the SAT's "En proceso" stores 211 in both the document and the request
        // row.
        EXPECT_EQ(r.desenlace, cancellation::Desenlace::Rechazada);
        // The refusal text, then what the SAT reports, then the in-process sentence, joined by
        // newlines.
        EXPECT_EQ(
            r.texto,
            c.rechazo +
                "\nEl SAT reporta el documento Vigente (estado de cancelación: En proceso).\nEl "
                "documento queda En Proceso de Cancelación hasta que el SAT lo reporte cancelado.");
        EXPECT_EQ(codigo("NOM", folio), "211");
        EXPECT_EQ(uno("SELECT CODIGOCANCELACION FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?",
                      {folio}),
                  "211");
        EXPECT_EQ(cancelada("NOM", folio), "0");
        EXPECT_FALSE(r.cancelada);
        for (const auto& p : s->peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
        ++folio;
    }
    // CancelaMultiPac is called directly, so no box is shown for any PAC.
    EXPECT_TRUE(prompt->shown().empty());
}

// The PAC accepted, but the SAT's status is not known (its service fails) or it still shows the
// document in force without a cancellation status: each box says only what is known. DFACTURE's
// 201 is the PAC's word that it is cancelled; a 202 says it was cancelled before; ATEB's and
// PRODIGIA's 201 (kept as 211) say the request was received and the receiver may have to accept it.
TEST_F(CaminoCancelacion, TheOutcomeSaysWhatIsKnownWhenTheSatCannotConfirmIt) {
    // Error500 is an HTML page with HTTP 500, Cerrado a closed port, Vigente a bare "Vigente", and
    // EnProceso "Vigente" with "En proceso".
    enum Sat { Error500, Cerrado, Vigente, EnProceso };
    const QString yaEstaba = QStringLiteral(
        "Documento Electrónico Cancelado\nEl acuse del SAT dice que el Folio Fiscal ya estaba "
        "cancelado.");
    const QString porDfacture =
        QStringLiteral(
            "Documento Electrónico Cancelado\nEl PAC DFACTURE reporta cancelado el Folio Fiscal ") +
        kUuid + ".";
    // Per case: the text that precedes what is said of the SAT, the stored code and the cancelled
    // flag.
    const struct {
        const char* pac;
        const char* codigo;
        Sat sat;
        cancellation::Desenlace desenlace;
        QString texto;  // before what is said of the SAT
        const char* guardado;
        const char* cancelada;
    } casos[] = {
        {"ATEB", "201", Error500, cancellation::Desenlace::Recibida, kRecibidaPuede, "211", "0"},
        {"ATEB", "201", Cerrado, cancellation::Desenlace::Recibida, kRecibidaPuede, "211", "0"},
        {"ATEB", "201", Vigente, cancellation::Desenlace::Recibida, kRecibidaPuede, "211", "0"},
        {"ATEB", "201", EnProceso, cancellation::Desenlace::Recibida, kRecibida, "211", "0"},
        {"ATEB", "202", Error500, cancellation::Desenlace::Cancelada, yaEstaba, "202", "1"},
        {"ATEB", "202", Cerrado, cancellation::Desenlace::Cancelada, yaEstaba, "202", "1"},
        {"DFACTURE", "201", Error500, cancellation::Desenlace::Cancelada, porDfacture, "201", "1"},
        {"DFACTURE", "201", Cerrado, cancellation::Desenlace::Cancelada, porDfacture, "201", "1"},
        {"DFACTURE", "201", Vigente, cancellation::Desenlace::Cancelada, porDfacture, "201", "1"},
        {"DFACTURE", "202", Error500, cancellation::Desenlace::Cancelada, yaEstaba, "202", "1"},
        {"DFACTURE", "202", Cerrado, cancellation::Desenlace::Cancelada, yaEstaba, "202", "1"},
        {"PRODIGIA", "201", Error500, cancellation::Desenlace::Recibida, kRecibidaPuede, "211",
         "0"},
        {"PRODIGIA", "201", Cerrado, cancellation::Desenlace::Recibida, kRecibidaPuede, "211", "0"},
        {"PRODIGIA", "201", Vigente, cancellation::Desenlace::Recibida, kRecibidaPuede, "211", "0"},
        {"PRODIGIA", "202", Error500, cancellation::Desenlace::Cancelada, yaEstaba, "202", "1"},
        {"PRODIGIA", "202", Cerrado, cancellation::Desenlace::Cancelada, yaEstaba, "202", "1"},
    };
    // The same address form as the local service, but on a closed port.
    const QString cerrado = QStringLiteral("https://127.0.0.1:%1/ConsultaCFDIService.svc?wsdl")
                                .arg(pruebapac::puertoCerrado());
    long long folio = 160;
    for (const auto& c : casos) {
        SCOPED_TRACE(
            (QString(c.pac) + " " + c.codigo + " sat " + QString::number(c.sat)).toStdString());
        const QString pac = c.pac;
        // Each PAC's answer in its own shape: EstatusUUID, codigo, or statusOk with codigo.
        const QJsonObject respuesta = pac == "ATEB" ? QJsonObject{{"EstatusUUID", c.codigo}}
                                      : pac == "DFACTURE"
                                          ? QJsonObject{{"codigo", c.codigo}}
                                          : QJsonObject{{"statusOk", "true"}, {"codigo", c.codigo}};
        // Cerrado also scripts sat("Vigente", "En proceso"), but its status query never reaches
        // this server, because the SAT address points at the closed port.
        const QJsonObject estatus = c.sat == Error500 ? QJsonObject{{"tipo", "html"}, {"http", 500}}
                                    : c.sat == Vigente ? sat("Vigente")
                                                       : sat("Vigente", "En proceso");
        auto s = servicios(
            {{"ateb", esperadoAteb(kUuid)},
             {"dfacture", esperadoDfacture(kUuid, "1500")},
             {"prodigia", esperadoProdigia(kUuid + "|NUPJ800101AB1|EKU9003173C9|1500.00|02")},
             {"guion", QJsonObject{{"CancelaCFDIs", QJsonArray{respuesta}},
                                   {"CancelarCFDI", QJsonArray{respuesta}},
                                   {"cancelar", QJsonArray{respuesta}},
                                   {"AcuseCancelacion", QJsonArray{QJsonObject{}}},
                                   {"Consulta", QJsonArray{estatus}}}}});
        if (pac == "ATEB") configuraAteb(*s);
        if (pac == "DFACTURE") configuraDfacture(*s);
        if (pac == "PRODIGIA") configuraProdigia(*s);
        const QString direccion = s->direccion("/ConsultaCFDIService.svc?wsdl");
        apuntaSat(c.sat == Cerrado ? cerrado : direccion);
        timbrado("NOM", folio, kUuid);
        solicitud("NOM", folio, "02");
        // Recorded now, as the form does: the receiver's term has just begun.
        ejecuta("UPDATE CANCELACION SET CUANDO = ? WHERE SERIE = 'NOM' AND FOLIO = ?",
                {QDateTime::currentDateTime(), folio});
        const auto r = cancellation::CancelaMultiPac(
            db, QDir(salida).filePath(QStringLiteral("CancelXMLNOM%1.xml").arg(folio)), "NOM",
            folio, "NOMINAS", {});
        EXPECT_EQ(r.desenlace, c.desenlace);
        ASSERT_TRUE(r.texto.startsWith(c.texto)) << r.texto.toStdString();
        // What follows the case's text is the SAT part alone: kVigente for a Vigente case, nothing
        // for EnProceso.
        const QString resto = r.texto.mid(c.texto.size());
        switch (c.sat) {
            case Error500:
                EXPECT_EQ(
                    resto,
                    "\nNo se pudo conocer el estatus en el SAT: El servicio de estatus del SAT (" +
                        direccion +
                        ") respondió con una página de error (HTTP 500) en lugar del estatus del "
                        "documento.");
                break;
            case Cerrado:
                EXPECT_TRUE(resto.startsWith(
                    QStringLiteral("\nNo se pudo conocer el estatus en el SAT: No se pudo "
                                   "consultar el estatus del documento NOM%1 en el SAT: ")
                        .arg(folio)))
                    << resto.toStdString();
                break;
            case Vigente:
                EXPECT_EQ(resto, kVigente);
                break;
            case EnProceso:
                EXPECT_EQ(resto, "");
                break;
        }
        // A 201 never reads as "ya estaba cancelado"; in the table that text belongs only to 202.
        EXPECT_FALSE(r.texto.contains("ya estaba cancelado") && QString(c.codigo) == "201");
        EXPECT_EQ(codigo("NOM", folio), c.guardado);
        EXPECT_EQ(cancelada("NOM", folio), c.cancelada);
        for (const auto& p : s->peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
        ++folio;
    }
}

// The signed ATEB request cannot be written (the series' folder does not exist): the writer's box,
// the request's box, then the outcome's, each with its own title; nothing goes to the PAC.
TEST_F(CaminoCancelacion, ARequestFileThatCannotBeWrittenIsToldInItsBoxesInOrder) {
    auto s = servicios({{"ateb", esperadoAteb(kUuid)}, {"guion", QJsonObject{}}});
    configuraAteb(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    timbrado("NOM", 170, kUuid);
    const QString inexistente = QDir(salida).filePath("no/existe") + QDir::separator();
    // The series' folder is set to a path under salida that does not exist, so writing the signed
    // request fails.
    ejecuta("UPDATE CLAFIEL SET RUTA = ? WHERE SERIE = 'NOM'", {inexistente});
    // Three Ok answers, one for each box in order.
    prompt->answer(Answer::Ok).answer(Answer::Ok).answer(Answer::Ok);
    cancellation::ValoresCancelacion v{
        nominaprueba::kSucursal, "NOM", 170, 1500.0, kUuid, "NOMINAS", kRfcTrabajador};
    auto* f = frmCancelacionMotivoV20::Muestra(v, serviciosVentanas);
    ASSERT_NE(f, nullptr);
    test::control<QComboBox>(f, "cmbMotivoCancelacion")->setCurrentIndex(1);
    test::pulsa(f, "cmdEnviarCancelacion");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto& vistas = prompt->shown();
    // Exactly three boxes: the writer's, the request's and the outcome's.
    ASSERT_EQ(vistas.size(), 3u) << prompt->messages().join('\n').toStdString();
    const struct {
        const char* texto;
        const char* titulo;  // empty: the application's
    } esperadas[] = {{"Failed to create XML file", ""},
                     {"Error al Crear el Archivo XML con la Firma", "TOLVEXFAC"},
                     {"No se pudo Cancelar el Documento", "VELSARIO"}};
    // Each box is checked in order for its text, its title and the critical icon.
    for (size_t i = 0; i < std::size(esperadas); ++i) {
        EXPECT_EQ(vistas[i].text, esperadas[i].texto) << i;
        EXPECT_EQ(vistas[i].title, esperadas[i].titulo) << i;
        EXPECT_EQ(vistas[i].icon, platform::Icon::Critical) << i;
    }
    // Nothing reached the PAC or the status service, and the no-answer mark stays 0.
    EXPECT_EQ(cuenta(*s, "CancelaCFDIs"), 0) << "nothing went to the PAC";
    EXPECT_EQ(cuenta(*s, "Consulta"), 0);
    EXPECT_EQ(
        uno("SELECT COALESCE(CANCELACIONSINRESPUESTA, 0) FROM DATOSELECTRONICA WHERE FOLIO = 170"),
        "0");
    EXPECT_EQ(codigo("NOM", 170), "");
    EXPECT_EQ(uno("SELECT MOTIVO FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = 170"), "02")
        << "the request stays";
}

}  // namespace
