// Imported receipts per second: a round of varied staged receipts saved, sealed, written,
// stamped at the stamping tests' local PAC service and printed by the bulk generation, on the
// wall clock, with one and with two workers (the argument). Beside the rate, our time per
// receipt by stage: the insertion phase (up to the first request, so the first receipt's seal and
// XML too; with one worker all receipts are saved by then, with two the saving goes on beside
// the first documents), the string and seal (the receipt read back included), the XML written,
// the stamping (request and answer stored), the stamped rewrite, the PDF, and the rest (the
// run's record and look-ups) by difference. With two workers each stage is the sum of both
// workers' times, and the rest is what remains of their time together (twice the wall time
// after the insertion, a worker's idle end included).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

#include "NominasEstacionadas.h"
#include "PacLocal.h"
#include "import/FilasImportadas.h"
#include "import/GeneraNominasImportadas.h"
#include "platform/Etapas.h"
#include "platform/PkiCertificate.h"
#include "printing/ImprimeReciboNomina.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"
#include "schema/StagingTablesLock.h"
#include "seal/Base64SinRelleno.h"
#include "shell/Session.h"
#include "stamping/Mod_MultiPac.h"
#include "support/QuienDonde.h"

namespace {

namespace db = platform::db;

const QString kSerie = QStringLiteral("NOM");
// Receipts staged per round, each round one run.
constexpr int kPorRonda = 30;

class Empresa {
public:
    Empresa() {
        datos_ = dir_.filePath(QStringLiteral("datos"));
        salida_ = dir_.filePath(QStringLiteral("salida"));
        QDir().mkpath(datos_);
        QDir().mkpath(salida_);
        platform::Settings::useFile(dir_.filePath(QStringLiteral("ajustes.ini")));
        for (const char* archivo : {"EKU9003173C9.cer", "EKU9003173C9.key"})
            QFile::copy(QStringLiteral(VELSARIO_TEST_DATA_DIR "/sat/csd/") + QLatin1String(archivo),
                        QDir(datos_).filePath(QLatin1String(archivo)));
        db_.setDataFolder(datos_);
        if (!schema::CreaBaseDeDatos(db_).ok() || !db_.open(schema::kMasterDatabase)) return;
        schema::ActualizaBaseDatosEmpresa(db_, {});
        shell::session().sUsuario = QStringLiteral("BENCH");
        shell::session().sNombrePc = QStringLiteral("EQUIPO1");
        shell::session().sRFCRegistrado = QStringLiteral("EKU9003173C9");
        const auto certificado = platform::pki::readCertificateFile(
            QDir(datos_).filePath(QStringLiteral("EKU9003173C9.cer")));
        listo_ =
            certificado &&
            db_.exec(
                QStringLiteral("INSERT INTO VARSIS (EMPRESA, RFC, CP, Denominacion) VALUES "
                               "('Escuela', 'EKU9003173C9', '42501', 'Escuela Kemper Urgate')")) &&
            db_.exec(
                QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL, SERIEFACTURA) VALUES (?, 'NOM')"),
                {nominaprueba::kSucursal}) &&
            db_.exec(QStringLiteral("INSERT INTO CLAFIEL (ARCHIVO, ARCHIVOCER, CLAVE, RUTA, SERIE, "
                                    "TIPO_DOCUMENTO, SUCURSAL, CERTIFICADO) VALUES (?, ?, ?, ?, ?, "
                                    "'NOMINA', ?, ?)"),
                     {QStringLiteral("EKU9003173C9.key"), QStringLiteral("EKU9003173C9.cer"),
                      seal::CodificaBase64SinRelleno(nominaprueba::kPassword), salida_, kSerie,
                      nominaprueba::kSucursal, certificado->number});
    }
    bool listo() const { return listo_; }
    db::Connection& db() { return db_; }
    const QString& datos() const { return datos_; }
    // The next round's receipts staged, with folios after the last round's.
    bool estaciona() {
        db::Transaction tx(db_);
        QString error;
        for (int i = 0; i < kPorRonda; ++i)
            if (!estacionada::inserta(db_, estacionada::valida(kSerie, ++folio_), &error))
                return false;
        return tx.commit();
    }

private:
    QTemporaryDir dir_;
    QString datos_, salida_;
    db::Connection db_{QStringLiteral("bench")};
    long long folio_ = 0;
    bool listo_ = false;
};

// The road's own stages, told by the workers' threads.
std::atomic<qint64> nsSello{0}, nsXml{0}, nsReescritura{0};

void cuentaEtapa(const char* etapa, std::int64_t ns) {
    const QLatin1StringView nombre(etapa);
    if (nombre == QLatin1StringView("seal"))
        nsSello += ns;
    else if (nombre == QLatin1StringView("xml"))
        nsXml += ns;
    else if (nombre == QLatin1StringView("rewrite"))
        nsReescritura += ns;
}

void BM_BulkRun(benchmark::State& state) {
    static std::unique_ptr<Empresa> empresa;
    if (!empresa) {
        empresa = std::make_unique<Empresa>();
        qAddPostRoutine([] { empresa.reset(); });
    }
    Empresa& e = *empresa;
    if (!e.listo()) {
        state.SkipWithError("the fixture company could not be built");
        return;
    }
    PacLocal pac(e.db());
    if (!pac.listo()) {
        state.SkipWithError("the local PAC service did not start");
        return;
    }
    stamping::CargaPacsActivos(e.db());
    const int trabajadores = static_cast<int>(state.range(0));
    nsSello = nsXml = nsReescritura = 0;
    platform::etapas::ponSink(cuentaEtapa);
    // Told by the workers' threads.
    std::atomic<qint64> nsTimbrado{0}, nsPdf{0}, nsInsercion{0};
    qint64 nsTotal = 0;
    QElapsedTimer ronda;
    std::atomic<bool> primera{false};
    long long documentos = 0;
    importacion::ServiciosCorrida s;
    s.carpetaPrograma = e.datos();
    s.trabajadores = trabajadores;
    s.limpiaEstatus = [&] { primera = true; };
    s.timbra = [&](db::Connection& cn, const QString& ruta, const QString& serie, long long folio) {
        if (primera.exchange(false)) nsInsercion += ronda.nsecsElapsed();
        QElapsedTimer t;
        t.start();
        auto r = stamping::TimbraMultiPac(cn, ruta, serie, folio, test::kEstacion);
        nsTimbrado += t.nsecsElapsed();
        return r;
    };
    s.imprime = [&](db::Connection& cn, const QString& serie, long long folio) {
        QElapsedTimer t;
        t.start();
        const auto r = printing::ImprimeReciboNomina(cn, false, QStringLiteral("4.0"), serie, folio,
                                                     false, false, {});
        nsPdf += t.nsecsElapsed();
        return r.ok ? QString() : r.error;
    };
    for (auto _ : state) {
        state.PauseTiming();
        const bool estacionado = e.estaciona();
        state.ResumeTiming();
        if (!estacionado) {
            state.SkipWithError("the round could not be staged");
            break;
        }
        ronda.start();
        const auto r = importacion::GeneraNominasImportadas(e.db(), s);
        nsTotal += ronda.nsecsElapsed();
        if (!r.ok || r.NumListaEnvio() != kPorRonda) {
            state.SkipWithError((r.error + r.lineas.join(QLatin1Char('\n'))).toStdString().c_str());
            break;
        }
        documentos += kPorRonda;
    }
    platform::etapas::ponSink(nullptr);
    state.SetItemsProcessed(documentos);
    if (documentos > 0) {
        state.counters["insert_ms"] = nsInsercion.load() / 1e6 / documentos;
        state.counters["seal_ms"] = nsSello.load() / 1e6 / documentos;
        state.counters["xml_ms"] = nsXml.load() / 1e6 / documentos;
        state.counters["stamp_ms"] = nsTimbrado.load() / 1e6 / documentos;
        state.counters["rewrite_ms"] = nsReescritura.load() / 1e6 / documentos;
        state.counters["pdf_ms"] = nsPdf.load() / 1e6 / documentos;
        const qint64 nsInsercionHecha = nsInsercion;
        state.counters["rest_ms"] = (trabajadores * (nsTotal - nsInsercionHecha) - nsTimbrado -
                                     nsPdf - nsSello - nsXml - nsReescritura) /
                                    1e6 / documentos;
        state.counters["pac_ms"] = pac.msPorPeticion();
    }
}
// One worker: the run's documents one after another while the calling thread saves the next
// ones; two: each stamps one while the other seals and prints another.
BENCHMARK(BM_BulkRun)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(15.0);

// Staged receipts per second through the bulk run's insertion phase alone, over a staged
// payroll of the argument's size: each receipt saved from its staged rows in a transaction of its
// own with its record marked saved, as the run saves it (header, concept line, every detail row,
// the stored totals); nothing sealed, nothing sent. The stored receipts of earlier rounds stay, so
// the larger payroll is saved beside more stored rows as well.
void BM_BulkInsert(benchmark::State& state) {
    static std::unique_ptr<Empresa> empresa;
    if (!empresa) {
        empresa = std::make_unique<Empresa>();
        qAddPostRoutine([] { empresa.reset(); });
    }
    Empresa& e = *empresa;
    if (!e.listo() || !schema::StagingTablesLock::ensureRunTable(e.db())) {
        state.SkipWithError("the fixture company could not be built");
        return;
    }
    db::Connection& cn = e.db();
    const long long recibos = state.range(0);
    static long long ultimo = 0;  // the last folio staged, by any round
    const importacion::Auditoria auditoria{QDateTime::currentDateTime(), QStringLiteral("BENCH"),
                                           QStringLiteral("EQUIPO1")};
    long long guardados = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bool estacionado = false;
        std::vector<long long> folios;
        {
            db::Transaction tx(cn);
            QString error;
            bool ok = tx.ok();
            for (long long i = 0; ok && i < recibos; ++i) {
                folios.push_back(++ultimo);
                ok = estacionada::inserta(cn, estacionada::valida(kSerie, ultimo), &error);
            }
            // The run's record, as the run lists it.
            estacionado =
                ok &&
                cn.exec(QStringLiteral("INSERT INTO IMPCORRIDA (ORDEN, SERIE, FOLIO, ESTADO) "
                                       "SELECT FOLIO, SERIE, FOLIO, 'N' FROM IMPNOMI")) &&
                tx.commit();
        }
        state.ResumeTiming();
        if (!estacionado) {
            state.SkipWithError(
                ("the round could not be staged: " + cn.lastError()).toStdString().c_str());
            break;
        }
        QString error;
        for (long long folio : folios) {
            db::Transaction tx(cn);
            error = importacion::InsertaDocumentoImportado(cn, kSerie, folio, auditoria);
            if (error.isEmpty() &&
                (!cn.exec(QStringLiteral("UPDATE IMPCORRIDA SET ESTADO = 'S', LINEA = NULL "
                                         "WHERE SERIE = ? AND FOLIO = ?"),
                          {kSerie, folio}) ||
                 !tx.commit()))
                error = cn.lastError();
            if (!error.isEmpty()) break;
        }
        state.PauseTiming();
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        guardados += recibos;
        for (const char* tabla : {"IMPNOMI", "IMPCORRIDA"})
            cn.exec(QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(guardados);
    if (guardados > 0)
        state.counters["per_receipt"] =
            benchmark::Counter(static_cast<double>(guardados),
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// A payroll of a thousand receipts, then one of a hundred thousand: the same rate for both.
BENCHMARK(BM_BulkInsert)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BulkInsert)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("TOLVEX-BENCH"));
    QGuiApplication::setApplicationName(QStringLiteral("VELSARIO-BENCH"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
