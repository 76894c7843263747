// The cancellation as an operator meets it in "Documentos": the browser with the hooks filled
// as at start-up, the request form, the SAT's answers, a receipt left in process and one pending
// at a PAC.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QThread>

#include "CancelacionPrueba.h"
#include "cancellation/forms/RegistraCancelacion.h"
#include "cancellation/forms/frmCancelacionMotivoV20.h"
#include "documents/forms/ModeloDocumentos.h"
#include "documents/forms/frmDocumentos.h"
#include "platform/Clock.h"
#include "shell/CargaPermisosUsuario.h"
#include "shell/Session.h"
#include "support/Controles.h"

namespace {

using namespace pruebacancelacion;
using platform::Answer;
using test::control;

QJsonObject sat(const QString& estado, const QString& estatus = {}) {
    return {{"CodigoEstatus", "S - Comprobante obtenido satisfactoriamente."},
            {"Estado", estado},
            {"EstatusCancelacion", estatus},
            {"EsCancelable", "Cancelable sin aceptación"}};
}

class Recorrido : public BaseCancelacion {
protected:
    void SetUp() override {
        BaseCancelacion::SetUp();
        nominaprueba::Fila usuario{{"LOGIN", "PRUEBAS"}, {"PASSWORD", "!"}, {"NOMBRE", "Pruebas"},
                                   {"SUCURSAL", 1}, {"ACTIVADO", 1}};
        for (const QString& d : shell::ColumnasPermisos()) usuario.push_back({d, 1});
        inserta("USUARIOS", usuario);
        ejecuta("UPDATE CLAFIEL SET TIPO_DOCUMENTO = 'Nominas'");
        platform::Clock::set(QDateTime(QDate(2024, 3, 17), QTime(12, 0)));
        cancellation::forms::RegistraCancelacion(sinServicios());
    }
    void TearDown() override {
        delete navegador;
        if (auto* f = frmCancelacionMotivoV20::Abierta()) delete f;
        platform::Clock::reset();
        BaseCancelacion::TearDown();
    }

    void abre() {
        navegador = new frmDocumentos(serviciosVentanas);
        navegador->resize(1200, 650);
        navegador->show();
        navegador->Form_Load();
        etapa();
    }
    void cierra() {
        delete navegador;
        navegador = nullptr;
    }
    QStringList lista() {
        test::pulsa(navegador, "cmdbuscar");
        QStringList l;
        const auto& m = navegador->Modelo();
        for (int i = 0; i < m.rowCount(); ++i) l << (m.celda(i, 0) + ' ' + m.celda(i, 1) + ' ' + m.celda(i, 6));
        return l;
    }
    void selecciona(long long folio) {
        const auto& filas = navegador->Modelo().filas();
        for (size_t i = 0; i < filas.size(); ++i)
            if (filas[i][1].toLongLong() == folio) {
                control<QTableView>(navegador, "GridDocumentos")->selectRow(static_cast<int>(i));
                return;
            }
        ADD_FAILURE() << "folio " << folio << " is not listed";
    }

    frmDocumentos* navegador = nullptr;
};

TEST_F(Recorrido, AnOperatorCancelsQueriesAndFindsTheReceiptInProcessAgain) {
    timbrado("NOM", 7, kUuid);
    timbrado("NOM", 8, kUuidNuevo);
    timbrado("NOM", 12, "A1B2C3D4-0000-4000-8000-000000000012");
    timbrado("NOM", 10, "");
    if (!db.columnExists("DATOS_RESPONSE", "TIMBRADOPENDIENTE"))
        ejecuta("ALTER TABLE DATOS_RESPONSE ADD TIMBRADOPENDIENTE int");
    inserta("DATOS_RESPONSE", {{"SERIE", "NOM"}, {"FOLIO", 10}, {"PROVEEDORTIMBRADO", "PRODIGIA"},
                               {"TIMBRADOPENDIENTE", 1}});
    QJsonObject esperado = esperadoDfacture(kUuid, "1500");
    esperado.remove("uuid");
    auto s = servicios({{"dfacture", esperado},
                        {"guion", QJsonObject{{"CancelarCFDI", QJsonArray{QJsonObject{{"codigo", "201"}},
                                                                         QJsonObject{{"codigo", "211"}}}},
                                              {"AcuseCancelacion", QJsonArray{QJsonObject{}}},
                                              {"Consulta", QJsonArray{sat("Cancelado"), sat("Vigente"),
                                                                      sat("Vigente", "En proceso"),
                                                                      sat("Cancelado")}}}}});
    configuraDfacture(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));

    abre();
    EXPECT_TRUE(control<QPushButton>(navegador, "cmdStatusXML")->isEnabled());
    EXPECT_EQ(lista(), (QStringList{"NOM 7 Timbrada", "NOM 8 Timbrada", "NOM 10 Sin Timbrar", "NOM 12 Timbrada"}));

    // Cancel NOM 7: reason 01 asks for the substitute, the search by series and folio brings it.
    selecciona(7);
    prompt->answer(Answer::Yes);
    test::pulsa(navegador, "cmdCancelarXML");
    auto* forma = frmCancelacionMotivoV20::Abierta();
    ASSERT_NE(forma, nullptr);
    // A window of its own over the browser, the one the operator types in, not left behind it.
    EXPECT_EQ(forma->parentWidget(), navegador);
    EXPECT_TRUE(forma->isWindow());
    EXPECT_TRUE(forma->isVisible());
    for (int i = 0; i < 100 && QApplication::activeWindow() != forma; ++i) QTest::qWait(20);
    EXPECT_EQ(QApplication::activeWindow(), forma);
    control<QComboBox>(forma, "cmbMotivoCancelacion")->setCurrentIndex(0);
    etapa();
    prompt->answer(Answer::Ok);
    test::pulsa(forma, "cmdEnviarCancelacion");
    EXPECT_EQ(prompt->messages().last(), "Debe Ingresar un Folio Fiscal que va a Sustituir el Documento que Cancelara.");
    control<QLineEdit>(forma, "txtSerieBuscar")->setText("NOM");
    control<QSpinBox>(forma, "TDBNFolioBuscar")->setValue(8);
    test::pulsa(forma, "cmdbuscar");
    EXPECT_EQ(control<QLineEdit>(forma, "txtUUIDSustituye")->text(), kUuidNuevo);
    etapa();
    prompt->clear();
    prompt->answer(Answer::Yes).answer(Answer::Ok);
    test::pulsa(forma, "cmdEnviarCancelacion");
    ASSERT_EQ(prompt->messages().size(), 2);
    EXPECT_TRUE(prompt->messages()[0].startsWith("La solicitud de cancelación de DFACTURE no lleva el motivo"));
    EXPECT_EQ(prompt->messages()[1],
              "Documento Electrónico Cancelado\nEl SAT reporta cancelado el Folio Fiscal " + kUuid + ".");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmCancelacionMotivoV20::Abierta(), nullptr);
    EXPECT_EQ(navegador->Modelo().celda(0, 6), "Cancelada") << "the browser was refreshed";
    etapa();

    // "Estatus SAT" on NOM 8 shows the SAT's answer.
    selecciona(8);
    prompt->clear();
    prompt->answer(Answer::Ok);
    test::pulsa(navegador, "cmdStatusXML");
    EXPECT_EQ(prompt->messages(), QStringList{"Comprobante: " + kUuidNuevo +
                                              "\r\nEstado: Vigente.\r\nInformacion del comprobante: Cancelable "
                                              "sin aceptación."});

    // NOM 10 is pending at a PAC: the internal cancellation refuses it and nothing is sent.
    const auto enviadas = s->peticiones().size();
    selecciona(10);
    prompt->clear();
    prompt->answer(Answer::Yes).answer(Answer::Ok);
    test::pulsa(navegador, "cmdCancelarXML");
    ASSERT_EQ(prompt->messages().size(), 2);
    EXPECT_TRUE(prompt->messages()[1].contains("PRODIGIA")) << prompt->messages()[1].toStdString();
    EXPECT_EQ(s->peticiones().size(), enviadas);
    EXPECT_EQ(cancelada("NOM", 10), "0");

    // NOM 12: the SAT leaves it in process.
    selecciona(12);
    prompt->clear();
    prompt->answer(Answer::Yes);
    test::pulsa(navegador, "cmdCancelarXML");
    forma = frmCancelacionMotivoV20::Abierta();
    ASSERT_NE(forma, nullptr);
    control<QComboBox>(forma, "cmbMotivoCancelacion")->setCurrentIndex(1);
    prompt->answer(Answer::Yes).answer(Answer::Ok);
    test::pulsa(forma, "cmdEnviarCancelacion");
    ASSERT_EQ(prompt->messages().size(), 3);
    EXPECT_EQ(prompt->messages()[0], "¿Esta Seguro de Cancelar el Documento con Serie NOM y Folio 12 de Nominas ?");
    EXPECT_EQ(prompt->messages()[2],
              "La solicitud de cancelación fue recibida; el receptor del documento aún debe aceptarla.\nEl documento "
              "queda En Proceso de Cancelación hasta que el SAT lo reporte cancelado.");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(lista().contains("NOM 12 En Proceso De Cancelación"));
    etapa();

    // "Documentos" opened again offers the re-query; the SAT now says cancelled.
    cierra();
    prompt->clear();
    prompt->answer(Answer::Yes);
    abre();
    EXPECT_TRUE(prompt->messages()[0].startsWith("Tiene Documentos con Estatus \"En Proceso De Cancelación\""));
    EXPECT_EQ(lista(), (QStringList{"NOM 7 Cancelada", "NOM 8 Timbrada", "NOM 10 Sin Timbrar", "NOM 12 Cancelada"}));
    EXPECT_EQ(codigo("NOM", 12), "201");
    for (const auto& p : s->peticiones()) EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
    etapa();
}

}  // namespace
