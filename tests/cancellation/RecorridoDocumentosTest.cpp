// The cancellation as an operator meets it in "Documentos": the browser with the hooks filled
// as at start-up, the request form, the SAT's answers, a receipt left in process and one pending
// at a PAC.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QThread>

#include "CancelacionPrueba.h"
#include "cancellation/forms/RegistraCancelacion.h"
#include "cancellation/forms/frmCancelacionMotivoV20.h"
#include "cancellation/forms/frmCancelacionV20.h"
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

QJsonObject sat(const QString& estado, const QString& estatus = {},
                const QString& cancelable = QStringLiteral("Cancelable sin aceptación")) {
    return {{"CodigoEstatus", "S - Comprobante obtenido satisfactoriamente."},
            {"Estado", estado},
            {"EstatusCancelacion", estatus},
            {"EsCancelable", cancelable}};
}

const QString kYaCancelado = QStringLiteral("El Documento ya ha sido Cancelado.");

class Recorrido : public BaseCancelacion {
protected:
    void SetUp() override {
        BaseCancelacion::SetUp();
        nominaprueba::Fila usuario{{"LOGIN", "PRUEBAS"},
                                   {"PASSWORD", "!"},
                                   {"NOMBRE", "Pruebas"},
                                   {"SUCURSAL", 1},
                                   {"ACTIVADO", 1}};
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
        for (int i = 0; i < m.rowCount(); ++i)
            l << (m.celda(i, 0) + ' ' + m.celda(i, 1) + ' ' + m.celda(i, 6));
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

    // The other workstation's request row for the document (its reason 01 with the substitute,
    // sent by OTRO from EQUIPO-B an hour before), with `codigo` in it and in the document's data,
    // and CANCELADA; written through the test's own connection, not the window's.
    void otraEstacion(long long folio, const QString& codigo, int cancelada) {
        ejecuta("DELETE FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?", {folio});
        inserta("CANCELACION",
                {{"SUCURSAL", nominaprueba::kSucursal},
                 {"SERIE", "NOM"},
                 {"FOLIO", folio},
                 {"PARTIDA", 1},
                 {"RFCRECEPTOR", kRfcTrabajador},
                 {"MOTIVO", "01"},
                 {"UUID", uno("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = 'NOM' AND FOLIO = ?",
                              {folio})},
                 {"UUIDSUSTITUYE", kUuidNuevo},
                 {"TOTAL", 1500},
                 {"CODIGOCANCELACION", codigo},
                 {"ACUSECANCELACION", ""},
                 {"QUE", "A"},
                 {"QUIEN", "OTRO"},
                 {"CUANDO", horaAjena()},
                 {"DONDE", "EQUIPO-B"}});
        ejecuta(
            "UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = ? WHERE SERIE = 'NOM' AND FOLIO = ?",
            {codigo, folio});
        ejecuta("UPDATE NOMINAS SET CANCELADA = ? WHERE SERIE = 'NOM' AND FOLIO = ?",
                {cancelada, folio});
    }
    static QDateTime horaAjena() { return QDateTime(QDate(2024, 3, 17), QTime(11, 0)); }

    frmDocumentos* navegador = nullptr;
};

TEST_F(Recorrido, AnOperatorCancelsQueriesAndFindsTheReceiptInProcessAgain) {
    timbrado("NOM", 7, kUuid);
    timbrado("NOM", 8, kUuidNuevo);
    timbrado("NOM", 12, "A1B2C3D4-0000-4000-8000-000000000012");
    timbrado("NOM", 10, "");
    if (!db.columnExists("DATOS_RESPONSE", "TIMBRADOPENDIENTE"))
        ejecuta("ALTER TABLE DATOS_RESPONSE ADD TIMBRADOPENDIENTE int");
    inserta("DATOS_RESPONSE", {{"SERIE", "NOM"},
                               {"FOLIO", 10},
                               {"PROVEEDORTIMBRADO", "PRODIGIA"},
                               {"TIMBRADOPENDIENTE", 1}});
    QJsonObject esperado = esperadoDfacture(kUuid, "1500");
    esperado.remove("uuid");
    auto s = servicios(
        {{"dfacture", esperado},
         {"guion",
          QJsonObject{{"CancelarCFDI",
                       QJsonArray{QJsonObject{{"codigo", "201"}}, QJsonObject{{"codigo", "211"}}}},
                      {"AcuseCancelacion", QJsonArray{QJsonObject{}}},
                      {"Consulta", QJsonArray{sat("Cancelado"), sat("Vigente"),
                                              sat("Vigente", "En proceso"), sat("Cancelado")}}}}});
    configuraDfacture(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));

    abre();
    EXPECT_TRUE(control<QPushButton>(navegador, "cmdStatusXML")->isEnabled());
    EXPECT_EQ(lista(), (QStringList{"NOM 7 Timbrada", "NOM 8 Timbrada", "NOM 10 Sin Timbrar",
                                    "NOM 12 Timbrada"}));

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
    EXPECT_EQ(prompt->messages().last(),
              "Debe Ingresar un Folio Fiscal que va a Sustituir el Documento que Cancelara.");
    control<QLineEdit>(forma, "txtSerieBuscar")->setText("NOM");
    control<QSpinBox>(forma, "TDBNFolioBuscar")->setValue(8);
    test::pulsa(forma, "cmdbuscar");
    EXPECT_EQ(control<QLineEdit>(forma, "txtUUIDSustituye")->text(), kUuidNuevo);
    etapa();
    prompt->clear();
    prompt->answer(Answer::Yes).answer(Answer::Ok);
    test::pulsa(forma, "cmdEnviarCancelacion");
    ASSERT_EQ(prompt->messages().size(), 2);
    EXPECT_TRUE(prompt->messages()[0].startsWith(
        "La solicitud de cancelación de DFACTURE no lleva el motivo"));
    EXPECT_EQ(
        prompt->messages()[1],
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
    EXPECT_EQ(prompt->messages(),
              QStringList{"Comprobante: " + kUuidNuevo +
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
    EXPECT_EQ(prompt->messages()[0],
              "¿Esta Seguro de Cancelar el Documento con Serie NOM y Folio 12 de Nominas ?");
    EXPECT_EQ(prompt->messages()[2],
              "La solicitud de cancelación fue recibida; el receptor del documento aún debe "
              "aceptarla.\nEl documento "
              "queda En Proceso de Cancelación hasta que el SAT lo reporte cancelado.");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(lista().contains("NOM 12 En Proceso De Cancelación"));
    etapa();

    // "Documentos" opened again offers the re-query; the SAT now says cancelled.
    cierra();
    prompt->clear();
    prompt->answer(Answer::Yes);
    abre();
    EXPECT_TRUE(prompt->messages()[0].startsWith(
        "Tiene Documentos con Estatus \"En Proceso De Cancelación\""));
    EXPECT_EQ(lista(), (QStringList{"NOM 7 Cancelada", "NOM 8 Timbrada", "NOM 10 Sin Timbrar",
                                    "NOM 12 Cancelada"}));
    EXPECT_EQ(codigo("NOM", 12), "201");
    for (const auto& p : s->peticiones())
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
    etapa();
}

// Another workstation cancels a document after this one's list was loaded (or while its operator
// answers DFACTURE's question): the stale "Timbrada" row still opens the request form, but
// "Enviar" reads the stored state, says the document is cancelled and sends nothing; the other
// workstation's request row stays as it was.
TEST_F(Recorrido, ASecondRequestForADocumentCancelledElsewhereSendsNothing) {
    const struct {
        const char* caso;
        const char* codigo;
        int cancelada;
        bool durantePregunta;
    } casos[] = {
        {"201 y cancelada", "201", 1, false},
        {"202 sin marca en la tabla", "202", 0, false},
        {"cancelada sin código", "", 1, false},
        {"201 y cancelada mientras se contesta la pregunta", "201", 1, true},
    };
    QJsonObject esperado = esperadoDfacture(kUuid, "1500");
    esperado.remove("uuid");
    auto s = servicios({{"dfacture", esperado}, {"guion", QJsonObject{}}});
    configuraDfacture(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    shell::session().sUsuario = QStringLiteral("PRUEBAS");
    shell::session().sNombrePc = QStringLiteral("EQUIPO-A");
    long long folio = 30;
    for (size_t i = 0; i < std::size(casos); ++i)
        timbrado("NOM", folio + static_cast<long long>(i),
                 QStringLiteral("A1B2C3D4-0000-4000-8000-0000000000%1").arg(30 + i));
    abre();
    lista();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        prompt->clear();
        selecciona(folio);
        const int fila = control<QTableView>(navegador, "GridDocumentos")->currentIndex().row();
        EXPECT_EQ(navegador->Modelo().celda(fila, 6), "Timbrada") << "the list was loaded before";
        const auto otra = [&, folio] { otraEstacion(folio, c.codigo, c.cancelada); };
        if (!c.durantePregunta) otra();
        prompt->answer(Answer::Yes);
        test::pulsa(navegador, "cmdCancelarXML");
        auto* forma = frmCancelacionMotivoV20::Abierta();
        ASSERT_NE(forma, nullptr);
        control<QComboBox>(forma, "cmbMotivoCancelacion")->setCurrentIndex(1);
        if (c.durantePregunta) {
            // Between the first look and the transaction that records the request.
            bool hecho = false;
            shell::session().cnBaseDatos.setStatementObserver(
                [&](const QString& sql, const platform::db::Params&) {
                    if (!hecho && sql.contains("TOLVEX_MULTIPAC")) {
                        hecho = true;
                        otra();
                    }
                });
            prompt->answer(Answer::Yes);
        }
        prompt->answer(Answer::Ok);
        test::pulsa(forma, "cmdEnviarCancelacion");
        shell::session().cnBaseDatos.setStatementObserver({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(frmCancelacionMotivoV20::Abierta(), nullptr) << "the window closes";
        ASSERT_FALSE(prompt->shown().empty());
        EXPECT_EQ(prompt->last().text, kYaCancelado);
        EXPECT_EQ(prompt->last().icon, platform::Icon::None);
        EXPECT_EQ(prompt->last().title, shell::session().sAplicacion);
        EXPECT_EQ(prompt->messages().size(), c.durantePregunta ? 3 : 2)
            << prompt->messages().join('\n').toStdString();
        EXPECT_TRUE(s->peticiones().empty()) << "nothing sent";
        EXPECT_EQ(
            uno("SELECT COUNT(*) FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?", {folio}),
            "1");
        EXPECT_EQ(uno("SELECT MOTIVO || '|' || UUIDSUSTITUYE || '|' || CODIGOCANCELACION || '|' || "
                      "QUIEN || '|' || "
                      "DONDE || '|' || QUE FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?",
                      {folio}),
                  "01|" + kUuidNuevo + "|" + c.codigo + "|OTRO|EQUIPO-B|A");
        EXPECT_EQ(codigo("NOM", folio), c.codigo);
        if (c.cancelada == 1) {
            const auto& m = navegador->Modelo();
            for (int r = 0; r < m.rowCount(); ++r) {
                if (m.celda(r, 1) == QString::number(folio)) {
                    EXPECT_EQ(m.celda(r, 6), "Cancelada") << "refreshed";
                }
            }
        }
        ++folio;
    }
}

// The other workstation's request is taken first while this one's is on its way: this send's PAC
// answers 202 (already cancelled) and the row gets back the reason and substitute the SAT took,
// who sent them, when and from where; only the code tells this send's answer. Each PAC.
TEST_F(Recorrido, ASendAnsweredAlreadyCancelledPutsTheFirstRequestBack) {
    shell::session().sUsuario = QStringLiteral("PRUEBAS");
    shell::session().sNombrePc = QStringLiteral("EQUIPO-A");
    long long folio = 40;
    for (const QString pac : {"ATEB", "DFACTURE", "PRODIGIA"}) {
        SCOPED_TRACE(pac.toStdString());
        prompt->clear();
        auto s = servicios(
            {{"ateb", esperadoAteb(kUuid)},
             {"dfacture", esperadoDfacture(kUuid, "1500")},
             {"prodigia", esperadoProdigia(kUuid + "|NUPJ800101AB1|EKU9003173C9|1500.00|02")},
             {"guion",
              QJsonObject{
                  {"CancelaCFDIs", QJsonArray{QJsonObject{{"EstatusUUID", "202"}}}},
                  {"CancelarCFDI", QJsonArray{QJsonObject{{"codigo", "202"}}}},
                  {"cancelar", QJsonArray{QJsonObject{{"statusOk", "true"}, {"codigo", "202"}}}},
                  {"AcuseCancelacion", QJsonArray{QJsonObject{{"EstatusUUID", "202"}}}},
                  {"Consulta", QJsonArray{sat("Cancelado")}}}}});
        if (pac == "ATEB") configuraAteb(*s);
        if (pac == "DFACTURE") configuraDfacture(*s);
        if (pac == "PRODIGIA") configuraProdigia(*s);
        apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
        timbrado("NOM", folio, kUuid);
        // Recorded by the other workstation, its answer not back yet.
        otraEstacion(folio, "", 0);
        cancellation::ValoresCancelacion v{
            nominaprueba::kSucursal, "NOM", folio, 1500.0, kUuid, "NOMINAS", kRfcTrabajador};
        auto* forma = frmCancelacionMotivoV20::Muestra(v, serviciosVentanas);
        ASSERT_NE(forma, nullptr);
        EXPECT_EQ(control<QPushButton>(forma, "cmdEnviarCancelacion")->text(), "Cancelada");
        control<QComboBox>(forma, "cmbMotivoCancelacion")->setCurrentIndex(1);
        if (pac == "DFACTURE") prompt->answer(Answer::Yes);
        prompt->answer(Answer::Ok);
        test::pulsa(forma, "cmdEnviarCancelacion");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(prompt->messages().last(),
                  "Documento Electrónico Cancelado\nEl SAT reporta cancelado el Folio Fiscal " +
                      kUuid + ".");
        const QString operacion = pac == "ATEB"       ? "CancelaCFDIs"
                                  : pac == "DFACTURE" ? "CancelarCFDI"
                                                      : "cancelar";
        ASSERT_EQ(
            static_cast<int>(QDir(s->carpeta()).entryList({operacion + "_*.peticion"}).size()), 1)
            << "this workstation's request went out";
        // This workstation's reason went out; DFACTURE's request has no place for it.
        const QJsonObject llevo = campos(*s, operacion, 0);
        if (pac == "ATEB") {
            EXPECT_EQ(llevo["Folios"].toArray()[0].toObject()["Motivo"].toString(), "02");
        } else if (pac == "PRODIGIA") {
            EXPECT_EQ(llevo["Motivo"].toString(), "02");
        }
        EXPECT_EQ(uno("SELECT MOTIVO || '|' || UUIDSUSTITUYE || '|' || CODIGOCANCELACION || '|' || "
                      "QUIEN || '|' || "
                      "DONDE FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?",
                      {folio}),
                  "01|" + kUuidNuevo + "|202|OTRO|EQUIPO-B");
        auto cuando = db.query(
            QStringLiteral("SELECT CUANDO FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?"),
            {folio});
        ASSERT_TRUE(cuando.next());
        EXPECT_EQ(cuando.dateTime("CUANDO"), horaAjena());
        EXPECT_EQ(
            uno("SELECT COUNT(*) FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?", {folio}),
            "1");
        EXPECT_EQ(codigo("NOM", folio), "202");
        EXPECT_EQ(cancelada("NOM", folio), "1");
        for (const auto& p : s->peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
        ++folio;
    }
}

// Both start-up offers: the browser's and the cancellation search window's, each opened and
// loaded as the program does, and closed again.
struct Oferta {
    const char* ventana;
    QString enProceso;  // the window's words for a document in process
};
const Oferta kOfertas[] = {
    {"Documentos",
     "Tiene Documentos con Estatus \"En Proceso De Cancelación\", Puede mandar a Consultar "
     "Nuevamente "
     "su Estatus, ¿Desea Consultar el Estatus de sus Documentos.?"},
    {"Cancelación V20",
     "Si tiene Documentos con un Status \"En Proceso De Cancelación\", Puede mandar a Consultar "
     "Nuevamente su Estatus, ¿Desea Consultar el Status de sus Documentos.?"},
};

class RecorridoOferta : public Recorrido {
protected:
    void carga(const Oferta& o) {
        if (QString(o.ventana) == "Documentos") {
            abre();
            cierra();
        } else {
            auto* f = new frmCancelacionV20(serviciosVentanas);
            f->show();
            f->Form_Load();
            etapa();
            delete f;
        }
    }
    // A receipt whose request was recorded an hour ago, with `codigo`, marked or not.
    void solicitado(long long folio, const QString& codigo, bool marcado) {
        timbrado(
            "NOM", folio,
            QStringLiteral("A1B2C3D4-0000-4000-8000-0000000001%1").arg(folio, 2, 10, QChar('0')));
        solicitud("NOM", folio, "02");
        ejecuta("UPDATE CANCELACION SET CUANDO = ? WHERE SERIE = 'NOM' AND FOLIO = ?",
                {platform::Clock::now().addSecs(-3600), folio});
        ejecuta(
            "UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = ?, CANCELACIONSINRESPUESTA = ? WHERE "
            "SERIE = 'NOM' "
            "AND FOLIO = ?",
            {codigo, marcado ? 1 : 0, folio});
    }
    QString marca(long long folio) {
        return uno(
            "SELECT COALESCE(CANCELACIONSINRESPUESTA, 0) FROM DATOSELECTRONICA WHERE SERIE = 'NOM' "
            "AND FOLIO = ?",
            {folio});
    }
    static int consultas(const pruebapac::ServidorPac& s) {
        return static_cast<int>(QDir(s.carpeta()).entryList({"Consulta_*.peticion"}).size());
    }
};

// One document waits for its receiver (211) and DFACTURE's answers for another were lost while the
// SAT cancelled it (marked, listed "Timbrada"): each load's offer asks about both, so both are
// settled within two loads, Yes each time; then nothing is left to offer.
TEST_F(RecorridoOferta, TheOfferAsksAboutTheDocumentInProcessAndEveryMarkedOne) {
    long long folio = 60;
    for (const Oferta& o : kOfertas) {
        SCOPED_TRACE(o.ventana);
        QJsonObject esperado = esperadoDfacture(kUuid, "1500");
        esperado.remove("uuid");
        auto s = servicios(
            {{"dfacture", esperado},
             {"guion", QJsonObject{{"AcuseCancelacion", QJsonArray{QJsonObject{}}},
                                   {"Consulta", QJsonArray{sat("Vigente", "En proceso"),
                                                           sat("Cancelado"), sat("Cancelado")}}}}});
        configuraDfacture(*s);
        apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
        const long long enProceso = folio, marcado = folio + 1;
        solicitado(enProceso, "211", false);
        solicitado(marcado, "", true);

        prompt->clear();
        prompt->answer(Answer::Yes);
        carga(o);
        EXPECT_EQ(prompt->messages(), QStringList{o.enProceso});
        EXPECT_EQ(consultas(*s), 2) << "the one in process and the marked one";
        EXPECT_EQ(codigo("NOM", enProceso), "211");
        EXPECT_EQ(codigo("NOM", marcado), "201");
        EXPECT_EQ(cancelada("NOM", marcado), "1");
        EXPECT_EQ(marca(marcado), "0");
        EXPECT_EQ(acuseGuardado("NOM", marcado),
                  QString::fromUtf8(recibido(*s, "AcuseCancelacion_0.acuse")))
            << "DFACTURE's acknowledgement kept";

        prompt->clear();
        prompt->answer(Answer::Yes);
        carga(o);
        EXPECT_EQ(prompt->messages(), QStringList{o.enProceso});
        EXPECT_EQ(consultas(*s), 3);
        EXPECT_EQ(codigo("NOM", enProceso), "201");
        EXPECT_EQ(cancelada("NOM", enProceso), "1");

        prompt->clear();
        carga(o);
        EXPECT_TRUE(prompt->shown().empty()) << "nothing left to offer";
        EXPECT_EQ(consultas(*s), 3);
        for (const auto& p : s->peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
        folio += 2;
    }
}

// Two marked documents: the SAT will not cancel the first ("Vigente", no cancellation status, "No
// cancelable": its mark is cleared, nothing else changes) and has cancelled the second (settled).
// The offer names both; the next load offers nothing.
TEST_F(RecorridoOferta, AMarkTheSatAnswersNoCancelableForIsClearedBesideASettledOne) {
    long long folio = 70;
    for (const Oferta& o : kOfertas) {
        SCOPED_TRACE(o.ventana);
        auto s = servicios(
            {{"guion", QJsonObject{{"Consulta", QJsonArray{sat("Vigente", "", "No cancelable"),
                                                           sat("Cancelado")}}}}});
        apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
        const long long sinSalida = folio, cancelado = folio + 1;
        solicitado(sinSalida, "", true);
        solicitado(cancelado, "", true);

        prompt->clear();
        prompt->answer(Answer::Yes);
        carga(o);
        EXPECT_EQ(
            prompt->messages(),
            QStringList{
                QStringLiteral(
                    "Las solicitudes de cancelación de los documentos NOM%1, NOM%2 se enviaron sin "
                    "recibir respuesta del PAC: pudieron haber llegado al SAT. Mientras el SAT no "
                    "diga "
                    "su estatus, los documentos se listan como \"Timbrada\".\n¿Desea Consultar su "
                    "Estatus en el SAT?")
                    .arg(sinSalida)
                    .arg(cancelado)});
        EXPECT_EQ(consultas(*s), 2);
        EXPECT_EQ(marca(sinSalida), "0") << "nothing left in doubt";
        EXPECT_EQ(codigo("NOM", sinSalida), "");
        EXPECT_EQ(cancelada("NOM", sinSalida), "0");
        EXPECT_EQ(marca(cancelado), "0");
        EXPECT_EQ(codigo("NOM", cancelado), "201");
        EXPECT_EQ(cancelada("NOM", cancelado), "1");

        prompt->clear();
        carga(o);
        EXPECT_TRUE(prompt->shown().empty());
        EXPECT_EQ(consultas(*s), 2);
        folio += 2;
    }
}

// DFACTURE gives no acknowledgement when the offer's query settles the cancellation; once it is
// back, "Estatus SAT" fetches and keeps it (column, request row and file), and asks no more after.
TEST_F(Recorrido, DfacturesMissingAcknowledgementIsFetchedAtStatusSat) {
    timbrado("NOM", 80, kUuid);
    solicitud("NOM", 80, "02");
    ejecuta(
        "UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '211' WHERE SERIE = 'NOM' AND FOLIO = 80");
    ejecuta("UPDATE CANCELACION SET CODIGOCANCELACION = '211' WHERE SERIE = 'NOM' AND FOLIO = 80");
    auto s =
        servicios({{"dfacture", esperadoDfacture(kUuid, "1500")},
                   {"guion", QJsonObject{{"AcuseCancelacion",
                                          QJsonArray{QJsonObject{{"tipo", "html"}}, QJsonObject{}}},
                                         {"Consulta", QJsonArray{sat("Cancelado")}}}}});
    configuraDfacture(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    const auto acuses = [&] {
        return static_cast<int>(
            QDir(s->carpeta()).entryList({"AcuseCancelacion_*.peticion"}).size());
    };
    const QString archivo = QDir(salida).filePath("CancelXMLAcuseNOM80.xml");

    prompt->answer(Answer::Yes).answer(Answer::Ok);
    abre();
    ASSERT_EQ(prompt->messages().size(), 2);
    EXPECT_EQ(prompt->messages()[1],
              "No se pudo obtener el acuse de cancelación de DFACTURE: DFACTURE no entregó el "
              "acuse de cancelación");
    EXPECT_EQ(codigo("NOM", 80), "201");
    EXPECT_EQ(cancelada("NOM", 80), "1");
    EXPECT_EQ(acuses(), 1);
    EXPECT_EQ(uno("SELECT COALESCE(ACUSECANCELACION, '') FROM DATOSELECTRONICA WHERE FOLIO = 80"),
              "");
    EXPECT_FALSE(QFile::exists(archivo));

    lista();
    selecciona(80);
    prompt->clear();
    prompt->answer(Answer::Ok);
    test::pulsa(navegador, "cmdStatusXML");
    EXPECT_EQ(prompt->messages(),
              QStringList{"Comprobante: " + kUuid +
                          "\r\nEstado: Cancelado.\r\nInformacion del comprobante: Cancelable sin "
                          "aceptación."});
    EXPECT_EQ(acuses(), 2);
    const QByteArray enviado = recibido(*s, "AcuseCancelacion_1.acuse");
    ASSERT_FALSE(enviado.isEmpty());
    EXPECT_EQ(acuseGuardado("NOM", 80), QString::fromUtf8(enviado));
    EXPECT_EQ(uno("SELECT ACUSECANCELACION FROM CANCELACION WHERE FOLIO = 80"),
              QString::fromUtf8(enviado));
    EXPECT_EQ(lee(archivo), enviado);
    EXPECT_EQ(codigo("NOM", 80), "201");

    // Kept: "Estatus SAT" does not ask DFACTURE again.
    prompt->clear();
    prompt->answer(Answer::Ok);
    test::pulsa(navegador, "cmdStatusXML");
    EXPECT_EQ(acuses(), 2);
    for (const auto& p : s->peticiones())
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
}

}  // namespace
