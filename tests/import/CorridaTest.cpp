// The bulk generation over the local PAC service: every outcome of a document in one run, one
// line each in folio order, and a run killed at each named moment, then finished or abandoned.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "CorridaPrueba.h"
#include "import/FilasImportadas.h"
#include "payroll/GeneraArchivoXML40.h"
#include "payroll/GeneraDocumentoElectronico.h"
#include "payroll/GuardaNomina.h"
#include "platform/Clock.h"
#include "platform/DbLock.h"
#include "platform/Prompt.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "platform/TlsTrust.h"
#include "printing/ImprimeReciboNomina.h"
#include "schema/BaseSchema.h"
#include "schema/CreaTablasTemporales.h"
#include "schema/StagingTablesLock.h"
#include "seal/Base64SinRelleno.h"
#include "seal/ContextoSello.h"
#include "shell/ModEstandarBorraNomina.h"
#include "shell/Session.h"
#include "stamping/AjustesPac.h"
#include "stamping/Mod_MultiPac.h"
#include "support/ArchivoPerdido.h"
#include "support/BloqueoServidor.h"
#include "support/MotorPrueba.h"
#include "support/ProcesoPropio.h"
#include "support/QuienDonde.h"
#include "support/RelevoPostgres.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace pruebaimportacion;

const QString kSerie = QStringLiteral("NOM");

// The run in a process of its own that the test kills at a named moment; it returns only when no
// kill came.
[[maybe_unused]] const bool kRegistrado =
    test::registraTrabajoPropio("corrida-interrumpida", [](const QByteArray& e) {
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        platform::Settings::useFile(entrada["ajustes"].toString());
        platform::secrets::setKeyFile(entrada["clave"].toString());
        platform::tls::setExtraCaFile(entrada["ca"].toString());
        shell::session().sRFCRegistrado = QStringLiteral("EKU9003173C9");
        shell::session().sUsuario = QStringLiteral("PRUEBAS");
        shell::session().sNombrePc = QStringLiteral("EQUIPO2");
        platform::db::Connection db{QStringLiteral("hijo")};
        db.setDataFolder(entrada["datos"].toString());
        if (!db.open(schema::kMasterDatabase)) return QByteArray("sin base de datos");
        importacion::ServiciosCorrida s;
        s.carpetaPrograma = entrada["datos"].toString();
        s.trabajadores = entrada["trabajadores"].toInt(1);
        const auto r = entrada["terminar"].toBool() ? importacion::TerminaCorridaPendiente(db, s)
                                                    : importacion::GeneraNominasImportadas(db, s);
        db.close();
        return ("terminó sin corte: " + r.lineas.join('\n') + r.error).toUtf8();
    });

class CorridaTest : public BaseCorrida {
protected:
    QStringList estadoCorrida() {
        QStringList r;
        auto c = db.query("SELECT FOLIO || ESTADO FROM IMPCORRIDA ORDER BY ORDEN");
        while (c.next()) r << c.text(0);
        return r;
    }
    int estacionados() {
        return cuenta("SELECT COUNT(*) FROM IMPNOMI") +
               cuenta("SELECT COUNT(*) FROM IMPNOMIEXPORTA") +
               cuenta("SELECT COUNT(*) FROM IMPNOMIEXPORTA2");
    }
};

TEST_F(CorridaTest, OneRunHoldsEachOutcomeWithOneLinePerDocumentInFolioOrder) {
    // The PAC stamps the first request, refuses the second and keeps the third past the time-out.
    pruebapac::ServidorPac pac("DFACTURE", esperado(),
                               QJsonArray{QJsonObject{{"tipo", "100"}},
                                          QJsonObject{{"tipo", "rechazo"},
                                                      {"codigo", "301"},
                                                      {"mensaje", "XML mal formado"},
                                                      {"detalle", "El sello no corresponde"}},
                                          QJsonObject{{"tipo", "espera"}, {"segundos", 4}}},
                               pruebapac::carpetaCa());
    apunta(pac.direccion(""));
    platform::Settings::setValue(stamping::kSeccionAjustes, "RedTiempoTotal", "2");
    // Staged out of order; a row with import errors and one not marked are no documents.
    estacionaValido(3);
    estacionaValido(1);
    estacionaValido(2);
    estaciona(4, {{"P001G", "10"}, {"P051G", "5"}, {"TOTAL", "15"}});
    estaciona(5, {{"P001G", "10"}, {"REGISTRAR", 1}});
    estaciona(6, {{"P001G", "10"}, {"BANDERA", 0}});
    // An empty PDF an interrupted export left beside the refused document's files.
    const QString pdfVacio = QDir(salida).filePath("NOM2_PEAA800101AB1_2024-03-15.pdf");
    {
        QFile vacio(pdfVacio);
        ASSERT_TRUE(vacio.open(QIODevice::WriteOnly));
    }
    ejecuta("INSERT INTO IMPNOMIEXPORTA (FOLIO, SERIE, BANDERA) VALUES (1, 'NOM', 1)");
    ejecuta("INSERT INTO IMPNOMIEXPORTA2 (RFC, BANDERA) VALUES ('PEAA800101AB1', 1)");

    const auto r = importacion::GeneraNominasImportadas(db, servicios());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.documentos, 4);
    ASSERT_EQ(lineas.size(), 4) << lineas.join('\n').toStdString();
    EXPECT_EQ(lineas, r.lineas);
    EXPECT_EQ(avances, (QStringList{"1/4", "2/4", "3/4", "4/4"}));
    EXPECT_EQ(lineas[0], "Documento Timbrado OK! Serie:NOM Folio:1");
    EXPECT_TRUE(lineas[1].startsWith("Error: NOM2: ")) << lineas[1].toStdString();
    EXPECT_TRUE(lineas[1].contains("El sello no corresponde") ||
                lineas[1].contains("XML mal formado"))
        << lineas[1].toStdString();
    EXPECT_TRUE(lineas[2].startsWith("Pendiente: NOM3 en DFACTURE: ")) << lineas[2].toStdString();
    EXPECT_EQ(lineas[3], "Error: NOM4: La clave 051 no existe en el catálogo TIPOPERCEPCION");
    ASSERT_EQ(r.NumListaEnvio(), 1);
    // The closing count: the PAC's refusal is the one refused, the document that could not be
    // saved is counted apart; one row of the workbook gave no receipt.
    EXPECT_EQ(r.rechazados, 1);
    EXPECT_EQ(r.noGuardados, 1);
    EXPECT_EQ(importacion::ConteoCorrida(r, 1),
              "1 timbrados, 1 rechazados, 1 pendientes, 1 no guardados, 1 con errores en el libro");
    EXPECT_EQ(importacion::LeyendaEnvio(r, 1), "Se timbraron 1 de 5 documentos");
    EXPECT_EQ(r.ListaEnvio[0], (std::pair<QString, long long>{kSerie, 1}));

    // Stamped: whole, and judged by the SAT's checks.
    revisaTimbrado(1);
    EXPECT_EQ(pac.emitidos(), 1);
    // Refused: its rows gone, its folio free, its XML set aside.
    for (const QString& tabla : ModEstandar::TablasNomina())
        EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SERIE = 'NOM' AND FOLIO = 2")
                             .arg(tabla)),
                  0)
            << tabla.toStdString();
    const QString apartado = QDir(datos).filePath("XmlErrores/NOM2_PEAA800101AB1_2024-03-15_0.xml");
    EXPECT_GT(QFileInfo(apartado).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(QDir(salida).filePath("NOM2_PEAA800101AB1_2024-03-15.xml")));
    EXPECT_FALSE(QFileInfo::exists(pdfVacio));
    // Timed out and refused documents get no PDF; the stamped one has its own.
    EXPECT_GT(QFileInfo(pdfDe(1)).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(pdfDe(3)));
    // Timed out after sending: kept, pending at that PAC, not deletable.
    EXPECT_EQ(uno("SELECT GENNOMINA FROM NOMINAS WHERE SERIE = 'NOM' AND FOLIO = 3"), "S");
    EXPECT_EQ(ModEstandar::PacPendiente(db, kSerie, 3).value_or("-"), "DFACTURE");
    QString error;
    EXPECT_FALSE(ModEstandar::BorraNomina(db, kSerie, "3", &error));
    EXPECT_TRUE(QFileInfo(xmlDe(3)).size() > 0);
    // The missing catalogue key: rolled back, never sealed nor sent.
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM NOMINAS WHERE FOLIO IN (4, 5, 6)"), 0);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE FOLIO = 4"), 0);
    // Folio 4 was never sent: the stamp, the refusal, then the time-out's attempts.
    EXPECT_GE(pac.peticiones().size(), 3u);
    for (const auto& p : pac.peticiones()) EXPECT_EQ(p.problemas, QStringList());
    // Staging emptied, the run's record gone.
    EXPECT_EQ(estacionados(), 0);
    EXPECT_FALSE(importacion::HayCorridaPendiente(db));
}

TEST_F(CorridaTest, ARunWithoutCleanRowsSavesNothingAndEmptiesStaging) {
    estaciona(1, {{"P001G", "10"}, {"REGISTRAR", 2}});
    lineas << "de una corrida anterior";
    const auto r = importacion::GeneraNominasImportadas(db, servicios());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.documentos, 0);
    EXPECT_TRUE(lineas.isEmpty());
    EXPECT_EQ(r.NumListaEnvio(), 0);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM NOMINAS"), 0);
    EXPECT_EQ(estacionados(), 0);
}

// The boxes shown, and the thread each was shown on.
class CajasVistas final : public platform::Prompt {
public:
    CajasVistas() : anterior_(&platform::prompt()) { platform::installPrompt(this); }
    ~CajasVistas() override { platform::installPrompt(anterior_); }
    platform::Answer message(const QString& text, const QString&, platform::Icon,
                             platform::Buttons) override {
        std::lock_guard<std::mutex> g(m);
        vistas.push_back({text, std::this_thread::get_id()});
        return platform::Answer::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString folder(const QString&, const QString&) override { return {}; }
    int showModal(QWidget*) override { return 0; }

    std::mutex m;
    std::vector<std::pair<QString, std::thread::id>> vistas;

private:
    platform::Prompt* anterior_;
};

// One worker or two: the calling thread saves while the workers seal, stamp and print.
TEST_F(CorridaTest,
       WorkersStampOnTheirOwnConnectionsWhileTheRestIsSavedAndEachDocumentIsToldInFolioOrder) {
    long long base = 0;
    for (const int trabajadores : {1, 2}) {
        SCOPED_TRACE(trabajadores == 1 ? "one worker" : "two workers");
        pruebapac::ServidorPac pac("DFACTURE", esperado(), QJsonArray{QJsonObject{{"tipo", "100"}}},
                                   pruebapac::carpetaCa());
        apunta(pac.direccion(""));
        QList<long long> folios;
        for (long long f : {1, 2, 3, 5, 6, 7, 8}) folios << base + f;
        for (long long f : folios) estacionaValido(f);
        // Refused by the insertion: its line in its place, between the workers' documents.
        estaciona(base + 4, {{"P001G", "10"}, {"P051G", "5"}, {"TOTAL", "15"}});

        auto s = servicios();
        s.trabajadores = trabajadores;
        // Who stamps, and on which connection. With two workers the first request waits for a
        // second one, so two documents are surely in flight at once; it waits in vain when one
        // thread does them all.
        std::mutex m;
        std::condition_variable cambio;
        std::set<std::thread::id> hilos;
        std::set<const platform::db::Connection*> conexiones;
        int dentro = 0, aLaVez = 0;
        bool pedido = false;
        s.timbra = [&](platform::db::Connection& cn, const QString& ruta, const QString& serie,
                       long long folio) {
            {
                std::unique_lock<std::mutex> g(m);
                hilos.insert(std::this_thread::get_id());
                conexiones.insert(&cn);
                aLaVez = std::max(aLaVez, ++dentro);
                pedido = true;
                cambio.notify_all();
                if (trabajadores > 1)
                    cambio.wait_for(g, std::chrono::seconds(30), [&] { return aLaVez >= 2; });
            }
            // A slow request: the calling thread surely waits long enough to be given turns.
            if (folio == base + 3) std::this_thread::sleep_for(std::chrono::milliseconds(300));
            auto r = stamping::TimbraMultiPac(cn, ruta, serie, folio, test::kEstacion);
            // The second document's stamping has a box for the operator.
            if (folio == base + 2)
                platform::AgregaCaja(r.cajas, "caja del folio 2", platform::Tono::Aviso, "Prueba");
            std::lock_guard<std::mutex> g(m);
            --dentro;
            return r;
        };
        // The last document's saving waits for the first request: it waits in vain when every
        // document is saved before the first is generated.
        int guardando = 0;
        bool pedidoAntesDelUltimo = false;
        s.reloj = [&] {
            if (++guardando == folios.size() + 1) {
                std::unique_lock<std::mutex> g(m);
                pedidoAntesDelUltimo =
                    cambio.wait_for(g, std::chrono::seconds(30), [&] { return pedido; });
            }
            return platform::Clock::now();
        };
        // The box its result carries is shown on this thread, in its turn.
        CajasVistas cajas;
        QStringList sucesos;
        s.imprime = [&](platform::db::Connection& cn, const QString& serie, long long folio) {
            const auto r =
                printing::ImprimeReciboNomina(cn, false, "4.0", serie, folio, false, false, {});
            return r.ok ? QString() : r.error;
        };
        s.agregaEstatus = [&](const QString& linea) {
            lineas << linea;
            sucesos << QStringLiteral("%1 cajas antes de: %2").arg(cajas.vistas.size()).arg(linea);
        };
        int atenciones = 0;
        s.atiende = [&] { ++atenciones; };
        avances.clear();

        const auto r = importacion::GeneraNominasImportadas(db, s);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        QStringList esperadas, avancesEsperados;
        for (long long f = 1; f <= 8; ++f) {
            esperadas
                << (f == 4
                        ? QStringLiteral(
                              "Error: NOM%1: La clave 051 no existe en el catálogo TIPOPERCEPCION")
                              .arg(base + f)
                        : importacion::LineaTimbrado(kSerie, base + f));
            avancesEsperados << QStringLiteral("%1/8").arg(f);
        }
        EXPECT_EQ(lineas, esperadas);
        EXPECT_EQ(r.lineas, esperadas);
        EXPECT_EQ(avances, avancesEsperados);
        ASSERT_EQ(r.NumListaEnvio(), folios.size());
        for (int i = 0; i < folios.size(); ++i) EXPECT_EQ(r.ListaEnvio[i].second, folios[i]);

        // As many threads as workers, none of them this one, each with its connection; the
        // saving went on beside the first request, and with two workers two documents at once.
        EXPECT_TRUE(pedidoAntesDelUltimo)
            << "the first document is stamped while the last is still to be saved";
        EXPECT_EQ(aLaVez, trabajadores);
        EXPECT_EQ(hilos.size(), size_t(trabajadores));
        EXPECT_FALSE(hilos.count(std::this_thread::get_id()));
        EXPECT_EQ(conexiones.size(), size_t(trabajadores));
        EXPECT_FALSE(conexiones.count(&db));
        EXPECT_GT(atenciones, 0) << "the calling thread is given its turns while it waits";
        // The worker's box: shown once, here, after the first document's line and before the
        // second's.
        ASSERT_EQ(cajas.vistas.size(), 1u);
        EXPECT_EQ(cajas.vistas[0].first, "caja del folio 2");
        EXPECT_EQ(cajas.vistas[0].second, std::this_thread::get_id());
        EXPECT_EQ(sucesos.value(0), "0 cajas antes de: " + esperadas[0]);
        EXPECT_EQ(sucesos.value(1), "1 cajas antes de: " + esperadas[1]);

        // Each stamped once, whole, its PDF printed on its worker naming the worker and the UUID.
        for (long long f : folios) revisaTimbrado(f);
        EXPECT_EQ(pac.emitidos(), folios.size());
        EXPECT_EQ(pac.uuidsEmitidos().size(), folios.size());
        for (const QString& uuid : pac.uuidsEmitidos())
            EXPECT_EQ(cuenta("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE UUID = ?", {uuid}), 1);
        for (const auto& p : pac.peticiones()) EXPECT_EQ(p.problemas, QStringList());
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM DATOS_RESPONSE WHERE TIMBRADOPENDIENTE <> 0"), 0);
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM NOMINAS WHERE FOLIO = ?", {base + 4}), 0);
        EXPECT_EQ(estacionados(), 0);
        EXPECT_FALSE(importacion::HayCorridaPendiente(db));
        base += 10;
    }
}

// A series whose key does not open: the sealer's boxes are shown once, on this thread, before
// the first line, whether the run's documents go to workers or are done here; each document is
// refused with the reason and nothing goes to a PAC.
TEST_F(CorridaTest, AKeyThatDoesNotOpenIsToldOnceOnTheCallingThreadBeforeTheFirstLine) {
    const QString kLlave = "A ocurrido un error en su certificado, archivo key o contraseña";
    pruebapac::ServidorPac pac("DFACTURE", esperado(), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    apunta(pac.direccion(""));
    ejecuta("UPDATE CLAFIEL SET CLAVE = ?", {seal::CodificaBase64SinRelleno("otra")});
    const struct { int trabajadores, documentos; } casos[] = {{1, 1}, {1, 3}, {2, 3}};
    long long base = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(QString("%1 worker(s), %2 document(s)")
                         .arg(caso.trabajadores)
                         .arg(caso.documentos)
                         .toStdString());
        for (long long f = 1; f <= caso.documentos; ++f) estacionaValido(base + f);
        auto s = servicios();
        s.trabajadores = caso.trabajadores;
        CajasVistas cajas;
        QStringList sucesos;
        s.agregaEstatus = [&](const QString& linea) {
            sucesos << QStringLiteral("%1 cajas antes de: %2").arg(cajas.vistas.size()).arg(linea);
        };
        const auto r = importacion::GeneraNominasImportadas(db, s);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(cajas.vistas.size(), 2u);
        EXPECT_EQ(cajas.vistas[0].first, "La contraseña no corresponde al archivo key");
        EXPECT_EQ(cajas.vistas[1].first, kLlave);
        for (const auto& vista : cajas.vistas) EXPECT_EQ(vista.second, std::this_thread::get_id());
        ASSERT_EQ(sucesos.size(), caso.documentos);
        for (int i = 0; i < caso.documentos; ++i)
            EXPECT_TRUE(sucesos[i].startsWith(
                "2 cajas antes de: " + importacion::LineaError(kSerie, base + i + 1, kLlave)))
                << sucesos[i].toStdString();
        EXPECT_EQ(r.NumListaEnvio(), 0);
        EXPECT_EQ(r.rechazados, caso.documentos);
        EXPECT_TRUE(pac.peticiones().empty());
        base += 10;
    }
}

// A worker that cannot open its connection says so on a line of its own; the documents are
// generated all the same, here when no worker is left.
TEST_F(CorridaTest, AWorkerWithoutItsConnectionIsToldAndItsDocumentsAreStillGenerated) {
    long long base = 0;
    for (const int trabajadores : {1, 2}) {
        SCOPED_TRACE(trabajadores == 1 ? "one worker" : "two workers");
        pruebapac::ServidorPac pac("DFACTURE", esperado(), QJsonArray{QJsonObject{{"tipo", "100"}}},
                                   pruebapac::carpetaCa());
        apunta(pac.direccion(""));
        const QList<long long> folios = {base + 1, base + 2, base + 3};
        for (long long f : folios) estacionaValido(f);
        // A database the run's connection has attached and that is gone since: a worker's
        // connection, which attaches the same, cannot be opened.
        ASSERT_TRUE(db.createDatabase("AJENA")) << db.lastError().toStdString();
        ASSERT_TRUE(db.attach("AJENA")) << db.lastError().toStdString();
        ASSERT_TRUE(db.dropDatabase("AJENA")) << db.lastError().toStdString();

        auto s = servicios();
        s.trabajadores = trabajadores;
        std::set<std::thread::id> hilos;
        s.timbra = [&](platform::db::Connection& cn, const QString& ruta, const QString& serie,
                       long long folio) {
            hilos.insert(std::this_thread::get_id());
            return stamping::TimbraMultiPac(cn, ruta, serie, folio, test::kEstacion);
        };
        avances.clear();
        const auto r = importacion::GeneraNominasImportadas(db, s);
        ASSERT_TRUE(db.detach("AJENA")) << db.lastError().toStdString();
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const QString aviso =
            "Aviso: un proceso de generación no pudo abrir la base de datos y no generó "
            "documentos: No existe la base de datos AJENA";
        QStringList esperadas;
        for (int k = 0; k < trabajadores; ++k) esperadas << aviso;
        for (long long f : folios) esperadas << importacion::LineaTimbrado(kSerie, f);
        EXPECT_EQ(lineas, esperadas);
        EXPECT_EQ(r.lineas, esperadas);
        EXPECT_EQ(avances, (QStringList{"1/3", "2/3", "3/3"}));
        EXPECT_EQ(hilos, std::set<std::thread::id>{std::this_thread::get_id()});
        for (long long f : folios) revisaTimbrado(f);
        EXPECT_EQ(pac.emitidos(), folios.size());
        EXPECT_EQ(estacionados(), 0);
        EXPECT_FALSE(importacion::HayCorridaPendiente(db));
        base += 10;
    }
}

TEST_F(CorridaTest, AKilledRunIsFinishedWithOneStampPerReceiptOrAbandonedKeepingWhatWasSaved) {
    struct Caso {
        const char* corte;
        bool abandona;
        // Documents saved when the process died: at least that many, as the saving goes on
        // beside the generation of the first ones.
        int guardadosAlCorte;
        int trabajadores = 1;  // of the killed run and of the one that finishes it
    };
    // With two workers the other one is anywhere in its own document when the process dies.
    const Caso casos[] = {
        {"insercion-a-medias", false, 0},
        {"sello-guardado", false, 1},
        {"respuesta-recibida", false, 1},
        {"timbre-guardado", false, 1},
        {"limpieza", false, 3},
        {"sello-guardado", true, 1},
        {"respuesta-recibida", true, 1},
        {"insercion-a-medias", false, 0, 2},
        {"sello-guardado", false, 1, 2},
        {"respuesta-recibida", false, 1, 2},
        {"timbre-guardado", false, 1, 2},
        {"limpieza", false, 3, 2},
        {"respuesta-recibida", true, 1, 2},
    };
    long long base = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.corte) + (caso.abandona ? ", abandoned" : ", finished") +
                     (caso.trabajadores > 1 ? ", two workers" : ""));
        const QString estado = dir.filePath(QStringLiteral("pac%1").arg(base));
        ASSERT_TRUE(QDir().mkpath(estado));
        pruebapac::ServidorPac pac("DFACTURE", esperado(), QJsonArray{QJsonObject{{"tipo", "100"}}},
                                   pruebapac::carpetaCa(), {}, {}, estado);
        apunta(pac.direccion(""));
        const QList<long long> folios = {base + 1, base + 2, base + 3};
        for (long long f : folios) estacionaValido(f);

        const QJsonObject entrada{{"ajustes", dir.filePath("ajustes.ini")},
                                  {"clave", dir.filePath("clave")},
                                  {"ca", pruebapac::carpetaCa() + "/ca.pem"},
                                  {"datos", datos},
                                  {"trabajadores", caso.trabajadores}};
        const auto hijo =
            test::arrancaProcesoPropio("corrida-interrumpida", QJsonDocument(entrada).toJson(),
                                       {{"VELSARIO_CORTE_TIMBRADO", caso.corte}});
        ASSERT_TRUE(hijo->waitForFinished(120000));
        ASSERT_EQ(hijo->exitStatus(), QProcess::CrashExit)
            << hijo->readAllStandardOutput().toStdString();
        EXPECT_EQ(hijo->exitCode(), SIGKILL);
        const int guardados = cuenta("SELECT COUNT(*) FROM NOMINAS WHERE FOLIO > ?", {base});
        // Mid-insertion of the first document nothing is saved yet.
        EXPECT_GE(guardados, caso.guardadosAlCorte);
        EXPECT_LE(guardados, caso.guardadosAlCorte == 0 ? 0 : 3);
        // No receipt is half-written: each saved one has its concept line and its perceptions.
        EXPECT_EQ(
            cuenta("SELECT COUNT(*) FROM NOMINAS n WHERE FOLIO > ? AND NOT EXISTS (SELECT 1 FROM "
                   "DETNOMINAPERCEPCIONES p WHERE p.SERIE = n.SERIE AND p.FOLIO = n.FOLIO)",
                   {base}),
            0);
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM DETNOMINAPERCEPCIONES WHERE FOLIO > ? AND NOT "
                         "EXISTS (SELECT 1 "
                         "FROM NOMINAS n WHERE n.SERIE = DETNOMINAPERCEPCIONES.SERIE AND n.FOLIO = "
                         "DETNOMINAPERCEPCIONES.FOLIO)",
                         {base}),
                  0);

        // Started again: the staging tables survive the start-up, a new import is refused.
        ASSERT_TRUE(importacion::HayCorridaPendiente(db));
        {
            test::ScriptedPrompt callado;
            schema::CreaTablasTemporales(db);
        }
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM IMPNOMI"), 3);
        const auto otra = importacion::GeneraNominasImportadas(db, servicios());
        EXPECT_FALSE(otra.ok);
        EXPECT_TRUE(otra.error.contains("sin terminar")) << otra.error.toStdString();
        const auto pendiente = importacion::DescribeCorridaPendiente(db);
        EXPECT_EQ(pendiente.documentos, 3);
        EXPECT_EQ(pendiente.guardados, guardados);

        if (caso.abandona) {
            QString error;
            ASSERT_TRUE(importacion::AbandonaCorridaPendiente(db, &error)) << error.toStdString();
            EXPECT_EQ(estacionados(), 0);
            EXPECT_FALSE(importacion::HayCorridaPendiente(db));
            // The saved documents stay for the browser's retry; none is lost or doubled.
            EXPECT_EQ(cuenta("SELECT COUNT(*) FROM NOMINAS WHERE FOLIO > ?", {base}), guardados);
            // At most one document in flight per worker; each stamp the PAC issued is kept
            // with its document or that document stays pending at that PAC.
            EXPECT_LE(pac.emitidos(), caso.trabajadores);
            EXPECT_EQ(pac.uuidsEmitidos().size(), pac.emitidos());
            EXPECT_GE(cuenta("SELECT COUNT(*) FROM DATOS_RESPONSE r WHERE r.FOLIO > ? AND "
                             "(r.TIMBRADOPENDIENTE = 1 "
                             "AND r.PROVEEDORTIMBRADO = 'DFACTURE' OR EXISTS (SELECT 1 FROM "
                             "DATOSELECTRONICA d WHERE "
                             "d.SERIE = r.SERIE AND d.FOLIO = r.FOLIO AND d.UUID <> ''))",
                             {base}),
                      pac.emitidos());
        } else {
            auto s = servicios();
            s.trabajadores = caso.trabajadores;
            const auto r = importacion::TerminaCorridaPendiente(db, s);
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            QStringList esperadas;
            for (long long f : folios) esperadas << importacion::LineaTimbrado(kSerie, f);
            EXPECT_EQ(lineas, esperadas);
            EXPECT_EQ(r.NumListaEnvio(), 3);
            for (long long f : folios) revisaTimbrado(f);
            EXPECT_EQ(pac.emitidos(), 3) << "one stamp per receipt";
            EXPECT_EQ(pac.uuidsEmitidos().size(), 3);
            for (const QString& uuid : pac.uuidsEmitidos())
                EXPECT_EQ(cuenta("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE UUID = ?", {uuid}),
                          1);
            for (const auto& p : pac.peticiones()) EXPECT_EQ(p.problemas, QStringList());
            EXPECT_EQ(estacionados(), 0);
            EXPECT_FALSE(importacion::HayCorridaPendiente(db));
        }
        base += 10;
    }
}

// The offer to finish counts what the finish still has to generate: a saved receipt stamped or
// deleted from the documents browser since the stop is not counted, and the finish stamps each
// of the others once.
TEST_F(CorridaTest, TheOfferToFinishCountsOnlyTheReceiptsLeftToGenerate) {
    pruebapac::ServidorPac pac("DFACTURE", esperado(), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    apunta(pac.direccion(""));
    // A run of six receipts stopped after saving five, as its record leaves it.
    for (long long f = 1; f <= 6; ++f) estacionaValido(f);
    ASSERT_TRUE(schema::StagingTablesLock::ensureRunTable(db));
    ejecuta(
        "INSERT INTO IMPCORRIDA (ORDEN, SERIE, FOLIO, ESTADO) "
        "SELECT FOLIO, SERIE, FOLIO, 'N' FROM IMPNOMI");
    for (long long f = 1; f <= 5; ++f) {
        platform::db::Transaction tx(db);
        ASSERT_EQ(importacion::InsertaDocumentoImportado(
                      db, kSerie, f, {platform::Clock::now(), "PRUEBAS", "EQUIPO1"}),
                  "");
        ASSERT_TRUE(db.exec("UPDATE IMPCORRIDA SET ESTADO = 'S' WHERE FOLIO = ?", {f}));
        ASSERT_TRUE(tx.commit());
    }
    auto p = importacion::DescribeCorridaPendiente(db);
    EXPECT_EQ(p.documentos, 6);
    EXPECT_EQ(p.guardados, 5);
    EXPECT_EQ(p.porGenerar, 6);

    // Meanwhile, from the documents browser: folio 2 sealed and stamped, folio 4 deleted.
    {
        seal::ContextoSello contexto(db, datos, kSerie, test::kAutoria);
        stamping::ResultadoTimbrado timbrado;
        const auto escrito = payroll::GeneraReciboSellado(
            contexto, 2, {}, stamping::Timbrador(db, kSerie, 2, test::kEstacion), &timbrado);
        ASSERT_TRUE(escrito.ok) << escrito.mensaje.toStdString();
        ASSERT_TRUE(timbrado.timbrado());
    }
    QString error;
    ASSERT_TRUE(ModEstandar::BorraNomina(db, kSerie, "4", &error)) << error.toStdString();
    p = importacion::DescribeCorridaPendiente(db);
    EXPECT_EQ(p.documentos, 6);
    EXPECT_EQ(p.guardados, 5);
    EXPECT_EQ(p.porGenerar, 4) << "folios 1, 3 and 5 saved unstamped, 6 not saved yet";

    const auto r = importacion::TerminaCorridaPendiente(db, servicios());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    for (long long f : {1, 2, 3, 5, 6}) revisaTimbrado(f);
    EXPECT_EQ(pac.emitidos(), 5) << "one stamp per receipt";
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM NOMINAS WHERE FOLIO = 4"), 0);
    EXPECT_FALSE(importacion::HayCorridaPendiente(db));
}

// The import's lock file removed or replaced while a run holds it, and the lock then taken by
// another session: from its next step on the run writes nothing more of itself (the receipt at
// the PAC meanwhile keeps its stamp, its outcome is not recorded), and its release leaves the
// other's file, so that a third session is refused while the other holds it. The other finishes
// the run, each receipt stamped once.
TEST_F(CorridaTest, ARunWhoseLockFileIsRemovedOrReplacedWritesNothingMoreAndLeavesTheNewOne) {
    if (db.isServer()) GTEST_SKIP() << "Solo en el motor incrustado: el bloqueo es un archivo";
    struct Caso {
        const char* nombre;
        bool reemplaza;
    };
    const Caso casos[] = {{"removed", false}, {"replaced", true}};
    const QString archivo = db.fileFor(db.databaseName()) + ".importacion.lock";
    long long base = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        pruebapac::ServidorPac pac("DFACTURE", esperado(), QJsonArray{QJsonObject{{"tipo", "100"}}},
                                   pruebapac::carpetaCa());
        apunta(pac.direccion(""));
        const QList<long long> folios = {base + 1, base + 2, base + 3};
        for (long long f : folios) estacionaValido(f);
        platform::db::Connection otra(QStringLiteral("corrida-otra"));
        ASSERT_TRUE(otra.openLike(db.place())) << otra.lastError().toStdString();
        std::optional<schema::StagingTablesLock> suyo;

        auto s = servicios();
        s.trabajadores = 1;
        std::mutex m;
        std::condition_variable cambio;
        bool enPac = false, tomado = false, loTomo = false;
        // The first receipt waits at its request until the other session has the lock.
        s.timbra = [&](platform::db::Connection& cn, const QString& ruta, const QString& serie,
                       long long folio) {
            if (folio == folios[0]) {
                std::unique_lock<std::mutex> g(m);
                enPac = true;
                cambio.notify_all();
                cambio.wait_for(g, std::chrono::seconds(60), [&] { return tomado; });
            }
            return stamping::TimbraMultiPac(cn, ruta, serie, folio, test::kEstacion);
        };
        int guardando = 0;
        QStringList alPerderlo;
        // Saving the second, outside its transaction.
        s.reloj = [&] {
            if (++guardando == 2) {
                std::unique_lock<std::mutex> g(m);
                EXPECT_TRUE(cambio.wait_for(g, std::chrono::seconds(60), [&] { return enPac; }));
                EXPECT_TRUE(test::pierdeArchivo(archivo, caso.reemplaza));
                suyo.emplace(otra);
                loTomo = suyo->tryLock();
                alPerderlo = estadoCorrida();
                tomado = true;
                cambio.notify_all();
            }
            return platform::Clock::now();
        };
        const auto r = importacion::GeneraNominasImportadas(db, s);
        EXPECT_TRUE(loTomo);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.startsWith(
            QStringLiteral("La generación se detuvo antes del documento NOM%1: el archivo de "
                           "bloqueo de la importación se borró o se reemplazó")
                .arg(folios[1])))
            << r.error.toStdString();
        EXPECT_EQ(alPerderlo,
                  (QStringList{QString::number(folios[0]) + "S", QString::number(folios[1]) + "N",
                               QString::number(folios[2]) + "N"}));
        EXPECT_EQ(estadoCorrida(), alPerderlo) << "nothing more of the run is written";
        EXPECT_EQ(
            cuenta("SELECT COUNT(*) FROM NOMINAS WHERE FOLIO IN (?, ?)", {folios[1], folios[2]}),
            0);
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM IMPNOMI"), 3);

        // Its release left the other's file: a third session is refused.
        EXPECT_TRUE(QFile::exists(archivo));
        {
            platform::db::Connection tercera(QStringLiteral("corrida-tercera"));
            ASSERT_TRUE(tercera.openLike(db.place())) << tercera.lastError().toStdString();
            schema::StagingTablesLock otroMas(tercera);
            EXPECT_FALSE(otroMas.tryLock());
            EXPECT_TRUE(otroMas.heldElsewhere());
            tercera.close();
        }

        const auto fin = importacion::TerminaCorridaPendiente(otra, servicios(), &*suyo);
        ASSERT_TRUE(fin.ok) << fin.error.toStdString();
        QStringList esperadas;
        for (long long f : folios) esperadas << importacion::LineaTimbrado(kSerie, f);
        EXPECT_EQ(fin.lineas, esperadas);
        for (long long f : folios) revisaTimbrado(f);
        EXPECT_EQ(pac.emitidos(), folios.size()) << "one stamp per receipt";
        EXPECT_EQ(estacionados(), 0);
        EXPECT_FALSE(importacion::HayCorridaPendiente(db));
        suyo.reset();
        otra.close();
        base += 10;
    }
}

// An import lock this session cannot take is never free: held by another session (seen through
// a lock file this session may only read) the finish, the abandon and a generation called
// without its caller's lock say a run is going on; held by nobody, or a folder at the lock
// file's path, they name the file and the reason. Either way nothing is written: the pending run
// keeps its record and its staged rows, and nothing is saved.
TEST_F(CorridaTest, AnImportLockThisSessionCannotTakeIsNeverTakenAsFree) {
    if (db.isServer()) GTEST_SKIP() << "Solo en el motor incrustado: el bloqueo es un archivo";
    const QString archivo = db.fileFor(db.databaseName()) + ".importacion.lock";
    const QString ocupada = QStringLiteral("Otra importación de nómina está en curso");
    struct Caso {
        const char* nombre;
        bool retenido;  // another session holds the lock
        bool carpeta;   // a folder at the lock file's path, else its write refused
        QString espera;
    };
    const Caso casos[] = {
        {"held, its file not writable here", true, false, ocupada},
        {"free, its file not writable here", false, false, test::razonArchivo(archivo, EACCES)},
        {"a folder at its path", false, true, test::razonArchivo(archivo, EISDIR)},
    };
    for (long long f : {1, 2}) estacionaValido(f);
    ASSERT_TRUE(schema::StagingTablesLock::ensureRunTable(db));
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        QFile::remove(archivo);
        platform::db::Connection otra(QStringLiteral("candado-ajeno"));
        ASSERT_TRUE(otra.openLike(db.place())) << otra.lastError().toStdString();
        std::optional<schema::StagingTablesLock> suyo;
        if (caso.retenido) {
            suyo.emplace(otra);
            ASSERT_TRUE(suyo->tryLock()) << suyo->error().toStdString();
        }
        ASSERT_TRUE(test::vedaEscritura(archivo, caso.carpeta));
        const auto revisaNadaEscrito = [&](const QStringList& corrida) {
            EXPECT_EQ(estadoCorrida(), corrida);
            EXPECT_EQ(cuenta("SELECT COUNT(*) FROM IMPNOMI"), 2);
            EXPECT_EQ(cuenta("SELECT COUNT(*) FROM NOMINAS"), 0);
        };

        // No run pending yet: a generation without its caller's lock.
        ejecuta("DELETE FROM IMPCORRIDA");
        const auto generada = importacion::GeneraNominasImportadas(db, servicios());
        EXPECT_FALSE(generada.ok);
        EXPECT_TRUE(generada.error.contains(caso.espera)) << generada.error.toStdString();
        revisaNadaEscrito({});

        ejecuta(
            "INSERT INTO IMPCORRIDA (ORDEN, SERIE, FOLIO, ESTADO) "
            "SELECT FOLIO, SERIE, FOLIO, 'N' FROM IMPNOMI");
        const auto terminada = importacion::TerminaCorridaPendiente(db, servicios());
        EXPECT_FALSE(terminada.ok);
        EXPECT_TRUE(terminada.error.contains(caso.espera)) << terminada.error.toStdString();
        revisaNadaEscrito({"1N", "2N"});
        QString error;
        EXPECT_FALSE(importacion::AbandonaCorridaPendiente(db, &error));
        EXPECT_TRUE(error.contains(caso.espera)) << error.toStdString();
        revisaNadaEscrito({"1N", "2N"});

        ASSERT_TRUE(test::devuelveEscritura(archivo, caso.carpeta));
        suyo.reset();
        otra.close();
    }
}

}  // namespace

namespace {

// A receipt captured and saved at another workstation, as the capture window saves it.
payroll::ResultadoGuardado captura(platform::db::Connection& cn) {
    payroll::EncabezadoCaptura e;
    e.SUCURSAL = nominaprueba::kSucursal;
    e.NOMBRE = QStringLiteral("CAPTURA EN OTRA ESTACION");
    e.RFC = QStringLiteral("XAXX010101000");
    e.TOTAL = platform::Decimal(100);
    e.TotalPercepciones = platform::Decimal(100);
    return payroll::GuardaNomina(cn, kSerie, e, payroll::CapturaNomina{},
                                 QStringLiteral("CAPTURISTA"), QStringLiteral("CAJA2"));
}

}  // namespace

// The workbook's folios were taken when it was loaded; receipts captured at another workstation
// before the run and while it saves take folios of their own, and every receipt of both is saved.
TEST_F(CorridaTest,
       CapturesSavedElsewhereBeforeAndDuringARunTakeOtherFoliosAndEveryReceiptIsSaved) {
    constexpr int kCorrida = 300, kAntes = 10, kDurante = 30;
    pruebapac::ServidorPac pac("DFACTURE", esperado(), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    apunta(pac.direccion(""));
    for (long long f = 1; f <= kCorrida; ++f) estacionaValido(f);
    for (int i = 0; i < kAntes; ++i) ASSERT_TRUE(captura(db).ok);

    std::mutex m;
    std::condition_variable cambio;
    int capturadas = 0;
    QStringList errores;
    const auto lugar = db.place();
    auto s = servicios();
    s.trabajadores = 2;
    s.imprime = [](platform::db::Connection&, const QString&, long long) { return QString(); };
    // Halfway through the saving, the other workstation has surely saved some of its receipts.
    int guardados = 0;
    s.reloj = [&] {
        if (++guardados == kCorrida / 2) {
            std::unique_lock<std::mutex> g(m);
            cambio.wait_for(g, std::chrono::seconds(60),
                            [&] { return capturadas >= kDurante / 2; });
        }
        return platform::Clock::now();
    };
    std::thread otra([&] {
        platform::db::Connection cn(QStringLiteral("otra-estacion"));
        if (!cn.openLike(lugar)) {
            std::lock_guard<std::mutex> g(m);
            errores << cn.lastError();
            return;
        }
        for (int i = 0; i < kDurante; ++i) {
            const auto r = captura(cn);
            std::lock_guard<std::mutex> g(m);
            if (!r.ok) errores << r.error;
            ++capturadas;
            cambio.notify_all();
        }
        cn.close();
    });
    const auto r = importacion::GeneraNominasImportadas(db, s);
    otra.join();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(errores, QStringList());
    EXPECT_EQ(r.documentos, kCorrida);
    std::set<long long> deLaCorrida;
    for (const QString& linea : r.lineas) {
        EXPECT_TRUE(linea.startsWith("Documento Timbrado OK! Serie:NOM Folio:"))
            << linea.toStdString();
        deLaCorrida.insert(linea.section(':', -1).toLongLong());
    }
    EXPECT_EQ(deLaCorrida.size(), size_t(kCorrida));
    std::set<long long> capturados;
    for (const QString& f :
         filas("SELECT FOLIO FROM NOMINAS WHERE SERIE = 'NOM' AND QUIEN = 'CAPTURISTA'"))
        capturados.insert(f.toLongLong());
    EXPECT_EQ(capturados.size(), size_t(kAntes + kDurante));
    for (long long f : capturados) EXPECT_FALSE(deLaCorrida.count(f)) << "folio " << f << " twice";
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = 'NOM'"),
              kCorrida + kAntes + kDurante);
    EXPECT_EQ(cuenta("SELECT COUNT(DISTINCT FOLIO) FROM NOMINAS WHERE SERIE = 'NOM'"),
              kCorrida + kAntes + kDurante);
    EXPECT_EQ(
        cuenta("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = 'NOM' AND length(UUID) = 36"),
        kCorrida);
    EXPECT_EQ(pac.emitidos(), kCorrida);
}

namespace {

// Ends every session of the program on the run's database but the caller's: the run's, its
// lock's and its workers'.
void terminaSesiones(const platform::db::Connection& cn) {
    {
        QSqlDatabase admin = test::abrePostgres("corrida-admin", *cn.server());
        QSqlQuery q(admin);
        ASSERT_TRUE(q.exec(QStringLiteral(
                        "SELECT count(*), bool_and(pg_terminate_backend(pid, 5000)) "
                        "FROM pg_stat_activity WHERE datname = current_database() "
                        "AND pid <> pg_backend_pid() AND application_name = 'velsario'")) &&
                    q.next())
            << q.lastError().text().toStdString();
        EXPECT_GE(q.value(0).toInt(), 3) << "the run's, its lock's and its worker's sessions";
        EXPECT_TRUE(q.value(1).toBool());
    }
    QSqlDatabase::removeDatabase("corrida-admin");
}

}  // namespace

// The server made a receipt's save and its answer was lost with the run's connection: once
// connected again the run finds the receipt and goes on with it, stamped once, never told failed.
TEST_F(CorridaTest, AReceiptWhoseSaveAnswerWasLostIsFoundAndTheRunGoesOnWithIt) {
    if (!db.isServer()) GTEST_SKIP() << "Solo en el servidor: la conexión pasa por un relevo";
    ASSERT_TRUE(db.server()->host.startsWith('/')) << "the suite's server is reached by its socket";
    pruebapac::ServidorPac pac("DFACTURE", esperado(), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    apunta(pac.direccion(""));
    const QList<long long> folios = {1, 2, 3, 4};
    for (long long f : folios) estacionaValido(f);
    test::RelevoPostgres relevo(db.server()->host, db.server()->port);
    ASSERT_TRUE(relevo.escucha());
    auto lugar = db.place();
    lugar.server->host = QStringLiteral("127.0.0.1");
    lugar.server->port = relevo.puerto();
    lugar.server->sslMode = QStringLiteral("disable");
    platform::db::Connection estacion(QStringLiteral("corrida-relevo"));
    ASSERT_TRUE(estacion.openLike(lugar)) << estacion.lastError().toStdString();

    auto s = servicios();
    s.trabajadores = 1;
    // The first receipt's save: no worker has a document before it is done, so the next COMMIT
    // is the save's own.
    int guardando = 0;
    s.reloj = [&] {
        if (++guardando == 1) relevo.cortaTrasCommit();
        return platform::Clock::now();
    };
    const auto r = importacion::GeneraNominasImportadas(estacion, s);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(relevo.cortes(), 1);
    QStringList esperadas;
    for (long long f : folios) esperadas << importacion::LineaTimbrado(kSerie, f);
    EXPECT_EQ(r.lineas, esperadas);
    for (long long f : folios) revisaTimbrado(f);
    EXPECT_EQ(pac.emitidos(), folios.size());
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = 'NOM'"), folios.size());
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM DATOS_RESPONSE WHERE TIMBRADOPENDIENTE <> 0"), 0);
    EXPECT_FALSE(importacion::HayCorridaPendiente(db));
    estacion.close();
}

// The server's administrator ends the run's, its lock's and its worker's sessions while a
// receipt is at the PAC: each is opened again, but the lock went with its session and is not
// taken again, so the run stops before its next save and says why; the request at the PAC is
// asked once. Another workstation then takes the lock and finishes the run, every receipt saved
// and stamped once.
TEST_F(CorridaTest, SessionsEndedUnderARunAreOpenedAgainAndItStopsWithItsLockLost) {
    if (!db.isServer())
        GTEST_SKIP() << "Solo en el servidor: sesiones terminadas por su administrador";
    pruebapac::ServidorPac pac("DFACTURE", esperado(), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    apunta(pac.direccion(""));
    const QList<long long> folios = {1, 2, 3, 4, 5, 6};
    for (long long f : folios) estacionaValido(f);

    auto s = servicios();
    s.trabajadores = 1;
    std::mutex m;
    std::condition_variable cambio;
    bool enPac = false, terminadas = false, fueraDeTransaccion = false;
    // The second receipt waits before its request until the sessions are ended.
    s.timbra = [&](platform::db::Connection& cn, const QString& ruta, const QString& serie,
                   long long folio) {
        if (folio == 2) {
            std::unique_lock<std::mutex> g(m);
            fueraDeTransaccion = !cn.inTransaction();
            enPac = true;
            cambio.notify_all();
            cambio.wait_for(g, std::chrono::seconds(60), [&] { return terminadas; });
        }
        return stamping::TimbraMultiPac(cn, ruta, serie, folio, test::kEstacion);
    };
    int guardando = 0;
    s.reloj = [&] {
        ++guardando;
        if (guardando == 4) {
            // Saving the fourth, outside its transaction; the second is at the PAC.
            std::unique_lock<std::mutex> g(m);
            EXPECT_TRUE(cambio.wait_for(g, std::chrono::seconds(60), [&] { return enPac; }));
            terminaSesiones(db);
            terminadas = true;
            cambio.notify_all();
        }
        return platform::Clock::now();
    };
    const auto r = importacion::GeneraNominasImportadas(db, s);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith(
        "La generación se detuvo antes del documento NOM4: la sesión del servidor que guardaba el "
        "bloqueo de la importación terminó"))
        << r.error.toStdString();
    EXPECT_EQ(guardando, 4) << "nothing saved after the loss";
    EXPECT_TRUE(terminadas);
    EXPECT_TRUE(fueraDeTransaccion);
    EXPECT_EQ(pac.peticiones().size(), 2) << "the second's request went on, once";

    // Another workstation: the lock is free, and the run is its to finish.
    platform::db::Connection otra(QStringLiteral("corrida-otra"));
    ASSERT_TRUE(otra.openLike(db.place())) << otra.lastError().toStdString();
    importacion::ResultadoCorrida fin;
    {
        schema::StagingTablesLock ajeno(otra);
        ASSERT_TRUE(ajeno.tryLock());
        fin = importacion::TerminaCorridaPendiente(otra, servicios(), &ajeno);
    }
    otra.close();
    ASSERT_TRUE(fin.ok) << fin.error.toStdString();
    QStringList esperadas;
    for (long long f : folios) esperadas << importacion::LineaTimbrado(kSerie, f);
    EXPECT_EQ(fin.lineas, esperadas);
    for (long long f : folios) revisaTimbrado(f);
    EXPECT_EQ(pac.emitidos(), folios.size()) << "no request asked twice";
    EXPECT_EQ(pac.peticiones().size(), folios.size());
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = 'NOM'"), folios.size());
    EXPECT_EQ(cuenta("SELECT COUNT(DISTINCT UUID) FROM DATOSELECTRONICA WHERE SERIE = 'NOM' AND "
                     "length(UUID) = 36"),
              folios.size());
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM DATOS_RESPONSE WHERE TIMBRADOPENDIENTE <> 0"), 0);
    EXPECT_EQ(estacionados(), 0);
    EXPECT_FALSE(importacion::HayCorridaPendiente(db));
}

// The server session that holds the import lock ends alone while a run goes on (a server
// restarted, an administrator ending it), once while the run saves a receipt and once while a
// receipt is at the PAC: the run writes nothing more of itself from its next write on, says why,
// and does not take the lock again; another workstation then takes it and finishes the run, each
// receipt stamped once and no folio used twice.
TEST_F(CorridaTest, ARunWhoseLockSessionEndsWritesNothingMoreAndAnotherSessionFinishesIt) {
    if (!db.isServer()) GTEST_SKIP() << "Solo en el servidor: el bloqueo es de una sesión suya";
    struct Caso {
        const char* nombre;
        bool alGuardar;  // ended while the third is saved; else while the third is at the PAC
    };
    const Caso casos[] = {{"while it saves", true}, {"while it stamps", false}};
    long long base = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        pruebapac::ServidorPac pac("DFACTURE", esperado(), QJsonArray{QJsonObject{{"tipo", "100"}}},
                                   pruebapac::carpetaCa());
        apunta(pac.direccion(""));
        const QList<long long> folios = {base + 1, base + 2, base + 3, base + 4};
        for (long long f : folios) estacionaValido(f);
        const auto registro = [&](const QString& estados) {
            QStringList r;
            for (int k = 0; k < folios.size(); ++k) r << QString::number(folios[k]) + estados.at(k);
            return r;
        };
        // The import window's lock, as it holds it for the run.
        schema::StagingTablesLock propio(db);
        ASSERT_TRUE(propio.tryLock());
        ASSERT_EQ(test::sesionesDelBloqueo(db, false), 1);

        auto s = servicios();
        s.trabajadores = 1;
        int terminadas = -1;
        int guardando = 0;
        // The third receipt's save, outside its transaction, once the first two are done.
        s.reloj = [&] {
            if (++guardando == 3 && caso.alGuardar) {
                QElapsedTimer espera;
                espera.start();
                while (estadoCorrida() != registro("GGNN") && espera.elapsed() < 60000)
                    QThread::msleep(20);
                terminadas = test::sesionesDelBloqueo(db, true);
            }
            return platform::Clock::now();
        };
        // The third receipt before its request, once every receipt is saved.
        s.timbra = [&](platform::db::Connection& cn, const QString& ruta, const QString& serie,
                       long long folio) {
            if (folio == folios[2] && !caso.alGuardar) {
                QElapsedTimer espera;
                espera.start();
                while (cn.scalar("SELECT COUNT(*) FROM IMPCORRIDA WHERE ESTADO = 'N'")
                               .value_or(QVariant(1))
                               .toInt() > 0 &&
                       espera.elapsed() < 60000)
                    QThread::msleep(20);
                terminadas = test::sesionesDelBloqueo(cn, true);
            }
            return stamping::TimbraMultiPac(cn, ruta, serie, folio, test::kEstacion);
        };
        const auto r = importacion::GeneraNominasImportadas(db, s, &propio);
        EXPECT_EQ(terminadas, 1) << "the lock's session alone";
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.startsWith(
            QStringLiteral("La generación se detuvo %1 documento NOM%2: la sesión del servidor "
                           "que guardaba el bloqueo de la importación terminó")
                .arg(caso.alGuardar ? "antes del" : "en el")
                .arg(folios[2])))
            << r.error.toStdString();
        // The receipt at the PAC keeps its stamp; its outcome is not recorded.
        EXPECT_EQ(estadoCorrida(), registro(caso.alGuardar ? "GGNN" : "GGSS"))
            << "nothing more of the run is written";
        EXPECT_EQ(
            cuenta("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = 'NOM' AND FOLIO >= ?", {folios[0]}),
            caso.alGuardar ? 2 : 4);
        EXPECT_EQ(pac.emitidos(), caso.alGuardar ? 2 : 3);
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM IMPNOMI"), folios.size()) << "not emptied";
        EXPECT_FALSE(propio.keep()) << "not taken again: another session may have the run";
        EXPECT_EQ(test::sesionesDelBloqueo(db, false), 0) << "nobody holds it";

        platform::db::Connection otra(QStringLiteral("corrida-otra"));
        ASSERT_TRUE(otra.openLike(db.place())) << otra.lastError().toStdString();
        {
            schema::StagingTablesLock suyo(otra);
            ASSERT_TRUE(suyo.tryLock());
            const auto fin = importacion::TerminaCorridaPendiente(otra, servicios(), &suyo);
            ASSERT_TRUE(fin.ok) << fin.error.toStdString();
            QStringList esperadas;
            for (long long f : folios) esperadas << importacion::LineaTimbrado(kSerie, f);
            EXPECT_EQ(fin.lineas, esperadas);
            EXPECT_FALSE(propio.keep()) << "the other's now";
        }
        for (long long f : folios) revisaTimbrado(f);
        EXPECT_EQ(pac.emitidos(), folios.size()) << "one stamp per receipt";
        EXPECT_EQ(
            cuenta("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = 'NOM' AND FOLIO >= ?", {folios[0]}),
            folios.size())
            << "each receipt at its own folio, none at another";
        EXPECT_EQ(cuenta("SELECT COUNT(DISTINCT UUID) FROM DATOSELECTRONICA WHERE SERIE = 'NOM' "
                         "AND FOLIO >= ? AND length(UUID) = 36",
                         {folios[0]}),
                  folios.size());
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM DATOS_RESPONSE WHERE TIMBRADOPENDIENTE <> 0"), 0);
        EXPECT_EQ(estacionados(), 0);
        EXPECT_FALSE(importacion::HayCorridaPendiente(db));
        otra.close();
        base += 10;
    }
}

namespace {

// Holds a receipt's stamp row from a connection of the test's own until a program's session waits
// for it, then ends that session: the write-ahead mark's transaction is cut before any request
// leaves. Ends when the session was ended and the row let go.
class CorteDeLaMarca {
public:
    CorteDeLaMarca(const platform::db::Connection::Place& lugar, long long folio, int n) {
        hilo_ = std::thread([this, lugar, folio, n] {
            const QString nombre = QStringLiteral("corte-marca-%1").arg(n);
            platform::db::Connection dueno(nombre + QStringLiteral("-fila"));
            bool ok =
                dueno.openLike(lugar) && dueno.begin() &&
                platform::db::lockRows(dueno, QStringLiteral("DATOSELECTRONICA"),
                                       QStringLiteral("SERIE = ? AND FOLIO = ?"), {kSerie, folio});
            EXPECT_TRUE(ok) << dueno.lastError().toStdString();
            {
                std::lock_guard<std::mutex> g(m_);
                tomada_ = true;
            }
            cambio_.notify_all();
            {
                QSqlDatabase admin = test::abrePostgres(nombre, *lugar.server);
                QSqlQuery q(admin);
                for (int i = 0; ok && i < 300 && !terminada_; ++i) {
                    ok = q.exec(
                             "SELECT count(*), bool_and(pg_terminate_backend(pid, 5000)) FROM "
                             "pg_stat_activity "
                             "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                             "AND application_name = 'velsario' AND wait_event_type = 'Lock'") &&
                         q.next();
                    terminada_ = ok && q.value(0).toInt() > 0 && q.value(1).toBool();
                    if (!terminada_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
            QSqlDatabase::removeDatabase(nombre);
            dueno.rollback();
            dueno.close();
        });
        std::unique_lock<std::mutex> g(m_);
        cambio_.wait_for(g, std::chrono::seconds(30), [&] { return tomada_; });
    }
    // True when the program's waiting session was ended.
    bool termina() {
        hilo_.join();
        return terminada_;
    }

private:
    std::thread hilo_;
    std::mutex m_;
    std::condition_variable cambio_;
    bool tomada_ = false;
    std::atomic<bool> terminada_{false};
};

}  // namespace

// The server ends a worker's session while it writes a receipt's write-ahead mark, before any
// request leaves for the PAC: the receipt is not deleted. Its step is tried again once connected
// again; cut again, the receipt is kept unstamped with its folio, told so on its line, and stamps
// later as any saved receipt. The other receipts go on.
class MarcaCortadaTest : public CorridaTest {
protected:
    struct Caso {
        int cortes;   // the mark's writes of receipt 2 cut
        bool timbra;  // its retry went through
    };
    void corre(const Caso caso) {
        pruebapac::ServidorPac pac("DFACTURE", esperado(), QJsonArray{QJsonObject{{"tipo", "100"}}},
                                   pruebapac::carpetaCa());
        apunta(pac.direccion(""));
        const QList<long long> folios = {1, 2, 3, 4};
        for (long long f : folios) estacionaValido(f);
        auto s = servicios();
        s.trabajadores = 1;
        int cortes = 0;
        bool terminadas = true;
        s.timbra = [&](platform::db::Connection& cn, const QString& ruta, const QString& serie,
                       long long folio) {
            if (folio != 2 || cortes == caso.cortes)
                return stamping::TimbraMultiPac(cn, ruta, serie, folio, test::kEstacion);
            CorteDeLaMarca corte(cn.place(), folio, ++cortes);
            const auto r = stamping::TimbraMultiPac(cn, ruta, serie, folio, test::kEstacion);
            terminadas = corte.termina() && terminadas;
            EXPECT_EQ(r.estado, stamping::ResultadoTimbrado::Estado::NoEnviado);
            return r;
        };
        const auto r = importacion::GeneraNominasImportadas(db, s);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(cortes, caso.cortes);
        EXPECT_TRUE(terminadas);
        ASSERT_EQ(r.lineas.size(), folios.size()) << r.lineas.join('\n').toStdString();
        for (long long f : folios) {
            if (f == 2 && !caso.timbra) continue;
            EXPECT_EQ(r.lineas.at(f - 1), importacion::LineaTimbrado(kSerie, f));
            revisaTimbrado(f);
        }
        EXPECT_EQ(r.pendientes, caso.timbra ? 0 : 1);
        EXPECT_EQ(r.rechazados, 0);
        EXPECT_EQ(pac.peticiones().size(), caso.timbra ? folios.size() : folios.size() - 1)
            << "no request for a cut mark";
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = 'NOM'"), folios.size())
            << "none deleted";
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM DATOS_RESPONSE WHERE TIMBRADOPENDIENTE <> 0"), 0);
        EXPECT_FALSE(importacion::HayCorridaPendiente(db));
        if (!caso.timbra) {
            const QString linea = r.lineas.at(1);
            EXPECT_TRUE(linea.startsWith(
                "Error: NOM2: No se timbró porque no se pudo llegar al servidor de base "
                "de datos; se conserva sin timbrar, con su folio"))
                << linea.toStdString();
            EXPECT_TRUE(linea.contains("Se perdió la conexión con el servidor de base de datos"))
                << linea.toStdString();
            EXPECT_FALSE(linea.contains('\n'));
            EXPECT_EQ(
                cuenta("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = 'NOM' AND FOLIO = 2 "
                       "AND length(TRIM(COALESCE(UUID, ''))) = 36"),
                0);
            // Kept whole: stamped later on the capture's road, as from the saved documents.
            payroll::ServiciosGeneracion g;
            g.timbra = [&](const QString& ruta, const QString& serie, long long folio) {
                return stamping::TimbraMultiPac(db, ruta, serie, folio, test::kEstacion);
            };
            g.imprime = [&](const QString& serie, long long folio, bool) {
                const auto impreso = printing::ImprimeReciboNomina(
                    db, shell::session().FormatoCliente, QStringLiteral("4.0"), serie, folio, false,
                    false, {});
                return impreso.ok ? QString() : impreso.error;
            };
            const auto hecho =
                payroll::GeneraDocumentoElectronico(db, s.carpetaPrograma, kSerie, 2, 1, g);
            EXPECT_EQ(hecho.desenlace, payroll::ResultadoGeneracion::Desenlace::Generado)
                << hecho.mensaje.toStdString();
            revisaTimbrado(2);
            EXPECT_EQ(pac.peticiones().size(), folios.size());
        }
    }
};

TEST_F(MarcaCortadaTest, CutOnceTheReceiptIsTriedAgainAndStamped) {
    if (!db.isServer())
        GTEST_SKIP() << "Solo en el servidor: sesiones terminadas por su administrador";
    corre({1, true});
}

TEST_F(MarcaCortadaTest, CutAgainTheReceiptIsKeptUnstampedWithItsFolioAndStampsLater) {
    if (!db.isServer())
        GTEST_SKIP() << "Solo en el servidor: sesiones terminadas por su administrador";
    corre({2, false});
}
