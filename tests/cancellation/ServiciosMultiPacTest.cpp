// The receiver-side dispatchers against the local service: up to four attempts, stopping on
// success or on an HTTP 200; the series' own material when no approval is active; a malformed
// UUID refused before anything is sent or written.
#include <gtest/gtest.h>

#include <QDir>
#include <stdexcept>

#include "CancelacionPrueba.h"
#include "cancellation/ServiciosMultiPac.h"
#include "shell/Session.h"

namespace {

using namespace pruebacancelacion;
using platform::Answer;

// UUIDs that the scripted answers return as pending, accepted or related documents.
const QString kU1 = QStringLiteral("11111111-2222-4333-8444-555555555501");
const QString kU2 = QStringLiteral("11111111-2222-4333-8444-555555555502");

// The fixture adds nothing to BaseCancelacion.
class ServiciosMultiPac : public BaseCancelacion {};

// Exercises DespachaServicio on its own, with a callable that stands in for each attempt, so no
// service or fixture is needed.
TEST(DespachaServicio, StopsOnSuccessOrOnAnHttp200AndAfterFourAttempts) {
    // One attempt's outcome: whether it succeeded, and its HTTP status as text. Empty text reads
    // as 0.
    struct Intento {
        bool resultado;
        const char* estatus;
    };
    // Traced cases. "success at the third" gets 500, then 0, then success, so 3 attempts. "an
    // answer that is no success stops" ends on the 200 at attempt 2 and fails. 0 or 500 repeated
    // reaches the limit of 4.
    const struct {
        const char* caso;
        std::vector<Intento> intentos;  // what each attempt gives; the last repeats
        int esperados;
        bool resultado;
    } casos[] = {
        {"success at once", {{true, ""}}, 1, true},
        {"success at the third", {{false, "500"}, {false, ""}, {true, "200"}}, 3, true},
        {"an answer that is no success stops", {{false, "503"}, {false, "200"}}, 2, false},
        {"never answered", {{false, ""}}, 4, false},
        {"HTTP errors only", {{false, "500"}}, 4, false},
    };
    using R = cancellation::ResultadoServicio;
    for (const auto& c : casos) {
        int hechos = 0;
        // Picks entry min(attempts so far, size - 1), so the last entry repeats. A one-entry case
        // uses entry 0 on all four attempts.
        const R r = cancellation::DespachaServicio([&] {
            const Intento& i =
                c.intentos[std::min<size_t>(static_cast<size_t>(hechos), c.intentos.size() - 1)];
            ++hechos;
            R intento;
            // A success is Hecho. Anything else is Respondido, and then only the HTTP status
            // decides whether to try again.
            intento.estado = i.resultado ? R::Estado::Hecho : R::Estado::Respondido;
            intento.estatusHttp = QString::fromLatin1(i.estatus).toInt();
            // Each attempt adds one box numbered after itself. This lets the checks below see that
            // every attempt's boxes are kept, in order.
            intento.caja(QStringLiteral("intento %1").arg(hechos));
            return intento;
        });
        EXPECT_EQ(hechos, c.esperados) << c.caso;
        EXPECT_EQ(r.ok(), c.resultado) << c.caso;
        EXPECT_EQ(static_cast<int>(r.cajas.size()), hechos)
            << c.caso << ": every attempt's boxes, in order";
        EXPECT_EQ(r.cajas.back().texto, QStringLiteral("intento %1").arg(hechos)) << c.caso;
    }
    int hechos = 0;
    // The exception does not leave DespachaServicio: the result is not ok, and no second attempt
    // is made.
    EXPECT_FALSE(cancellation::DespachaServicio([&]() -> R {
                     ++hechos;
                     throw std::runtime_error("archivo ilegible");
                 }).ok());
    EXPECT_EQ(hechos, 1) << "a failure inside ends the dispatch";
}

TEST_F(ServiciosMultiPac, EachDispatcherAsksDfactureWithTheSeriesOwnMaterial) {
    // An approval row that is not in force is not used: its files do not even exist.
    inserta("APROBACION", {{"SERIE", "NOM"},
                           {"ANIOAPROB", "2024"},
                           {"NOAPROB", "1"},
                           {"ACTIVO", 0},
                           {"ARCHCERTIFCADO", "otro.cer"},
                           {"SELLO", "otra.key"},
                           {"CONTRAS", "b3Rybw"}});
    // Answers the local server gives at the HTTP level. falla makes it answer with HTTP 500, the
    // status the last case's message reports.
    const QJsonObject respuesta{{"tipo", "cancelacion"}};
    const QJsonObject falla{{"tipo", "500"}};
    const QJsonArray relacionados{QJsonObject{{"RfcEmisor", "AAA010101AAA"}, {"Uuid", kU1}}};
    // Per case: the operation, the HTTP-level answers, the scripted payloads, and the requests,
    // result and messages expected.
    const struct {
        const char* caso;
        const char* operacion;  // "pendientes", "aceptacion", "relacionados"
        QJsonArray respuestas;  // the service's answers in order (the last repeats)
        QJsonObject guion;
        int peticiones;
        bool resultado;
        QStringList mensajes;
    } casos[] = {
        {"pending requests answered at once",
         "pendientes",
         {respuesta},
         {{"ConsultarPendientesCFDI",
           QJsonArray{QJsonObject{{"codigo", "1100"}, {"uuids", QJsonArray{kU1}}}}}},
         1,
         true,
         {}},
        {"an acceptance answered at once",
         "aceptacion",
         {respuesta},
         {{"AceptacionRechazoCFDI",
           QJsonArray{QJsonObject{
               {"codigo", "1000"},
               {"items", QJsonArray{QJsonObject{{"codigo", "1000"}, {"uuid", kU2}}}}}}}},
         1,
         true,
         {}},
        {"related documents after two HTTP errors",
         "relacionados",
         {falla, falla, respuesta},
         {{"ConsultarRelacionadosCFDI",
           QJsonArray{QJsonObject{{"codigo", "2000"}, {"hijos", relacionados}}}}},
         3,
         true,
         {}},
        {"related documents the PAC does not have: one attempt",
         "relacionados",
         {respuesta},
         {{"ConsultarRelacionadosCFDI", QJsonArray{QJsonObject{{"codigo", "2001"}}}}},
         1,
         false,
         {"No existen documentos relacionados al Folio Fiscal '" + kUuid + "'"}},
        {"related documents never served",
         "relacionados",
         {falla},
         {},
         4,
         false,
         {"El PAC DFACTURE no respondió a la consulta tras 4 intentos. Estado HTTP: 500"}},
    };
    // Each case builds a fresh service that expects kU2 accepted and nothing rejected. The
    // database is kept from case to case.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QJsonObject esperado = esperadoDfacture(kUuid, "1500");
        esperado["aceptacion"] = kU2;
        esperado["rechazo"] = "";
        pruebapac::ServidorPac s("CANCELACION", {{"dfacture", esperado}, {"guion", c.guion}},
                                 c.respuestas, pruebapac::carpetaCa());
        configuraDfacture(s);
        prompt->clear();
        // One Ok for each message the case expects.
        for (int i = 0; i < c.mensajes.size(); ++i) prompt->answer(Answer::Ok);
        const QString op = QString::fromLatin1(c.operacion);
        bool r = false;
        if (op == "pendientes")
            r = muestra(cancellation::ConsultaPendientesMultiPac(db, "EKU9003173C9", {})).ok();
        else if (op == "aceptacion")
            r = muestra(cancellation::AceptacionRechazoMultiPac(db, "EKU9003173C9", kU2,
                                                                "Aceptacion", {}))
                    .ok();
        else
            r = muestra(cancellation::ConsultaRelacionadosMultiPac(db, "EKU9003173C9", kUuid, {}))
                    .ok();
        EXPECT_EQ(r, c.resultado);
        EXPECT_EQ(prompt->messages(), c.mensajes);
        const auto peticiones = s.peticiones();
        // Traced counts: 3 for two 500s and then a success, and 4 when every attempt gets a 500.
        // Only 1 for code 2001, because its HTTP 200 ends the retries even though it is a failure.
        EXPECT_EQ(static_cast<int>(peticiones.size()), c.peticiones);
        // The service checks the account, the action and the CLAFIEL certificate, key and password.
        for (const auto& p : peticiones)
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
    }
    // The results of all cases together: one pending row from the first case, kU2 accepted by the
    // second, and kU1 related to kUuid by the third.
    EXPECT_EQ(uno("SELECT COUNT(*) FROM PPENDIENTES"), "1");
    EXPECT_EQ(uno("SELECT STATUS FROM ARECHAZO WHERE UUID = ?", {kU2}), "Aceptación");
    EXPECT_EQ(uno("SELECT UUIDREL FROM CRELACIONADO WHERE UUID = ?", {kUuid}), kU1);
}

// The service is given the DFACTURE expectation but no script. Nothing should reach it anyway.
TEST_F(ServiciosMultiPac, AUuidThatIsNotTheSatsFormIsRefusedBeforeAnythingIsSent) {
    auto s = servicios({{"dfacture", esperadoDfacture(kUuid, "1500")}});
    configuraDfacture(*s);
    const QString refusal =
        "El Folio Fiscal que esta Ingresando, No cuenta con el Patrón recomendado por el SAT.";
    // A relative path, an empty string, a UUID followed by parent-directory steps, and a UUID
    // whose last group is one digit short and ends in a newline.
    for (const char* uuid : {"../x", "", "6F0B8C1A-3D2E-4F5A-9B7C-1E2D3C4B5A69/../y",
                             "6F0B8C1A-3D2E-4F5A-9B7C-1E2D3C4B5A6\n"}) {
        prompt->clear();
        // Two Oks, one for the refusal from each dispatcher.
        prompt->answer(Answer::Ok).answer(Answer::Ok);
        EXPECT_FALSE(
            muestra(cancellation::ConsultaRelacionadosMultiPac(db, "EKU9003173C9", uuid, {})).ok())
            << uuid;
        EXPECT_FALSE(muestra(cancellation::AceptacionRechazoMultiPac(db, "EKU9003173C9", uuid,
                                                                     "Rechazo", {}))
                         .ok())
            << uuid;
        // Both dispatchers refuse with the same SAT-pattern message.
        EXPECT_EQ(prompt->messages(), (QStringList{refusal, refusal}));
    }
    // No request was sent and nothing was written: no file in the output folder or its parent, and
    // no row in ARECHAZO or CRELACIONADO.
    EXPECT_TRUE(s->peticiones().empty());
    EXPECT_TRUE(QDir(salida).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(salida + "/..").entryList({"x", "y"}).isEmpty());
    EXPECT_EQ(uno("SELECT COUNT(*) FROM ARECHAZO"), "0");
    EXPECT_EQ(uno("SELECT COUNT(*) FROM CRELACIONADO"), "0");
}

TEST_F(ServiciosMultiPac, WhatIsMissingIsSaidOnceAndNothingIsSent) {
    auto s = servicios({{"dfacture", esperadoDfacture(kUuid, "1500")}});
    configuraDfacture(*s);
    prompt->answer(Answer::Ok);
    // An RFC made of a single space counts as missing, and the query is refused before any
    // attempt.
    EXPECT_FALSE(muestra(cancellation::ConsultaPendientesMultiPac(db, " ", {})).ok());
    EXPECT_EQ(prompt->messages(),
              QStringList{"La empresa no tiene RFC registrado; no se envió la consulta."});
    // The branch's series without its key file: one message, not one per attempt.
    QFile::remove(QDir(datos).filePath("EKU9003173C9.key"));
    // Only the message for the missing key file is expected from this point.
    prompt->clear();
    prompt->answer(Answer::Ok);
    EXPECT_FALSE(
        muestra(cancellation::ConsultaRelacionadosMultiPac(db, "EKU9003173C9", kUuid, {})).ok());
    // Although the dispatcher could make four attempts, the missing key file is reported once.
    EXPECT_EQ(prompt->messages().size(), 1);
    // Neither call sent anything to the service.
    EXPECT_TRUE(s->peticiones().empty());
}

}  // namespace
