// A bulk run that died with receipts saved and never sent: while it is unfinished none of them
// can be cancelled internally, and one cancelled all the same is never sealed nor sent when the
// run is finished; its line says so and the run ends.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <csignal>

#include "CorridaPrueba.h"
#include "documents/BusquedaDocumentos.h"
#include "import/GeneraNominasImportadas.h"
#include "payroll/GeneraDocumentoElectronico.h"
#include "support/ProcesoPropio.h"

namespace {

using namespace pruebaimportacion;
using Cancelacion = documents::ResultadoCancelacionInterna::Estado;

class CorridaCanceladaTest : public BaseCorrida {};

TEST_F(CorridaCanceladaTest, ReceiptsCancelledInAnUnfinishedRunAreNeverStampedAndTheRunEnds) {
    // The first request is never answered: the run is killed with that one in flight at the PAC
    // and the others saved behind it.
    pruebapac::ServidorPac pac(
        "DFACTURE", esperado(),
        QJsonArray{QJsonObject{{"tipo", "espera"}, {"segundos", 60}}, QJsonObject{{"tipo", "100"}}},
        pruebapac::carpetaCa());
    apunta(pac.direccion(""));
    const QList<long long> folios = {1, 2, 3, 4};
    for (long long f : folios) estacionaValido(f);
    const QJsonObject entrada{{"ajustes", dir.filePath("ajustes.ini")},
                              {"clave", dir.filePath("clave")},
                              {"ca", pruebapac::carpetaCa() + "/ca.pem"},
                              {"datos", datos},
                              {"trabajadores", 1}};
    const auto hijo =
        test::arrancaProcesoPropio("corrida-interrumpida", QJsonDocument(entrada).toJson());
    QElapsedTimer espera;
    espera.start();
    while ((pac.peticiones().empty() || cuenta("SELECT COUNT(*) FROM NOMINAS") < 4) &&
           espera.elapsed() < 60000)
        QThread::msleep(50);
    hijo->kill();
    ASSERT_TRUE(hijo->waitForFinished(30000));
    ASSERT_EQ(cuenta("SELECT COUNT(*) FROM NOMINAS"), 4);
    ASSERT_EQ(pac.peticiones().size(), 1u);
    ASSERT_TRUE(importacion::HayCorridaPendiente(db));

    // Refused while the run is unfinished, whatever the receipt's state.
    for (long long f : folios) {
        const auto r = documents::CancelacionInterna(db, "NOMINAS", "NOM", f);
        EXPECT_EQ(r.estado, Cancelacion::Pendiente) << f;
        EXPECT_EQ(uno("SELECT COALESCE(CANCELADA, 0) FROM NOMINAS WHERE FOLIO = ?", {f}), "0");
    }
    EXPECT_TRUE(documents::CancelacionInterna(db, "NOMINAS", "NOM", 3)
                    .mensaje.contains("generación de recibos importados sin terminar"));
    // Cancelled as a database made before this rule may hold them.
    ejecuta("UPDATE NOMINAS SET CANCELADA = 1 WHERE FOLIO IN (3, 4)");

    const auto r = importacion::TerminaCorridaPendiente(db, servicios());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(importacion::HayCorridaPendiente(db));
    // The receipt in flight and the next one; nothing for the cancelled ones.
    EXPECT_EQ(pac.peticiones().size(), 3u);
    EXPECT_EQ(pac.emitidos(), 2);
    for (long long f : {1LL, 2LL}) revisaTimbrado(f);
    ASSERT_EQ(lineas.size(), 4);
    EXPECT_EQ(lineas[0], importacion::LineaTimbrado("NOM", 1));
    EXPECT_EQ(lineas[1], importacion::LineaTimbrado("NOM", 2));
    for (long long f : {3LL, 4LL}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(lineas[f - 1],
                  importacion::LineaError("NOM", f, payroll::MensajeCancelado("NOM", f)));
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE FOLIO = ? AND "
                         "(TRIM(COALESCE(SELLO, '')) "
                         "<> '' OR TRIM(COALESCE(UUID, '')) <> '')",
                         {f}),
                  0);
        EXPECT_EQ(uno("SELECT COUNT(*) FROM NOMINAS WHERE FOLIO = ? AND CANCELADA = 1", {f}), "1");
    }
    EXPECT_EQ(r.NumListaEnvio(), 2);
}

}  // namespace
