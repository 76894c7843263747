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
#include "cancellation/CancelaMultiPac.h"
#include "cancellation/ConsultaEstatusSAT.h"
#include "cancellation/EnvioSolicitud.h"
#include "cancellation/SolicitudCancelacion.h"
#include "cancellation/forms/RegistraCancelacion.h"
#include "cancellation/forms/frmCancelacionMotivoV20.h"
#include "cancellation/forms/frmCancelacionV20.h"
#include "documents/forms/ModeloDocumentos.h"
#include "documents/forms/frmDocumentos.h"
#include "platform/Clock.h"
#include "schema/BaseSchema.h"
#include "shell/CargaPermisosUsuario.h"
#include "shell/Session.h"
#include "support/ArchivoPerdido.h"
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
// "Enviar" reads the stored state, says the document is cancelled and sends nothing to the PAC (a
// stored code without CANCELADA asks the SAT first, whose "Cancelado" sets it); the other
// workstation's request row stays as it was.
TEST_F(Recorrido, ASecondRequestForADocumentCancelledElsewhereSendsNothing) {
    const struct {
        const char* caso;
        const char* codigo;
        int cancelada;
        bool durantePregunta;
    } casos[] = {
        {"201 y cancelada", "201", 1, false},
        // Stored cancelled but never settled: the SAT is asked under the turn and its
        // "Cancelado" settles it.
        {"202 sin marca en la tabla", "202", 0, false},
        {"cancelada sin código", "", 1, false},
        {"201 y cancelada mientras se contesta la pregunta", "201", 1, true},
    };
    QJsonObject esperado = esperadoDfacture(kUuid, "1500");
    esperado.remove("uuid");
    auto s = servicios({{"dfacture", esperado},
                        {"guion", QJsonObject{{"Consulta", QJsonArray{sat("Cancelado",
                                                                          "Cancelado sin "
                                                                          "aceptación")}}}}});
    configuraDfacture(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    shell::session().sUsuario = QStringLiteral("PRUEBAS");
    shell::session().sNombrePc = QStringLiteral("EQUIPO-A");
    long long folio = 30;
    qsizetype consultas = 0;  // the SAT's queries before the case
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
        const auto enviadas = [&](const QString& operacion) {
            return QDir(s->carpeta()).entryList({operacion + "_*.peticion"}).size();
        };
        EXPECT_EQ(enviadas("CancelarCFDI"), 0) << "nothing sent";
        const auto alSat = enviadas("Consulta");
        EXPECT_EQ(alSat - consultas, c.cancelada == 0 ? 1 : 0)
            << "the SAT asked only about the one not settled";
        consultas = alSat;
        EXPECT_EQ(
            uno("SELECT COUNT(*) FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?", {folio}),
            "1");
        EXPECT_EQ(uno("SELECT MOTIVO || '|' || UUIDSUSTITUYE || '|' || CODIGOCANCELACION || '|' || "
                      "QUIEN || '|' || "
                      "DONDE || '|' || QUE FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?",
                      {folio}),
                  "01|" + kUuidNuevo + "|" + c.codigo + "|OTRO|EQUIPO-B|A");
        EXPECT_EQ(codigo("NOM", folio), c.codigo);
        EXPECT_EQ(cancelada("NOM", folio), "1");
        {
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

// A document with an earlier request still open: a receiver who must accept it (211) or an answer
// that never came (marked). What a later send does with each PAC's answers, driven from the
// browser as the operator does.
class RecorridoAnterior : public Recorrido {
protected:
    struct Pac {
        const char* nombre;
        const char* operacion;
        QJsonObject acepta;  // the PAC takes the request; the receiver must accept it
        QJsonObject rechaza;
    };
    static const Pac* pacs() {
        static const Pac lista[] = {
            {"ATEB",
             "CancelaCFDIs",
             {{"EstatusUUID", "201"}},
             {{"CodigoError", "300"},
              {"Mensaje", "Usuario no válido o sin permiso para cancelar"}}},
            {"DFACTURE",
             "CancelarCFDI",
             {{"codigo", "211"}},
             {{"codigo", "300"}, {"mensaje", "Usuario no válido o sin permiso para cancelar"}}},
            {"PRODIGIA",
             "cancelar",
             {{"statusOk", "true"}, {"codigo", "201"}},
             {{"statusOk", "false"},
              {"codigo", "300"},
              {"mensaje", "Usuario no válido o sin permiso para cancelar"}}},
        };
        return lista;
    }

    // The services for `pac`: its cancellation answering `respuestas` in turn, the SAT `estados`;
    // `otras`, the answers of another PAC's operations.
    std::unique_ptr<pruebapac::ServidorPac> serviciosDe(const Pac& pac,
                                                        const QJsonArray& respuestas,
                                                        const QJsonArray& estados,
                                                        const QJsonObject& otras = {}) {
        QJsonObject prodigia = esperadoProdigia({});
        prodigia.remove("arregloUUID");
        QJsonObject guion = otras;
        guion[pac.operacion] = respuestas;
        guion["AcuseCancelacion"] = QJsonArray{QJsonObject{}};
        guion["Consulta"] = estados;
        auto s = servicios({{"ateb", esperadoAteb(kUuid)},
                            {"dfacture", esperadoDfacture(kUuid, "1500")},
                            {"prodigia", prodigia},
                            {"guion", guion}});
        if (QString(pac.nombre) == "ATEB") configuraAteb(*s);
        if (QString(pac.nombre) == "DFACTURE") configuraDfacture(*s);
        if (QString(pac.nombre) == "PRODIGIA") configuraProdigia(*s);
        apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
        return s;
    }
    static int cuenta(const pruebapac::ServidorPac& s, const QString& operacion) {
        return static_cast<int>(
            QDir(s.carpeta()).entryList({operacion + QStringLiteral("_*.peticion")}).size());
    }

    // "Cancelar Documento" on the receipt and "Enviar" with the list's `motivo` (01 with
    // `sustituye`). `enProceso`: the row is listed in process, and the operator declines the
    // query the browser offers first. `pregunta`: DFACTURE's question comes and is answered Yes.
    // `cajas`: boxes shown before the outcome's.
    void cancela(long long folio, int motivo, bool enProceso, bool pregunta,
                 const QString& sustituye = {}, int cajas = 0) {
        lista();
        selecciona(folio);
        if (enProceso) prompt->answer(Answer::No);
        prompt->answer(Answer::Yes);
        test::pulsa(navegador, "cmdCancelarXML");
        auto* forma = frmCancelacionMotivoV20::Abierta();
        ASSERT_NE(forma, nullptr);
        control<QComboBox>(forma, "cmbMotivoCancelacion")->setCurrentIndex(motivo);
        if (!sustituye.isEmpty()) control<QLineEdit>(forma, "txtUUIDSustituye")->setText(sustituye);
        etapa();
        if (pregunta) prompt->answer(Answer::Yes);
        for (int i = 0; i <= cajas; ++i) prompt->answer(Answer::Ok);
        test::pulsa(forma, "cmdEnviarCancelacion");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(frmCancelacionMotivoV20::Abierta(), nullptr) << "the window closes";
    }
    QString estado(long long folio) {
        for (const QString& fila : lista())
            if (fila.startsWith(QStringLiteral("NOM %1 ").arg(folio)))
                return fila.mid(QStringLiteral("NOM %1 ").arg(folio).size());
        return {};
    }
    QString marca(long long folio) {
        return uno(
            "SELECT COALESCE(CANCELACIONSINRESPUESTA, 0) FROM DATOSELECTRONICA WHERE SERIE = 'NOM' "
            "AND FOLIO = ?",
            {folio});
    }
    QString fila(long long folio) {
        return uno(
            "SELECT MOTIVO || '|' || COALESCE(UUIDSUSTITUYE, '') || '|' || QUIEN || '|' || DONDE "
            "FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?",
            {folio});
    }
    QDateTime cuando(long long folio) {
        auto c = db.query(
            QStringLiteral("SELECT CUANDO FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?"),
            {folio});
        return c.next() ? c.dateTime("CUANDO") : QDateTime();
    }
    // The request columns a send writes: reason, substitute, QUE, who and where (`cuando` apart).
    QString pedido(long long folio) {
        return uno(
            "SELECT COALESCE(MOTIVO, '') || '|' || COALESCE(UUIDSUSTITUYE, '') || '|' || "
            "COALESCE(QUE, '') || '|' || COALESCE(QUIEN, '') || '|' || COALESCE(DONDE, '') FROM "
            "CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?",
            {folio});
    }
    QString codigoSolicitud(long long folio) {
        return uno(
            "SELECT COALESCE(CODIGOCANCELACION, '<null>') FROM CANCELACION WHERE SERIE = 'NOM' "
            "AND FOLIO = ?",
            {folio});
    }
    // The PAC's "already in process" answer.
    static QJsonObject ya214(const Pac& pac) {
        const QString nombre = pac.nombre;
        return nombre == "ATEB"       ? QJsonObject{{"EstatusUUID", "214"}}
               : nombre == "DFACTURE" ? QJsonObject{{"codigo", "214"}}
                                      : QJsonObject{{"statusOk", "true"}, {"codigo", "214"}};
    }
    // The first line of the box of a 214.
    static QString caja214(const Pac& pac, long long folio) {
        return QStringLiteral(
                   "El PAC %1 respondió 214: una solicitud anterior de cancelación del documento "
                   "NOM%2 ya está en proceso en el SAT; esta solicitud no fue tomada.")
            .arg(pac.nombre)
            .arg(folio);
    }
    // The reason in the `n`-th request the PAC received; empty for DFACTURE, whose request has
    // none.
    static QString motivoRecibido(const pruebapac::ServidorPac& s, const Pac& pac, int n) {
        const QJsonObject c = campos(s, pac.operacion, n);
        if (QString(pac.nombre) == "ATEB")
            return c["Folios"].toArray()[0].toObject()["Motivo"].toString();
        return c["Motivo"].toString();
    }
    static cancellation::DatosSolicitud datosDe(long long folio, const QString& motivo,
                                                const QString& sustituye, const QString& quien,
                                                const QString& donde, const QDateTime& cuando) {
        cancellation::DatosSolicitud d;
        d.sucursal = nominaprueba::kSucursal;
        d.serie = "NOM";
        d.folio = folio;
        d.rfcReceptor = kRfcTrabajador;
        d.motivo = motivo;
        d.uuid = kUuid;
        d.sustituye = sustituye;
        d.total = "1500";
        d.quien = quien;
        d.donde = donde;
        d.cuando = cuando;
        return d;
    }
    // The refused request's answer, kept apart from the earlier request's: its one file.
    QByteArray rechazoAparte(long long folio) {
        const QStringList archivos =
            QDir(salida).entryList({QStringLiteral("CancelXMLRechazoNOM%1_*.xml").arg(folio)});
        EXPECT_EQ(archivos.size(), 1) << archivos.join(", ").toStdString();
        return archivos.isEmpty() ? QByteArray() : lee(QDir(salida).filePath(archivos[0]));
    }
};

// The receiver accepted the first request (211) or its answer was lost while the SAT took it
// (marked); the clerk sends again and the PAC refuses. The SAT's "Cancelado" settles the document,
// the earlier acknowledgement stays where there was one, the refusal's answer goes to a file of
// its own, and the browser lists it cancelled. Each PAC, both shapes.
TEST_F(RecorridoAnterior, ARefusedRetryOfARequestTheSatTookSettlesCancelled) {
    shell::session().sUsuario = QStringLiteral("PRUEBAS");
    shell::session().sNombrePc = QStringLiteral("EQUIPO-A");
    const QJsonObject perdida{{"tipo", "html"}};
    long long folio = 100;
    abre();
    for (int i = 0; i < 3; ++i) {
        const Pac& pac = pacs()[i];
        const bool dfacture = QString(pac.nombre) == "DFACTURE";
        for (const bool marcado : {false, true}) {
            SCOPED_TRACE(std::string(pac.nombre) + (marcado ? " marcado" : " 211"));
            prompt->clear();
            timbrado("NOM", folio, kUuid);
            // Marked: both attempts of the first send get no answer and the SAT lags behind, also
            // when asked before the second send; then it reports the document cancelled.
            auto s = marcado ? serviciosDe(pac, {perdida, perdida, pac.rechaza},
                                           {sat("Vigente"), sat("Vigente"),
                                            sat("Cancelado", "Cancelado con aceptación")})
                             : serviciosDe(pac, {pac.acepta, pac.rechaza},
                                           {sat("Vigente", "En proceso"),
                                            sat("Cancelado", "Cancelado con aceptación")});
            cancela(folio, 1, false, dfacture);
            EXPECT_EQ(marca(folio), marcado ? "1" : "0");
            EXPECT_EQ(codigo("NOM", folio), marcado ? "" : "211");
            EXPECT_EQ(estado(folio), marcado ? "Timbrada" : "En Proceso De Cancelación");
            const QString acuse = acuseGuardado("NOM", folio);

            prompt->clear();
            cancela(folio, 1, !marcado, dfacture);
            EXPECT_EQ(cuenta(*s, pac.operacion), marcado ? 3 : 2) << "the retry went out";
            ASSERT_FALSE(prompt->messages().isEmpty());
            const QString caja = prompt->messages().last();
            EXPECT_TRUE(
                caja.startsWith("Documento Electrónico Cancelado\nEl SAT reporta cancelado "
                                "el Folio Fiscal " +
                                kUuid + "."))
                << caja.toStdString();
            EXPECT_TRUE(caja.contains("la respuesta del PAC a esta solicitud se guardó en"))
                << caja.toStdString();
            EXPECT_EQ(codigo("NOM", folio), "201");
            EXPECT_EQ(uno("SELECT CODIGOCANCELACION FROM CANCELACION WHERE SERIE = 'NOM' AND "
                          "FOLIO = ?",
                          {folio}),
                      "201");
            EXPECT_EQ(cancelada("NOM", folio), "1");
            EXPECT_EQ(marca(folio), "0");
            if (dfacture) {
                // Fetched once the SAT reports it cancelled.
                EXPECT_EQ(acuseGuardado("NOM", folio),
                          QString::fromUtf8(recibido(*s, "AcuseCancelacion_0.acuse")));
            } else {
                EXPECT_EQ(acuseGuardado("NOM", folio), acuse) << "the earlier acknowledgement";
                if (!marcado) {
                    EXPECT_EQ(acuse, QString::fromUtf8(recibido(
                                         *s, QStringLiteral("%1_0.acuse").arg(pac.operacion))));
                }
            }
            EXPECT_TRUE(rechazoAparte(folio).contains("300"));
            EXPECT_EQ(estado(folio), "Cancelada");
            for (const auto& p : s->peticiones())
                EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
            if (QString(pac.nombre) == "ATEB")
                copiaSolicitudes(*s, marcado ? "ateb_reintento_marcado" : "ateb_reintento_211");
            ++folio;
        }
    }
}

// The refused retry while the SAT still shows nothing new: the earlier request stays open (in
// process, or marked) and the box says so; the next start-up offer asks about it, and the SAT's
// "Cancelado" then settles it.
TEST_F(RecorridoAnterior, ARefusedRetryLeavesTheEarlierRequestToTheStartUpOffer) {
    const Pac& pac = pacs()[2];
    const QJsonObject perdida{{"tipo", "html"}};
    long long folio = 110;
    for (const bool marcado : {false, true}) {
        SCOPED_TRACE(marcado ? "marcado" : "211");
        prompt->clear();
        timbrado("NOM", folio, kUuid);
        auto s = marcado ? serviciosDe(pac, {perdida, perdida, pac.rechaza},
                                       {sat("Vigente"), sat("Vigente"), sat("Vigente"),
                                        sat("Cancelado", "Cancelado con aceptación")})
                         : serviciosDe(pac, {pac.acepta, pac.rechaza},
                                       {sat("Vigente", "En proceso"), sat("Vigente"),
                                        sat("Cancelado", "Cancelado con aceptación")});
        abre();
        cancela(folio, 1, false, false);
        const QString acuse = acuseGuardado("NOM", folio);
        prompt->clear();
        cancela(folio, 1, !marcado, false);
        ASSERT_FALSE(prompt->messages().isEmpty());
        const QString caja = prompt->messages().last();
        EXPECT_TRUE(caja.startsWith("Error al cancelar\nCódigo de respuesta: 300."))
            << caja.toStdString();
        EXPECT_TRUE(caja.contains(
            marcado ? "La solicitud anterior sigue sin respuesta y pudo haber llegado al SAT"
                    : "El documento queda En Proceso de Cancelación"))
            << caja.toStdString();
        EXPECT_EQ(codigo("NOM", folio), marcado ? "" : "211");
        EXPECT_EQ(acuseGuardado("NOM", folio), acuse);
        EXPECT_EQ(marca(folio), marcado ? "1" : "0");
        EXPECT_EQ(estado(folio), marcado ? "Timbrada" : "En Proceso De Cancelación");
        cierra();

        prompt->clear();
        prompt->answer(Answer::Yes);
        abre();
        EXPECT_EQ(prompt->messages().size(), 1);
        EXPECT_EQ(codigo("NOM", folio), "201");
        EXPECT_EQ(cancelada("NOM", folio), "1");
        EXPECT_EQ(marca(folio), "0");
        EXPECT_EQ(acuseGuardado("NOM", folio), acuse) << "the earlier acknowledgement";
        EXPECT_EQ(estado(folio), "Cancelada");
        cierra();
        ++folio;
    }
}

// A document stored with a PAC's refusal code while the SAT says "Cancelado": "Estatus SAT"
// settles it.
TEST_F(RecorridoAnterior, StatusSatSettlesADocumentStoredWithARefusalCode) {
    timbrado("NOM", 120, kUuid);
    solicitud("NOM", 120, "02");
    ejecuta(
        "UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '300' WHERE SERIE = 'NOM' AND "
        "FOLIO = 120");
    ejecuta("UPDATE CANCELACION SET CODIGOCANCELACION = '300' WHERE SERIE = 'NOM' AND FOLIO = 120");
    auto s = servicios({{"guion", QJsonObject{{"Consulta", QJsonArray{sat("Cancelado")}}}}});
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    abre();
    EXPECT_EQ(estado(120), "Timbrada");
    selecciona(120);
    prompt->answer(Answer::Ok);
    test::pulsa(navegador, "cmdStatusXML");
    EXPECT_EQ(prompt->messages(),
              QStringList{"Comprobante: " + kUuid +
                          "\r\nEstado: Cancelado.\r\nInformacion del comprobante: Cancelable sin "
                          "aceptación."});
    EXPECT_EQ(codigo("NOM", 120), "201");
    EXPECT_EQ(uno("SELECT CODIGOCANCELACION FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = 120"),
              "201");
    EXPECT_EQ(cancelada("NOM", 120), "1");
    EXPECT_EQ(estado(120), "Cancelada");
}

// The first request's answer was lost (marked) and the clerk sends again from the same
// workstation with another reason: "Enviar" asks the SAT first. Taken and cancelled: settled with
// the first request's row, nothing sent. In process: stays in process, nothing sent. Each PAC.
TEST_F(RecorridoAnterior, ASecondSendWhileTheFirstAnswerIsOutstandingAsksTheSatFirst) {
    const struct {
        const char* caso;
        int pac;
        QJsonObject estatus;  // the SAT's, asked before the second send
        QString codigo, cancelada, estado, caja;
    } casos[] = {
        {"ATEB cancelado", 0, sat("Cancelado"), "201", "1", "Cancelada", kYaCancelado},
        {"DFACTURE cancelado", 1, sat("Cancelado"), "201", "1", "Cancelada", kYaCancelado},
        {"PRODIGIA cancelado", 2, sat("Cancelado"), "201", "1", "Cancelada", kYaCancelado},
        {"PRODIGIA en proceso", 2, sat("Vigente", "En proceso", "Cancelable con aceptación"), "211",
         "0", "En Proceso De Cancelación",
         "La solicitud de cancelación anterior del documento NOM%1 está En Proceso de "
         "Cancelación: el receptor aún debe aceptarla. No se envió otra solicitud."},
    };
    shell::session().sUsuario = QStringLiteral("PRUEBAS");
    shell::session().sNombrePc = QStringLiteral("EQUIPO-A");
    const QJsonObject perdida{{"tipo", "html"}};
    const QDateTime primera = platform::Clock::now();
    long long folio = 130;
    abre();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const Pac& pac = pacs()[c.pac];
        const bool dfacture = QString(pac.nombre) == "DFACTURE";
        platform::Clock::set(primera);
        prompt->clear();
        timbrado("NOM", folio, kUuid);
        auto s = serviciosDe(pac, {perdida}, {sat("Vigente"), c.estatus});
        cancela(folio, 1, false, dfacture);
        ASSERT_EQ(marca(folio), "1");
        EXPECT_EQ(cuenta(*s, pac.operacion), 2) << "the bounded attempts";

        // Half an hour later, reason 01 with a substitute.
        platform::Clock::set(primera.addSecs(1800));
        prompt->clear();
        cancela(folio, 0, false, false, kUuidNuevo);
        ASSERT_EQ(prompt->messages().size(), 2) << prompt->messages().join('\n').toStdString();
        EXPECT_EQ(prompt->messages()[1], c.caja.contains("%1") ? c.caja.arg(folio) : c.caja);
        EXPECT_EQ(cuenta(*s, pac.operacion), 2) << "nothing sent";
        EXPECT_EQ(fila(folio), "02||PRUEBAS|EQUIPO-A") << "the first request's row";
        EXPECT_EQ(cuando(folio), primera);
        EXPECT_EQ(codigo("NOM", folio), c.codigo);
        EXPECT_EQ(cancelada("NOM", folio), c.cancelada);
        EXPECT_EQ(marca(folio), "0") << "the SAT showed the outcome";
        EXPECT_EQ(estado(folio), c.estado);
        for (const auto& p : s->peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
        ++folio;
    }
}

// The first request (reason 02) is in process (211) or its answer was lost (marked); a retry from
// another workstation half an hour later (01 with a substitute) that the PAC refuses, answers
// "already in process" (214), or that stops before anything goes out (the series' certificate is
// not the company's) leaves the row's reason, substitute, who, where and when as they were; once
// the SAT settles the document the row still names the first request. Each PAC.
TEST_F(RecorridoAnterior, ARetryThatDoesNotReplaceTheOpenRequestLeavesItsRow) {
    enum Forma { Rechazo, YaEnProceso, Detenida };
    const struct {
        const char* caso;
        bool marcado;
        Forma forma;
    } formas[] = {
        {"211 y rechazo", false, Rechazo},
        {"211 y 214", false, YaEnProceso},
        {"marcado, SAT desfasado y rechazo", true, Rechazo},
        {"211 y envío detenido", false, Detenida},
        {"marcado y envío detenido", true, Detenida},
    };
    const QJsonObject perdida{{"tipo", "html"}};
    const QJsonObject enProceso = sat("Vigente", "En proceso", "Cancelable con aceptación");
    const QJsonObject cancelado = sat("Cancelado", "Cancelado con aceptación");
    const QDateTime primera = platform::Clock::now();
    long long folio = 150;
    abre();
    for (int i = 0; i < 3; ++i) {
        const Pac& pac = pacs()[i];
        const bool dfacture = QString(pac.nombre) == "DFACTURE";
        const QJsonObject ya214 = QString(pac.nombre) == "ATEB"
                                      ? QJsonObject{{"EstatusUUID", "214"}}
                                  : dfacture ? QJsonObject{{"codigo", "214"}}
                                             : QJsonObject{{"statusOk", "true"}, {"codigo", "214"}};
        for (const auto& f : formas) {
            SCOPED_TRACE(std::string(pac.nombre) + " " + f.caso);
            shell::session().sUsuario = QStringLiteral("PRUEBAS");
            shell::session().sNombrePc = QStringLiteral("EQUIPO-A");
            platform::Clock::set(primera);
            prompt->clear();
            timbrado("NOM", folio, kUuid);
            const QJsonObject reintento = f.forma == YaEnProceso ? ya214 : pac.rechaza;
            // The SAT: after the first send; before the retry when marked (lagging); after the
            // retry, or at "Estatus SAT" when it stopped.
            QJsonArray estados{f.marcado ? sat("Vigente") : enProceso};
            if (f.marcado) estados.append(sat("Vigente"));
            estados.append(cancelado);
            auto s = serviciosDe(pac,
                                 f.marcado ? QJsonArray{perdida, perdida, reintento}
                                           : QJsonArray{pac.acepta, reintento},
                                 estados);
            cancela(folio, 1, false, dfacture);
            ASSERT_EQ(marca(folio), f.marcado ? "1" : "0");
            const QString antes = fila(folio);
            ASSERT_EQ(antes, "02||PRUEBAS|EQUIPO-A");
            ASSERT_EQ(cuando(folio), primera);
            const int enviadas = cuenta(*s, pac.operacion);

            shell::session().sUsuario = QStringLiteral("OTRO");
            shell::session().sNombrePc = QStringLiteral("EQUIPO-B");
            platform::Clock::set(primera.addSecs(1800));
            if (f.forma == Detenida) ejecuta("UPDATE VARSIS SET RFC = 'AAA010101AAA'");
            prompt->clear();
            // ATEB says first why its request was not signed.
            cancela(folio, 0, !f.marcado, dfacture, kUuidNuevo,
                    f.forma == Detenida && QString(pac.nombre) == "ATEB" ? 1 : 0);
            if (f.forma == Detenida) {
                ejecuta("UPDATE VARSIS SET RFC = 'EKU9003173C9'");
                EXPECT_EQ(cuenta(*s, pac.operacion), enviadas) << "nothing went out";
                EXPECT_TRUE(prompt->messages().join('\n').contains("no se firmó ni se envió nada"))
                    << prompt->messages().join('\n').toStdString();
            } else {
                EXPECT_EQ(cuenta(*s, pac.operacion), enviadas + 1) << "the retry went out";
            }
            EXPECT_EQ(fila(folio), antes) << "the first request's row";
            EXPECT_EQ(cuando(folio), primera);

            if (f.forma == Detenida) {
                lista();
                selecciona(folio);
                prompt->answer(Answer::Ok);
                test::pulsa(navegador, "cmdStatusXML");
            }
            EXPECT_EQ(codigo("NOM", folio), "201") << "settled by the SAT";
            EXPECT_EQ(cancelada("NOM", folio), "1");
            EXPECT_EQ(fila(folio), antes) << "still the first request's row";
            EXPECT_EQ(cuando(folio), primera);
            for (const auto& p : s->peticiones())
                EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
            copiaSolicitudes(*s, QStringLiteral("reintento_sin_reemplazo_%1").arg(folio));
            ++folio;
        }
    }
}

// An earlier request the receiver refused: its row stays, with no code and no mark, so nothing
// looks open. A send the PAC did not take (answered "already in process", refused, or stopped
// before it went out: the series' certificate is not the company's, or the series has no output
// folder) puts the row's request back as it was; the code is the one the answer stores (none when
// the SAT cannot be asked afterwards), and the PAC got the reason of the row written before the
// send. Each PAC.
TEST_F(RecorridoAnterior, ASendThePacDidNotTakePutsBackTheEarlierRequestOverNothingOpen) {
    enum Forma { YaEnProceso, Rechazo, CertificadoAjeno, SinCarpeta };
    const struct {
        const char* caso;
        Forma forma;
        const char* codigo[3];  // stored afterwards at ATEB, DFACTURE, PRODIGIA
    } formas[] = {
        {"214", YaEnProceso, {"", "214", "214"}},
        {"rechazo", Rechazo, {"300", "300", "300"}},
        {"certificado ajeno", CertificadoAjeno, {"", "", ""}},
        {"sin carpeta de salida", SinCarpeta, {"", "", ""}},
    };
    const QString cerrado = QStringLiteral("https://127.0.0.1:%1/ConsultaCFDIService.svc?wsdl")
                                .arg(pruebapac::puertoCerrado());
    const QString ruta = uno("SELECT RUTA FROM CLAFIEL WHERE SERIE = 'NOM'");
    long long folio = 200;
    for (int i = 0; i < 3; ++i) {
        const Pac& pac = pacs()[i];
        for (const auto& f : formas) {
            SCOPED_TRACE(std::string(pac.nombre) + " " + f.caso);
            timbrado("NOM", folio, kUuid);
            solicitud("NOM", folio, "01", kUuidNuevo);
            ejecuta(
                "UPDATE CANCELACION SET QUIEN = 'PRIMERO', DONDE = 'EQUIPO-C', CUANDO = ? WHERE "
                "SERIE = 'NOM' AND FOLIO = ?",
                {horaAjena(), folio});
            const QString antes = pedido(folio);
            ASSERT_EQ(antes, "01|" + kUuidNuevo + "|A|PRIMERO|EQUIPO-C");
            auto s = serviciosDe(pac, {f.forma == YaEnProceso ? ya214(pac) : pac.rechaza},
                                 {sat("Vigente")});
            apuntaSat(cerrado);
            if (f.forma == CertificadoAjeno) ejecuta("UPDATE VARSIS SET RFC = 'AAA010101AAA'");
            if (f.forma == SinCarpeta) ejecuta("UPDATE CLAFIEL SET RUTA = '' WHERE SERIE = 'NOM'");
            const auto e = cancellation::EnviaSolicitud(
                db, datosDe(folio, "02", {}, "OTRO", "EQUIPO-B", platform::Clock::now()), "NOMINAS",
                {}, {});
            ejecuta("UPDATE VARSIS SET RFC = 'EKU9003173C9'");
            ejecuta("UPDATE CLAFIEL SET RUTA = ? WHERE SERIE = 'NOM'", {ruta});

            const bool sale = f.forma == YaEnProceso || f.forma == Rechazo;
            ASSERT_EQ(cuenta(*s, pac.operacion), sale ? 1 : 0);
            if (sale && QString(pac.nombre) != "DFACTURE")
                EXPECT_EQ(motivoRecibido(*s, pac, 0), "02") << "the row written before the send";
            if (f.forma == SinCarpeta) {
                EXPECT_EQ(e.estado, cancellation::EnvioSolicitud::Estado::Error);
                EXPECT_EQ(e.texto, "La serie NOM no tiene carpeta de salida (RUTA).");
            } else {
                EXPECT_EQ(e.estado, cancellation::EnvioSolicitud::Estado::Enviada)
                    << e.texto.toStdString();
            }
            if (f.forma == YaEnProceso)
                EXPECT_TRUE(e.resultado.texto.startsWith(caja214(pac, folio)))
                    << e.resultado.texto.toStdString();
            EXPECT_EQ(pedido(folio), antes) << "the earlier request's row";
            EXPECT_EQ(cuando(folio), horaAjena());
            EXPECT_EQ(codigo("NOM", folio), f.codigo[i]);
            EXPECT_EQ(codigoSolicitud(folio), f.codigo[i]);
            EXPECT_EQ(cancelada("NOM", folio), "0");
            EXPECT_EQ(marca(folio), "0");
            for (const auto& p : s->peticiones())
                EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
            copiaSolicitudes(*s, QStringLiteral("no_tomada_%1").arg(folio));
            ++folio;
        }
    }
}

// The receiver refuses a first request (02). A clerk retries with 01 and a substitute and the
// PAC takes it, but the SAT, asked right after, still shows the refusal: the code and the mark
// are cleared and nothing looks open. A third "Enviar" (02) goes out without asking the SAT and
// the PAC answers "already in process" (214): the box says that this request was not taken, and
// the row goes on naming the retry, which the SAT then reports cancelled. Each PAC.
TEST_F(RecorridoAnterior, AnAlreadyInProcessAnswerLeavesTheRowOfTheRetryTheSatCancels) {
    const QJsonObject enProceso = sat("Vigente", "En proceso", "Cancelable con aceptación");
    const QJsonObject rechazada =
        sat("Vigente", "Solicitud rechazada", "Cancelable con aceptación");
    const QDateTime primera = platform::Clock::now();
    const QDateTime reintento = primera.addSecs(1800);
    long long folio = 220;
    abre();
    for (int i = 0; i < 3; ++i) {
        const Pac& pac = pacs()[i];
        const bool dfacture = QString(pac.nombre) == "DFACTURE";
        SCOPED_TRACE(pac.nombre);
        timbrado("NOM", folio, kUuid);
        auto s = serviciosDe(
            pac, {pac.acepta, pac.acepta, ya214(pac)},
            {enProceso, rechazada, enProceso, sat("Cancelado", "Cancelado con aceptación")});
        shell::session().sUsuario = QStringLiteral("PRUEBAS");
        shell::session().sNombrePc = QStringLiteral("EQUIPO-A");
        platform::Clock::set(primera);
        prompt->clear();
        cancela(folio, 1, false, dfacture);
        ASSERT_EQ(codigo("NOM", folio), "211");

        // The receiver refused it; the retry, from another workstation.
        shell::session().sUsuario = QStringLiteral("OTRO");
        shell::session().sNombrePc = QStringLiteral("EQUIPO-B");
        platform::Clock::set(reintento);
        prompt->clear();
        cancela(folio, 0, true, dfacture, kUuidNuevo);
        ASSERT_EQ(cuenta(*s, pac.operacion), 2);
        ASSERT_FALSE(prompt->messages().isEmpty());
        EXPECT_TRUE(prompt->messages().last().startsWith("No se pudo Cancelar el Documento"))
            << prompt->messages().last().toStdString();
        EXPECT_EQ(codigo("NOM", folio), "");
        EXPECT_EQ(marca(folio), "0");
        const QString tomada = pedido(folio);
        EXPECT_EQ(tomada, "01|" + kUuidNuevo + "|C|OTRO|EQUIPO-B");

        shell::session().sUsuario = QStringLiteral("TERCERO");
        shell::session().sNombrePc = QStringLiteral("EQUIPO-C");
        platform::Clock::set(primera.addSecs(3600));
        prompt->clear();
        cancela(folio, 1, false, dfacture);
        EXPECT_EQ(cuenta(*s, pac.operacion), 3) << "sent without asking the SAT";
        EXPECT_EQ(cuenta(*s, "Consulta"), 3);
        if (!dfacture) {
            EXPECT_EQ(motivoRecibido(*s, pac, 1), "01");
            EXPECT_EQ(motivoRecibido(*s, pac, 2), "02");
        }
        ASSERT_FALSE(prompt->shown().empty());
        const QString caja = prompt->last().text;
        EXPECT_TRUE(caja.startsWith(caja214(pac, folio))) << caja.toStdString();
        EXPECT_FALSE(caja.contains("fue recibida")) << caja.toStdString();
        EXPECT_FALSE(caja.contains("Envelope")) << caja.toStdString();
        EXPECT_EQ(pedido(folio), tomada) << "the retry's row";
        EXPECT_EQ(cuando(folio), reintento);

        lista();
        selecciona(folio);
        prompt->answer(Answer::Ok);
        test::pulsa(navegador, "cmdStatusXML");
        EXPECT_EQ(codigo("NOM", folio), "201");
        EXPECT_EQ(cancelada("NOM", folio), "1");
        EXPECT_EQ(pedido(folio), tomada) << "settled with the retry's reason and substitute";
        EXPECT_EQ(cuando(folio), reintento);
        for (const auto& p : s->peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
        copiaSolicitudes(*s, QStringLiteral("reintento_tomado_214_%1").arg(folio));
        ++folio;
    }
}

// Over an earlier request the receiver refused (nothing open), a retry (01 with a substitute)
// whose first attempt gets no readable answer and whose second is answered 214 or 202: the first
// attempt may be the request the PAC took, so the row stays the retry's before and after the SAT's
// "Cancelado", and a 214 keeps the mark until then. A refusal at the first attempt, and a 214 or
// 202 after a lost attempt while an earlier request was in process (211), put the earlier row
// back. Each PAC.
TEST_F(RecorridoAnterior, ARetryWhoseFirstAttemptWasLostIsTheRequestItsLaterAnswerSpeaksOf) {
    enum Respuesta { YaEnProceso, YaCancelado, Rechazo };
    const struct {
        const char* caso;
        bool abierta;  // the earlier request is in process (211)
        bool perdida;  // the first attempt gets no readable answer
        Respuesta respuesta;
        bool propia;  // the row stays the retry's
    } casos[] = {
        {"sin respuesta y 214", false, true, YaEnProceso, true},
        {"sin respuesta y 202", false, true, YaCancelado, true},
        {"rechazo", false, false, Rechazo, false},
        {"211, sin respuesta y 214", true, true, YaEnProceso, false},
        {"211, sin respuesta y 202", true, true, YaCancelado, false},
    };
    const QJsonObject perdida{{"tipo", "html"}};
    const QJsonObject enProceso = sat("Vigente", "En proceso", "Cancelable con aceptación");
    const QJsonObject cancelado = sat("Cancelado", "Cancelado con aceptación");
    const QDateTime reintento = platform::Clock::now();
    long long folio = 240;
    abre();
    for (int i = 0; i < 3; ++i) {
        const Pac& pac = pacs()[i];
        const QString nombre = pac.nombre;
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(pac.nombre) + " " + c.caso);
            prompt->clear();
            timbrado("NOM", folio, kUuid);
            solicitud("NOM", folio, "02");
            ejecuta(
                "UPDATE CANCELACION SET QUIEN = 'PRIMERO', DONDE = 'EQUIPO-C', CUANDO = ? WHERE "
                "SERIE = 'NOM' AND FOLIO = ?",
                {horaAjena(), folio});
            if (c.abierta) {
                ejecuta(
                    "UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '211' WHERE SERIE = 'NOM' "
                    "AND FOLIO = ?",
                    {folio});
                ejecuta(
                    "UPDATE CANCELACION SET CODIGOCANCELACION = '211' WHERE SERIE = 'NOM' AND "
                    "FOLIO = ?",
                    {folio});
            }
            const QString anterior = pedido(folio);
            ASSERT_EQ(anterior, "02||A|PRIMERO|EQUIPO-C");
            const QJsonObject respuesta =
                c.respuesta == Rechazo       ? pac.rechaza
                : c.respuesta == YaEnProceso ? ya214(pac)
                : nombre == "ATEB"           ? QJsonObject{{"EstatusUUID", "202"}}
                : nombre == "DFACTURE"       ? QJsonObject{{"codigo", "202"}}
                                             : QJsonObject{{"statusOk", "true"}, {"codigo", "202"}};
            QJsonArray respuestas;
            if (c.perdida) respuestas.append(perdida);
            respuestas.append(respuesta);
            // The SAT: right after the send (lagging, or where the earlier request stands), then
            // at "Estatus SAT".
            const QJsonObject satEnvio = !c.abierta                   ? sat("Vigente")
                                         : c.respuesta == YaEnProceso ? enProceso
                                                                      : cancelado;
            auto s = serviciosDe(pac, respuestas, {satEnvio, cancelado});
            const auto e = cancellation::EnviaSolicitud(
                db, datosDe(folio, "01", kUuidNuevo, "OTRO", "EQUIPO-B", reintento), "NOMINAS", {},
                {});
            ASSERT_EQ(e.estado, cancellation::EnvioSolicitud::Estado::Enviada)
                << e.texto.toStdString();
            EXPECT_EQ(cuenta(*s, pac.operacion), c.perdida ? 2 : 1);
            if (nombre != "DFACTURE")
                EXPECT_EQ(motivoRecibido(*s, pac, 0), "01") << "the row written before the send";
            const QString propia = "01|" + kUuidNuevo + "|C|OTRO|EQUIPO-B";
            const QString queda = c.propia ? propia : anterior;
            EXPECT_EQ(pedido(folio), queda);
            EXPECT_EQ(cuando(folio), c.propia ? reintento : horaAjena());

            // The code and the mark the send leaves, and its box.
            const auto& r = e.resultado;
            const QString texto = r.texto;
            const bool en214 = c.respuesta == YaEnProceso;
            const QString codigoEnvio = c.respuesta == YaCancelado ? "202"
                                        : c.abierta                ? "211"
                                        : c.respuesta == Rechazo   ? "300"
                                        : nombre == "ATEB"         ? ""
                                                                   : "214";
            EXPECT_EQ(codigo("NOM", folio), codigoEnvio);
            EXPECT_EQ(cancelada("NOM", folio), c.respuesta == YaCancelado ? "1" : "0");
            EXPECT_EQ(marca(folio), c.propia && en214 ? "1" : "0") << "the doubt lasts";
            EXPECT_FALSE(c.propia && texto.contains("no fue tomada")) << texto.toStdString();
            if (c.propia && en214) {
                EXPECT_EQ(r.desenlace, cancellation::Desenlace::SinRespuesta);
                EXPECT_TRUE(texto.startsWith(
                    QStringLiteral("El PAC %1 respondió 214: una solicitud de cancelación del "
                                   "documento NOM%2 ya está en proceso en el SAT. Un intento "
                                   "anterior de esta solicitud quedó sin respuesta y pudo ser esa: "
                                   "se conserva como la solicitud del documento.")
                        .arg(nombre)
                        .arg(folio)))
                    << texto.toStdString();
            } else if (en214) {
                EXPECT_TRUE(texto.startsWith(caja214(pac, folio))) << texto.toStdString();
            }
            if (c.respuesta == YaCancelado)
                EXPECT_EQ(r.desenlace, cancellation::Desenlace::Cancelada) << texto.toStdString();
            EXPECT_EQ(texto.contains("pudo ser el que lo canceló"),
                      c.propia && c.respuesta == YaCancelado)
                << texto.toStdString();
            if (c.respuesta == Rechazo) EXPECT_TRUE(texto.contains("300")) << texto.toStdString();

            // The SAT's "Cancelado" at "Estatus SAT" settles it under the same row.
            lista();
            selecciona(folio);
            prompt->answer(Answer::Ok);
            test::pulsa(navegador, "cmdStatusXML");
            EXPECT_EQ(codigo("NOM", folio), c.respuesta == YaCancelado ? "202" : "201");
            EXPECT_EQ(cancelada("NOM", folio), "1");
            EXPECT_EQ(marca(folio), "0");
            EXPECT_EQ(pedido(folio), queda) << "the row the document was cancelled under";
            EXPECT_EQ(cuando(folio), c.propia ? reintento : horaAjena());
            for (const auto& p : s->peticiones())
                EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
            copiaSolicitudes(*s, QStringLiteral("intento_perdido_%1").arg(folio));
            ++folio;
        }
    }
}

// A retry (01 with a substitute) over a request the receiver refused goes out from another
// workstation and its answer is lost; while it is out, "Estatus SAT" here still shows the earlier
// refusal and clears the mark. Nothing looks open, so the next "Enviar" (02) goes out without
// asking the SAT; the PAC refuses it and the row goes on naming the retry, which the SAT may hold.
// Each PAC.
TEST_F(RecorridoAnterior, ARefusalAfterTheMarkWasClearedLeavesTheRowOfTheLostRequest) {
    const QJsonObject perdida{{"tipo", "html"}};
    const QJsonObject rechazada =
        sat("Vigente", "Solicitud rechazada", "Cancelable con aceptación");
    const QDateTime reintento = platform::Clock::now();
    long long folio = 230;
    abre();
    for (int i = 0; i < 3; ++i) {
        const Pac& pac = pacs()[i];
        SCOPED_TRACE(pac.nombre);
        timbrado("NOM", folio, kUuid);
        solicitud("NOM", folio, "02");
        ejecuta(
            "UPDATE CANCELACION SET QUIEN = 'PRIMERO', DONDE = 'EQUIPO-C', CUANDO = ? WHERE "
            "SERIE = 'NOM' AND FOLIO = ?",
            {horaAjena(), folio});
        auto s =
            serviciosDe(pac, {perdida, perdida, pac.rechaza}, {rechazada, rechazada, rechazada});

        platform::db::Connection otra{QStringLiteral("otra-estacion")};
        otra.setDataFolder(datos);
        ASSERT_TRUE(otra.open(schema::kMasterDatabase)) << otra.lastError().toStdString();
        QString marcaDurante;
        const stamping::Espera espera = [&](const QString& leyenda,
                                            const std::function<void()>& peticion) {
            peticion();
            if (marcaDurante.isEmpty() && leyenda.contains("Enviando")) {
                lista();
                selecciona(folio);
                prompt->answer(Answer::Ok);
                test::pulsa(navegador, "cmdStatusXML");
                marcaDurante = marca(folio);
            }
        };
        prompt->clear();
        const auto e = cancellation::EnviaSolicitud(
            otra, datosDe(folio, "01", kUuidNuevo, "OTRO", "EQUIPO-B", reintento), "NOMINAS",
            espera, {});
        otra.close();
        ASSERT_EQ(e.estado, cancellation::EnvioSolicitud::Estado::Enviada) << e.texto.toStdString();
        EXPECT_EQ(e.resultado.desenlace, cancellation::Desenlace::SinRespuesta)
            << e.resultado.texto.toStdString();
        EXPECT_EQ(marcaDurante, "0") << "cleared by the status query during the send";
        EXPECT_EQ(marca(folio), "0");
        EXPECT_EQ(codigo("NOM", folio), "");
        const QString perdido = pedido(folio);
        EXPECT_EQ(perdido, "01|" + kUuidNuevo + "|C|OTRO|EQUIPO-B");

        shell::session().sUsuario = QStringLiteral("TERCERO");
        shell::session().sNombrePc = QStringLiteral("EQUIPO-A");
        platform::Clock::set(reintento.addSecs(600));
        prompt->clear();
        cancela(folio, 1, false, QString(pac.nombre) == "DFACTURE");
        EXPECT_EQ(cuenta(*s, pac.operacion), 3) << "the refused send went out";
        ASSERT_FALSE(prompt->messages().isEmpty());
        EXPECT_TRUE(prompt->messages().last().contains("300"))
            << prompt->messages().last().toStdString();
        EXPECT_EQ(pedido(folio), perdido) << "the row of the request the SAT may hold";
        EXPECT_EQ(cuando(folio), reintento);
        EXPECT_EQ(codigo("NOM", folio), "300");
        for (const auto& p : s->peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
        copiaSolicitudes(*s, QStringLiteral("marca_borrada_rechazo_%1").arg(folio));
        platform::Clock::set(reintento);
        ++folio;
    }
}

// The first request's answer was lost (marked) and the SAT cannot be asked at the second "Enviar":
// nothing is sent, the row stays and the box says why; once the SAT answers, the settling keeps
// the first request's row. Each PAC.
TEST_F(RecorridoAnterior, AMarkedDocumentIsNotSentAgainWhileTheSatCannotBeAsked) {
    const QJsonObject perdida{{"tipo", "html"}};
    const QString cerrado = QStringLiteral("https://127.0.0.1:%1/ConsultaCFDIService.svc?wsdl")
                                .arg(pruebapac::puertoCerrado());
    const QDateTime primera = platform::Clock::now();
    long long folio = 170;
    abre();
    for (int i = 0; i < 3; ++i) {
        const Pac& pac = pacs()[i];
        SCOPED_TRACE(pac.nombre);
        shell::session().sUsuario = QStringLiteral("PRUEBAS");
        shell::session().sNombrePc = QStringLiteral("EQUIPO-A");
        platform::Clock::set(primera);
        prompt->clear();
        timbrado("NOM", folio, kUuid);
        auto s = serviciosDe(pac, {perdida, perdida, pac.acepta},
                             {sat("Vigente"), sat("Cancelado", "Cancelado con aceptación")});
        cancela(folio, 1, false, QString(pac.nombre) == "DFACTURE");
        ASSERT_EQ(marca(folio), "1");
        const QString antes = fila(folio);
        const int enviadas = cuenta(*s, pac.operacion);

        shell::session().sUsuario = QStringLiteral("OTRO");
        shell::session().sNombrePc = QStringLiteral("EQUIPO-B");
        platform::Clock::set(primera.addSecs(1800));
        apuntaSat(cerrado);
        lista();
        selecciona(folio);
        prompt->clear();
        prompt->answer(Answer::Yes);
        test::pulsa(navegador, "cmdCancelarXML");
        auto* forma = frmCancelacionMotivoV20::Abierta();
        ASSERT_NE(forma, nullptr);
        control<QComboBox>(forma, "cmbMotivoCancelacion")->setCurrentIndex(0);
        control<QLineEdit>(forma, "txtUUIDSustituye")->setText(kUuidNuevo);
        prompt->answer(Answer::Ok);
        test::pulsa(forma, "cmdEnviarCancelacion");
        ASSERT_FALSE(prompt->shown().empty());
        EXPECT_TRUE(prompt->last().text.startsWith(
            QStringLiteral("La solicitud anterior del documento NOM%1 sigue sin respuesta y no se "
                           "pudo consultar al SAT; no se envía otra solicitud hasta que el SAT "
                           "responda.")
                .arg(folio)))
            << prompt->last().text.toStdString();
        EXPECT_EQ(prompt->last().icon, platform::Icon::Warning);
        EXPECT_EQ(cuenta(*s, pac.operacion), enviadas) << "nothing sent";
        EXPECT_EQ(fila(folio), antes);
        EXPECT_EQ(cuando(folio), primera);
        EXPECT_EQ(marca(folio), "1");
        delete forma;

        // The SAT answers again: "Estatus SAT" settles it with the first request's row.
        apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
        lista();
        selecciona(folio);
        prompt->answer(Answer::Ok);
        test::pulsa(navegador, "cmdStatusXML");
        EXPECT_EQ(codigo("NOM", folio), "201");
        EXPECT_EQ(cancelada("NOM", folio), "1");
        EXPECT_EQ(marca(folio), "0");
        EXPECT_EQ(fila(folio), antes);
        EXPECT_EQ(cuando(folio), primera);
        copiaSolicitudes(*s, QStringLiteral("marcado_sin_sat_%1").arg(folio));
        ++folio;
    }
}

// Two workstations press "Enviar" on a marked document while the SAT lags (it shows the document
// in force without a cancellation status): while the first one's request is out, the second is
// told that another workstation is cancelling the document, asks nothing and sends and writes
// nothing. Each PAC.
TEST_F(RecorridoAnterior, OneWorkstationAtATimeSendsACancellationForADocument) {
    const QDateTime hora = platform::Clock::now();
    long long folio = 180;
    abre();
    for (int i = 0; i < 3; ++i) {
        const Pac& pac = pacs()[i];
        SCOPED_TRACE(pac.nombre);
        shell::session().sUsuario = QStringLiteral("PRUEBAS");
        shell::session().sNombrePc = QStringLiteral("EQUIPO-A");
        prompt->clear();
        timbrado("NOM", folio, kUuid);
        solicitud("NOM", folio, "02");
        ejecuta(
            "UPDATE CANCELACION SET QUIEN = 'PRIMERO', DONDE = 'EQUIPO-C', CUANDO = ? WHERE "
            "SERIE = 'NOM' AND FOLIO = ?",
            {hora.addSecs(-3600), folio});
        ejecuta(
            "UPDATE DATOSELECTRONICA SET CANCELACIONSINRESPUESTA = 1 WHERE SERIE = 'NOM' AND "
            "FOLIO = ?",
            {folio});
        auto s = serviciosDe(pac, {pac.acepta},
                             {sat("Vigente"), sat("Vigente"),
                              sat("Vigente", "En proceso", "Cancelable con aceptación")});

        platform::db::Connection otra{QStringLiteral("otra-estacion")};
        otra.setDataFolder(datos);
        ASSERT_TRUE(otra.open(schema::kMasterDatabase)) << otra.lastError().toStdString();
        cancellation::DatosSolicitud d;
        d.sucursal = nominaprueba::kSucursal;
        d.serie = "NOM";
        d.folio = folio;
        d.rfcReceptor = kRfcTrabajador;
        d.motivo = "01";
        d.uuid = kUuid;
        d.sustituye = kUuidNuevo;
        d.total = "1500";
        d.quien = "OTRO";
        d.donde = "EQUIPO-B";
        d.cuando = hora;
        int consultasAqui = -1, enviadasAqui = -1;
        QString filaAqui;
        const stamping::Espera espera = [&](const QString& leyenda,
                                            const std::function<void()>& peticion) {
            if (enviadasAqui < 0 && leyenda.contains("Enviando")) {
                const int consultas = cuenta(*s, "Consulta");
                lista();
                selecciona(folio);
                prompt->answer(Answer::Yes);
                test::pulsa(navegador, "cmdCancelarXML");
                auto* forma = frmCancelacionMotivoV20::Abierta();
                if (forma) {
                    control<QComboBox>(forma, "cmbMotivoCancelacion")->setCurrentIndex(2);
                    prompt->answer(Answer::Ok);
                    test::pulsa(forma, "cmdEnviarCancelacion");
                    delete forma;
                }
                consultasAqui = cuenta(*s, "Consulta") - consultas;
                enviadasAqui = cuenta(*s, pac.operacion);
                filaAqui = fila(folio);
            }
            peticion();
        };
        const auto e = cancellation::EnviaSolicitud(otra, d, "NOMINAS", espera, {});
        otra.close();
        EXPECT_EQ(e.estado, cancellation::EnvioSolicitud::Estado::Enviada) << e.texto.toStdString();
        ASSERT_FALSE(prompt->shown().empty());
        EXPECT_EQ(prompt->last().text,
                  QStringLiteral("Otra estación está cancelando el documento NOM%1 en este "
                                 "momento; desde esta no se envió ni se registró nada.")
                      .arg(folio));
        EXPECT_EQ(prompt->last().icon, platform::Icon::Warning);
        EXPECT_EQ(enviadasAqui, 0) << "this workstation sent nothing";
        EXPECT_EQ(consultasAqui, 0) << "nor asked the SAT";
        EXPECT_EQ(filaAqui, "01|" + kUuidNuevo + "|OTRO|EQUIPO-B") << "nor wrote the row";
        EXPECT_EQ(cuenta(*s, pac.operacion), 1) << "one request went out";
        EXPECT_EQ(fila(folio), "01|" + kUuidNuevo + "|OTRO|EQUIPO-B");
        EXPECT_EQ(cuando(folio), hora);
        EXPECT_EQ(codigo("NOM", folio), "211");
        EXPECT_EQ(marca(folio), "0");
        for (const auto& p : s->peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
        copiaSolicitudes(*s, QStringLiteral("una_estacion_%1").arg(folio));
        ++folio;
    }
}

// The PAC's answer to a request arrives after another workstation's status query settled the
// document (201, CANCELADA 1) and this one's status query fails: an answer of in process or a
// refusal leaves it settled. Each PAC.
TEST_F(RecorridoAnterior, ALateAnswerNeverLowersASettledDocument) {
    long long folio = 190;
    for (int i = 0; i < 3; ++i) {
        const Pac& pac = pacs()[i];
        for (const bool rechazo : {false, true}) {
            SCOPED_TRACE(std::string(pac.nombre) + (rechazo ? " rechazo" : " en proceso"));
            timbrado("NOM", folio, kUuid);
            solicitud("NOM", folio, "02");
            auto s = serviciosDe(pac, {rechazo ? pac.rechaza : pac.acepta},
                                 {QJsonObject{{"tipo", "html"}}});
            bool asentado = false;
            const stamping::Espera espera = [&](const QString& leyenda,
                                                const std::function<void()>& peticion) {
                peticion();
                if (!asentado && leyenda.contains("Enviando")) {
                    asentado = true;
                    ejecuta(
                        "UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '201' WHERE SERIE = "
                        "'NOM' AND FOLIO = ?",
                        {folio});
                    ejecuta(
                        "UPDATE CANCELACION SET CODIGOCANCELACION = '201' WHERE SERIE = "
                        "'NOM' AND FOLIO = ?",
                        {folio});
                    ejecuta("UPDATE NOMINAS SET CANCELADA = 1 WHERE SERIE = 'NOM' AND FOLIO = ?",
                            {folio});
                }
            };
            const auto r = cancellation::CancelaMultiPac(
                db, QDir(salida).filePath(QStringLiteral("CancelXMLNOM%1.xml").arg(folio)), "NOM",
                folio, "NOMINAS", espera);
            EXPECT_TRUE(asentado);
            EXPECT_EQ(cuenta(*s, pac.operacion), 1);
            EXPECT_EQ(codigo("NOM", folio), "201");
            EXPECT_EQ(uno("SELECT CODIGOCANCELACION FROM CANCELACION WHERE SERIE = 'NOM' AND "
                          "FOLIO = ?",
                          {folio}),
                      "201");
            EXPECT_EQ(cancelada("NOM", folio), "1");
            EXPECT_TRUE(r.cancelada) << r.texto.toStdString();
            copiaSolicitudes(*s, QStringLiteral("respuesta_tardia_%1").arg(folio));
            ++folio;
        }
    }
}

// Another workstation's request is on its way (its mark written before it went out) when this
// one's clerk sends with another reason; the SAT has already taken the other's: this "Enviar"
// sends nothing and the row keeps the other workstation's reason, who and where.
TEST_F(RecorridoAnterior, ASendWhileAnotherWorkstationsRequestIsHeldSendsNothing) {
    shell::session().sUsuario = QStringLiteral("PRUEBAS");
    shell::session().sNombrePc = QStringLiteral("EQUIPO-A");
    timbrado("NOM", 140, kUuid);
    auto s = serviciosDe(pacs()[0], {QJsonObject{{"EstatusUUID", "201"}}},
                         {sat("Cancelado"), sat("Cancelado")});
    abre();
    EXPECT_EQ(estado(140), "Timbrada");

    platform::db::Connection otra{QStringLiteral("otra-estacion")};
    otra.setDataFolder(datos);
    ASSERT_TRUE(otra.open(schema::kMasterDatabase)) << otra.lastError().toStdString();
    cancellation::DatosSolicitud d;
    d.sucursal = nominaprueba::kSucursal;
    d.serie = "NOM";
    d.folio = 140;
    d.rfcReceptor = kRfcTrabajador;
    d.motivo = "02";
    d.uuid = kUuid;
    d.total = "1500";
    d.quien = "OTRO";
    d.donde = "EQUIPO-B";
    d.cuando = horaAjena();
    ASSERT_EQ(cancellation::RegistraSolicitud(otra, d).estado,
              cancellation::RegistroSolicitud::Estado::Registrada);
    int aqui = -1;
    const stamping::Espera espera = [&](const QString& leyenda,
                                        const std::function<void()>& peticion) {
        if (aqui < 0 && leyenda.contains("Enviando cancelación")) {
            EXPECT_EQ(marca(140), "1") << "written before the request went out";
            cancela(140, 0, false, false, kUuidNuevo);
            aqui = cuenta(*s, "CancelaCFDIs");
        }
        peticion();
    };
    const auto r = cancellation::CancelaMultiPac(otra, QDir(salida).filePath("CancelXMLNOM140.xml"),
                                                 "NOM", 140, "NOMINAS", espera);
    otra.close();
    EXPECT_EQ(aqui, 0) << "this workstation sent nothing";
    EXPECT_EQ(prompt->messages().last(), kYaCancelado);
    EXPECT_EQ(cuenta(*s, "CancelaCFDIs"), 1);
    EXPECT_EQ(campos(*s, "CancelaCFDIs", 0)["Folios"].toArray()[0].toObject()["Motivo"].toString(),
              "02");
    EXPECT_TRUE(r.cancelada) << r.texto.toStdString();
    EXPECT_EQ(fila(140), "02||OTRO|EQUIPO-B");
    EXPECT_EQ(cuando(140), horaAjena());
    EXPECT_EQ(codigo("NOM", 140), "201");
    EXPECT_EQ(cancelada("NOM", 140), "1");
    EXPECT_EQ(marca(140), "0");
    EXPECT_EQ(acuseGuardado("NOM", 140), QString::fromUtf8(recibido(*s, "CancelaCFDIs_0.acuse")));
    EXPECT_EQ(estado(140), "Cancelada");
    for (const auto& p : s->peticiones())
        EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
    copiaSolicitudes(*s, "ateb_otra_estacion");
}

// A's request is at the PAC when A's turn goes (its lock file removed, or its server session
// ended: the connection goes on in a new one); B takes the turn and sends with another reason,
// then A's answer arrives. A stores nothing over what B's send left (code, acknowledgement, mark,
// CANCELADA, the row), asks the SAT nothing more, keeps its answer in a file of its own and says
// so. B's answers lost and A's request taken; B's taken and A's refused. Each PAC.
TEST_F(RecorridoAnterior, AnAnswerThatFindsItsTurnGoneStoresNothingOverTheNewHolder) {
    const QJsonObject perdida{{"tipo", "html"}};
    struct Caso {
        int pac;
        bool bTomada;         // B's request is taken (211); else its answers are lost
        const char* codigoA;  // what the PAC answers A, as A's box says it
    };
    const Caso casos[] = {
        {0, false, "201"}, {1, false, "211"}, {2, false, "201"},
        {0, true, "300"},  {1, true, "300"},  {2, true, "300"},
    };
    const QDateTime hora = platform::Clock::now();
    long long folio = 300;
    for (const Caso& caso : casos) {
        const Pac& pac = pacs()[caso.pac];
        SCOPED_TRACE(std::string(pac.nombre) + (caso.bTomada ? " B tomada" : " B sin respuesta"));
        timbrado("NOM", folio, kUuid);
        auto s = caso.bTomada ? serviciosDe(pac, {pac.rechaza, pac.acepta},
                                            {sat("Vigente"), sat("Vigente", "En proceso",
                                                                 "Cancelable con aceptación")})
                              : serviciosDe(pac, {pac.acepta, perdida, perdida},
                                            {sat("Vigente"), sat("Vigente")});
        const QString candado = db.fileFor(db.databaseName()) + ".cancelacion.lock";

        platform::db::Connection otra{QStringLiteral("estacion-a")};
        otra.setDataFolder(datos);
        ASSERT_TRUE(otra.open(schema::kMasterDatabase)) << otra.lastError().toStdString();
        const long long sesionA =
            otra.isServer()
                ? otra.scalar("SELECT pg_catalog.pg_backend_pid()").value_or(0).toLongLong()
                : 0;
        const auto datosDe = [&](const QString& motivo, const QString& sustituye,
                                 const QString& quien, const QString& donde, const QDateTime& t) {
            cancellation::DatosSolicitud d;
            d.sucursal = nominaprueba::kSucursal;
            d.serie = "NOM";
            d.folio = folio;
            d.rfcReceptor = kRfcTrabajador;
            d.motivo = motivo;
            d.uuid = kUuid;
            d.sustituye = sustituye;
            d.total = "1500";
            d.quien = quien;
            d.donde = donde;
            d.cuando = t;
            return d;
        };
        const QDateTime horaB = hora.addSecs(60);
        cancellation::EnvioSolicitud enviadaB;
        bool quebrado = false;
        const stamping::Espera espera = [&](const QString& leyenda,
                                            const std::function<void()>& peticion) {
            peticion();
            if (quebrado || !leyenda.contains("Enviando")) return;
            quebrado = true;
            // A's answer is in, not yet stored: A's turn goes now, and B sends.
            if (otra.isServer())
                EXPECT_TRUE(db.scalar("SELECT pg_catalog.pg_terminate_backend(?, 5000)", {sesionA})
                                .value_or(false)
                                .toBool())
                    << db.lastError().toStdString();
            else
                EXPECT_TRUE(test::pierdeArchivo(candado, false));
            enviadaB = cancellation::EnviaSolicitud(
                db, datosDe("03", {}, "BETO", "EQUIPO-B", horaB), "NOMINAS", {}, {});
        };
        const auto e = cancellation::EnviaSolicitud(
            otra, datosDe("01", kUuidNuevo, "ANA", "EQUIPO-A", hora), "NOMINAS", espera, {});
        otra.close();
        ASSERT_TRUE(quebrado);
        ASSERT_EQ(enviadaB.estado, cancellation::EnvioSolicitud::Estado::Enviada)
            << enviadaB.texto.toStdString();
        EXPECT_EQ(enviadaB.resultado.desenlace, caso.bTomada
                                                    ? cancellation::Desenlace::Recibida
                                                    : cancellation::Desenlace::SinRespuesta)
            << enviadaB.resultado.texto.toStdString();
        const QString codigoB = caso.bTomada ? "211" : "";
        const QString acuseB = acuseGuardado("NOM", folio);
        const QString marcaB = caso.bTomada ? "0" : "1";

        EXPECT_EQ(cuenta(*s, pac.operacion), caso.bTomada ? 2 : 3);
        EXPECT_EQ(cuenta(*s, "Consulta"), 2) << "A asked the SAT nothing after B";
        EXPECT_EQ(codigo("NOM", folio), codigoB);
        EXPECT_EQ(uno("SELECT CODIGOCANCELACION FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?",
                      {folio}),
                  codigoB);
        if (caso.bTomada && QString(pac.nombre) != "DFACTURE") {
            EXPECT_EQ(acuseB, QString::fromUtf8(
                                  recibido(*s, QStringLiteral("%1_1.acuse").arg(pac.operacion))));
            EXPECT_EQ(
                lee(QDir(salida).filePath(QStringLiteral("CancelXMLAcuseNOM%1.xml").arg(folio))),
                recibido(*s, QStringLiteral("%1_1.acuse").arg(pac.operacion)));
        } else {
            EXPECT_EQ(acuseB, "<null>") << "no acknowledgement was stored";
            EXPECT_FALSE(QFile::exists(
                QDir(salida).filePath(QStringLiteral("CancelXMLAcuseNOM%1.xml").arg(folio))));
        }
        EXPECT_EQ(marca(folio), marcaB);
        EXPECT_EQ(cancelada("NOM", folio), "0");
        EXPECT_EQ(fila(folio), "03||BETO|EQUIPO-B");
        EXPECT_EQ(cuando(folio), horaB);

        // A's answer in a file of its own, and A's box says what the PAC answered, where the
        // answer is and that another workstation holds the document.
        const QStringList archivos =
            QDir(salida).entryList({QStringLiteral("CancelXMLRespuestaNOM%1_*.xml").arg(folio)});
        EXPECT_EQ(archivos.size(), 1) << archivos.join(", ").toStdString();
        const QString ruta = archivos.isEmpty() ? QString() : QDir(salida).filePath(archivos[0]);
        EXPECT_TRUE(lee(ruta).contains(QByteArray(pac.operacion) + "Response"));
        EXPECT_EQ(e.estado, cancellation::EnvioSolicitud::Estado::Enviada) << e.texto.toStdString();
        const auto& r = e.resultado;
        EXPECT_EQ(r.desenlace, cancellation::Desenlace::OtraEstacion) << r.texto.toStdString();
        EXPECT_FALSE(r.cancelada);
        EXPECT_TRUE(r.texto.startsWith(
            QStringLiteral("Se perdió el turno de cancelación del documento NOM%1 durante el envío "
                           "de su solicitud al PAC %2: otra estación tiene ahora el documento.")
                .arg(folio)
                .arg(pac.nombre)))
            << r.texto.toStdString();
        EXPECT_TRUE(r.texto.contains(
            QStringLiteral("El PAC respondió a esta solicitud con el código ") + caso.codigoA))
            << r.texto.toStdString();
        EXPECT_TRUE(r.texto.contains(QDir::toNativeSeparators(ruta))) << r.texto.toStdString();
        for (const auto& p : s->peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
        copiaSolicitudes(*s, QStringLiteral("turno_perdido_%1").arg(folio));
        ++folio;
    }
}

// Over an earlier request the receiver refused (nothing open), A's retry (01 with a substitute)
// loses its turn once it is out (the lock file replaced; on the server A's session ended). An
// answer that took nothing (a refusal, 214, 202) puts the earlier row back while the row is still
// A's, also once B's refused send put back A's row; B's request taken meanwhile keeps B's row, and
// so do A's own request taken and one whose answers were all lost. Each PAC.
TEST_F(RecorridoAnterior, ASendThatLostItsTurnPutsBackOnlyItsOwnRow) {
    enum Otra { Nadie, BTomada, BRechazada };
    const QJsonObject perdida{{"tipo", "html"}};
    const struct {
        const char* caso;
        Otra otra;
        const char* respuestaA;  // "acepta", "rechaza", "214", "202" or "perdida"
        bool devuelta;           // the earlier row is back at the end
    } casos[] = {
        {"rechazo", Nadie, "rechaza", true},
        {"214", Nadie, "214", true},
        {"202", Nadie, "202", true},
        {"B tomada, rechazo", BTomada, "rechaza", false},
        {"B rechazada, rechazo", BRechazada, "rechaza", true},
        {"tomada", Nadie, "acepta", false},
        {"sin respuesta", Nadie, "perdida", false},
    };
    const QDateTime hora = platform::Clock::now();
    const QDateTime horaB = hora.addSecs(60);
    const QString candado = db.fileFor(db.databaseName()) + ".cancelacion.lock";
    long long folio = 260;
    for (int i = 0; i < 3; ++i) {
        const Pac& pac = pacs()[i];
        const QString nombre = pac.nombre;
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(pac.nombre) + " " + c.caso);
            timbrado("NOM", folio, kUuid);
            solicitud("NOM", folio, "02");
            ejecuta(
                "UPDATE CANCELACION SET QUIEN = 'PRIMERO', DONDE = 'EQUIPO-C', CUANDO = ? WHERE "
                "SERIE = 'NOM' AND FOLIO = ?",
                {horaAjena(), folio});
            const QString anterior = pedido(folio);
            ASSERT_EQ(anterior, "02||A|PRIMERO|EQUIPO-C");
            const QString a = c.respuestaA;
            QJsonArray respuestas;
            if (a == "perdida")
                respuestas = {perdida, perdida};
            else
                respuestas.append(a == "acepta"      ? pac.acepta
                                  : a == "rechaza"   ? pac.rechaza
                                  : a == "214"       ? ya214(pac)
                                  : nombre == "ATEB" ? QJsonObject{{"EstatusUUID", "202"}}
                                  : nombre == "DFACTURE"
                                      ? QJsonObject{{"codigo", "202"}}
                                      : QJsonObject{{"statusOk", "true"}, {"codigo", "202"}});
            if (c.otra == BTomada) respuestas.append(pac.acepta);
            if (c.otra == BRechazada) respuestas.append(pac.rechaza);
            // The SAT: at B's settling of A's mark, and after B's send.
            auto s = serviciosDe(
                pac, respuestas,
                {sat("Vigente"), c.otra == BTomada
                                     ? sat("Vigente", "En proceso", "Cancelable con aceptación")
                                     : sat("Vigente")});

            platform::db::Connection otra{QStringLiteral("estacion-a")};
            otra.setDataFolder(datos);
            ASSERT_TRUE(otra.open(schema::kMasterDatabase)) << otra.lastError().toStdString();
            const long long sesionA =
                otra.isServer()
                    ? otra.scalar("SELECT pg_catalog.pg_backend_pid()").value_or(0).toLongLong()
                    : 0;
            cancellation::EnvioSolicitud enviadaB;
            bool quebrado = false;
            const stamping::Espera espera = [&](const QString& leyenda,
                                                const std::function<void()>& peticion) {
                peticion();
                if (quebrado || !leyenda.contains("Enviando")) return;
                quebrado = true;
                // A's answer is in, not yet stored: A's turn goes now.
                if (otra.isServer())
                    EXPECT_TRUE(
                        db.scalar("SELECT pg_catalog.pg_terminate_backend(?, 5000)", {sesionA})
                            .value_or(false)
                            .toBool())
                        << db.lastError().toStdString();
                else
                    EXPECT_TRUE(test::pierdeArchivo(candado, true));
                if (c.otra != Nadie)
                    enviadaB = cancellation::EnviaSolicitud(
                        db, datosDe(folio, "03", {}, "BETO", "EQUIPO-B", horaB), "NOMINAS", {}, {});
            };
            const auto e = cancellation::EnviaSolicitud(
                otra, datosDe(folio, "01", kUuidNuevo, "ANA", "EQUIPO-A", hora), "NOMINAS", espera,
                {});
            otra.close();
            ASSERT_TRUE(quebrado);
            if (c.otra != Nadie) {
                ASSERT_EQ(enviadaB.estado, cancellation::EnvioSolicitud::Estado::Enviada)
                    << enviadaB.texto.toStdString();
                EXPECT_EQ(enviadaB.resultado.desenlace, c.otra == BTomada
                                                            ? cancellation::Desenlace::Recibida
                                                            : cancellation::Desenlace::Rechazada)
                    << enviadaB.resultado.texto.toStdString();
            }
            EXPECT_EQ(cuenta(*s, pac.operacion), respuestas.size());
            ASSERT_EQ(e.estado, cancellation::EnvioSolicitud::Estado::Enviada)
                << e.texto.toStdString();
            const auto& r = e.resultado;
            EXPECT_EQ(r.desenlace, cancellation::Desenlace::OtraEstacion) << r.texto.toStdString();

            const QString queda = c.devuelta          ? anterior
                                  : c.otra == BTomada ? "03||C|BETO|EQUIPO-B"
                                                      : "01|" + kUuidNuevo + "|C|ANA|EQUIPO-A";
            EXPECT_EQ(pedido(folio), queda);
            EXPECT_EQ(cuando(folio), c.devuelta ? horaAjena() : c.otra == BTomada ? horaB : hora);
            // A's own put-back is said; nothing is said of a row A did not write back.
            EXPECT_EQ(
                r.texto.contains("La solicitud del documento vuelve a ser la registrada antes "
                                 "de este envío."),
                c.devuelta)
                << r.texto.toStdString();
            EXPECT_FALSE(r.texto.contains("No se pudo devolver")) << r.texto.toStdString();
            // Nothing of A's answer was stored; A's mark stays unless B's taken request cleared
            // it.
            EXPECT_EQ(codigo("NOM", folio), c.otra == BTomada ? "211" : "");
            EXPECT_EQ(marca(folio), c.otra == BTomada ? "0" : "1");
            EXPECT_EQ(cancelada("NOM", folio), "0");
            for (const auto& p : s->peticiones())
                EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
            copiaSolicitudes(*s, QStringLiteral("turno_perdido_devuelta_%1").arg(folio));
            ++folio;
        }
    }
}

// A's request is at the PAC when another workstation's "Estatus SAT" settles the document (201,
// CANCELADA 1); A's own status query then gets no readable answer. A's in-process answer or
// refusal leaves it settled, and A's box says what the PAC answered and that the document stands
// cancelled, not that the PAC cancelled it. Over nothing open and over an earlier request in
// process (the refusal then kept in a file). Each PAC.
TEST_F(RecorridoAnterior, ALateAnswerSaysWhatThePacAnsweredOverASettledDocument) {
    long long folio = 320;
    for (int i = 0; i < 3; ++i) {
        const Pac& pac = pacs()[i];
        for (const bool rechazo : {false, true}) {
            for (const bool anterior : {false, true}) {
                SCOPED_TRACE(std::string(pac.nombre) + (rechazo ? " rechazo" : " en proceso") +
                             (anterior ? " sobre 211" : ""));
                timbrado("NOM", folio, kUuid);
                if (anterior) {
                    solicitud("NOM", folio, "02");
                    ejecuta(
                        "UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '211' WHERE SERIE = "
                        "'NOM' AND FOLIO = ?",
                        {folio});
                    ejecuta(
                        "UPDATE CANCELACION SET CODIGOCANCELACION = '211' WHERE SERIE = "
                        "'NOM' AND FOLIO = ?",
                        {folio});
                }
                auto s = serviciosDe(
                    pac, {rechazo ? pac.rechaza : pac.acepta},
                    {sat("Cancelado", "Cancelado sin aceptación"), QJsonObject{{"tipo", "html"}}});
                platform::db::Connection otra{QStringLiteral("otra-estacion")};
                otra.setDataFolder(datos);
                ASSERT_TRUE(otra.open(schema::kMasterDatabase)) << otra.lastError().toStdString();
                bool asentado = false;
                const stamping::Espera espera = [&](const QString& leyenda,
                                                    const std::function<void()>& peticion) {
                    peticion();
                    if (asentado || !leyenda.contains("Enviando")) return;
                    asentado = true;
                    const auto e =
                        cancellation::ConsultaEstatusSAT(otra, "NOM", folio, "PASIVA", {});
                    EXPECT_TRUE(e.respondio()) << e.texto.toStdString();
                };
                cancellation::DatosSolicitud d;
                d.sucursal = nominaprueba::kSucursal;
                d.serie = "NOM";
                d.folio = folio;
                d.rfcReceptor = kRfcTrabajador;
                d.motivo = "01";
                d.uuid = kUuid;
                d.sustituye = kUuidNuevo;
                d.total = "1500";
                d.quien = "PRUEBAS";
                d.donde = "EQUIPO-A";
                d.cuando = platform::Clock::now();
                const auto e = cancellation::EnviaSolicitud(db, d, "NOMINAS", espera, {});
                otra.close();
                ASSERT_TRUE(asentado);
                EXPECT_EQ(cuenta(*s, pac.operacion), 1);
                EXPECT_EQ(codigo("NOM", folio), "201");
                EXPECT_EQ(cancelada("NOM", folio), "1");
                ASSERT_EQ(e.estado, cancellation::EnvioSolicitud::Estado::Enviada)
                    << e.texto.toStdString();
                const auto& r = e.resultado;
                EXPECT_TRUE(r.cancelada);
                const QString dicho =
                    rechazo ? QStringLiteral(
                                  "con el código 300 (Usuario no válido o sin permiso "
                                  "para cancelar)")
                            : QStringLiteral("con el código %1")
                                  .arg(QString(pac.nombre) == "DFACTURE" ? "211" : "201");
                EXPECT_TRUE(r.texto.startsWith(
                    QStringLiteral("Documento Electrónico Cancelado\nEl PAC %1 respondió a esta "
                                   "solicitud %2")
                        .arg(pac.nombre, dicho)))
                    << r.texto.toStdString();
                EXPECT_TRUE(
                    r.texto.contains(QStringLiteral(", pero el documento NOM%1 ya estaba cancelado "
                                                    "y así sigue.")
                                         .arg(folio)))
                    << r.texto.toStdString();
                EXPECT_FALSE(r.texto.contains("reporta cancelado")) << r.texto.toStdString();
                const bool aparte = rechazo && anterior;
                EXPECT_EQ(r.texto.contains("La respuesta del PAC a esta solicitud se guardó en"),
                          aparte)
                    << r.texto.toStdString();
                EXPECT_FALSE(r.texto.contains("Se conserva lo registrado de la solicitud anterior"))
                    << r.texto.toStdString();
                if (aparte) EXPECT_TRUE(rechazoAparte(folio).contains("300"));
                for (const auto& p : s->peticiones())
                    EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
                copiaSolicitudes(*s, QStringLiteral("tardia_asentada_%1").arg(folio));
                ++folio;
            }
        }
    }
}

// The SAT took a request and its acknowledgement is kept (both rows and CancelXMLAcuse), but its
// status service still shows the receiver's earlier refusal, so the code is cleared and nothing
// looks open. A send the PAC does not take (refused, or "already in process") stores its code as
// its answer has it and leaves the acknowledgement whole in both rows and in the file: an answer
// that would have replaced it goes to a file of its own, which the box names. The SAT's
// "Cancelado" then settles the document with the taken request's acknowledgement. Each PAC; the
// acknowledgement DFACTURE finds is that of a request taken at ATEB, the principal before it.
TEST_F(RecorridoAnterior, ARequestThePacDidNotTakeLeavesTheStoredAcknowledgement) {
    const QJsonObject rechazada =
        sat("Vigente", "Solicitud rechazada", "Cancelable con aceptación");
    const struct {
        int pac;
        bool en214;          // the PAC answers "already in process"; else it refuses
        const char* codigo;  // stored afterwards (a 214 cleared by the status rules)
        bool aparte;         // the answer would have replaced the acknowledgement: kept apart
    } casos[] = {
        {0, false, "300", true}, {1, false, "300", true}, {2, false, "300", true},
        {0, true, "", false},    {1, true, "", false},    {2, true, "", true},
    };
    const QDateTime hora = platform::Clock::now();
    long long folio = 340;
    for (const auto& caso : casos) {
        const Pac& pac = pacs()[caso.pac];
        const Pac& primero = pacs()[caso.pac == 1 ? 0 : caso.pac];
        SCOPED_TRACE(std::string(pac.nombre) + (caso.en214 ? " 214" : " rechazo"));
        timbrado("NOM", folio, kUuid);
        const QJsonObject segunda = caso.en214 ? ya214(pac) : pac.rechaza;
        auto s =
            &pac == &primero
                ? serviciosDe(pac, {pac.acepta, segunda},
                              {rechazada, rechazada, sat("Cancelado", "Cancelado")})
                : serviciosDe(pac, {segunda}, {rechazada, rechazada, sat("Cancelado", "Cancelado")},
                              {{primero.operacion, QJsonArray{primero.acepta}}});
        if (&pac != &primero) configuraAteb(*s);

        const auto uno_ = cancellation::EnviaSolicitud(
            db, datosDe(folio, "01", kUuidNuevo, "ANA", "EQUIPO-A", hora), "NOMINAS", {}, {});
        ASSERT_EQ(uno_.estado, cancellation::EnvioSolicitud::Estado::Enviada)
            << uno_.texto.toStdString();
        ASSERT_EQ(codigo("NOM", folio), "") << "cleared by the lagging status";
        const QString acuseDatos = acuseGuardado("NOM", folio);
        const QString acuseSolicitud = uno(
            "SELECT COALESCE(ACUSECANCELACION, '<null>') FROM CANCELACION WHERE SERIE = 'NOM' AND "
            "FOLIO = ?",
            {folio});
        const QString rutaAcuse =
            QDir(salida).filePath(QStringLiteral("CancelXMLAcuseNOM%1.xml").arg(folio));
        const QByteArray archivo = lee(rutaAcuse);
        ASSERT_TRUE(acuseDatos.contains("<EstatusUUID>201</EstatusUUID>"))
            << acuseDatos.toStdString();
        ASSERT_EQ(acuseSolicitud, acuseDatos);
        ASSERT_EQ(archivo, acuseDatos.toUtf8());
        const QString tomada = pedido(folio);

        if (&pac != &primero) configuraDfacture(*s);
        const auto e = cancellation::EnviaSolicitud(
            db, datosDe(folio, "02", {}, "OTRO", "EQUIPO-B", hora.addSecs(600)), "NOMINAS", {}, {});
        ASSERT_EQ(e.estado, cancellation::EnvioSolicitud::Estado::Enviada) << e.texto.toStdString();
        EXPECT_EQ(cuenta(*s, pac.operacion), &pac == &primero ? 2 : 1);
        EXPECT_EQ(codigo("NOM", folio), caso.codigo);
        EXPECT_EQ(codigoSolicitud(folio), caso.codigo);
        EXPECT_EQ(acuseGuardado("NOM", folio), acuseDatos);
        EXPECT_EQ(uno("SELECT COALESCE(ACUSECANCELACION, '<null>') FROM CANCELACION WHERE SERIE = "
                      "'NOM' AND FOLIO = ?",
                      {folio}),
                  acuseSolicitud);
        EXPECT_EQ(lee(rutaAcuse), archivo) << "the acknowledgement file";
        EXPECT_EQ(pedido(folio), tomada) << "the taken request's row";
        const QStringList apartes =
            QDir(salida).entryList({QStringLiteral("CancelXMLRechazoNOM%1_*.xml").arg(folio)});
        EXPECT_EQ(apartes.size(), caso.aparte ? 1 : 0) << apartes.join(", ").toStdString();
        if (caso.aparte && !apartes.isEmpty()) {
            const QString ruta = QDir(salida).filePath(apartes[0]);
            EXPECT_TRUE(lee(ruta).contains(QByteArray(pac.operacion) + "Response"));
            EXPECT_TRUE(e.resultado.texto.contains(
                QStringLiteral("Se conserva lo registrado de la solicitud anterior; la respuesta "
                               "del PAC a esta solicitud se guardó en %1.")
                    .arg(QDir::toNativeSeparators(ruta))))
                << e.resultado.texto.toStdString();
        }

        // The SAT's word settles it, with the acknowledgement of the request it took.
        const auto estatus = cancellation::ConsultaEstatusSAT(db, "NOM", folio, "PASIVA", {});
        EXPECT_TRUE(estatus.respondio()) << estatus.texto.toStdString();
        EXPECT_EQ(codigo("NOM", folio), "201");
        EXPECT_EQ(cancelada("NOM", folio), "1");
        EXPECT_EQ(acuseGuardado("NOM", folio), acuseDatos);
        EXPECT_EQ(lee(rutaAcuse), archivo);
        for (const auto& p : s->peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
        copiaSolicitudes(*s, QStringLiteral("acuse_conservado_%1").arg(folio));
        ++folio;
    }
}

// DFACTURE cancels (201) and the send's turn goes while its own status query is out: the 201 and
// its acknowledgement are stored, CANCELADA is not, and the list shows it "Timbrada". The next
// "Enviar", "Estatus SAT" and the start-up offer each ask the SAT and send no request: "Cancelado"
// sets CANCELADA (the code kept); "Vigente" changes nothing and the box says what the SAT
// answered.
TEST_F(RecorridoAnterior, AStoredCancellationCutShortIsSettledByTheSat) {
    enum class Via { Enviar, EstatusSat, Inicio };
    const struct {
        Via via;
        bool cancelado;  // what the SAT answers then
        const char* nombre;
    } casos[] = {
        {Via::Enviar, true, "Enviar, Cancelado"},
        {Via::Enviar, false, "Enviar, Vigente"},
        {Via::EstatusSat, true, "Estatus SAT, Cancelado"},
        {Via::EstatusSat, false, "Estatus SAT, Vigente"},
        {Via::Inicio, true, "inicio, Cancelado"},
        {Via::Inicio, false, "inicio, Vigente"},
    };
    shell::session().sUsuario = QStringLiteral("PRUEBAS");
    shell::session().sNombrePc = QStringLiteral("EQUIPO-A");
    const Pac& pac = pacs()[1];
    const QDateTime hora = platform::Clock::now();
    long long folio = 340;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        timbrado("NOM", folio, kUuid);
        const QJsonObject dice = caso.cancelado ? sat("Cancelado", "Cancelado sin aceptación")
                                                : sat("Vigente", "", "Cancelable sin aceptación");
        auto s = serviciosDe(pac, {QJsonObject{{"codigo", "201"}}},
                             {sat("Cancelado", "Cancelado sin aceptación"), dice});
        const QString candado = db.fileFor(db.databaseName()) + ".cancelacion.lock";

        // The send, from a connection of its own whose turn goes once the SAT's answer is in.
        platform::db::Connection otra{QStringLiteral("estacion-a")};
        otra.setDataFolder(datos);
        ASSERT_TRUE(otra.open(schema::kMasterDatabase)) << otra.lastError().toStdString();
        const long long sesion =
            otra.isServer()
                ? otra.scalar("SELECT pg_catalog.pg_backend_pid()").value_or(0).toLongLong()
                : 0;
        bool quebrado = false;
        const stamping::Espera espera = [&](const QString& leyenda,
                                            const std::function<void()>& peticion) {
            peticion();
            if (quebrado || !leyenda.contains("Consultando el estatus")) return;
            quebrado = true;
            if (otra.isServer())
                EXPECT_TRUE(db.scalar("SELECT pg_catalog.pg_terminate_backend(?, 5000)", {sesion})
                                .value_or(false)
                                .toBool())
                    << db.lastError().toStdString();
            else
                EXPECT_TRUE(test::pierdeArchivo(candado, false));
        };
        const auto e = cancellation::EnviaSolicitud(
            otra, datosDe(folio, "02", {}, "ANA", "EQUIPO-A", hora), "NOMINAS", espera, {});
        otra.close();
        ASSERT_TRUE(quebrado);
        EXPECT_EQ(e.resultado.desenlace, cancellation::Desenlace::OtraEstacion)
            << e.resultado.texto.toStdString();
        ASSERT_EQ(codigo("NOM", folio), "201");
        ASSERT_EQ(cancelada("NOM", folio), "0");
        const QString acuse = acuseGuardado("NOM", folio);
        EXPECT_NE(acuse, "<null>");
        const QString solicitud = pedido(folio);
        const QString codigoFila = codigoSolicitud(folio);
        EXPECT_EQ(marca(folio), "0");
        EXPECT_EQ(cuenta(*s, "Consulta"), 1);

        // The browser's offer names it; Yes on the start-up road only.
        prompt->clear();
        prompt->answer(caso.via == Via::Inicio ? Answer::Yes : Answer::No);
        if (caso.via == Via::Inicio && !caso.cancelado) prompt->answer(Answer::Ok);
        abre();
        ASSERT_FALSE(prompt->messages().isEmpty());
        EXPECT_EQ(prompt->messages()[0],
                  QStringLiteral("La cancelación del documento NOM%1 quedó registrada sin "
                                 "asentarse: se lista como \"Timbrada\" mientras el SAT no la "
                                 "confirme.\n¿Desea Consultar su Estatus en el SAT?")
                      .arg(folio));
        if (caso.via == Via::Enviar) {
            EXPECT_EQ(estado(folio), "Timbrada");
            prompt->clear();
            cancela(folio, 1, false, false);
            ASSERT_EQ(prompt->messages().size(), 2) << prompt->messages().join('\n').toStdString();
            EXPECT_EQ(prompt->messages()[1],
                      caso.cancelado
                          ? kYaCancelado
                          : QStringLiteral("La cancelación del documento NOM%1 está registrada "
                                           "(código 201), pero el SAT lo reporta Vigente: no se "
                                           "cambió nada ni se envió otra solicitud.")
                                .arg(folio));
        } else if (caso.via == Via::EstatusSat) {
            lista();
            selecciona(folio);
            prompt->clear();
            prompt->answer(Answer::Ok);
            test::pulsa(navegador, "cmdStatusXML");
            EXPECT_EQ(prompt->messages(),
                      QStringList{"Comprobante: " + kUuid +
                                  (caso.cancelado
                                       ? QStringLiteral("\r\nEstado: Cancelado.\r\nEstado de "
                                                        "cancelación: Cancelado sin aceptación.")
                                       : QStringLiteral("\r\nEstado: Vigente.")) +
                                  "\r\nInformacion del comprobante: Cancelable sin aceptación."});
        } else {
            ASSERT_EQ(prompt->messages().size(), caso.cancelado ? 1 : 2)
                << prompt->messages().join('\n').toStdString();
            if (!caso.cancelado)
                EXPECT_EQ(prompt->messages()[1],
                          QStringLiteral("La cancelación del documento NOM%1 está registrada, "
                                         "pero el SAT lo reporta Vigente; su código queda en 201.")
                              .arg(folio));
        }
        EXPECT_EQ(cuenta(*s, "Consulta"), 2) << "the SAT was asked once more";
        EXPECT_EQ(cuenta(*s, pac.operacion), 1) << "no other request went out";
        EXPECT_EQ(codigo("NOM", folio), "201");
        EXPECT_EQ(cancelada("NOM", folio), caso.cancelado ? "1" : "0");
        EXPECT_EQ(estado(folio), caso.cancelado ? "Cancelada" : "Timbrada");
        EXPECT_EQ(codigoSolicitud(folio), caso.cancelado ? QStringLiteral("201") : codigoFila);
        EXPECT_EQ(acuseGuardado("NOM", folio), acuse);
        EXPECT_EQ(pedido(folio), solicitud);
        EXPECT_EQ(marca(folio), "0");
        for (const auto& p : s->peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
        copiaSolicitudes(*s, QStringLiteral("cancelacion_sin_asentar_%1").arg(folio));
        cierra();
        // Out of the next case's offer.
        ejecuta("UPDATE NOMINAS SET CANCELADA = 1 WHERE SERIE = 'NOM' AND FOLIO = ?", {folio});
        ++folio;
    }
}

// A's turn goes while its request is at the PAC (its lock file removed, or its server session
// ended). A's box says what the PAC answered, whether this request was taken and where its
// answer is, and never that the answer was registered: nothing of it was. "Already in process"
// (stored nowhere at ATEB), a refusal and a request taken: each answer in a file of its own.
// Each PAC.
TEST_F(RecorridoAnterior, TheLostTurnBoxSaysWhetherTheRequestWasTakenAndWhereItsAnswerIs) {
    enum Respuesta { YaEnProceso, Rechazo, Acepta };
    const struct {
        Respuesta respuesta;
        const char* tomada;
    } formas[] = {
        {YaEnProceso,
         "esta solicitud no fue tomada: una solicitud anterior del documento ya está en proceso "
         "en el SAT."},
        {Rechazo, "esta solicitud no fue tomada."},
        {Acepta, "esta solicitud fue tomada."},
    };
    long long folio = 360;
    for (int i = 0; i < 3; ++i) {
        const Pac& pac = pacs()[i];
        for (const auto& f : formas) {
            SCOPED_TRACE(std::string(pac.nombre) + " " + f.tomada);
            timbrado("NOM", folio, kUuid);
            auto s = serviciosDe(pac,
                                 {f.respuesta == YaEnProceso ? ya214(pac)
                                  : f.respuesta == Rechazo   ? pac.rechaza
                                                             : pac.acepta},
                                 {sat("Vigente")});
            const QString candado = db.fileFor(db.databaseName()) + ".cancelacion.lock";
            platform::db::Connection otra{QStringLiteral("estacion-a")};
            otra.setDataFolder(datos);
            ASSERT_TRUE(otra.open(schema::kMasterDatabase)) << otra.lastError().toStdString();
            const long long sesion =
                otra.isServer()
                    ? otra.scalar("SELECT pg_catalog.pg_backend_pid()").value_or(0).toLongLong()
                    : 0;
            bool quebrado = false;
            const stamping::Espera espera = [&](const QString& leyenda,
                                                const std::function<void()>& peticion) {
                peticion();
                if (quebrado || !leyenda.contains("Enviando")) return;
                quebrado = true;
                if (otra.isServer())
                    EXPECT_TRUE(
                        db.scalar("SELECT pg_catalog.pg_terminate_backend(?, 5000)", {sesion})
                            .value_or(false)
                            .toBool())
                        << db.lastError().toStdString();
                else
                    EXPECT_TRUE(test::pierdeArchivo(candado, false));
            };
            const auto e = cancellation::EnviaSolicitud(
                otra, datosDe(folio, "01", kUuidNuevo, "ANA", "EQUIPO-A", platform::Clock::now()),
                "NOMINAS", espera, {});
            otra.close();
            ASSERT_TRUE(quebrado);
            EXPECT_EQ(cuenta(*s, pac.operacion), 1);
            EXPECT_EQ(codigo("NOM", folio), "") << "nothing of the answer was stored";
            EXPECT_EQ(acuseGuardado("NOM", folio), "<null>");
            const QStringList archivos = QDir(salida).entryList(
                {QStringLiteral("CancelXMLRespuestaNOM%1_*.xml").arg(folio)});
            ASSERT_EQ(archivos.size(), 1) << archivos.join(", ").toStdString();
            const QString ruta = QDir(salida).filePath(archivos[0]);
            EXPECT_TRUE(lee(ruta).contains(QByteArray(pac.operacion) + "Response"));
            const auto& r = e.resultado;
            EXPECT_EQ(r.desenlace, cancellation::Desenlace::OtraEstacion) << r.texto.toStdString();
            EXPECT_TRUE(
                r.texto.contains(QStringLiteral("El PAC respondió a esta solicitud con el "
                                                "código ")))
                << r.texto.toStdString();
            EXPECT_TRUE(r.texto.contains(QString::fromUtf8(f.tomada))) << r.texto.toStdString();
            EXPECT_TRUE(r.texto.contains(QStringLiteral("La respuesta se guardó en %1.")
                                             .arg(QDir::toNativeSeparators(ruta))))
                << r.texto.toStdString();
            EXPECT_FALSE(r.texto.contains("registrada")) << r.texto.toStdString();
            for (const auto& p : s->peticiones())
                EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
            copiaSolicitudes(*s, QStringLiteral("turno_perdido_palabras_%1").arg(folio));
            ++folio;
        }
    }
}

// On the server, the session that holds A's turn ends inside A's own write of the PAC's answer:
// nothing is stored, the answer is kept under XmlErrores (the box before says so), and A's box
// says that it could not be registered and where it is, never that it was. A refusal and a request
// taken. Each PAC.
TEST_F(RecorridoAnterior, ASessionEndedInsideTheAnswersWriteSaysItWasNotRegistered) {
    if (!db.isServer()) GTEST_SKIP() << "the server's sessions";
    ejecuta(
        "CREATE OR REPLACE FUNCTION termina_sesion() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN "
        "PERFORM pg_catalog.pg_terminate_backend(pg_catalog.pg_backend_pid()); RETURN NEW; "
        "END$$");
    ejecuta(
        "CREATE TRIGGER termina_sesion BEFORE UPDATE ON DATOSELECTRONICA FOR EACH ROW WHEN "
        "(NEW.CODIGOCANCELACION IN ('211', '300')) EXECUTE FUNCTION termina_sesion()");
    long long folio = 380;
    for (int i = 0; i < 3; ++i) {
        const Pac& pac = pacs()[i];
        for (const bool rechazo : {true, false}) {
            SCOPED_TRACE(std::string(pac.nombre) + (rechazo ? " rechazo" : " tomada"));
            timbrado("NOM", folio, kUuid);
            auto s = serviciosDe(pac, {rechazo ? pac.rechaza : pac.acepta}, {sat("Vigente")});
            platform::db::Connection otra{QStringLiteral("estacion-a")};
            otra.setDataFolder(datos);
            ASSERT_TRUE(otra.open(schema::kMasterDatabase)) << otra.lastError().toStdString();
            const auto e = cancellation::EnviaSolicitud(
                otra, datosDe(folio, "01", kUuidNuevo, "ANA", "EQUIPO-A", platform::Clock::now()),
                "NOMINAS", {}, {});
            otra.close();
            EXPECT_EQ(cuenta(*s, pac.operacion), 1);
            EXPECT_EQ(codigo("NOM", folio), "");
            const QStringList errores =
                QDir(QDir(datos).filePath("XmlErrores"))
                    .entryList({QStringLiteral("NOM%1_%2_*.xml").arg(folio).arg(pac.nombre)});
            ASSERT_EQ(errores.size(), 1) << errores.join(", ").toStdString();
            const QString ruta = QDir(QDir(datos).filePath("XmlErrores")).filePath(errores[0]);
            const auto& r = e.resultado;
            EXPECT_EQ(r.desenlace, cancellation::Desenlace::OtraEstacion) << r.texto.toStdString();
            ASSERT_EQ(r.avisos.size(), 1u);
            EXPECT_TRUE(r.avisos[0].texto.contains(ruta)) << r.avisos[0].texto.toStdString();
            EXPECT_TRUE(r.texto.contains(rechazo ? QStringLiteral("esta solicitud no fue tomada.")
                                                 : QStringLiteral("esta solicitud fue tomada.")))
                << r.texto.toStdString();
            EXPECT_TRUE(r.texto.contains(
                QStringLiteral("La respuesta no se pudo registrar; se guardó en %1.")
                    .arg(QDir::toNativeSeparators(ruta))))
                << r.texto.toStdString();
            EXPECT_FALSE(r.texto.contains("registrada")) << r.texto.toStdString();
            for (const auto& p : s->peticiones())
                EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
            copiaSolicitudes(*s, QStringLiteral("sesion_terminada_%1").arg(folio));
            ++folio;
        }
    }
    ejecuta("DROP TRIGGER termina_sesion ON DATOSELECTRONICA");
    ejecuta("DROP FUNCTION termina_sesion()");
}

}  // namespace
