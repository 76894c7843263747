// One document is dispatched by one process at a time: a second session that tries while the PAC
// holds the first one's request sends nothing and says so, whatever the roads and the PAC's
// answers, so that a refusal's removal never loses another's stamp; a process killed while the
// PAC holds its request leaves the document to that PAC alone and to nobody's turn; an internal
// cancellation and the pending mark exclude each other.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <memory>
#include <thread>

#include "TimbradoPrueba.h"
#include "documents/BusquedaDocumentos.h"
#include "payroll/FolioNomina.h"
#include "payroll/GeneraArchivoXML40.h"
#include "payroll/GeneraDocumentoElectronico.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "platform/TlsTrust.h"
#include "schema/BaseSchema.h"
#include "shell/Session.h"
#include "stamping/Mod_MultiPac.h"
#include "support/ProcesoPropio.h"
#include "support/QuienDonde.h"

namespace {

using namespace pruebapac;
using nominaprueba::Recibo;
using Estado = stamping::ResultadoTimbrado::Estado;
using Desenlace = payroll::ResultadoGeneracion::Desenlace;
using Cancelacion = documents::ResultadoCancelacionInterna;

const QString kGeneracion = QStringLiteral("generacion");
const QString kNavegador = QStringLiteral("navegador");
const QString kOtraSesion = QStringLiteral("se está timbrando en otra sesión");

// A receipt's road to its PAC, its outcome as data: the generation of a saved receipt
// ("generacion": desenlace), or the stored-documents browser's retry from the stored rows
// ("navegador": the dispatcher's estado, and whether the XML was written).
QJsonObject recorre(platform::db::Connection& db, const QString& datos, const QString& camino,
                    const QString& serie, long long folio) {
    if (camino == kGeneracion) {
        payroll::ServiciosGeneracion s;
        s.timbra = [&db](const QString& ruta, const QString& serie, long long folio) {
            return stamping::TimbraMultiPac(db, ruta, serie, folio, test::kEstacion);
        };
        const auto hecho = payroll::GeneraDocumentoElectronico(db, datos, serie, folio, 1, s);
        return {{"desenlace", static_cast<int>(hecho.desenlace)}, {"mensaje", hecho.mensaje}};
    }
    stamping::ResultadoTimbrado resultado;
    seal::ContextoSello contexto(db, datos, serie, test::kAutoria);
    const auto escrito = payroll::GeneraReciboSellado(
        contexto, folio, {}, stamping::Timbrador(db, serie, folio, test::kEstacion), &resultado);
    return {{"escrito", escrito.ok},
            {"estado", static_cast<int>(resultado.estado)},
            {"mensaje", escrito.ok ? resultado.mensaje : escrito.mensaje}};
}

// The other session: the same road in a process of its own, on the same database and settings.
[[maybe_unused]] const bool kRegistrado =
    test::registraTrabajoPropio("despacho-otra-sesion", [](const QByteArray& e) {
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        platform::Settings::useFile(entrada["ajustes"].toString());
        platform::secrets::setKeyFile(entrada["clave"].toString());
        platform::tls::setExtraCaFile(entrada["ca"].toString());
        shell::session().sRFCRegistrado = QStringLiteral("EKU9003173C9");
        platform::db::Connection db{QStringLiteral("otra-sesion")};
        db.setDataFolder(entrada["datos"].toString());
        if (!db.open(schema::kMasterDatabase)) return QByteArray("sin base de datos");
        const QJsonObject hecho =
            recorre(db, entrada["datos"].toString(), entrada["camino"].toString(),
                    entrada["serie"].toString(), entrada["folio"].toInteger());
        db.close();
        return QJsonDocument(hecho).toJson(QJsonDocument::Compact);
    });

const QJsonObject kRechazo{{"tipo", "rechazo"},
                           {"codigo", "999"},
                           {"mensaje", "Sin timbres"},
                           {"detalle", "La cuenta no tiene timbres"}};
const QJsonObject kTimbre{{"tipo", "100"}};

// `respuesta` held by the service until the file `suelta` exists.
QJsonObject retenida(QJsonObject respuesta, const QString& suelta) {
    respuesta["suelta"] = suelta;
    respuesta["maximo"] = 60;
    return respuesta;
}

void toca(const QString& archivo) {
    QFile f(archivo);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
}

class TurnoTimbradoTest : public BaseTimbrado {
protected:
    std::unique_ptr<QProcess> otraSesion(const QString& camino, const Recibo& r) {
        platform::Settings::sync();
        const QJsonObject entrada{{"ajustes", dir.filePath("ajustes.ini")},
                                  {"clave", dir.filePath("clave")},
                                  {"ca", carpetaCa() + "/ca.pem"},
                                  {"datos", datos},
                                  {"camino", camino},
                                  {"serie", r.serie},
                                  {"folio", r.folio}};
        return test::arrancaProcesoPropio("despacho-otra-sesion", QJsonDocument(entrada).toJson());
    }
    static QJsonObject fin(QProcess& p) {
        EXPECT_TRUE(p.waitForFinished(120000));
        const auto salida = test::leeProcesoPropio(p);
        EXPECT_TRUE(salida.has_value()) << "the other session did not finish its road";
        return salida ? QJsonDocument::fromJson(*salida).object() : QJsonObject();
    }
    // Until the service has received `n` requests; false when the process ended first or time
    // ran out.
    static bool esperaPeticiones(const ServidorPac& pac, size_t n, QProcess& p) {
        QElapsedTimer reloj;
        reloj.start();
        while (pac.peticiones().size() < n && reloj.elapsed() < 60000 &&
               p.state() != QProcess::NotRunning)
            QThread::msleep(20);
        return pac.peticiones().size() >= n;
    }
    std::unique_ptr<ServidorPac> dfacture(const Recibo& r, const QJsonArray& respuestas) {
        auto s =
            std::make_unique<ServidorPac>("DFACTURE", esperadoDfacture(r), respuestas, carpetaCa());
        configuraDfacture(s->direccion("/WSTimbradoSOAP.svc"));
        return s;
    }
    std::unique_ptr<ServidorPac> ateb(const Recibo& r) {
        auto s = std::make_unique<ServidorPac>(
            "ATEB", esperadoAteb(r), QJsonArray{QJsonObject{{"tipo", "texto"}}}, carpetaCa());
        configuraAteb(s->direccion(""));
        return s;
    }
    bool existe(const Recibo& r) {
        return uno("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?",
                   {r.serie, r.folio}) == "1";
    }
    long long siguienteFolio(const QString& serie) {
        const auto f =
            payroll::traefolio(db, QStringLiteral("Nomina"), nominaprueba::kSucursal, serie);
        return f ? f->folio : -1;
    }
    // What holds whatever the order: no other PAC asked; a receipt kept has the next folio
    // after it and DFACTURE's stamps are the one stored, or its mark is kept; a receipt gone
    // left no stamp at DFACTURE, its folio comes back, and nothing said it was kept.
    void revisaTimbres(const Recibo& r, const ServidorPac& pac, const ServidorPac& otro,
                       const QStringList& mensajes) {
        EXPECT_TRUE(otro.peticiones().empty()) << "no second PAC is asked";
        for (const auto& p : pac.peticiones()) EXPECT_EQ(p.problemas, QStringList());
        const QStringList emitidos = pac.uuidsEmitidos();
        if (existe(r)) {
            EXPECT_EQ(siguienteFolio(r.serie), r.folio + 1);
            const QString uuid = columna(r, "UUID");
            if (!uuid.isEmpty()) {
                EXPECT_EQ(emitidos, QStringList{uuid});
            } else if (!emitidos.isEmpty()) {
                EXPECT_EQ(respuesta(r).value(0), "DFACTURE");
                EXPECT_EQ(respuesta(r).value(2), "1");
            }
            return;
        }
        EXPECT_EQ(siguienteFolio(r.serie), r.folio);
        EXPECT_TRUE(emitidos.isEmpty()) << "DFACTURE holds a stamp no row knows";
        for (const QString& m : mensajes)
            EXPECT_FALSE(m.contains("no se borra")) << m.toStdString();
    }
};

// A (another process) sends; DFACTURE holds its request; B (this process, the browser's retry)
// tries then, or after A's road has ended.
TEST_F(TurnoTimbradoTest, ASecondSessionSendsNothingWhileTheFirstsRequestIsAtThePac) {
    struct Orden {
        const char* caso;
        QString caminoA;
        QJsonObject respuestaA;  // DFACTURE's answer to A's request
        bool bMientras;          // B tries while DFACTURE holds A's request; else after A ends
        Desenlace desenlaceA;    // A by the generation road
        Estado estadoA;          // A by the browser's road
        Estado estadoB;
        int peticiones;  // that DFACTURE received
        bool existe, timbrado;
    };
    const Orden ordenes[] = {
        {"the generation refused, the browser tried meanwhile",
         kGeneracion,
         kRechazo,
         true,
         Desenlace::Eliminado,
         {},
         Estado::NoEnviado,
         1,
         false,
         false},
        {"the generation stamped, the browser tried meanwhile",
         kGeneracion,
         kTimbre,
         true,
         Desenlace::Generado,
         {},
         Estado::NoEnviado,
         1,
         true,
         true},
        {"a browser refused, another browser tried meanwhile",
         kNavegador,
         kRechazo,
         true,
         {},
         Estado::Rechazado,
         Estado::NoEnviado,
         1,
         true,
         false},
        {"the browser after the generation's refusal",
         kGeneracion,
         kRechazo,
         false,
         Desenlace::Eliminado,
         {},
         Estado::NoEnviado,
         1,
         false,
         false},
        {"a browser after another browser's refusal",
         kNavegador,
         kRechazo,
         false,
         {},
         Estado::Rechazado,
         Estado::Timbrado,
         2,
         true,
         true},
    };
    int n = 0;
    for (const Orden& o : ordenes) {
        SCOPED_TRACE(o.caso);
        const Recibo r = sellado(QStringLiteral("T%1").arg(++n), 1);
        const QString sueltaA = dir.filePath(QStringLiteral("suelta-a%1").arg(n));
        const QString sueltaB = dir.filePath(QStringLiteral("suelta-b%1").arg(n));
        const auto pac = dfacture(r, {retenida(o.respuestaA, sueltaA), retenida(kTimbre, sueltaB)});
        const auto otro = ateb(r);
        activa({"DFACTURE", "ATEB"});

        const auto procesoA = otraSesion(o.caminoA, r);
        ASSERT_TRUE(esperaPeticiones(*pac, 1, *procesoA));
        QJsonObject hechoB;
        if (o.bMientras) {
            hechoB = recorre(db, datos, kNavegador, r.serie, r.folio);
            QThread::msleep(300);
            EXPECT_EQ(pac->peticiones().size(), 1u) << "B's request never left";
            EXPECT_TRUE(hechoB["mensaje"].toString().contains(kOtraSesion))
                << hechoB["mensaje"].toString().toStdString();
        }
        toca(sueltaA);
        const QJsonObject hechoA = fin(*procesoA);
        toca(sueltaB);
        if (!o.bMientras) hechoB = recorre(db, datos, kNavegador, r.serie, r.folio);

        const std::string mensajeA = hechoA["mensaje"].toString().toStdString();
        if (o.caminoA == kGeneracion)
            EXPECT_EQ(hechoA["desenlace"].toInt(), static_cast<int>(o.desenlaceA)) << mensajeA;
        else
            EXPECT_EQ(hechoA["estado"].toInt(), static_cast<int>(o.estadoA)) << mensajeA;
        EXPECT_EQ(hechoB["estado"].toInt(), static_cast<int>(o.estadoB))
            << hechoB["mensaje"].toString().toStdString();
        EXPECT_EQ(static_cast<int>(pac->peticiones().size()), o.peticiones);
        EXPECT_EQ(existe(r), o.existe);
        EXPECT_EQ(uno("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ? AND "
                      "TRIM(COALESCE(UUID, '')) <> ''",
                      {r.serie, r.folio}) == "1",
                  o.timbrado);
        EXPECT_NE(respuesta(r).value(2), "1") << "no mark is left";
        revisaTimbres(r, *pac, *otro, {hechoA["mensaje"].toString(), hechoB["mensaje"].toString()});
        if (o.timbrado) {
            juzgaTimbrado(rutaXml(r));
            copiaMuestra(rutaXml(r), "DFACTURE");
        }
    }
}

// The process whose request DFACTURE holds is killed: its turn goes with it, its mark stays,
// and the next retry, with ATEB first, asks DFACTURE alone, which answers with the stamp it
// issued.
TEST_F(TurnoTimbradoTest, AProcessKilledWhileThePacHoldsItsRequestLeavesTheDocumentToThatPac) {
    struct Caso {
        const char* caso;
        bool rechazoAntes;  // another session's request was refused before
    };
    const Caso casos[] = {{"the only session killed", false},
                          {"the second session killed after the first one's refusal", true}};
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        const Recibo r = sellado(QStringLiteral("K%1").arg(++n), 1);
        QJsonArray respuestas;
        if (c.rechazoAntes) respuestas << kRechazo;
        // The killed request's answer is never let go; the retry's is answered at once.
        respuestas << retenida(kTimbre, dir.filePath("nunca")) << kTimbre;
        const auto pac = dfacture(r, respuestas);
        activa({"DFACTURE"});
        if (c.rechazoAntes) {
            const auto primera = otraSesion(kNavegador, r);
            const QJsonObject hecho = fin(*primera);
            EXPECT_EQ(hecho["estado"].toInt(), static_cast<int>(Estado::Rechazado));
            EXPECT_EQ(respuesta(r).value(2), "0");
        }
        const auto muerta = otraSesion(kNavegador, r);
        ASSERT_TRUE(esperaPeticiones(*pac, c.rechazoAntes ? 2 : 1, *muerta));
        muerta->kill();
        ASSERT_TRUE(muerta->waitForFinished(30000));
        EXPECT_EQ(pac->uuidsEmitidos().size(), 1) << "DFACTURE stamped the held request";
        EXPECT_EQ(respuesta(r).value(0), "DFACTURE");
        EXPECT_EQ(respuesta(r).value(2), "1");

        const auto otro = ateb(r);
        activa({"ATEB", "DFACTURE"});
        // The server lets a dead session's lock go as soon as it sees the session end.
        QJsonObject reintento = recorre(db, datos, kNavegador, r.serie, r.folio);
        QElapsedTimer reloj;
        reloj.start();
        while (reintento["mensaje"].toString().contains(kOtraSesion) && reloj.elapsed() < 10000) {
            QThread::msleep(100);
            reintento = recorre(db, datos, kNavegador, r.serie, r.folio);
        }
        EXPECT_EQ(reintento["estado"].toInt(), static_cast<int>(Estado::Timbrado))
            << reintento["mensaje"].toString().toStdString();
        EXPECT_EQ(static_cast<int>(pac->peticiones().size()), c.rechazoAntes ? 3 : 2);
        EXPECT_EQ(respuesta(r).value(2), "0");
        revisaTimbres(r, *pac, *otro, {reintento["mensaje"].toString()});
        EXPECT_FALSE(columna(r, "UUID").isEmpty());
        juzgaTimbrado(rutaXml(r));
    }
}

// Another session cancels the receipt internally after the dispatcher has looked at CANCELADA
// and before its mark: the mark finds it cancelled and nothing is sent, by either road.
TEST_F(TurnoTimbradoTest, ACancellationBeforeTheMarkLeavesNothingSent) {
    for (const QString& camino : {kGeneracion, kNavegador}) {
        SCOPED_TRACE(camino.toStdString());
        const Recibo r = sellado(camino == kGeneracion ? "CG" : "CN", 1);
        const auto pac = dfacture(r, {kTimbre});
        activa({"DFACTURE"});
        platform::db::Connection otra{QStringLiteral("otra")};
        otra.setDataFolder(datos);
        ASSERT_TRUE(otra.open(schema::kMasterDatabase));
        Cancelacion cancelacion;
        int llamadas = 0;
        stamping::AntesDeMarcarPendiente() = [&] {
            if (llamadas++ == 0)
                cancelacion = documents::CancelacionInterna(otra, "NOMINAS", r.serie, r.folio);
        };
        const QJsonObject hecho = recorre(db, datos, camino, r.serie, r.folio);
        stamping::AntesDeMarcarPendiente() = nullptr;
        otra.close();
        const std::string mensaje = hecho["mensaje"].toString().toStdString();
        EXPECT_EQ(llamadas, 1);
        EXPECT_TRUE(cancelacion.ok()) << cancelacion.mensaje.toStdString();
        EXPECT_TRUE(pac->peticiones().empty());
        EXPECT_EQ(
            uno("SELECT CANCELADA FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?", {r.serie, r.folio}),
            "1");
        EXPECT_EQ(columna(r, "UUID"), "");
        EXPECT_NE(respuesta(r).value(2), "1");
        EXPECT_TRUE(hecho["mensaje"].toString().contains("cancelado internamente")) << mensaje;
        if (camino == kGeneracion)
            EXPECT_EQ(hecho["desenlace"].toInt(), static_cast<int>(Desenlace::Cancelado))
                << mensaje;
        else
            EXPECT_EQ(hecho["estado"].toInt(), static_cast<int>(Estado::NoEnviado)) << mensaje;
        EXPECT_TRUE(existe(r));
    }
}

// The cancellation starts on another connection while the mark's transaction holds the rows:
// it waits, then finds the mark and is refused naming the PAC; the receipt is stamped, never
// both.
TEST_F(TurnoTimbradoTest, ACancellationDuringTheMarkWaitsAndIsRefused) {
    const Recibo r = sellado("CM", 1);
    const QString suelta = dir.filePath("suelta-cancelacion");
    const auto pac = dfacture(r, {retenida(kTimbre, suelta)});
    activa({"DFACTURE"});
    const auto lugar = db.place();
    platform::db::Connection vigia{QStringLiteral("vigia")};
    vigia.setDataFolder(datos);
    ASSERT_TRUE(vigia.open(schema::kMasterDatabase));
    Cancelacion cancelacion;
    std::thread hilo;
    bool esperoLaCancelacion = false;
    int llamadas = 0;
    stamping::DentroDeLaMarca() = [&] {
        if (llamadas++ > 0) return;
        hilo = std::thread([&] {
            {
                platform::db::Connection otra{QStringLiteral("otra-hilo")};
                if (otra.openLike(lugar))
                    cancelacion = documents::CancelacionInterna(otra, "NOMINAS", r.serie, r.folio);
                else
                    cancelacion.mensaje = otra.lastError();
                otra.close();
            }
            // The PAC answers once the cancellation is over.
            toca(suelta);
        });
        if (!db.isServer()) {
            // Its transaction waits for this one's write lock.
            QThread::msleep(300);
            esperoLaCancelacion = true;
            return;
        }
        QElapsedTimer reloj;
        reloj.start();
        while (!esperoLaCancelacion && reloj.elapsed() < 10000) {
            esperoLaCancelacion =
                vigia
                    .scalar(
                        "SELECT COUNT(*) FROM pg_catalog.pg_stat_activity WHERE wait_event_type = "
                        "'Lock' AND datname = current_database()")
                    .value_or(0)
                    .toInt() > 0;
            if (!esperoLaCancelacion) QThread::msleep(20);
        }
    };
    const QJsonObject hecho = recorre(db, datos, kNavegador, r.serie, r.folio);
    stamping::DentroDeLaMarca() = nullptr;
    if (hilo.joinable()) hilo.join();
    vigia.close();
    EXPECT_TRUE(esperoLaCancelacion);
    EXPECT_EQ(hecho["estado"].toInt(), static_cast<int>(Estado::Timbrado))
        << hecho["mensaje"].toString().toStdString();
    EXPECT_EQ(cancelacion.estado, Cancelacion::Estado::Pendiente)
        << cancelacion.mensaje.toStdString();
    EXPECT_TRUE(cancelacion.mensaje.contains("DFACTURE")) << cancelacion.mensaje.toStdString();
    EXPECT_EQ(
        uno("SELECT CANCELADA FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?", {r.serie, r.folio}),
        "0");
    EXPECT_EQ(pac->uuidsEmitidos(), QStringList{columna(r, "UUID")});
}

}  // namespace
