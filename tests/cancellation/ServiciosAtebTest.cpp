// ATEB's receiver-side queries against the local service: the signed related-documents query,
// which xmlsec1 accepts, and the pending requests.
#include <gtest/gtest.h>

#include "CancelacionPrueba.h"
#include "cancellation/ServiciosAteb.h"
#include "shell/Session.h"

namespace {

using namespace pruebacancelacion;
using platform::Answer;

const QString kU1 = QStringLiteral("11111111-2222-4333-8444-555555555501");
const QString kU2 = QStringLiteral("11111111-2222-4333-8444-555555555502");

// Fixture for the ATEB tests. It adds a helper that points the ATEB settings at the local service,
// and a helper that reads a query's rows back as text.
class ServiciosAteb : public BaseCancelacion {
protected:
    // Builds the local service from the ATEB expectation for kUuid and the given script of
    // answers. It then writes two settings: the ATEB cancellation-services address, pointed at the
    // service's asmx path, and the forwarding PAC's RFC. The returned service records every
    // request it receives.
    std::unique_ptr<pruebapac::ServidorPac> con(const QJsonObject& guion) {
        QJsonObject esperado = esperadoAteb(kUuid);
        // Same RFC as the RfcPacEnviaSolicitud setting below, so the RFC placed in the request
        // agrees with what the service is told to expect.
        esperado["rfcPac"] = "PAC010101AB1";
        auto s = servicios({{"ateb", esperado}, {"guion", guion}});
        configuraAteb(*s);
        ajuste("AtebDireccionServiciosCancelacion",
               s->direccion("/CancelacionServices/CancelacionServices.asmx"));
        ajuste("RfcPacEnviaSolicitud", "PAC010101AB1");
        return s;
    }
    // Runs the query and turns each row into its columns' text joined with '|'. For example, a row
    // (2000, uuid, uuidrel) becomes "2000|uuid|uuidrel". A query with no rows gives an empty list.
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
};

TEST_F(ServiciosAteb, TheSignedRelatedDocumentsQueryIsAcceptedAndItsAnswerStored) {
    // Two scripted answers, taken one per request in order. The first has code 2000 with two
    // children and one parent. The second has code 2001.
    auto s = con(
        {{"ConsultaRelacionados",
          QJsonArray{
              QJsonObject{
                  {"clave", "2000"},
                  {"hijos", QJsonArray{QJsonObject{{"RfcEmisor", "AAA010101AAA"}, {"Uuid", kU1}},
                                       QJsonObject{{"RfcEmisor", "EKU9003173C9"}, {"Uuid", kU2}}}},
                  {"padres",
                   QJsonArray{QJsonObject{{"RfcEmisor", "EKU9003173C9"}, {"Uuid", kUuidNuevo}}}}},
              QJsonObject{{"clave", "2001"}}}}});
    // Signing the query for series CONS, folio 1, writes RelCONS1.xml in the output folder.
    const auto solicitud =
        muestra(cancellation::GeneraXMLConsultaRelacionadosFirmado(db, "CONS", 1, kUuid));
    // On failure, prints whatever the prompt collected, so the reason for the refusal shows up in
    // the test output.
    ASSERT_TRUE(solicitud.ok) << prompt->messages().join('\n').toStdString();
    EXPECT_EQ(solicitud.ruta, QDir(salida).filePath("RelCONS1.xml"));
    const auto relacionados =
        muestra(cancellation::ConsultaRelacionadosAteb(db, solicitud, kUuid, {}));
    EXPECT_TRUE(relacionados.ok());
    EXPECT_EQ(relacionados.estatusHttp, 200);
    // The signed request file is removed once the query has been sent.
    EXPECT_FALSE(QFile::exists(solicitud.ruta));
    // Each child and each parent becomes one row. RELACIONADOS and STATUS both hold the answer's
    // code, and TIPORELACIONADO says HIJO or PADRE.
    EXPECT_EQ(filas("SELECT RELACIONADOS, UUID, UUIDREL, RFCEMISOR, STATUS, TIPORELACIONADO FROM "
                    "CRELACIONADO"),
              (QStringList{"2000|" + kUuid + "|" + kU1 + "|AAA010101AAA|2000|HIJO",
                           "2000|" + kUuid + "|" + kU2 + "|EKU9003173C9|2000|HIJO",
                           "2000|" + kUuid + "|" + kUuidNuevo + "|EKU9003173C9|2000|PADRE"}));
    // The acknowledgement saved as RelAcuse<uuid>.xml equals the one the service recorded for its
    // first ConsultaRelacionados answer.
    EXPECT_EQ(lee(QDir(salida).filePath("RelAcuse" + kUuid + ".xml")),
              recibido(*s, "ConsultaRelacionados_0.acuse"));

    // Queues one Ok for the message box that the 2001 answer raises.
    prompt->answer(Answer::Ok);
    const auto otra =
        muestra(cancellation::GeneraXMLConsultaRelacionadosFirmado(db, "CONS", 2, kUuid));
    ASSERT_TRUE(otra.ok);
    EXPECT_FALSE(muestra(cancellation::ConsultaRelacionadosAteb(db, otra, kUuid, {})).ok());
    EXPECT_EQ(prompt->messages(),
              QStringList{"No existen documentos relacionados al Folio Fiscal '" + kUuid + "'"});
    // The 2001 answer leaves the three rows from the first answer in place.
    EXPECT_EQ(filas("SELECT COUNT(*) FROM CRELACIONADO"), QStringList{"3"});
    for (const auto& p : s->peticiones())
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
    // Copies the requests the service received under the name ateb_relacionados.
    copiaSolicitudes(*s, QStringLiteral("ateb_relacionados"));
}

TEST_F(ServiciosAteb, AUuidThatNamesAFileIsRefusedAndNothingIsWritten) {
    // Three UUIDs are tried: a relative path, a well-formed UUID followed by parent-directory
    // steps, and an empty string.
    for (const char* uuid : {"../x", "6F0B8C1A-3D2E-4F5A-9B7C-1E2D3C4B5A69/../../y", ""}) {
        // The prompt is cleared on each pass, so exactly one refusal message is expected per UUID.
        prompt->clear();
        prompt->answer(Answer::Ok);
        EXPECT_FALSE(
            muestra(cancellation::GeneraXMLConsultaRelacionadosFirmado(db, "CONS", 1, uuid)).ok)
            << uuid;
        EXPECT_EQ(prompt->messages(), QStringList{"El Folio Fiscal que esta Ingresando, No cuenta "
                                                  "con el Patrón recomendado por el SAT."});
    }
    // No file in the output folder, and no x or y in its parent folder, which the path-like UUIDs
    // would otherwise have named.
    EXPECT_TRUE(QDir(salida).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(salida + "/..").entryList({"x", "y"}).isEmpty());
}

TEST_F(ServiciosAteb, PendingRequestsReplaceTheListAndTheAnswerIsKept) {
    // A stale row that must disappear, showing that the answer replaces the list instead of adding
    // to it.
    inserta("PPENDIENTES", {{"UUID", "VIEJO"}, {"RESPUESTA", ""}, {"STATUS", "Pendientes"}});
    // Three answers in order: 1100 with two UUIDs, 1101 with none, and error code 300 with its
    // message.
    auto s =
        con({{"PeticionesPendientes",
              QJsonArray{QJsonObject{{"CodEstatus", "1100"}, {"uuids", QJsonArray{kU1, kU2}}},
                         QJsonObject{{"CodEstatus", "1101"}},
                         QJsonObject{{"CodigoError", "300"}, {"Mensaje", "Usuario inválido"}}}}});
    EXPECT_TRUE(muestra(cancellation::PeticionesPendientesAteb(db, "EKU9003173C9", {})).ok());
    // VIEJO is gone. Each listed UUID is stored with RESPUESTA set to the answer's code, 1100.
    EXPECT_EQ(filas("SELECT UUID, RESPUESTA, STATUS FROM PPENDIENTES"),
              (QStringList{kU1 + "|1100|Pendientes", kU2 + "|1100|Pendientes"}));
    EXPECT_EQ(lee(QDir(salida).filePath("PPendAcusePP0.xml")),
              recibido(*s, "PeticionesPendientes_0.acuse"));
    // One Ok for each of the next two calls, which answer with a message instead of rows.
    prompt->answer(Answer::Ok).answer(Answer::Ok);
    // Both the 1101 answer and the error answer still return ok. They are reported through the
    // prompt instead.
    EXPECT_TRUE(muestra(cancellation::PeticionesPendientesAteb(db, "EKU9003173C9", {})).ok());
    EXPECT_TRUE(muestra(cancellation::PeticionesPendientesAteb(db, "EKU9003173C9", {})).ok());
    // The error text joins the code and the message with a CRLF.
    EXPECT_EQ(prompt->messages(),
              (QStringList{
                  "No se encontraron peticiones pendientes",
                  "Error al Procesar la Petición: Detalles: 300\r\n Mensaje: Usuario inválido"}));
    for (const auto& p : s->peticiones())
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
}

// Without the forwarding PAC's RFC the SAT would not take the query: refused, nothing written or
// sent.
TEST_F(ServiciosAteb, ARelatedDocumentsQueryWithoutTheForwardingPacsRfcIsRefused) {
    // An empty script: the service has nothing to answer with.
    auto s = con({});
    // A single space counts as a missing RFC.
    ajuste("RfcPacEnviaSolicitud", " ");
    prompt->answer(Answer::Ok);
    EXPECT_FALSE(
        muestra(cancellation::GeneraXMLConsultaRelacionadosFirmado(db, "CONS", 1, kUuid)).ok);
    // Exactly one message, and it names the missing setting.
    ASSERT_EQ(prompt->messages().size(), 1);
    EXPECT_TRUE(prompt->messages()[0].contains("RfcPacEnviaSolicitud"))
        << prompt->messages()[0].toStdString();
    EXPECT_TRUE(QDir(salida).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(s->peticiones().empty());
}

}  // namespace
