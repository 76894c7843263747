// The SAT status query against the local status service: the printed expression, the three
// rules, the boxes, and a service that cannot be reached.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "CancelacionPrueba.h"
#include "cancellation/ConsultaEstatusSAT.h"
#include "shell/Session.h"
#include "support/FallaPrueba.h"

namespace {

using namespace pruebacancelacion;
using platform::Answer;
using platform::Icon;

// The success word every scripted answer below carries in CodigoEstatus, so that the cases differ
// only in state, cancellation status and cancellable word.
const QString kExito = QStringLiteral("S - Comprobante obtenido satisfactoriamente.");

// Builds one scripted answer of the status service. EsCancelable is empty unless it is given:
// estadoSat("Vigente", "") is a document in force with neither a cancellation status nor a
// cancellable word.
QJsonObject estadoSat(const QString& estado, const QString& estatus,
                      const QString& cancelable = {}) {
    return {{"CodigoEstatus", kExito},
            {"Estado", estado},
            {"EstatusCancelacion", estatus},
            {"EsCancelable", cancelable}};
}

// Fixture for the status query. It seeds a stamped receipt with a chosen cancellation code and
// reads back the code of its request row.
class ConsultaSat : public BaseCancelacion {
protected:
    // A receipt whose code (and its request's) is `guardado`; nullopt stores Null.
    void documento(long long folio, const std::optional<QString>& guardado) {
        // Stamps the receipt first, so that the DATOSELECTRONICA row exists for the UPDATE below
        // to change.
        timbrado("NOM", folio, kUuid);
        // An empty QVariant binds as SQL Null. This is how a nullopt case stores a missing code,
        // which differs from an empty string.
        const QVariant valor = guardado ? QVariant(*guardado) : QVariant();
        ejecuta(
            "UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = ? WHERE SERIE = 'NOM' AND FOLIO = ?",
            {valor, folio});
        // The request row (PARTIDA 1) gets the same code, so both tables start equal and a test
        // can check that the query moves both.
        inserta("CANCELACION",
                {{"SERIE", "NOM"}, {"FOLIO", folio}, {"PARTIDA", 1}, {"CodigoCancelacion", valor}});
    }
    QString codigoSolicitud(long long folio) {
        // COALESCE turns Null into the text "<null>", so that EXPECT_EQ can tell a null code from
        // an empty one.
        return uno(
            "SELECT COALESCE(CODIGOCANCELACION, '<null>') FROM CANCELACION WHERE SERIE = 'NOM' AND "
            "FOLIO = ?",
            {folio});
    }
};

// Each case gets its own folio, from 10 upward. It seeds a stored code, has the service answer
// with a state and status, and checks the code in both tables and CANCELADA after one MASIVO
// query.
TEST_F(ConsultaSat, RulesABAndCSettleTheStoredCode) {
    const struct {
        const char* caso;
        std::optional<QString> guardado;
        const char* estado;
        const char* estatus;
        const char* codigo;
        const char* cancelada;
        // With a negative value the loop leaves the request's CUANDO as documento inserted it.
        int horas = -1;  // since the request was recorded; none when negative
    } casos[] = {
        {"A: sin código y Cancelado", QString(""), "Cancelado", "", "201", "1"},
        {"A: en proceso 211 y Cancelado", QString("211"), "Cancelado", "", "201", "1"},
        {"A: en proceso 214 y Cancelado", QString("214"), "Cancelado", "", "201", "1"},
        // The SAT's word is final over what a refused or failed later send left.
        {"A: un rechazo del PAC y Cancelado", QString("300"), "Cancelado",
         "Cancelado con aceptación", "201", "1"},
        {"A: UUID no aplicable y Cancelado", QString("203"), "Cancelado", "", "201", "1"},
        {"A: sin respuesta legible y Cancelado", QString("No se pudo cancelar"), "Cancelado", "",
         "201", "1"},
        {"A no toca un código nulo", std::nullopt, "Cancelado", "", "<null>", "0"},
        // A send cut short after storing its 201 or 202 left CANCELADA unset: the SAT's word
        // settles it, the code kept; any other word leaves it.
        {"A asienta un 201 sin CANCELADA", QString("201"), "Cancelado", "", "201", "1"},
        {"A asienta un 202 sin CANCELADA", QString("202"), "Cancelado", "", "202", "1"},
        {"un 201 sin CANCELADA y Vigente", QString("201"), "Vigente", "", "201", "0"},
        {"B: 211 vigente sin proceso", QString("211"), "Vigente", "", "", "0"},
        {"B: 214 vigente rechazada", QString("214"), "Vigente", "Solicitud rechazada", "", "0"},
        {"B no toca un código vacío", QString(""), "Vigente", "", "", "0"},
        // The receiver has 72 hours to answer: meanwhile "Vigente" without a status is the service
        // lagging.
        {"B espera al receptor", QString("211"), "Vigente", "", "211", "0", 1},
        {"B espera al receptor casi 72 h", QString("214"), "Vigente", "", "214", "0", 71},
        {"B pasado el plazo del receptor", QString("211"), "Vigente", "", "", "0", 73},
        {"B una solicitud rechazada no espera", QString("211"), "Vigente", "Solicitud rechazada",
         "", "0", 1},
        {"A cancela en el plazo", QString("211"), "Cancelado", "", "201", "1", 1},
        {"C: un error del PAC en proceso", QString("203"), "Vigente", "En proceso", "211", "0"},
        {"C: nulo en proceso", std::nullopt, "Vigente", "En proceso", "211", "0"},
        {"C: 211 en proceso", QString("211"), "Vigente", "En proceso", "211", "0"},
    };
    // One scripted answer per case, which the service hands out in order, so the n-th query gets
    // the n-th case's answer; reordering the loop or the table breaks the pairing.
    QJsonArray guion;
    for (const auto& c : casos)
        guion.append(estadoSat(c.estado, c.estatus, "Cancelable sin aceptación"));
    // Every query must carry this expression: the issuer's RFC, kRfcTrabajador, timbrado's default
    // total 1500 written as 1500.00, and kUuid. A mismatch shows up in the request's problemas,
    // which are checked at the end.
    auto s =
        servicios({{"sat", esperadoSat("?re=EKU9003173C9&rr=NUPJ800101AB1&tt=1500.00&id=" + kUuid)},
                   {"guion", QJsonObject{{"Consulta", guion}}}});
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    long long folio = 10;
    const QDateTime ahora = QDateTime::currentDateTime();
    for (const auto& c : casos) {
        documento(folio, c.guardado);
        // Backdates the request. With horas 73, CUANDO becomes now minus 262800 seconds, which is
        // past the receiver's 72 hours, so rule B clears 211 instead of keeping it.
        if (c.horas >= 0)
            ejecuta("UPDATE CANCELACION SET CUANDO = ? WHERE SERIE = 'NOM' AND FOLIO = ?",
                    {ahora.addSecs(-3600LL * c.horas), folio});
        EXPECT_TRUE(
            muestra(cancellation::ConsultaEstatusSAT(db, "NOM", folio, "MASIVO", {})).respondio())
            << c.caso;
        // The document's code and the request row's code must both end as the case expects.
        EXPECT_EQ(codigo("NOM", folio), c.codigo) << c.caso;
        EXPECT_EQ(codigoSolicitud(folio), c.codigo) << c.caso;
        EXPECT_EQ(cancelada("NOM", folio), c.cancelada) << c.caso;
        ++folio;
    }
    // In MASIVO mode no case raises a box, not even those that change the code.
    EXPECT_TRUE(prompt->shown().empty()) << "MASIVO shows no answer";
    const auto peticiones = s->peticiones();
    // One request per case shows that each query reached the service exactly once.
    ASSERT_EQ(peticiones.size(), std::size(casos));
    for (const auto& p : peticiones)
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
}

TEST_F(ConsultaSat, TotalsAreSentWithTwoToSixDecimals) {
    EXPECT_EQ(cancellation::TotalExpresion(platform::Decimal(1500)), "1500.00");
    EXPECT_EQ(cancellation::TotalExpresion(*platform::Decimal::parse("1234.5")), "1234.50");
    EXPECT_EQ(cancellation::TotalExpresion(*platform::Decimal::parse("12.3456789")), "12.345679");
    EXPECT_EQ(cancellation::TotalExpresion(platform::Decimal(0)), "0.00");

    // The stored total keeps the four decimals of its money column, and all four are sent.
    timbrado("NOM", 8, kUuid, "12.3457");
    // The stored total 12.3457 must arrive exactly so, with its four decimals neither padded nor
    // cut to two.
    auto s =
        servicios({{"sat", esperadoSat("?re=EKU9003173C9&rr=NUPJ800101AB1&tt=12.3457&id=" + kUuid)},
                   {"guion", QJsonObject{{"Consulta", QJsonArray{estadoSat("Vigente", "")}}}}});
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    EXPECT_TRUE(muestra(cancellation::ConsultaEstatusSAT(db, "NOM", 8, "MASIVO", {})).respondio());
    // A single query, and a clean one, proves that the expression matched.
    ASSERT_EQ(s->peticiones().size(), 1u);
    EXPECT_TRUE(s->peticiones()[0].problemas.isEmpty())
        << s->peticiones()[0].problemas.join(", ").toStdString();
}

// The six scripted answers pair with the six calls below in order: Vigente with a cancellable
// word, an empty state, an N - 602 refusal, an HTML page with HTTP 200, an HTML page with 500, and
// unreadable bytes with 502.
TEST_F(ConsultaSat, PasivaShowsTheAnswerAndFailuresShowInBothModes) {
    timbrado("NOM", 7, kUuid);
    auto s = servicios(
        {{"guion",
          QJsonObject{
              {"Consulta",
               QJsonArray{estadoSat("Vigente", "", "Cancelable sin aceptación"), estadoSat("", ""),
                          QJsonObject{{"CodigoEstatus", "N - 602: Comprobante no encontrado."}},
                          QJsonObject{{"tipo", "html"}},
                          QJsonObject{{"tipo", "html"}, {"http", 500}},
                          QJsonObject{{"tipo", "basura"}, {"http", 502}}}}}}});
    const QString direccion = s->direccion("/ConsultaCFDIService.svc?wsdl");
    apuntaSat(direccion);
    // One Ok for each of the six boxes the calls raise, so that no box goes unanswered.
    for (int i = 0; i < 6; ++i) prompt->answer(Answer::Ok);
    EXPECT_TRUE(muestra(cancellation::ConsultaEstatusSAT(db, "NOM", 7, "PASIVA", {})).respondio());
    EXPECT_TRUE(muestra(cancellation::ConsultaEstatusSAT(db, "NOM", 7, "PASIVA", {})).respondio());
    EXPECT_TRUE(muestra(cancellation::ConsultaEstatusSAT(db, "NOM", 7, "MASIVO", {})).respondio());
    // An answer that cannot be read names the service and its HTTP status.
    EXPECT_TRUE(muestra(cancellation::ConsultaEstatusSAT(db, "NOM", 7, "MASIVO", {})).respondio());
    EXPECT_TRUE(muestra(cancellation::ConsultaEstatusSAT(db, "NOM", 7, "PASIVA", {})).respondio());
    EXPECT_TRUE(muestra(cancellation::ConsultaEstatusSAT(db, "NOM", 7, "MASIVO", {})).respondio());
    // %1 takes the HTTP status. In the readable-page case with 200 the message ends with "no trae
    // el estatus del documento."
    const QString ilegible = "El servicio de estatus del SAT (" + direccion +
                             ") respondió HTTP %1 sin una "
                             "respuesta que se pueda leer: ";
    const QString error = "El servicio de estatus del SAT (" + direccion +
                          ") respondió con una página de error "
                          "(HTTP %1) en lugar del estatus del documento.";
    // Six messages: the two PASIVA answers, plus the refusal and the three unreadable answers,
    // which show whatever the mode.
    ASSERT_EQ(prompt->messages().size(), 6);
    EXPECT_EQ(prompt->messages(),
              (QStringList{"Comprobante: " + kUuid +
                               "\r\nEstado: Vigente.\r\nInformacion del comprobante: "
                               "Cancelable sin aceptación.",
                           "Comprobante: " + kUuid,
                           "Ocurrieron problemas al consultar los documentos pendientes: N - 602: "
                           "Comprobante no encontrado.",
                           ilegible.arg(200) + "no trae el estatus del documento.", error.arg(500),
                           error.arg(502)}));
    EXPECT_EQ(prompt->shown()[0].icon, Icon::Information);
    // The N - 602 refusal, the third box, is shown as Critical, while the first answer was
    // Information.
    EXPECT_EQ(prompt->shown()[2].icon, Icon::Critical);
    // None of the six answers touched the stored empty code.
    EXPECT_EQ(codigo("NOM", 7), "");
}

// The port is closed, and CancelacionIntentos caps the attempts at 3. The query must give up in
// under 10000 ms with a single box.
TEST_F(ConsultaSat, AnUnreachableServiceIsAskedABoundedNumberOfTimes) {
    timbrado("NOM", 7, kUuid);
    // Stores 211 so that the test can check that a query with no answer leaves the code alone.
    ejecuta("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '211' WHERE SERIE = 'NOM'");
    ajuste("CancelacionIntentos", "3");
    apuntaSat(QStringLiteral("https://127.0.0.1:%1/ConsultaCFDIService.svc?wsdl")
                  .arg(pruebapac::puertoCerrado()));
    prompt->answer(Answer::Ok);
    QElapsedTimer reloj;
    reloj.start();
    const auto estatus = muestra(cancellation::ConsultaEstatusSAT(db, "NOM", 7, "MASIVO", {}));
    // With no answer, respondio() is false and mensaje names the lost connection.
    EXPECT_FALSE(estatus.respondio());
    EXPECT_LT(reloj.elapsed(), 10000);
    ASSERT_EQ(prompt->messages().size(), 1);
    EXPECT_TRUE(prompt->messages()[0].startsWith(
        "No se pudo consultar el estatus del documento NOM7 en el SAT"));
    EXPECT_EQ(codigo("NOM", 7), "211");
    EXPECT_EQ(estatus.mensaje, "Sin conexión a internet");
}

TEST_F(ConsultaSat, WithoutTheDocumentsDataNothingIsSent) {
    // No script is given: any request that did reach the service would show in peticiones, checked
    // at the end.
    auto s = servicios({});
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    // No document, no DATOSELECTRONICA: false, silent.
    EXPECT_FALSE(
        muestra(cancellation::ConsultaEstatusSAT(db, "NOM", 99, "PASIVA", {})).respondio());
    // Folio 99 has no receipt, and the call is silent in PASIVA mode too.
    EXPECT_TRUE(prompt->shown().empty());
    // A series that is not registered as written is reported.
    timbrado("NOM", 7, kUuid);
    prompt->answer(Answer::Ok);
    // The series "nom" in lower case is not taken as NOM. The call reports it in a box and sends
    // nothing.
    EXPECT_FALSE(muestra(cancellation::ConsultaEstatusSAT(db, "nom", 7, "PASIVA", {})).respondio());
    EXPECT_EQ(
        prompt->messages(),
        QStringList{
            "La serie nom no está registrada; no se consultó el estatus del documento en el SAT."});
    EXPECT_TRUE(s->peticiones().empty());
}

// The rules' writes are one: when the last of them fails, the code in both tables and CANCELADA
// stay as they were, and so does the unanswered mark.
TEST_F(ConsultaSat, AFailingLastStatementLeavesEverythingAsItWas) {
    documento(7, QString("211"));
    ejecuta("UPDATE DATOSELECTRONICA SET CANCELACIONSINRESPUESTA = 1 WHERE FOLIO = 7");
    QString error;
    // Makes every update of CANCELADA in NOMINAS fail with "disco lleno". CANCELADA is the last
    // write of the rules, so the earlier writes must be undone with it.
    ASSERT_TRUE(test::creaFalla(db, "sin_cancelada", "UPDATE OF CANCELADA", "NOMINAS",
                                "disco lleno", &error))
        << error.toStdString();
    auto s =
        servicios({{"guion", QJsonObject{{"Consulta", QJsonArray{estadoSat("Cancelado", "")}}}}});
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    prompt->answer(Answer::Ok);
    // respondio() stays true, because the service did answer; only the saving failed, and that is
    // reported in a box.
    EXPECT_TRUE(muestra(cancellation::ConsultaEstatusSAT(db, "NOM", 7, "MASIVO", {})).respondio());
    ASSERT_EQ(prompt->messages().size(), 1);
    EXPECT_TRUE(prompt->messages()[0].startsWith(
        "No se pudo guardar el estatus del SAT del documento NOM7: "));
    EXPECT_TRUE(prompt->messages()[0].contains("disco lleno"))
        << prompt->messages()[0].toStdString();
    // The code in both tables, CANCELADA and the unanswered mark all keep their values from before
    // the query.
    EXPECT_EQ(codigo("NOM", 7), "211");
    EXPECT_EQ(codigoSolicitud(7), "211");
    EXPECT_EQ(cancelada("NOM", 7), "0");
    EXPECT_EQ(uno("SELECT CANCELACIONSINRESPUESTA FROM DATOSELECTRONICA WHERE FOLIO = 7"), "1");

    // Once the table takes it, the same answer settles all of it.
    ASSERT_TRUE(test::quitaFalla(db, "sin_cancelada", "NOMINAS", &error)) << error.toStdString();
    // With the fault removed, the query settles the receipt as Cancelado: code 201 in both tables,
    // CANCELADA 1 and the mark cleared.
    EXPECT_TRUE(muestra(cancellation::ConsultaEstatusSAT(db, "NOM", 7, "MASIVO", {})).respondio());
    EXPECT_EQ(codigo("NOM", 7), "201");
    EXPECT_EQ(codigoSolicitud(7), "201");
    EXPECT_EQ(cancelada("NOM", 7), "1");
    EXPECT_EQ(uno("SELECT CANCELACIONSINRESPUESTA FROM DATOSELECTRONICA WHERE FOLIO = 7"), "0");
}

// The unanswered-request mark: kept while the SAT may not have seen the request yet, cleared when
// nothing is left in doubt: an outcome shown, a document the SAT will not cancel, or one still in
// force past the request's 72 hours. A request without a time keeps it (its term cannot be told).
TEST_F(ConsultaSat, TheMarkStaysOnlyWhileTheRequestMayBeUnseen) {
    // Folios from 40 upward. Each starts with an empty code and the unanswered mark set. After one
    // MASIVO query the case gives the expected mark and code.
    const struct {
        const char* caso;
        const char* estado;
        const char* estatus;
        const char* cancelable;
        // Hours since the request was recorded; a negative value leaves CUANDO as inserted. Both
        // 71 and 73 are checked, so the cut-off at 72 hours is pinned down.
        int horas;  // since the request was recorded; none when negative
        const char* marca;
        const char* codigo;
    } casos[] = {
        {"vigente sin estatus, 1 h", "Vigente", "", "Cancelable sin aceptación", 1, "1", ""},
        {"vigente sin estatus, 71 h", "Vigente", "", "Cancelable con aceptación", 71, "1", ""},
        {"vigente sin estatus, sin hora", "Vigente", "", "Cancelable sin aceptación", -1, "1", ""},
        {"vigente sin estatus, 73 h", "Vigente", "", "Cancelable sin aceptación", 73, "0", ""},
        {"no cancelable, 1 h", "Vigente", "", "No cancelable", 1, "0", ""},
        {"no cancelable, sin hora", "Vigente", "", "No cancelable", -1, "0", ""},
        {"solicitud rechazada", "Vigente", "Solicitud rechazada", "Cancelable con aceptación", 1,
         "0", ""},
        {"en proceso", "Vigente", "En proceso", "Cancelable con aceptación", 1, "0", "211"},
        {"cancelado", "Cancelado", "", "Cancelable sin aceptación", 1, "0", "201"},
    };
    QJsonArray guion;
    // Answers are handed out in the table's order, one per folio.
    for (const auto& c : casos) guion.append(estadoSat(c.estado, c.estatus, c.cancelable));
    auto s = servicios({{"guion", QJsonObject{{"Consulta", guion}}}});
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    long long folio = 40;
    const QDateTime ahora = QDateTime::currentDateTime();
    for (const auto& c : casos) {
        // An empty code, so only "En proceso" (211) and "Cancelado" (201) are expected to write a
        // code; every other case leaves it empty.
        documento(folio, QString(""));
        // The mark is set before each query, so that each case shows whether the query kept it or
        // cleared it.
        ejecuta(
            "UPDATE DATOSELECTRONICA SET CANCELACIONSINRESPUESTA = 1 WHERE SERIE = 'NOM' AND FOLIO "
            "= ?",
            {folio});
        if (c.horas >= 0)
            ejecuta("UPDATE CANCELACION SET CUANDO = ? WHERE SERIE = 'NOM' AND FOLIO = ?",
                    {ahora.addSecs(-3600LL * c.horas), folio});
        EXPECT_TRUE(
            muestra(cancellation::ConsultaEstatusSAT(db, "NOM", folio, "MASIVO", {})).respondio())
            << c.caso;
        EXPECT_EQ(uno("SELECT CANCELACIONSINRESPUESTA FROM DATOSELECTRONICA WHERE SERIE = 'NOM' "
                      "AND FOLIO = ?",
                      {folio}),
                  c.marca)
            << c.caso;
        EXPECT_EQ(codigo("NOM", folio), c.codigo) << c.caso;
        ++folio;
    }
    EXPECT_TRUE(prompt->shown().empty());
}

}  // namespace
