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
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <memory>
#include <thread>
#include <utility>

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
#include "stamping/AjustesPac.h"
#include "stamping/Mod_MultiPac.h"
#include "stamping/TurnoTimbrado.h"
#include "support/MotorPrueba.h"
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
        // With "enMarca": once its turn is taken, before its mark, it says so with that file and
        // waits for the file "marca" to go on.
        if (entrada.contains("enMarca"))
            stamping::AntesDeMarcarPendiente() = [entrada, primera = true]() mutable {
                if (!std::exchange(primera, false)) return;
                QFile(entrada["enMarca"].toString()).open(QIODevice::WriteOnly);
                QElapsedTimer reloj;
                reloj.start();
                while (!QFile::exists(entrada["marca"].toString()) && reloj.elapsed() < 60000)
                    QThread::msleep(20);
            };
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
    std::unique_ptr<QProcess> otraSesion(const QString& camino, const Recibo& r,
                                         const QJsonObject& mas = {}) {
        platform::Settings::sync();
        QJsonObject entrada{{"ajustes", dir.filePath("ajustes.ini")},
                            {"clave", dir.filePath("clave")},
                            {"ca", carpetaCa() + "/ca.pem"},
                            {"datos", datos},
                            {"camino", camino},
                            {"serie", r.serie},
                            {"folio", r.folio}};
        for (auto it = mas.begin(); it != mas.end(); ++it) entrada[it.key()] = it.value();
        return test::arrancaProcesoPropio("despacho-otra-sesion", QJsonDocument(entrada).toJson());
    }
    // Ends this connection's server session from outside, as an administrator would; the
    // connection finds out at its next statement and goes on in a new one.
    void terminaSesion(long long pid) {
        {
            QSqlDatabase admin = test::abrePostgres("turno-admin", *db.server());
            QSqlQuery q(admin);
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(pid)))
                << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase("turno-admin");
    }
    long long sesion() {
        return db.scalar("SELECT pg_catalog.pg_backend_pid()").value_or(QVariant()).toLongLong();
    }
    // Until `archivo` exists; false when the process ended first or time ran out.
    static bool esperaArchivo(const QString& archivo, QProcess& p) {
        QElapsedTimer reloj;
        reloj.start();
        while (!QFile::exists(archivo) && reloj.elapsed() < 60000 &&
               p.state() != QProcess::NotRunning)
            QThread::msleep(20);
        return QFile::exists(archivo);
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

namespace {

// `respuesta` held by the service for `segundos`, unless the test lets it go first.
QJsonObject tardia(QJsonObject respuesta, const QString& suelta, int segundos) {
    respuesta = retenida(std::move(respuesta), suelta);
    respuesta["maximo"] = segundos;
    return respuesta;
}

// A's server session ends between taking the document's turn and its mark, and B, another
// process by the generation road, takes the freed turn and sends. A must not send on the strength
// of the turn it lost (B still holds it): B's refusal then removes a receipt of which no other
// request is at the PAC, and DFACTURE holds no stamp that nobody knows.
TEST_F(TurnoTimbradoTest, ATurnLostWithItsSessionBeforeTheMarkSendsNothing) {
    if (!test::enServidor())
        GTEST_SKIP() << "Necesita el servidor: VELSARIO_TEST_PG no está definida";
    int n = 0;
    for (const QString& caminoA : {kNavegador, kGeneracion}) {
        SCOPED_TRACE(caminoA.toStdString());
        const Recibo r = sellado(QStringLiteral("S%1").arg(++n), 1);
        const QString sueltaB = dir.filePath(QStringLiteral("suelta-sb%1").arg(n));
        // B's refusal waits while A goes on; A's stamp, were it asked for, comes after B is done.
        const auto pac =
            dfacture(r, {retenida(kRechazo, sueltaB), tardia(kTimbre, dir.filePath("nunca"), 8)});
        const auto otro = ateb(r);
        activa({"DFACTURE", "ATEB"});
        std::unique_ptr<QProcess> procesoB;
        std::thread suelta;
        int llamadas = 0;
        stamping::AntesDeMarcarPendiente() = [&] {
            if (llamadas++ > 0) return;
            terminaSesion(sesion());
            procesoB = otraSesion(kGeneracion, r);
            EXPECT_TRUE(esperaPeticiones(*pac, 1, *procesoB)) << "B sent";
            // B's answer goes once A has sent too, or has had the time to.
            suelta = std::thread([&pac, sueltaB] {
                QElapsedTimer reloj;
                reloj.start();
                while (pac->peticiones().size() < 2 && reloj.elapsed() < 3000) QThread::msleep(20);
                toca(sueltaB);
            });
        };
        const QJsonObject hechoA = recorre(db, datos, caminoA, r.serie, r.folio);
        stamping::AntesDeMarcarPendiente() = nullptr;
        if (suelta.joinable()) suelta.join();
        ASSERT_TRUE(procesoB);
        const QJsonObject hechoB = fin(*procesoB);

        const QString mensajeA = hechoA["mensaje"].toString();
        EXPECT_EQ(pac->peticiones().size(), 1u) << "A sent on a turn it had lost";
        EXPECT_TRUE(mensajeA.contains("perdió el turno de timbrado")) << mensajeA.toStdString();
        if (caminoA == kNavegador)
            EXPECT_EQ(hechoA["estado"].toInt(), static_cast<int>(Estado::NoEnviado));
        else
            EXPECT_EQ(hechoA["desenlace"].toInt(),
                      static_cast<int>(Desenlace::ConservadoSinTimbre));
        EXPECT_EQ(hechoB["desenlace"].toInt(), static_cast<int>(Desenlace::Eliminado))
            << hechoB["mensaje"].toString().toStdString();
        EXPECT_FALSE(existe(r));
        revisaTimbres(r, *pac, *otro, {mensajeA, hechoB["mensaje"].toString()});
    }
}

// The same at the removal: after a refusal A (the generation road) has checked its turn, and its
// server session ends before the removal's transaction; B takes the turn and, once A's removal
// has read that no mark is there, marks and sends. A removes nothing: its turn is asked inside
// the removal's transaction, whose session is not the one that held it.
TEST_F(TurnoTimbradoTest, ATurnLostWithItsSessionBeforeTheRemovalRemovesNothing) {
    if (!test::enServidor())
        GTEST_SKIP() << "Necesita el servidor: VELSARIO_TEST_PG no está definida";
    const Recibo r = sellado("SR", 1);
    const QString sueltaB = dir.filePath("suelta-sr");
    const QString enMarca = dir.filePath("b-en-marca");
    const QString marca = dir.filePath("b-marca");
    const auto pac = dfacture(r, {kRechazo, retenida(kTimbre, sueltaB)});
    const auto otro = ateb(r);
    activa({"DFACTURE", "ATEB"});
    long long pid = 0;
    stamping::AntesDeMarcarPendiente() = [&] {
        if (pid == 0) pid = sesion();
    };
    std::unique_ptr<QProcess> procesoB;
    bool borrando = false;
    db.setStatementObserver([&](const QString& sql, const platform::db::Params&) {
        // The removal has checked the turn and looks for the files: its rows go next.
        if (!procesoB && sql.startsWith("SELECT n.RFC, n.FECHAPAGO")) {
            terminaSesion(pid);
            procesoB = otraSesion(kGeneracion, r, {{"enMarca", enMarca}, {"marca", marca}});
            EXPECT_TRUE(esperaArchivo(enMarca, *procesoB)) << "B took the turn";
        }
        // Inside the removal's transaction, its reads done: B marks and sends now.
        if (procesoB && !borrando && db.inTransaction() && sql.startsWith("DELETE FROM")) {
            borrando = true;
            toca(marca);
            EXPECT_TRUE(esperaPeticiones(*pac, 2, *procesoB));
        }
    });
    const QJsonObject hechoA = recorre(db, datos, kGeneracion, r.serie, r.folio);
    db.setStatementObserver({});
    stamping::AntesDeMarcarPendiente() = nullptr;
    ASSERT_TRUE(procesoB);
    toca(marca);
    EXPECT_TRUE(esperaPeticiones(*pac, 2, *procesoB));
    toca(sueltaB);
    const QJsonObject hechoB = fin(*procesoB);

    const QString mensajeA = hechoA["mensaje"].toString();
    EXPECT_EQ(hechoA["desenlace"].toInt(), static_cast<int>(Desenlace::ConservadoSinTimbre))
        << mensajeA.toStdString();
    EXPECT_TRUE(mensajeA.contains("no se elimina")) << mensajeA.toStdString();
    EXPECT_EQ(hechoB["desenlace"].toInt(), static_cast<int>(Desenlace::Generado))
        << hechoB["mensaje"].toString().toStdString();
    EXPECT_TRUE(existe(r));
    EXPECT_FALSE(columna(r, "UUID").isEmpty());
    revisaTimbres(r, *pac, *otro, {mensajeA, hechoB["mensaje"].toString()});
    juzgaTimbrado(rutaXml(r));
}

// The lock file is removed while DFACTURE holds A's request (A by the generation road, B by the
// browser's, each a process of its own). B takes the turn on the new file, finds A's mark and asks
// DFACTURE; A's turn is gone with its file, so A takes DFACTURE's refusal as a doubt and removes
// nothing, and B's stamp is stored.
TEST_F(TurnoTimbradoTest, ALockFileRemovedDuringADispatchLeavesTheRefusalInDoubt) {
    SOLO_MOTOR_EMBEBIDO("el turno vive en un archivo de bloqueo solo en el motor embebido");
    const Recibo r = sellado("LF", 1);
    const QString sueltaA = dir.filePath("suelta-lfa");
    const QString sueltaB = dir.filePath("suelta-lfb");
    const auto pac = dfacture(r, {retenida(kRechazo, sueltaA), retenida(kTimbre, sueltaB)});
    const auto otro = ateb(r);
    activa({"DFACTURE", "ATEB"});
    const QString candado = db.fileFor(db.databaseName()) + ".timbrado.lock";
    const auto procesoA = otraSesion(kGeneracion, r);
    ASSERT_TRUE(esperaPeticiones(*pac, 1, *procesoA));
    ASSERT_TRUE(QFile::remove(candado));
    const auto procesoB = otraSesion(kNavegador, r);
    EXPECT_TRUE(esperaPeticiones(*pac, 2, *procesoB)) << "B asked the PAC of A's mark";
    toca(sueltaA);
    const QJsonObject hechoA = fin(*procesoA);
    toca(sueltaB);
    const QJsonObject hechoB = fin(*procesoB);

    const QString mensajeA = hechoA["mensaje"].toString();
    EXPECT_EQ(hechoA["desenlace"].toInt(), static_cast<int>(Desenlace::Pendiente))
        << mensajeA.toStdString();
    EXPECT_EQ(hechoB["estado"].toInt(), static_cast<int>(Estado::Timbrado))
        << hechoB["mensaje"].toString().toStdString();
    EXPECT_TRUE(existe(r));
    EXPECT_FALSE(columna(r, "UUID").isEmpty());
    revisaTimbres(r, *pac, *otro, {mensajeA, hechoB["mensaje"].toString()});
    juzgaTimbrado(rutaXml(r));
}

}  // namespace

namespace {

// A turn that is gone leaves nothing behind: a process whose turn was lost (its server session
// ended, its lock file removed) while another took it sends nothing and writes nothing more, and
// says that the document is in the other's hands.
class TurnoPerdidoTest : public TurnoTimbradoTest {
protected:
    // This process's turn goes: its server session ends, or its lock file is removed.
    void quiebraTurno() {
        if (db.isServer())
            terminaSesion(sesion());
        else
            EXPECT_TRUE(QFile::remove(db.fileFor(db.databaseName()) + ".timbrado.lock"));
    }
    // The turn of another process goes the same way: the session holding it ends.
    void quiebraTurnoAjeno() {
        if (!db.isServer()) {
            EXPECT_TRUE(QFile::remove(db.fileFor(db.databaseName()) + ".timbrado.lock"));
            return;
        }
        const long long pid =
            db.scalar(
                  "SELECT MIN(pid) FROM pg_catalog.pg_locks WHERE locktype = 'advisory' AND "
                  "granted AND database = (SELECT oid FROM pg_catalog.pg_database WHERE "
                  "datname = pg_catalog.current_database())")
                .value_or(QVariant())
                .toLongLong();
        ASSERT_NE(pid, 0) << "the other process holds the turn";
        terminaSesion(pid);
    }
};

// The turn is lost before the mark and not taken back, another connection holding it (on the
// embedded engine the new lock file's byte, on the server the advisory lock). While the other
// holds it, a new turn of this session for the document is refused in words and nothing is sent;
// once the other lets go, the retry stamps once.
TEST_F(TurnoPerdidoTest, ALostTurnLeavesNothingForTheNextTurnOfTheSameSession) {
    int n = 0;
    for (const QString& camino : {kNavegador, kGeneracion}) {
        SCOPED_TRACE(camino.toStdString());
        const Recibo r = sellado(QStringLiteral("P%1").arg(++n), 1);
        const auto pac = dfacture(r, {kTimbre});
        activa({"DFACTURE"});
        platform::db::Connection otra{QStringLiteral("otra-turno")};
        ASSERT_TRUE(otra.openLike(db.place()));
        std::unique_ptr<stamping::TurnoTimbrado> ajeno;
        int llamadas = 0;
        stamping::AntesDeMarcarPendiente() = [&] {
            if (llamadas++ > 0) return;
            quiebraTurno();
            ajeno = std::make_unique<stamping::TurnoTimbrado>(otra, r.serie, r.folio);
            EXPECT_TRUE(ajeno->tomado()) << ajeno->mensaje().toStdString();
        };
        const QJsonObject perdido = recorre(db, datos, camino, r.serie, r.folio);
        stamping::AntesDeMarcarPendiente() = nullptr;
        ASSERT_TRUE(ajeno);
        EXPECT_TRUE(perdido["mensaje"].toString().contains("perdió el turno de timbrado"))
            << perdido["mensaje"].toString().toStdString();
        EXPECT_TRUE(existe(r));

        const QJsonObject mientras = recorre(db, datos, kNavegador, r.serie, r.folio);
        EXPECT_EQ(mientras["estado"].toInt(), static_cast<int>(Estado::NoEnviado));
        EXPECT_TRUE(mientras["mensaje"].toString().contains(kOtraSesion))
            << mientras["mensaje"].toString().toStdString();
        EXPECT_TRUE(pac->peticiones().empty()) << "nothing is sent while the other holds it";

        ajeno.reset();
        otra.close();
        const QJsonObject reintento = recorre(db, datos, kNavegador, r.serie, r.folio);
        EXPECT_EQ(reintento["estado"].toInt(), static_cast<int>(Estado::Timbrado))
            << reintento["mensaje"].toString().toStdString();
        EXPECT_EQ(pac->peticiones().size(), 1u);
        EXPECT_EQ(pac->uuidsEmitidos(), QStringList{columna(r, "UUID")});
        EXPECT_EQ(respuesta(r).value(2), "0");
        juzgaTimbrado(rutaXml(r));
        copiaMuestra(rutaXml(r), "DFACTURE");
    }
}

// A's request is held by DFACTURE and A's turn breaks; B (this process) takes the turn, finds A's
// mark, asks DFACTURE and stores the stamp; then A's request is refused, or A gives up waiting for
// it. A writes no pending mark (nor its attempt) over B's stamp: the receipt keeps the stamp and
// the row as B left it, and A says that another session stored it.
TEST_F(TurnoPerdidoTest, ADoubtAfterAnotherSessionStoredTheStampMarksNothing) {
    const struct {
        const char* caso;
        bool rechazo;     // DFACTURE refuses A's request once B is done; else it never answers
        int tiempoTotal;  // RedTiempoTotal, seconds
    } casos[] = {{"A's request refused", true, 30}, {"A's request timed out", false, 8}};
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        platform::Settings::setValue(stamping::kSeccionAjustes, "RedTiempoTotal",
                                     QString::number(c.tiempoTotal));
        const Recibo r = sellado(QStringLiteral("OS%1").arg(++n), 1);
        const QString sueltaA = dir.filePath(QStringLiteral("suelta-os%1").arg(n));
        const auto pac = dfacture(r, {c.rechazo ? retenida(kRechazo, sueltaA)
                                                : tardia(kRechazo, sueltaA, c.tiempoTotal + 4),
                                      kTimbre});
        const auto otro = ateb(r);
        activa({"DFACTURE", "ATEB"});
        const auto procesoA = otraSesion(kNavegador, r);
        ASSERT_TRUE(esperaPeticiones(*pac, 1, *procesoA));
        quiebraTurnoAjeno();
        const QJsonObject hechoB = recorre(db, datos, kNavegador, r.serie, r.folio);
        EXPECT_EQ(hechoB["estado"].toInt(), static_cast<int>(Estado::Timbrado))
            << hechoB["mensaje"].toString().toStdString();
        const QString uuid = columna(r, "UUID");
        ASSERT_FALSE(uuid.isEmpty());
        const QStringList fila = respuesta(r);
        EXPECT_EQ(fila.value(2), "0");
        if (c.rechazo) toca(sueltaA);
        const QJsonObject hechoA = fin(*procesoA);
        toca(sueltaA);

        const QString mensajeA = hechoA["mensaje"].toString();
        EXPECT_EQ(hechoA["estado"].toInt(), static_cast<int>(Estado::Timbrado))
            << mensajeA.toStdString();
        EXPECT_TRUE(mensajeA.contains(
            QStringLiteral("Otra sesión ya guardó el timbre del documento %1 (UUID %2)")
                .arg(r.serie + "1", uuid)))
            << mensajeA.toStdString();
        EXPECT_FALSE(mensajeA.contains("pendiente")) << mensajeA.toStdString();
        EXPECT_EQ(respuesta(r), fila) << "A wrote over the stamped receipt's row";
        EXPECT_EQ(columna(r, "UUID"), uuid);
        EXPECT_EQ(pac->peticiones().size(), 2u);
        EXPECT_EQ(pac->uuidsEmitidos(), QStringList{uuid});
        revisaTimbres(r, *pac, *otro, {mensajeA, hechoB["mensaje"].toString()});
        juzgaTimbrado(rutaXml(r));
    }
}

// A (this process) loses its turn before its mark and B (another process) takes it, marks and
// sends; A sends nothing, writes nothing to the receipt's row, says that the document is in
// another session's hands and promises nothing about its folio or its PAC. B then decides: with
// an earlier mark of DFACTURE it stores DFACTURE's stamp; without one, DFACTURE refuses and B
// removes the receipt.
TEST_F(TurnoPerdidoTest, ATurnLostBeforeTheMarkWritesNothingAndPromisesNothing) {
    struct Caso {
        const char* caso;
        bool marcaAnterior;  // DFACTURE's mark of an earlier request is on the receipt
        QString caminoA, caminoB;
        QJsonObject respuestaB;
        bool existe;
    };
    const Caso casos[] = {
        {"an earlier mark, B stamps", true, kNavegador, kNavegador, kTimbre, true},
        {"no earlier mark, B is refused", false, kGeneracion, kGeneracion, kRechazo, false},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        const Recibo r = sellado(QStringLiteral("M%1").arg(++n), 1);
        const QString sueltaB = dir.filePath(QStringLiteral("suelta-m%1").arg(n));
        const auto pac = dfacture(r, {retenida(c.respuestaB, sueltaB)});
        const auto otro = ateb(r);
        activa({"DFACTURE", "ATEB"});
        if (c.marcaAnterior)
            ejecuta(
                "UPDATE DATOS_RESPONSE SET PROVEEDORTIMBRADO = 'DFACTURE', ERRORTIMBRADO = "
                "'sin respuesta', TIMBRADOPENDIENTE = 1 WHERE SERIE = ? AND FOLIO = ?",
                {r.serie, r.folio});
        std::unique_ptr<QProcess> procesoB;
        QStringList filaB;
        int llamadas = 0;
        stamping::AntesDeMarcarPendiente() = [&] {
            if (llamadas++ > 0) return;
            quiebraTurno();
            procesoB = otraSesion(c.caminoB, r);
            EXPECT_TRUE(esperaPeticiones(*pac, 1, *procesoB)) << "B sent";
            filaB = respuesta(r);
        };
        const QJsonObject hechoA = recorre(db, datos, c.caminoA, r.serie, r.folio);
        stamping::AntesDeMarcarPendiente() = nullptr;
        ASSERT_TRUE(procesoB);
        const QStringList filaTrasA = respuesta(r);
        toca(sueltaB);
        const QJsonObject hechoB = fin(*procesoB);

        const QString mensajeA = hechoA["mensaje"].toString();
        const std::string textoA = mensajeA.toStdString();
        EXPECT_EQ(filaB.value(0), "DFACTURE");
        EXPECT_EQ(filaB.value(2), "1");
        EXPECT_EQ(filaTrasA, filaB) << "A wrote to the row B holds";
        EXPECT_EQ(pac->peticiones().size(), 1u) << "A sent nothing";
        EXPECT_TRUE(mensajeA.contains("en manos de otra sesión")) << textoA;
        for (const char* promesa : {"folio", "se pedirá", "queda pendiente", "se conserva"})
            EXPECT_FALSE(mensajeA.contains(promesa, Qt::CaseInsensitive))
                << promesa << ": " << textoA;
        if (c.caminoA == kNavegador)
            EXPECT_EQ(hechoA["estado"].toInt(), static_cast<int>(Estado::NoEnviado)) << textoA;
        else
            EXPECT_EQ(hechoA["desenlace"].toInt(), static_cast<int>(Desenlace::ConservadoSinTimbre))
                << textoA;
        EXPECT_EQ(existe(r), c.existe) << hechoB["mensaje"].toString().toStdString();
        if (c.existe) {
            EXPECT_EQ(hechoB["estado"].toInt(), static_cast<int>(Estado::Timbrado));
            EXPECT_EQ(respuesta(r).value(2), "0");
            juzgaTimbrado(rutaXml(r));
        } else {
            EXPECT_EQ(hechoB["desenlace"].toInt(), static_cast<int>(Desenlace::Eliminado));
        }
        revisaTimbres(r, *pac, *otro, {mensajeA, hechoB["mensaje"].toString()});
    }
}

}  // namespace
