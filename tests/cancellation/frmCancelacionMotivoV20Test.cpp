// The request form: its load, the reasons, the checks, the search, a request already stored,
// and a document that may not be sent.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "CancelacionPrueba.h"
#include "cancellation/forms/frmCancelacionMotivoV20.h"
#include "support/Controles.h"

namespace {

using namespace pruebacancelacion;
using platform::Answer;
using test::control;

class FormaCancelacion : public BaseCancelacion {
protected:
    // Opens the form for folio 7 or another with total 1499.99 and kRfcTrabajador. The form shows
    // and records the total stored in the database instead: 19,499.25 in the first test and 1500
    // in the stored-request test.
    frmCancelacionMotivoV20* abre(long long folio, const QString& uuid = kUuid) {
        cancellation::ValoresCancelacion v{
            nominaprueba::kSucursal, "NOM", folio, 1499.99, uuid, "NOMINAS", kRfcTrabajador};
        // Muestra returns the shown form, and Abierta finds it later; TearDown uses Abierta to
        // delete it.
        return frmCancelacionMotivoV20::Muestra(v, serviciosVentanas);
    }
    QComboBox* motivo(QWidget* f) { return control<QComboBox>(f, "cmbMotivoCancelacion"); }
    QLineEdit* sustituto(QWidget* f) { return control<QLineEdit>(f, "txtUUIDSustituye"); }
    // Deletes any form still open before the base teardown, so a form never lives on into the next
    // test.
    void TearDown() override {
        if (auto* f = frmCancelacionMotivoV20::Abierta()) delete f;
        BaseCancelacion::TearDown();
    }
};

TEST_F(FormaCancelacion, LoadShowsTheDocumentAndTheReasonsDriveTheSubstituteBox) {
    // The stored total is 19499.25, unlike the 1499.99 passed to abre, so the box below shows the
    // database's value.
    timbrado("NOM", 7, kUuid, "19499.25");
    auto* f = abre(7);
    EXPECT_EQ(f->windowTitle(), "Cancelación Motivo V2.0");
    EXPECT_EQ(control<QLineEdit>(f, "txtSucursal")->text(), nominaprueba::kSucursal);
    EXPECT_EQ(control<QLineEdit>(f, "txtSerie")->text(), "NOM");
    EXPECT_EQ(control<QLineEdit>(f, "TDBFolio")->text(), "7");
    // The stored total, read-only: the browser's rounded copy is not what is recorded.
    EXPECT_EQ(control<QLineEdit>(f, "TDBTotalFac")->text(), "19,499.25");
    EXPECT_TRUE(control<QLineEdit>(f, "TDBTotalFac")->isReadOnly());
    EXPECT_TRUE(control<QLineEdit>(f, "TDBFolio")->isReadOnly());
    EXPECT_EQ(control<QLineEdit>(f, "txtUUID")->text(), kUuid);
    EXPECT_EQ(control<QPushButton>(f, "cmdEnviarCancelacion")->text(),
              "&Envíar a Cancelar Documento");
    // Four reasons, 01 to 04. None is chosen at load, which keeps the substitute box and the
    // search frame disabled.
    ASSERT_EQ(motivo(f)->count(), 4);
    EXPECT_EQ(motivo(f)->itemText(0), "01 Comprobante emitido con errores con relación.");
    EXPECT_EQ(motivo(f)->itemText(3), "04 Operación nominativa relacionada en la factura global.");
    EXPECT_EQ(motivo(f)->currentIndex(), -1);
    EXPECT_FALSE(sustituto(f)->isEnabled());
    EXPECT_FALSE(control<QGroupBox>(f, "frameBuscador")->isEnabled());

    // Reason 01 (index 0) enables the substitute UUID, the search frame and the notice that a new
    // document comes first.
    motivo(f)->setCurrentIndex(0);
    EXPECT_TRUE(sustituto(f)->isEnabled());
    EXPECT_TRUE(control<QGroupBox>(f, "frameBuscador")->isEnabled());
    EXPECT_TRUE(
        control<QLabel>(f, "lblAccion")->text().startsWith("Primero se Genera un Nuevo Documento"));
    // Fills the substitute, the series and the folio. Switching to reason 02 must then empty all
    // three and reset the notice.
    sustituto(f)->setText(kUuidNuevo);
    control<QLineEdit>(f, "txtSerieBuscar")->setText("NOM");
    control<QSpinBox>(f, "TDBNFolioBuscar")->setValue(8);
    motivo(f)->setCurrentIndex(1);
    EXPECT_EQ(sustituto(f)->text(), "") << "another reason empties the box";
    EXPECT_FALSE(sustituto(f)->isEnabled());
    EXPECT_EQ(control<QLineEdit>(f, "txtSerieBuscar")->text(), "");
    EXPECT_EQ(control<QSpinBox>(f, "TDBNFolioBuscar")->value(), 0);
    EXPECT_EQ(control<QLabel>(f, "lblAccion")->text(), "No hay acción adicional requerida.");
    // Typed text arrives in capitals.
    motivo(f)->setCurrentIndex(0);
    // teclea types into the focused widget, so focus comes first. The lower-case "6f0b" shows as
    // "6F0B".
    sustituto(f)->setFocus();
    test::teclea(sustituto(f), "6f0b");
    EXPECT_EQ(sustituto(f)->text(), "6F0B");
}

TEST_F(FormaCancelacion, ChecksStopTheSendAndNothingIsRecorded) {
    timbrado("NOM", 7, kUuid);
    auto* f = abre(7);
    // Queues four Ok answers, one for each refusal that follows.
    for (int i = 0; i < 4; ++i) prompt->answer(Answer::Ok);
    // With no reason chosen, the first message is shown with a warning icon.
    test::pulsa(f, "cmdEnviarCancelacion");
    motivo(f)->setCurrentIndex(0);
    // Reason 01 with an empty substitute gives the second message and paints the box.
    test::pulsa(f, "cmdEnviarCancelacion");
    EXPECT_FALSE(sustituto(f)->styleSheet().isEmpty()) << "painted light yellow";
    // Thirty-two hex digits without hyphens fail the UUID pattern, giving the third message with
    // no icon.
    sustituto(f)->setText("6F0B8C1A3D2E4F5A9B7C1E2D3C4B5A69");
    test::pulsa(f, "cmdEnviarCancelacion");
    // The document cannot replace itself, whatever the letters' case.
    sustituto(f)->setText(kUuid.toLower());
    test::pulsa(f, "cmdEnviarCancelacion");
    EXPECT_EQ(
        prompt->messages(),
        (QStringList{
            "Seleccione un Tipo de Motivo para realizar la Cancelación.",
            "Debe Ingresar un Folio Fiscal que va a Sustituir el Documento que Cancelara.",
            "El Folio Fiscal que esta Ingresando, No cuenta con el Patrón recomendado por el SAT.",
            "El Folio Fiscal de sustitución es el del mismo documento que se cancela; ingrese el "
            "Folio Fiscal del documento que lo sustituye."}));
    EXPECT_EQ(prompt->shown()[0].icon, platform::Icon::Warning);
    EXPECT_EQ(prompt->shown()[2].icon, platform::Icon::None);
    EXPECT_TRUE(f->isVisible());
    // No refusal wrote a request row.
    EXPECT_EQ(uno("SELECT COUNT(*) FROM CANCELACION"), "0");
    // A lower-case UUID passes and the box turns white.
    sustituto(f)->setText(kUuidNuevo.toLower());
    // A document without UUID is never sent; the form says why and stays open.
    prompt->answer(Answer::Ok);
    // The UUID is cleared in the database after the form opened with kUuid. The send refuses
    // anyway, so it checks the stored UUID, and names the document as NOM7.
    ejecuta("UPDATE DATOSELECTRONICA SET UUID = '' WHERE FOLIO = 7");
    test::pulsa(f, "cmdEnviarCancelacion");
    // The valid substitute removed the paint before the missing-UUID refusal.
    EXPECT_TRUE(sustituto(f)->styleSheet().isEmpty());
    EXPECT_EQ(prompt->messages().last(),
              "El documento NOM7 no cuenta con un Folio Fiscal (UUID); no se puede "
              "enviar a cancelar al SAT.");
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(uno("SELECT COUNT(*) FROM CANCELACION"), "0");
}

TEST_F(FormaCancelacion, TheSearchFillsTheSubstituteOnlyFromADocumentNotInProcess) {
    timbrado("NOM", 7, kUuid);
    timbrado("NOM", 8, kUuidNuevo);
    // Folio 9 gets code 211, which the search treats as in process; folio 10 has no UUID.
    timbrado("NOM", 9, "6F0B8C1A-3D2E-4F5A-9B7C-000000000009");
    ejecuta("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '211' WHERE FOLIO = 9");
    timbrado("NOM", 10, "");
    auto* f = abre(7);
    motivo(f)->setCurrentIndex(0);
    auto* serie = control<QLineEdit>(f, "txtSerieBuscar");
    auto* folio = control<QSpinBox>(f, "TDBNFolioBuscar");
    // Three Ok answers for the three messages of this test.
    for (int i = 0; i < 3; ++i) prompt->answer(Answer::Ok);
    serie->setText("NOM");
    // A folio of 0 counts as missing, giving the first message.
    test::pulsa(f, "cmdbuscar");  // folio 0
    folio->setValue(8);
    // Folio 8 is stamped and not in process, so its UUID fills the substitute box.
    test::pulsa(f, "cmdbuscar");
    EXPECT_EQ(sustituto(f)->text(), kUuidNuevo);
    folio->setValue(9);
    // Folio 9 is in process, so the box is emptied and the second message appears.
    test::pulsa(f, "cmdbuscar");
    EXPECT_EQ(sustituto(f)->text(), "");
    folio->setValue(10);
    // Folio 10 has no UUID, giving the third message.
    test::pulsa(f, "cmdbuscar");
    EXPECT_EQ(prompt->messages(),
              (QStringList{"Debe Ingresar Serie y Folio Interno del Documento al que desea Traerse "
                           "su Folio Fiscal.",
                           "Es posible que el Documento no Exista o que sea un Documento en "
                           "Proceso de Cancelación.",
                           "El Documento que Consultó, No cuenta con un Folio Fiscal. (UUID)"}));
}

TEST_F(FormaCancelacion, AStoredRequestIsShownAndASendUpdatesIt) {
    timbrado("NOM", 7, kUuid);
    // DFACTURE expects this UUID with total 1500. The script answers the cancel with code 211 and
    // the status query with Vigente, En proceso.
    auto s = servicios(
        {{"dfacture", esperadoDfacture(kUuid, "1500")},
         {"guion", QJsonObject{{"CancelarCFDI", QJsonArray{QJsonObject{{"codigo", "211"}}}},
                               {"Consulta",
                                QJsonArray{QJsonObject{{"CodigoEstatus",
                                                        "S - Comprobante obtenido "
                                                        "satisfactoriamente."},
                                                       {"Estado", "Vigente"},
                                                       {"EstatusCancelacion", "En proceso"}}}}}}});
    configuraDfacture(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    // A stored request with reason 01 and a substitute, QUE 'A', and no QUIEN, DONDE or TOTAL.
    inserta("CANCELACION", {{"SUCURSAL", nominaprueba::kSucursal},
                            {"SERIE", "NOM"},
                            {"FOLIO", 7},
                            {"PARTIDA", 1},
                            {"MOTIVO", "01"},
                            {"UUIDSUSTITUYE", kUuidNuevo},
                            {"UUID", kUuid},
                            {"QUE", "A"}});
    auto* f = abre(7);
    // With a stored request, the send button reads "Cancelada", and the reason and substitute are
    // loaded from the row.
    EXPECT_EQ(control<QPushButton>(f, "cmdEnviarCancelacion")->text(), "Cancelada");
    EXPECT_EQ(motivo(f)->currentIndex(), 0);
    EXPECT_EQ(sustituto(f)->text(), kUuidNuevo);
    EXPECT_TRUE(sustituto(f)->isEnabled());
    // Yes to the notice that DFACTURE's request omits the reason and substitute, then Ok to the
    // receipt notice.
    prompt->answer(Answer::Yes).answer(Answer::Ok);
    test::pulsa(f, "cmdEnviarCancelacion");
    ASSERT_EQ(prompt->messages().size(), 2);
    EXPECT_TRUE(prompt->messages()[0].startsWith(
        "La solicitud de cancelación de DFACTURE no lleva el motivo (01 "
        "Comprobante emitido con errores con relación.) ni el Folio Fiscal "
        "de sustitución"))
        << prompt->messages()[0].toStdString();
    // The PAC took it: the row names this request.
    EXPECT_EQ(prompt->messages()[1],
              "La solicitud de cancelación fue recibida; el receptor del documento aún debe "
              "aceptarla.\nEl documento queda En Proceso de Cancelación hasta que el SAT lo "
              "reporte cancelado.");
    // There is still one row, so the send updated the stored request. It set QUE to C, QUIEN and
    // DONDE, and TOTAL to the stored 1500.
    EXPECT_EQ(uno("SELECT COUNT(*) FROM CANCELACION"), "1");
    EXPECT_EQ(uno("SELECT QUE || '|' || QUIEN || '|' || DONDE || '|' || MOTIVO FROM CANCELACION"),
              "C|PRUEBAS|EQUIPO1|01");
    EXPECT_EQ(platform::Decimal::fromText(uno("SELECT TOTAL FROM CANCELACION")),
              platform::Decimal(1500));
}

TEST_F(FormaCancelacion, ADocumentPendingAtAPacIsRefusedAndNothingIsSent) {
    timbrado("NOM", 7, "");
    // Adds the column only when the schema lacks it, so the test runs on either schema.
    if (!db.columnExists("DATOS_RESPONSE", "TIMBRADOPENDIENTE"))
        ejecuta("ALTER TABLE DATOS_RESPONSE ADD TIMBRADOPENDIENTE int");
    // PAC ATEB has a stamp pending for NOM 7.
    inserta(
        "DATOS_RESPONSE",
        {{"SERIE", "NOM"}, {"FOLIO", 7}, {"PROVEEDORTIMBRADO", "ATEB"}, {"TIMBRADOPENDIENTE", 1}});
    // No service is scripted, so any request would still show in peticiones.
    auto s = servicios({});
    configuraDfacture(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    // Opens with no UUID and picks reason index 2, so the reason check passes and the pending
    // stamp is what refuses.
    auto* f = abre(7, QString());
    motivo(f)->setCurrentIndex(2);
    prompt->answer(Answer::Ok);
    test::pulsa(f, "cmdEnviarCancelacion");
    // One message naming the PAC; the form stays open, with no row and no request.
    ASSERT_EQ(prompt->messages().size(), 1);
    EXPECT_TRUE(prompt->messages()[0].startsWith(
        "El documento NOM7 está pendiente de timbrar en el PAC ATEB"))
        << prompt->messages()[0].toStdString();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(uno("SELECT COUNT(*) FROM CANCELACION"), "0");
    EXPECT_TRUE(s->peticiones().empty());
}

}  // namespace
