// A receipt saved before its stored totals followed its XML: NOMINAS.TOTAL keeps 803.69 while the
// sealed and stamped document states 803.72. The SAT's status service, the cancellation list, the
// request form and a PAC's cancellation are given the stamped total, and the receiver's RFC as
// sealed although its cell was stored with a blank after it.
#include <gtest/gtest.h>

#include <QDir>

#include "CancelacionPrueba.h"
#include "cancellation/BusquedaCancelacion.h"
#include "cancellation/CancelaMultiPac.h"
#include "cancellation/ConsultaEstatusSAT.h"
#include "cancellation/TablaDocumento.h"
#include "platform/Decimal.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "support/QuienDonde.h"

namespace {

using namespace pruebacancelacion;
using platform::Decimal;

// The status text the scripted SAT answer carries; the first test expects the stored result's
// codigoEstatus to equal it.
const QString kExito = QStringLiteral("S - Comprobante obtenido satisfactoriamente.");
// The receiver RFC as it sits in NOMINAS, with one trailing blank. Every expectation below uses
// "PEAA800101AB1" without the blank, wherever the stamped RFC is sent or read.
const QString kRfcGuardado = QStringLiteral("PEAA800101AB1 ");
// The status query the fake SAT answers, with the receiver RFC trimmed and tt=803.72. A request
// built from NOMINAS.TOTAL (803.69) or from the padded RFC would not match it.
const QString kExpresion =
    QStringLiteral("?re=EKU9003173C9&rr=PEAA800101AB1&tt=803.72&id=") + kUuid;

// A SAT answer for a cancelled document with an empty cancellation status. Once it is stored, the
// tests expect code "201" and CANCELADA "1" on the document.
QJsonObject cancelado() {
    return {{"CodigoEstatus", kExito}, {"Estado", "Cancelado"}, {"EstatusCancelacion", ""}};
}

// Each test first builds the receipt with reciboAnterior, then scripts the fake services with what
// that sealed chain states, not with what NOMINAS holds.
class TotalSellado : public BaseCancelacion {
protected:
    // Lines typed with four decimals, the total stored unrounded, sealed and stamped.
    void reciboAnterior(long long folio) {
        nominaprueba::Recibo r = nominaprueba::reciboCentavos(QStringLiteral("NOM"), folio);
        // The padded RFC is written into the receipt before it is saved, so the chain and seal
        // generated next start from a row that carries the blank.
        nominaprueba::pon(r.nomina, "RFC", kRfcGuardado);
        guarda(r);
        // The original chain is built from the saved rows first, and GeneraSello seals that chain,
        // so the two calls must keep this order.
        ASSERT_TRUE(seal::GeneraCadenaOriginal40(db, r.serie, r.folio, test::kAutoria).ok);
        ASSERT_TRUE(seal::GeneraSello(db, datos, r.serie, r.folio).ok);
        // Gives the receipt the shared test UUID and an empty cancellation code: a stamped
        // document that has not been sent to cancel.
        ejecuta(
            "UPDATE DATOSELECTRONICA SET UUID = ?, CODIGOCANCELACION = '' WHERE SERIE = 'NOM' AND "
            "FOLIO = ?",
            {kUuid, folio});
        // Confirms the premise: the stored total is 803.69. It is compared as a Decimal, so how
        // the database formats the number does not matter.
        ASSERT_EQ(Decimal::fromText(
                      uno("SELECT TOTAL FROM NOMINAS WHERE SERIE = 'NOM' AND FOLIO = ?", {folio})),
                  Decimal::fromText("803.69"));
        // The sealed chain carries 803.72 followed by the voucher type N, three cents above the
        // stored total.
        ASSERT_TRUE(uno("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'NOM' AND FOLIO = ?",
                        {folio})
                        .contains("|803.72|N|"));
    }
    // The fake server lists, for each request, what it found different from the expected one. Any
    // entry fails the test and is printed joined by commas.
    static void sinProblemas(const pruebapac::ServidorPac& s) {
        for (const auto& p : s.peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
    }
};

TEST_F(TotalSellado, TheSatStatusQueryCarriesTheStampedTotal) {
    reciboAnterior(7);
    // The service answers only for the stamped RFCs, total and UUID, as the SAT's does.
    auto s = servicios({{"sat", esperadoSat(kExpresion)},
                        {"guion", QJsonObject{{"Consulta", QJsonArray{cancelado()}}}}});
    // Points the status client at the fake server's endpoint for this test.
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    // Queries NOM 7 with no extra options; Guardado means the SAT answer was written to the
    // document.
    const auto e = cancellation::ConsultaSat(db, "NOM", 7, {});
    EXPECT_EQ(e.resultado, cancellation::EstatusSat::Resultado::Guardado) << e.texto.toStdString();
    EXPECT_EQ(e.codigoEstatus, kExito);
    EXPECT_EQ(codigo("NOM", 7), "201");
    EXPECT_EQ(cancelada("NOM", 7), "1");
    // Exactly one request was made, and sinProblemas shows it matched kExpresion, so it carried
    // 803.72 and the trimmed RFC.
    ASSERT_EQ(s->peticiones().size(), 1u);
    sinProblemas(*s);
}

TEST_F(TotalSellado, TheCancellationListAndTheRequestFormShowTheStampedTotal) {
    reciboAnterior(7);
    // Filters on folio 7 alone, which matches only this receipt.
    cancellation::FiltrosCancelacion f;
    f.folio = 7;
    std::vector<cancellation::FilaCancelacion> filas;
    QString error;
    ASSERT_TRUE(cancellation::BuscaDocumentosCancelacion(db, f, filas, &error))
        << error.toStdString();
    ASSERT_EQ(filas.size(), 1u);
    // The total cell is the stamped "803.72", not the stored 803.69.
    EXPECT_EQ(cancellation::TextoCeldaCancelacion(filas[0], cancellation::ccTotal), "803.72");
    EXPECT_EQ(cancellation::TextoCeldaCancelacion(filas[0], cancellation::ccUUID), kUuid);

    // DatosDocumento reads NOM 7 from NOMINAS. Its total and receiver RFC are the sealed ones, the
    // RFC without its blank.
    const auto d = cancellation::DatosDocumento(db, "NOM", 7, "NOMINAS");
    EXPECT_TRUE(d.error.isEmpty()) << d.error.toStdString();
    EXPECT_EQ(d.total, Decimal::fromText("803.72"));
    EXPECT_EQ(d.rfcReceptor, "PEAA800101AB1");
}

TEST_F(TotalSellado, AProdigiaRequestCarriesTheStampedTotalWhateverItsRowKept) {
    reciboAnterior(7);
    // The request row as an earlier form recorded it, with the stored total.
    inserta(QStringLiteral("CANCELACION"), {{"SUCURSAL", nominaprueba::kSucursal},
                                            {"SERIE", "NOM"},
                                            {"FOLIO", 7},
                                            {"PARTIDA", 1},
                                            {"RFCRECEPTOR", "PEAA800101AB1"},
                                            {"MOTIVO", "02"},
                                            {"UUID", kUuid},
                                            {"UUIDSUSTITUYE", ""},
                                            {"TOTAL", "803.69"},
                                            {"CODIGOCANCELACION", ""},
                                            {"ACUSECANCELACION", ""},
                                            {"QUE", "A"}});
    // Prodigia expects UUID|receiver RFC|issuer RFC|total|reason, with reason 02 as in the row.
    // The script answers the cancel with statusOk and code 201, and the status query with
    // Cancelado.
    auto s = servicios(
        {{"prodigia", esperadoProdigia(kUuid + "|PEAA800101AB1|EKU9003173C9|803.72|02")},
         {"sat", esperadoSat(kExpresion)},
         {"guion", QJsonObject{{"cancelar",
                                QJsonArray{QJsonObject{{"statusOk", "true"}, {"codigo", "201"}}}},
                               {"Consulta", QJsonArray{cancelado()}}}}});
    configuraProdigia(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    // Cancels NOM 7 from NOMINAS, writing the cancellation XML into the test's output folder.
    const auto r = cancellation::CancelaMultiPac(db, QDir(salida).filePath("CancelXMLNOM7.xml"),
                                                 "NOM", 7, "NOMINAS", {});
    EXPECT_EQ(r.desenlace, cancellation::Desenlace::Cancelada);
    EXPECT_EQ(codigo("NOM", 7), "201");
    EXPECT_EQ(cancelada("NOM", 7), "1");
    // Two requests are expected, the Prodigia cancel and one SAT status query, and neither may
    // list a problem.
    ASSERT_EQ(s->peticiones().size(), 2u);
    sinProblemas(*s);
}

}  // namespace
