// The road from the request form with each PAC as principal, against the local services: the
// request row, the PAC's client, the SAT query, CANCELADA, the acknowledgement, the boxes.
#include <algorithm>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QDir>

#include "CancelacionPrueba.h"
#include "cancellation/CancelaDfacture.h"
#include "cancellation/CancelaMultiPac.h"
#include "cancellation/CancelaProdigia.h"
#include "cancellation/forms/frmCancelacionMotivoV20.h"
#include "support/Controles.h"
#include "support/FallaPrueba.h"

namespace {

using namespace pruebacancelacion;
using platform::Answer;

const QString kExito = QStringLiteral("S - Comprobante obtenido satisfactoriamente.");
const QString kCancelado = QStringLiteral("Documento Electrónico Cancelado");
const QString kNoCancelado = QStringLiteral("No se pudo Cancelar el Documento");
const QString kEnProceso = QStringLiteral("Comprobante en Proceso de cancelación.");

QJsonObject sat(const QString& estado, const QString& estatus = {}) {
    return {{"CodigoEstatus", kExito}, {"Estado", estado}, {"EstatusCancelacion", estatus}};
}

struct Caso {
    const char* caso;
    QJsonObject respuesta;      // the PAC's
    QJsonObject estatus;        // the SAT's
    QStringList mensajes;       // the boxes, in order
    QString codigo;             // stored at the end
    QString cancelada;
    QString acuse;              // the operation whose acknowledgement is kept, empty when none
    int peticiones = 1;         // requests to the PAC's cancellation
};

class CaminoCancelacion : public BaseCancelacion {
protected:
    // Opens the form on the receipt, chooses `motivo` and sends, answering every box.
    void envia(long long folio, const QString& uuid, int cajas, int motivo = 1) {
        for (int i = 0; i < cajas; ++i) prompt->answer(Answer::Ok);
        cancellation::ValoresCancelacion v{nominaprueba::kSucursal, "NOM", folio, 1500.0, uuid, "NOMINAS",
                                           kRfcTrabajador};
        auto* f = frmCancelacionMotivoV20::Muestra(v);
        ASSERT_NE(f, nullptr);
        test::control<QComboBox>(f, "cmbMotivoCancelacion")->setCurrentIndex(motivo);
        test::pulsa(f, "cmdEnviarCancelacion");
        EXPECT_FALSE(f->isVisible()) << "the window closes after the send";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // How many requests of `operacion` the server has received.
    static int cuenta(const pruebapac::ServidorPac& s, const QString& operacion) {
        return static_cast<int>(QDir(s.carpeta()).entryList({operacion + QStringLiteral("_*.peticion")}).size());
    }

    // `antes`: the requests of `operacion` received before the case.
    void revisa(const Caso& c, const pruebapac::ServidorPac& s, const QString& operacion, long long folio,
                int antes) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(prompt->messages(), c.mensajes);
        EXPECT_EQ(codigo("NOM", folio), c.codigo);
        EXPECT_EQ(cancelada("NOM", folio), c.cancelada);
        const QString archivoAcuse = QDir(salida).filePath(QStringLiteral("CancelXMLAcuseNOM%1.xml").arg(folio));
        if (c.acuse.isEmpty()) {
            EXPECT_FALSE(QFile::exists(archivoAcuse));
        } else {
            const QByteArray enviado =
                recibido(s, QStringLiteral("%1_%2.acuse").arg(c.acuse).arg(cuenta(s, c.acuse) - 1));
            ASSERT_FALSE(enviado.isEmpty());
            EXPECT_EQ(lee(archivoAcuse), enviado) << "the file holds the PAC's bytes";
            EXPECT_EQ(acuseGuardado("NOM", folio), QString::fromUtf8(enviado)) << "the column the same text";
        }
        for (const auto& p : s.peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
        EXPECT_EQ(cuenta(s, operacion) - antes, c.peticiones);
        EXPECT_FALSE(QFile::exists(QDir(salida).filePath(QStringLiteral("CancelXMLNOM%1.xml").arg(folio))))
            << "the request file is deleted after sending";
        EXPECT_EQ(uno("SELECT COUNT(*) FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?", {folio}), "1");
        EXPECT_EQ(uno("SELECT QUE || '|' || MOTIVO || '|' || UUIDSUSTITUYE FROM CANCELACION "
                      "WHERE SERIE = 'NOM' AND FOLIO = ?",
                      {folio}),
                  "A|02|");
        auto total = db.query(QStringLiteral("SELECT TOTAL FROM CANCELACION WHERE SERIE = 'NOM' AND FOLIO = ?"), {folio});
        ASSERT_TRUE(total.next()) << total.error().toStdString();
        EXPECT_EQ(total.decimal("TOTAL"), platform::Decimal(1500));
    }
};

TEST_F(CaminoCancelacion, AtebAnswersTable) {
    const QString rechazo = QStringLiteral("Error al procesar la cancelacion, consulte soporte tecnico TOLVEX: Detalles: ");
    const Caso casos[] = {
        {"201", {{"EstatusUUID", "201"}}, sat("Cancelado"),
         {"El Documento Electronico ha sido Cancelalado", kCancelado}, "201", "1", "CancelaCFDIs"},
        {"202", {{"EstatusUUID", "202"}}, sat("Cancelado"),
         {"El UUID ha sido Previamente Cancelado", kCancelado}, "202", "1", "CancelaCFDIs"},
        {"203", {{"EstatusUUID", "203"}}, sat("Vigente"),
         {"UUID No aplicable para cancelación", kNoCancelado}, "203", "0", {}},
        {"205", {{"EstatusUUID", "205"}}, sat("Vigente"), {"UUID No existe", kNoCancelado}, "205", "0", {}},
        {"error", {{"CodigoError", "305"}, {"Mensaje", "El UUID no corresponde al emisor"}}, sat("Vigente"),
         {"Error al Procesar la Cancelacion: Detalles: 305 Mensaje: El UUID no corresponde al emisor", kNoCancelado},
         "305", "0", {}},
    };
    // One service for the table: its answers in the cases' order, the same UUID in every receipt.
    QJsonArray respuestas, estados;
    for (const Caso& c : casos) {
        respuestas.append(c.respuesta);
        estados.append(c.estatus);
    }
    // And last, an EstatusUUID of no meaning.
    respuestas.append(QJsonObject{{"EstatusUUID", "310"}});
    estados.append(sat("Vigente"));
    auto s = servicios({{"ateb", esperadoAteb(kUuid)},
                        {"guion", QJsonObject{{"CancelaCFDIs", respuestas}, {"Consulta", estados}}}});
    configuraAteb(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    long long folio = 20;
    for (const Caso& c : casos) {
        prompt->clear();
        timbrado("NOM", folio, kUuid);
        const int antes = cuenta(*s, "CancelaCFDIs");
        envia(folio, kUuid, static_cast<int>(c.mensajes.size()));
        revisa(c, *s, "CancelaCFDIs", folio, antes);
        if (QString(c.caso) == "error") {
            EXPECT_TRUE(acuseGuardado("NOM", folio).contains("<CodigoError>305</CodigoError>"))
                << "the whole answer is kept";
        }
        ++folio;
    }

    // Another EstatusUUID stores nothing; the message carries the whole answer.
    prompt->clear();
    timbrado("NOM", folio, kUuid);
    envia(folio, kUuid, 2);
    copiaSolicitudes(*s, QStringLiteral("ateb"));
    ASSERT_EQ(prompt->messages().size(), 2);
    EXPECT_TRUE(prompt->messages()[0].startsWith(rechazo + "<?xml")) << prompt->messages()[0].toStdString();
    EXPECT_EQ(prompt->messages()[1], kNoCancelado);
    EXPECT_EQ(codigo("NOM", folio), "");
}

TEST_F(CaminoCancelacion, DfactureAnswersTable) {
    const Caso casos[] = {
        {"201", {{"codigo", "201"}}, sat("Cancelado"),
         {"El Documento Electronico ha sido Cancelalado", kCancelado}, "201", "1", "AcuseCancelacion"},
        {"202", {{"codigo", "202"}}, sat("Cancelado"),
         {"El UUID ha sido Previamente Cancelado", kCancelado}, "202", "1", "AcuseCancelacion"},
        {"203", {{"codigo", "203"}}, sat("Vigente"), {"UUID No aplicable para cancelación", kNoCancelado}, "203", "0", {}},
        {"205", {{"codigo", "205"}}, sat("Vigente"), {"UUID No existe", kNoCancelado}, "205", "0", {}},
        {"402", {{"codigo", "402"}}, sat("Vigente"),
         {"El UUID enviado no tiene un formato correcto", kNoCancelado}, "402", "0", {}},
        {"602", {{"codigo", "602"}}, sat("Vigente"), {"Comprobante no encontrado.", kNoCancelado}, "602", "0", {}},
        {"211", {{"codigo", "211"}}, sat("Vigente", "En proceso"),
         {"Comprobante enviado a Cancelar, Pendiente de respuesta.", kEnProceso}, "211", "0", {}},
        {"214", {{"codigo", "214"}}, sat("Vigente", "En proceso"), {kEnProceso, kEnProceso}, "211", "0", {}},
        {"otro", {{"codigo", "999"}, {"mensaje", "Falla & <rara>"}}, sat("Vigente"),
         {"Error al Procesar la Cancelacion.\nDetalles:\nCódigo 999: Falla & <rara>", kNoCancelado}, "999", "0", {}},
        {"inyeccion", {{"codigo", "';DROP TABLE NOMINAS"}}, sat("Vigente"),
         {"Error al Procesar la Cancelacion.\nDetalles:\nCódigo ';DROP TABLE NOMINAS: ", kNoCancelado},
         "';DROP TABLE NOMINAS", "0", {}},
        {"pagina HTML", {{"tipo", "html"}}, sat("Vigente"),
         {"El PAC DFACTURE no respondió a la cancelación del documento NOM%1 tras 2 intentos: la respuesta "
          "(HTTP 200) no trae código de cancelación",
          kNoCancelado},
         "", "0", {}, 2},
    };
    // One service for the table; the HTML page is last, as it is asked twice.
    QJsonArray respuestas, estados;
    for (const Caso& c : casos) {
        respuestas.append(c.respuesta);
        if (c.peticiones == 1) estados.append(c.estatus);
    }
    auto s = servicios({{"dfacture", esperadoDfacture(kUuid, "1500")},
                        {"guion", QJsonObject{{"CancelarCFDI", respuestas}, {"Consulta", estados}}}});
    configuraDfacture(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    long long folio = 30;
    for (const Caso& c : casos) {
        prompt->clear();
        timbrado("NOM", folio, kUuid);
        const int antes = cuenta(*s, "CancelarCFDI");
        const int consultas = cuenta(*s, "Consulta");
        envia(folio, kUuid, static_cast<int>(c.mensajes.size()));
        Caso esperado = c;
        if (esperado.mensajes[0].contains(QStringLiteral("%1")))
            esperado.mensajes[0] = esperado.mensajes[0].arg(folio);
        revisa(esperado, *s, "CancelarCFDI", folio, antes);
        EXPECT_EQ(cuenta(*s, "Consulta") - consultas, c.peticiones == 1 ? 1 : 0)
            << c.caso << ": no status query after no answer";
        ++folio;
    }
    EXPECT_EQ(uno("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = 'NOM'"), QString::number(std::size(casos)));
}

TEST_F(CaminoCancelacion, DfactureTotalsAreSentWithTheDecimalsTheyNeed) {
    EXPECT_EQ(cancellation::TotalDfacture(*platform::Decimal::parse("250.50")), "250.5");
    EXPECT_EQ(cancellation::TotalDfacture(*platform::Decimal::parse("300.00")), "300");
    timbrado("NOM", 40, kUuid, "250.50");
    auto s = servicios({{"dfacture", esperadoDfacture(kUuid, "250.5")},
                        {"guion", QJsonObject{{"CancelarCFDI", QJsonArray{QJsonObject{{"codigo", "203"}}}},
                                              {"Consulta", QJsonArray{sat("Vigente")}}}}});
    configuraDfacture(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    prompt->answer(Answer::Ok);
    EXPECT_FALSE(cancellation::CancelaMultiPac(db, QDir(salida).filePath("CancelXMLNOM40.xml"), "NOM", 40,
                                               "NOMINAS")
                     .cancelada);
    for (const auto& p : s->peticiones()) EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
}

// A PAC answered, but its outcome could not be stored: the answer is kept, the request is not sent again.
TEST_F(CaminoCancelacion, AStoreThatFailsAfterTheAnswerKeepsItAndNeverSendsAgain) {
    timbrado("NOM", 41, kUuid);
    QString error;
    ASSERT_TRUE(test::creaFalla(db, "sin_espacio", "UPDATE OF CODIGOCANCELACION", "DATOSELECTRONICA", "disco lleno",
                                &error))
        << error.toStdString();
    auto s = servicios({{"dfacture", esperadoDfacture(kUuid, "1500")},
                        {"guion", QJsonObject{{"CancelarCFDI", QJsonArray{QJsonObject{{"codigo", "201"}}}},
                                              {"Consulta", QJsonArray{sat("Vigente", "En proceso")}}}}});
    configuraDfacture(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    prompt->answer(Answer::Ok).answer(Answer::Ok);
    const auto r = cancellation::CancelaMultiPac(db, {}, "NOM", 41, "NOMINAS");
    EXPECT_FALSE(r.cancelada);
    ASSERT_EQ(prompt->messages().size(), 2);
    EXPECT_TRUE(prompt->messages()[1].startsWith("No se pudo guardar el estatus del SAT del documento NOM41: "));
    EXPECT_TRUE(prompt->messages()[0].startsWith("DFACTURE respondió a la cancelación del documento NOM41, pero su "
                                                 "respuesta no se pudo guardar: "))
        << prompt->messages()[0].toStdString();
    EXPECT_TRUE(prompt->messages()[0].contains("disco lleno"));
    const QStringList guardadas = QDir(QDir(datos).filePath("XmlErrores")).entryList({"NOM41_DFACTURE_*.xml"});
    EXPECT_EQ(guardadas.size(), 1);
    EXPECT_EQ(recibido(*s, "CancelarCFDI_1.peticion"), QByteArray()) << "sent once";
    EXPECT_EQ(codigo("NOM", 41), "");
}

// A code wider than its column: refused alike on every engine, the answer kept, nothing stored.
TEST_F(CaminoCancelacion, AnOverlongCodeKeepsTheAnswerAndStoresNothing) {
    timbrado("NOM", 42, kUuid);
    const QString largo = QStringLiteral("'); DROP TABLE NOMINAS;--");
    auto s = servicios({{"dfacture", esperadoDfacture(kUuid, "1500")},
                        {"guion", QJsonObject{{"CancelarCFDI", QJsonArray{QJsonObject{{"codigo", largo}}}},
                                              {"Consulta", QJsonArray{sat("Vigente")}}}}});
    configuraDfacture(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    prompt->answer(Answer::Ok).answer(Answer::Ok);
    const auto r = cancellation::CancelaMultiPac(db, {}, "NOM", 42, "NOMINAS");
    EXPECT_FALSE(r.cancelada);
    const QString guardado = "DFACTURE respondió a la cancelación del documento NOM42, pero su respuesta no se "
                             "pudo guardar: el código de cancelación \"" + largo + "\" pasa de 20 caracteres.";
    const QStringList mensajes = prompt->messages();
    EXPECT_EQ(mensajes.size(), 2);
    EXPECT_TRUE(std::any_of(mensajes.begin(), mensajes.end(), [&](const QString& m) { return m.startsWith(guardado); }))
        << mensajes.join("\n").toStdString();
    EXPECT_EQ(QDir(QDir(datos).filePath("XmlErrores")).entryList({"NOM42_DFACTURE_*.xml"}).size(), 1);
    EXPECT_EQ(recibido(*s, "CancelarCFDI_1.peticion"), QByteArray()) << "sent once";
    EXPECT_EQ(codigo("NOM", 42), "");
    EXPECT_EQ(cancelada("NOM", 42), "0");
}

TEST_F(CaminoCancelacion, ProdigiaAnswersTable) {
    const QString arreglo = kUuid + "|NUPJ800101AB1|EKU9003173C9|1500.00|02";
    const Caso casos[] = {
        {"201", {{"statusOk", "true"}, {"codigo", "201"}}, sat("Cancelado"), {kCancelado}, "201", "1",
         "cancelar"},
        {"202", {{"statusOk", "true"}, {"codigo", "202"}}, sat("Cancelado"), {kCancelado}, "202", "1",
         "cancelar"},
        {"rechazo", {{"statusOk", "false"}, {"codigo", "312"}, {"mensaje", "UUID no encontrado"}}, sat("Vigente"),
         {"Error al cancelar\nCódigo de respuesta: 312.\n Mensaje de respuesta: UUID no encontrado", kNoCancelado},
         "312", "0", {}},
        {"sin return", {{"sin_return", true}}, sat("Vigente"),
         {"Ocurrio un error al procesar la respuesta XML del Web Service Error: No se encontró el nodo Return en "
          "la respuesta",
          kNoCancelado},
         "", "0", {}, 2},
    };
    QJsonArray respuestas, estados;
    for (const Caso& c : casos) {
        respuestas.append(c.respuesta);
        estados.append(c.estatus);
    }
    auto s = servicios({{"prodigia", esperadoProdigia(arreglo)},
                        {"guion", QJsonObject{{"cancelar", respuestas}, {"Consulta", estados}}}});
    configuraProdigia(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    long long folio = 50;
    for (const Caso& c : casos) {
        prompt->clear();
        timbrado("NOM", folio, kUuid);
        const int antes = cuenta(*s, "cancelar");
        envia(folio, kUuid, static_cast<int>(c.mensajes.size()));
        revisa(c, *s, "cancelar", folio, antes);
        const QString enSolicitud = uno("SELECT COALESCE(CODIGOCANCELACION, '<null>') FROM CANCELACION WHERE "
                                        "SERIE = 'NOM' AND FOLIO = ?",
                                        {folio});
        EXPECT_EQ(enSolicitud, c.codigo) << c.caso;
        ++folio;
    }
}

TEST_F(CaminoCancelacion, ProdigiaSendsTheReasonAndTheSubstituteForReason01) {
    EXPECT_EQ(cancellation::ArmaArregloUUID("U", "R", "E", platform::Decimal(1500), "01", "S"), "U|R|E|1500.00|01|S");
    EXPECT_EQ(cancellation::ArmaArregloUUID("U", "R", "E", platform::Decimal(1500), "03", "S"), "U|R|E|1500.00|03");
    timbrado("NOM", 60, kUuid);
    timbrado("NOM", 61, kUuidNuevo);
    auto s = servicios(
        {{"prodigia", esperadoProdigia(kUuid + "|NUPJ800101AB1|EKU9003173C9|1500.00|01|" + kUuidNuevo)},
         {"guion", QJsonObject{{"cancelar", QJsonArray{QJsonObject{{"statusOk", "true"}, {"codigo", "201"}}}},
                               {"Consulta", QJsonArray{sat("Cancelado")}}}}});
    configuraProdigia(*s);
    apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
    prompt->answer(Answer::Ok);
    cancellation::ValoresCancelacion v{nominaprueba::kSucursal, "NOM", 60, 1500.0, kUuid, "NOMINAS", kRfcTrabajador};
    auto* f = frmCancelacionMotivoV20::Muestra(v);
    test::control<QComboBox>(f, "cmbMotivoCancelacion")->setCurrentIndex(0);
    test::control<QLineEdit>(f, "txtSerieBuscar")->setText("NOM");
    test::control<QSpinBox>(f, "TDBNFolioBuscar")->setValue(61);
    test::pulsa(f, "cmdbuscar");
    EXPECT_EQ(test::control<QLineEdit>(f, "txtUUIDSustituye")->text(), kUuidNuevo);
    test::pulsa(f, "cmdEnviarCancelacion");
    EXPECT_EQ(prompt->messages(), QStringList{kCancelado});
    for (const auto& p : s->peticiones()) EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
    EXPECT_EQ(uno("SELECT MOTIVO || '|' || UUIDSUSTITUYE FROM CANCELACION WHERE FOLIO = 60"), "01|" + kUuidNuevo);
}

}  // namespace
