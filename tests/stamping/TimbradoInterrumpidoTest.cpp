// A stamping killed at each moment where a crash could lose or double a stamp: the process that
// starts again with that PAC unreachable and another first sends nothing elsewhere, and neither
// deletes nor cancels the document; with the PAC back it stores the stamp the PAC issued, the only
// one it issued.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <memory>

#include "TimbradoPrueba.h"
#include "documents/BusquedaDocumentos.h"
#include "payroll/GeneraArchivoXML40.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "platform/TlsTrust.h"
#include "schema/BaseSchema.h"
#include "shell/ModEstandarBorraNomina.h"
#include "shell/Session.h"
#include "stamping/AjustesPac.h"
#include "stamping/Mod_MultiPac.h"
#include "support/ProcesoPropio.h"
#include "support/QuienDonde.h"

namespace {

using namespace pruebapac;
using nominaprueba::Recibo;
using Estado = stamping::ResultadoTimbrado::Estado;

// The stamping of a sealed receipt as generation makes it, in a process of its own that the
// test kills; it returns only when no kill came.
[[maybe_unused]] const bool kRegistrado =
    test::registraTrabajoPropio("timbrado-interrumpido", [](const QByteArray& e) {
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        platform::Settings::useFile(entrada["ajustes"].toString());
        platform::secrets::setKeyFile(entrada["clave"].toString());
        platform::tls::setExtraCaFile(entrada["ca"].toString());
        shell::session().sRFCRegistrado = QStringLiteral("EKU9003173C9");
        platform::db::Connection db{QStringLiteral("hijo")};
        db.setDataFolder(entrada["datos"].toString());
        if (!db.open(schema::kMasterDatabase)) return QByteArray("sin base de datos");
        stamping::ResultadoTimbrado resultado;
        const QString serie = entrada["serie"].toString();
        const long long folio = entrada["folio"].toInteger();
        payroll::GeneraArchivoXML40(db, entrada["datos"].toString(), serie, folio, {},
                                    stamping::Timbrador(db, serie, folio, test::kEstacion),
                                    &resultado);
        db.close();
        return ("terminó sin corte: " + resultado.mensaje).toUtf8();
    });

class TimbradoInterrumpidoTest : public BaseTimbrado {
protected:
    // A PAC's service and what it expects, its settings pointed at `direccion` (its base).
    QJsonObject esperado(const QString& pac, const Recibo& r) const {
        return pac == "ATEB" ? esperadoAteb(r) : esperadoDfacture(r);
    }
    void apunta(const QString& pac, const QString& base) {
        if (pac == "ATEB")
            configuraAteb(base);
        else
            configuraDfacture(base + "/WSTimbradoSOAP.svc");
    }
    void orden(const QStringList& pacs) {
        platform::Settings::setValue(stamping::kSeccionAjustes, stamping::kAjustePacsActivos,
                                     pacs.join(','));
    }
    QString contenido(const QString& ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(TimbradoInterrumpidoTest, AKillAtEachMomentLeavesTheDocumentToItsPacAndOneStamp) {
    struct Caso {
        const char* nombre;
        QString pac, otro;      // the PAC killed during, and the one first at the restart
        QString corte;          // the kill point; empty: killed while the PAC holds the request
        QJsonObject respuesta;  // the PAC's answer to the killed request
        int emitidosAlCorte;    // stamps the PAC had issued when the process died
        bool guardado;          // the stamp was stored before the kill
    };
    const QJsonObject timbreDfacture{{"tipo", "100"}}, timbreAteb{{"tipo", "texto"}};
    const Caso casos[] = {
        {"DFACTURE, before the send", "DFACTURE", "ATEB", "antes-de-enviar", timbreDfacture, 0,
         false},
        {"DFACTURE, while it holds the request", "DFACTURE", "ATEB", "",
         QJsonObject{{"tipo", "100"}, {"demora", 60}}, 1, false},
        {"DFACTURE, its answer arrived, not stored", "DFACTURE", "ATEB", "respuesta-recibida",
         timbreDfacture, 1, false},
        {"DFACTURE, stored, the XML not rewritten", "DFACTURE", "ATEB", "timbre-guardado",
         timbreDfacture, 1, true},
        {"DFACTURE, the stamped XML written beside the sealed one, not renamed", "DFACTURE", "ATEB",
         "timbrado-escrito", timbreDfacture, 1, true},
        {"ATEB, while it holds the request", "ATEB", "DFACTURE", "",
         QJsonObject{{"tipo", "texto"}, {"demora", 60}}, 1, false},
        {"ATEB, its answer arrived, not stored", "ATEB", "DFACTURE", "respuesta-recibida",
         timbreAteb, 1, false},
    };
    long long folio = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const Recibo r = sellado("NOM", ++folio);
        const QString estado = dir.filePath(QStringLiteral("pac%1").arg(folio));
        ASSERT_TRUE(QDir().mkpath(estado));

        // The stamping, killed.
        {
            ServidorPac pac(caso.pac, esperado(caso.pac, r), QJsonArray{caso.respuesta},
                            carpetaCa(), {}, {}, estado);
            apunta(caso.pac, pac.direccion(""));
            orden({caso.pac});
            platform::Settings::sync();
            const QJsonObject entrada{{"ajustes", dir.filePath("ajustes.ini")},
                                      {"clave", dir.filePath("clave")},
                                      {"ca", carpetaCa() + "/ca.pem"},
                                      {"datos", datos},
                                      {"serie", r.serie},
                                      {"folio", r.folio}};
            const auto hijo = test::arrancaProcesoPropio(
                "timbrado-interrumpido", QJsonDocument(entrada).toJson(),
                caso.corte.isEmpty()
                    ? QMap<QString, QString>{}
                    : QMap<QString, QString>{{"VELSARIO_CORTE_TIMBRADO", caso.corte}});
            if (caso.corte.isEmpty()) {
                // The PAC has the request and holds its answer: the process dies meanwhile.
                QElapsedTimer reloj;
                reloj.start();
                while (pac.peticiones().empty() && reloj.elapsed() < 60000 &&
                       hijo->state() != QProcess::NotRunning)
                    QThread::msleep(20);
                ASSERT_EQ(pac.peticiones().size(), 1u);
                hijo->kill();
            }
            ASSERT_TRUE(hijo->waitForFinished(120000));
            EXPECT_EQ(hijo->exitStatus(), QProcess::CrashExit)
                << hijo->readAllStandardOutput().toStdString();
            EXPECT_EQ(hijo->exitCode(), SIGKILL);
            EXPECT_EQ(pac.emitidos(), caso.emitidosAlCorte);
            for (const auto& p : pac.peticiones()) EXPECT_EQ(p.problemas, QStringList());
        }
        EXPECT_EQ(columna(r, "UUID") != "", caso.guardado);
        if (caso.corte == "timbrado-escrito") {
            // The sealed file stands whole, byte for byte as it was written; the stamped one
            // lies beside it.
            QTemporaryDir otra;
            ASSERT_TRUE(
                payroll::GeneraArchivoXML40(db, datos, r.serie, r.folio, otra.path(), {}).ok);
            const QString sellado = QDir(otra.path()).filePath(QFileInfo(rutaXml(r)).fileName());
            EXPECT_EQ(contenido(rutaXml(r)), contenido(sellado));
            EXPECT_FALSE(contenido(rutaXml(r)).contains("TimbreFiscalDigital"));
            const QFileInfo xml(rutaXml(r));
            const QStringList parciales =
                xml.dir().entryList({xml.fileName() + ".*.part"}, QDir::Files | QDir::System);
            ASSERT_EQ(parciales.size(), 1) << parciales.join(' ').toStdString();
            EXPECT_TRUE(contenido(xml.dir().filePath(parciales.front()))
                            .contains("UUID=\"" + columna(r, "UUID") + "\""));
        }

        // Started again: the PAC is gone, another is first and ready.
        ServidorPac otro(caso.otro, esperado(caso.otro, r),
                         QJsonArray{caso.otro == "ATEB" ? timbreAteb : timbreDfacture},
                         carpetaCa());
        apunta(caso.otro, otro.direccion(""));
        apunta(caso.pac, QStringLiteral("https://127.0.0.1:%1").arg(puertoCerrado()));
        orden({caso.otro, caso.pac});
        const auto sinPac = timbra(r);
        EXPECT_TRUE(otro.peticiones().empty()) << "nothing goes to " << caso.otro.toStdString();
        QString error;
        EXPECT_FALSE(ModEstandar::BorraNomina(db, r.serie, QString::number(r.folio), &error));
        EXPECT_NE(
            uno("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?", {r.serie, r.folio}),
            "0");
        const auto cancelacion = documents::CancelacionInterna(db, "NOMINAS", r.serie, r.folio);
        EXPECT_EQ(
            uno("SELECT CANCELADA FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?", {r.serie, r.folio}),
            "0");
        if (caso.guardado) {
            // Its stamp is here: the file is written with it, and no PAC is asked.
            EXPECT_EQ(sinPac.estado, Estado::Timbrado) << sinPac.mensaje.toStdString();
            EXPECT_TRUE(error.contains("timbrado")) << error.toStdString();
            EXPECT_EQ(cancelacion.estado, documents::ResultadoCancelacionInterna::Estado::Timbrado);
        } else {
            EXPECT_EQ(cancelacion.estado,
                      documents::ResultadoCancelacionInterna::Estado::Pendiente);
            EXPECT_TRUE(cancelacion.mensaje.contains("pendiente de timbrar en " + caso.pac))
                << cancelacion.mensaje.toStdString();
            EXPECT_EQ(sinPac.estado, Estado::Pendiente) << sinPac.mensaje.toStdString();
            EXPECT_TRUE(sinPac.mensaje.contains("PAC " + caso.pac)) << sinPac.mensaje.toStdString();
            EXPECT_EQ(respuesta(r).value(0), caso.pac);
            EXPECT_EQ(respuesta(r).value(2), "1");
            EXPECT_EQ(columna(r, "UUID"), "");
            EXPECT_TRUE(error.contains("pendiente de timbrar en " + caso.pac))
                << error.toStdString();
        }

        // The PAC is back, with what it issued before.
        ServidorPac devuelta(caso.pac, esperado(caso.pac, r),
                             QJsonArray{caso.pac == "ATEB" ? timbreAteb : timbreDfacture},
                             carpetaCa(), {}, {}, estado);
        apunta(caso.pac, devuelta.direccion(""));
        const auto conPac = timbra(r);
        EXPECT_EQ(conPac.estado, Estado::Timbrado) << conPac.mensaje.toStdString();
        EXPECT_TRUE(otro.peticiones().empty());
        EXPECT_EQ(devuelta.emitidos(), 1) << "the PAC issued one stamp for the document";
        const QStringList emitidos = devuelta.uuidsEmitidos();
        ASSERT_EQ(emitidos.size(), 1);
        EXPECT_EQ(columna(r, "UUID"), emitidos[0]);
        EXPECT_EQ(conPac.uuid, emitidos[0]);
        EXPECT_EQ(respuesta(r).value(2), "0");
        EXPECT_TRUE(contenido(rutaXml(r)).contains("UUID=\"" + emitidos[0] + "\""));
        for (const auto& p : devuelta.peticiones()) EXPECT_EQ(p.problemas, QStringList());
        juzgaTimbrado(rutaXml(r));
        copiaMuestra(rutaXml(r), caso.pac);
    }
}

}  // namespace
