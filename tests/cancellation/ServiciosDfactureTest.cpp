// DFACTURE's receiver-side services against the local service: pending requests, acceptance or
// rejection, related documents, and the reading of a status answer.
#include <gtest/gtest.h>

#include "CancelacionPrueba.h"
#include "cancellation/ServiciosDfacture.h"
#include "shell/Session.h"

namespace {

using namespace pruebacancelacion;
using platform::Answer;

// Three UUIDs that differ only in the last digit, used as pending, answered and related documents.
const QString kU1 = QStringLiteral("11111111-2222-4333-8444-555555555501");
const QString kU2 = QStringLiteral("11111111-2222-4333-8444-555555555502");
const QString kU3 = QStringLiteral("11111111-2222-4333-8444-555555555503");

// Fixture for the DFACTURE tests. It adds helpers to build the service, read rows and check the
// recorded requests.
class ServiciosDfacture : public BaseCancelacion {
protected:
    // Starts from the DFACTURE expectation for kUuid. Each key in extra is added or overwrites the
    // default before the service is built and the DFACTURE settings are pointed at it.
    std::unique_ptr<pruebapac::ServidorPac> con(const QJsonObject& guion, QJsonObject extra = {}) {
        QJsonObject esperado = esperadoDfacture(kUuid, "1500");
        for (auto it = extra.begin(); it != extra.end(); ++it) esperado[it.key()] = it.value();
        auto s = servicios({{"dfacture", esperado}, {"guion", guion}});
        configuraDfacture(*s);
        return s;
    }
    // Returns each row of the query as its columns' text joined with '|'. A query with no rows
    // gives an empty list.
    QStringList filas(const QString& sql) {
        QStringList l;
        auto c = db.query(sql);
        while (c.next()) {
            QStringList campos;
            for (int i = 0; i < c.columnCount(); ++i) campos << c.text(i);
            l << campos.join('|');
        }
        return l;
    }
    // Fails the test for every received request on which the service recorded a problem.
    static void sinProblemas(const pruebapac::ServidorPac& s) {
        for (const auto& p : s.peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
    }
};

TEST_F(ServiciosDfacture, PendingRequestsAreListedOnce) {
    // Four answers in order. The first is 1100 with kU1, an empty UUID and kU2. The second is 1100
    // with kU2 again. Then come 1101 and 301 with a message.
    auto s = con({{"ConsultarPendientesCFDI",
                   QJsonArray{QJsonObject{{"codigo", "1100"}, {"uuids", QJsonArray{kU1, "", kU2}}},
                              QJsonObject{{"codigo", "1100"}, {"uuids", QJsonArray{kU2}}},
                              QJsonObject{{"codigo", "1101"}},
                              QJsonObject{{"codigo", "301"}, {"mensaje", "RFC inválido"}}}}});
    // Called with an empty RFC, the query fails before sending, so the first scripted answer is
    // still left for the next call.
    EXPECT_FALSE(muestra(cancellation::ConsultaPendientesDfacture(db, "", {})).ok())
        << "an empty RFC sends nothing";
    EXPECT_TRUE(muestra(cancellation::ConsultaPendientesDfacture(db, "EKU9003173C9", {})).ok());
    EXPECT_TRUE(muestra(cancellation::ConsultaPendientesDfacture(db, "EKU9003173C9", {})).ok());
    // After the two 1100 answers, kU1 and kU2 appear once each: the empty UUID is skipped and the
    // repeated kU2 adds no second row. RESPUESTA stays empty here, unlike ATEB's list, which
    // stores the code.
    EXPECT_EQ(filas("SELECT UUID, RESPUESTA, STATUS FROM PPENDIENTES ORDER BY UUID"),
              (QStringList{kU1 + "||Pendientes", kU2 + "||Pendientes"}));
    // One Ok for each of the messages raised by 1101 and 301.
    prompt->answer(Answer::Ok).answer(Answer::Ok);
    EXPECT_TRUE(muestra(cancellation::ConsultaPendientesDfacture(db, "EKU9003173C9", {})).ok());
    EXPECT_TRUE(muestra(cancellation::ConsultaPendientesDfacture(db, "EKU9003173C9", {})).ok());
    EXPECT_EQ(
        prompt->messages(),
        (QStringList{"No hay documentos pendientes",
                     "Ocurrieron problemas al consultar los documentos pendientes: RFC inválido"}));
    // Four requests, one for each call with an RFC. The empty-RFC call sent none.
    EXPECT_EQ(s->peticiones().size(), 4u);
    sinProblemas(*s);
}

TEST_F(ServiciosDfacture, AnAcceptanceRecordsEachAnsweredItemAndTakesItOffThePendingList) {
    // All three UUIDs start out pending.
    for (const QString& u : {kU1, kU2, kU3})
        inserta("PPENDIENTES", {{"UUID", u}, {"RESPUESTA", ""}, {"STATUS", "Pendientes"}});
    // First answer: code 1000 with items for kU1 (1000), kU2 (1003) and kU3 (empty code). Then
    // come 1004, 1101 and 999 with a message. The extra keys tell the service to expect kU1
    // accepted and nothing rejected.
    auto s =
        con({{"AceptacionRechazoCFDI",
              QJsonArray{
                  QJsonObject{{"codigo", "1000"},
                              {"items", QJsonArray{QJsonObject{{"codigo", "1000"}, {"uuid", kU1}},
                                                   QJsonObject{{"codigo", "1003"}, {"uuid", kU2}},
                                                   QJsonObject{{"codigo", ""}, {"uuid", kU3}}}}},
                  QJsonObject{{"codigo", "1004"}}, QJsonObject{{"codigo", "1101"}},
                  QJsonObject{{"codigo", "999"}, {"mensaje", "otro"}}}}},
            {{"aceptacion", kU1}, {"rechazo", ""}});
    EXPECT_TRUE(
        muestra(cancellation::AceptacionRechazoDfacture(db, "EKU9003173C9", kU1, "aceptacion", {}))
            .ok());
    // Only items with a code are recorded. The STATUS text comes from the item's code: 1000 gives
    // "Aceptación" and 1003 gives the seal text.
    EXPECT_EQ(filas("SELECT UUID, RESPUESTA, STATUS FROM ARECHAZO ORDER BY UUID"),
              (QStringList{kU1 + "|1000|Aceptación",
                           kU2 + "|1003|Sello No Corresponde al RFC Receptor."}));
    // Recorded items leave the pending list. kU3, answered with no code, stays.
    EXPECT_EQ(filas("SELECT UUID FROM PPENDIENTES"), QStringList{kU3});
    // One Ok for each of the three answers that follow, each of which raises a message.
    prompt->answer(Answer::Ok).answer(Answer::Ok).answer(Answer::Ok);
    // The upper-case spelling goes out as the same acceptance. The request check at the end would
    // fail otherwise.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(muestra(cancellation::AceptacionRechazoDfacture(db, "EKU9003173C9", kU1,
                                                                    "ACEPTACION", {}))
                        .ok());
    // In order, codes 1004, 1101 and 999 give these texts. 999 is reported with its own mensaje.
    EXPECT_EQ(
        prompt->messages(),
        (QStringList{"Existe más de una petición de cancelación para el mismo UUID.",
                     "No existen peticiones de cancelación en espera de respuesta para el UUID.",
                     "Ocurrieron problemas al consultar los documentos pendientes: otro"}));
    sinProblemas(*s);
}

TEST_F(ServiciosDfacture, RelatedDocumentsReplaceTheTableAndOtherCodesAreSaid) {
    // The second RFC contains '&'. It must reach the table unchanged.
    const QJsonArray hijos{QJsonObject{{"RfcEmisor", "AAA010101AAA"}, {"Uuid", kU1}},
                           QJsonObject{{"RfcEmisor", "K&A010101AB1"}, {"Uuid", kU2}}};
    // Four answers in order: 2000 with children and a parent, 2000 with a parent only, 2001, and
    // 2002.
    auto s = con(
        {{"ConsultarRelacionadosCFDI",
          QJsonArray{QJsonObject{{"codigo", "2000"},
                                 {"hijos", hijos},
                                 {"padres", QJsonArray{QJsonObject{{"RfcEmisor", "EKU9003173C9"},
                                                                   {"Uuid", kU3}}}}},
                     QJsonObject{{"codigo", "2000"},
                                 {"padres", QJsonArray{QJsonObject{{"RfcEmisor", "EKU9003173C9"},
                                                                   {"Uuid", kU3}}}}},
                     QJsonObject{{"codigo", "2001"}}, QJsonObject{{"codigo", "2002"}}}}});
    const auto relacionados =
        muestra(cancellation::ConsultaRelacionadosDfacture(db, "EKU9003173C9", kUuid, {}));
    EXPECT_TRUE(relacionados.ok());
    EXPECT_EQ(relacionados.estatusHttp, 200);
    // As with ATEB, RELACIONADOS and STATUS hold the code, and each child or parent gets its own
    // row.
    EXPECT_EQ(filas("SELECT RELACIONADOS, UUID, UUIDREL, RFCEMISOR, STATUS, TIPORELACIONADO FROM "
                    "CRELACIONADO"),
              (QStringList{"2000|" + kUuid + "|" + kU1 + "|AAA010101AAA|2000|HIJO",
                           "2000|" + kUuid + "|" + kU2 + "|K&A010101AB1|2000|HIJO",
                           "2000|" + kUuid + "|" + kU3 + "|EKU9003173C9|2000|PADRE"}));
    // "<a:UuidHijo/>": no children; the table holds the second answer alone.
    EXPECT_TRUE(
        muestra(cancellation::ConsultaRelacionadosDfacture(db, "EKU9003173C9", kUuid, {})).ok());
    // The second answer replaced the table, leaving only its single parent row.
    EXPECT_EQ(filas("SELECT TIPORELACIONADO FROM CRELACIONADO"), QStringList{"PADRE"});
    // One Ok for each of the 2001 and 2002 messages.
    prompt->answer(Answer::Ok).answer(Answer::Ok);
    EXPECT_FALSE(
        muestra(cancellation::ConsultaRelacionadosDfacture(db, "EKU9003173C9", kUuid, {})).ok());
    EXPECT_FALSE(
        muestra(cancellation::ConsultaRelacionadosDfacture(db, "EKU9003173C9", kUuid, {})).ok());
    EXPECT_EQ(prompt->messages(),
              (QStringList{"No existen documentos relacionados al Folio Fiscal '" + kUuid + "'",
                           "El Folio Fiscal '" + kUuid + "' no pertenece al receptor"}));
    sinProblemas(*s);
}

TEST_F(ServiciosDfacture, StatusAnswersAreReadAsThePacGivesThem) {
    // Creates stamped document NOM 7 with kUuid. Its cancellation code starts at 211 so that a
    // change to 201 can be seen.
    timbrado("NOM", 7, kUuid);
    ejecuta("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '211' WHERE FOLIO = 7");
    // A single empty AcuseCancelacion answer, to be fetched once the status says the document is
    // cancelled.
    auto s = con({{"AcuseCancelacion", QJsonArray{QJsonObject{}}}});
    // Wraps a body fragment in the SOAP envelope of a ConsultarEstatusCFDI response and returns it
    // as UTF-8 bytes.
    const auto respuesta = [](const QString& cuerpo) {
        return QStringLiteral(
                   "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                   "<ConsultarEstatusCFDIResponse "
                   "xmlns=\"http://tempuri.org/\"><ConsultarEstatusCFDIResult "
                   "xmlns:a=\"http://schemas.datacontract.org/2004/07/TES\">%1</"
                   "ConsultarEstatusCFDIResult>"
                   "</ConsultarEstatusCFDIResponse></s:Body></s:Envelope>")
            .arg(cuerpo)
            .toUtf8();
    };
    // Codes 215 and 601 give fixed texts. Code 602 shows the answer's own mensaje.
    const struct {
        const char* cuerpo;
        const char* mensaje;
    } avisos[] = {{"<a:codigo>215</a:codigo>", "Alguno de los parámetros de entrada no es válido"},
                  {"<a:codigo>601</a:codigo>", "La expresión impresa no es válida"},
                  {"<a:codigo>602</a:codigo><a:mensaje>No está</a:mensaje>", "No está"}};
    // Each code is read twice: in PASIVA mode its message is shown, and in MASIVO mode it is not.
    for (const auto& a : avisos) {
        prompt->clear();
        // One Ok, enough for the PASIVA message alone.
        prompt->answer(Answer::Ok);
        EXPECT_TRUE(muestra(cancellation::ProcesaEstatusDfacture(db, respuesta(a.cuerpo), "NOM7",
                                                                 "NOM", 7, "PASIVA", {}))
                        .ok());
        EXPECT_EQ(prompt->messages(), QStringList{QString::fromUtf8(a.mensaje)});
        // Only failures are said in another mode.
        EXPECT_TRUE(muestra(cancellation::ProcesaEstatusDfacture(db, respuesta(a.cuerpo), "NOM7",
                                                                 "NOM", 7, "MASIVO", {}))
                        .ok());
        // The count stays at one, so the MASIVO call added no message.
        EXPECT_EQ(prompt->messages().size(), 1);
    }
    prompt->clear();
    // Code 100 with state Cancelado, read in MASIVO mode, shows nothing. It sets code 201, marks
    // the document cancelled and fetches and stores the acknowledgement.
    EXPECT_TRUE(muestra(cancellation::ProcesaEstatusDfacture(
                            db,
                            respuesta("<a:codigo>100</a:codigo><a:estado>Cancelado</"
                                      "a:estado><a:EsCancelable>No cancelable</a:EsCancelable>"),
                            "NOM7", "NOM", 7, "MASIVO", {}))
                    .ok());
    EXPECT_TRUE(prompt->shown().empty());
    EXPECT_EQ(codigo("NOM", 7), "201");
    EXPECT_EQ(cancelada("NOM", 7), "1") << "the document's own table";
    // The acknowledgement the service recorded for its first AcuseCancelacion answer. It must not
    // be empty, so the comparisons below are meaningful.
    const QByteArray acuse = recibido(*s, "AcuseCancelacion_0.acuse");
    ASSERT_FALSE(acuse.isEmpty());
    // The saved file's name is "CancelXMLAcuse" followed by the document name, NOM7.
    EXPECT_EQ(lee(QDir(salida).filePath("CancelXMLAcuseNOM7.xml")), acuse)
        << "in the series' own folder";
    // The same acknowledgement is also kept in the database for the document.
    EXPECT_EQ(acuseGuardado("NOM", 7), QString::fromUtf8(acuse));
    // A code already final changes nothing and is only reported.
    prompt->answer(Answer::Ok);
    EXPECT_TRUE(muestra(cancellation::ProcesaEstatusDfacture(
                            db, respuesta("<a:codigo>100</a:codigo><a:estado>Vigente</a:estado>"),
                            "NOM7", "NOM", 7, "PASIVA", {}))
                    .ok());
    // The PASIVA report gives the document name and the state, separated by a CRLF.
    EXPECT_EQ(prompt->messages(), QStringList{"Comprobante: NOM7\r\nEstado: Vigente."});
    EXPECT_EQ(codigo("NOM", 7), "201");
    // A truncated envelope cannot be read and fails.
    EXPECT_FALSE(muestra(cancellation::ProcesaEstatusDfacture(db, "<s:Envelope", "NOM7", "NOM", 7,
                                                              "PASIVA", {}))
                     .ok());
    sinProblemas(*s);
}

}  // namespace
