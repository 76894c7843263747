// Saved rows to a sealed XML on disk, one receipt after another of one series, in a company that
// already stores 500 or 20,000 receipts: the rate to hold against BM_RsaSign. BM_StampedXml goes
// on to the stamp of a local PAC service and the stamped XML. Rates are of process time (user and
// system), which a busy machine disturbs less than the wall clock; the files and the log are
// written without waiting for the disk, so no time is spent off it. BM_StampedXml/real_time is
// the same on the wall clock, waiting for the PAC and the disk included.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>

#include "PacLocal.h"
#include "payroll/GeneraArchivoXML40.h"
#include "payroll/RecibosPrueba.h"
#include "platform/PkiCertificate.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "platform/TlsTrust.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"
#include "seal/Base64SinRelleno.h"
#include "seal/ContextoSello.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "shell/Session.h"
#include "stamping/AjustesPac.h"
#include "stamping/Mod_MultiPac.h"
#include "support/MotorPrueba.h"
#include "support/QuienDonde.h"

namespace {

namespace db = platform::db;
using namespace nominaprueba;

const QString kSerie = QStringLiteral("NOM");
// Receipts sealed per round; the round's electronic rows are removed between rounds.
constexpr long long kPorRonda = 400;

QString rutaCsd(const char* archivo) {
    return QStringLiteral(VELSARIO_TEST_DATA_DIR "/sat/csd/") + QLatin1String(archivo);
}

// Rich and minimal receipts in turn, each with its own worker.
Recibo variado(long long folio) {
    Recibo r = folio % 3 == 0 ? reciboRico(kSerie, folio) : reciboMinimo(kSerie, folio);
    pon(r.nomina, "NOMBRE", QStringLiteral("Trabajador %1 Pérez").arg(folio));
    pon(r.nomina, "NUMEMPLEADO", QString::number(folio));
    return r;
}

// The server that VELSARIO_TEST_PG names, as the test suite uses it: each data folder a database
// of its own there, dropped at the end.
bool servidorListo() {
    static const bool listo = [] {
        QString error;
        if (!test::preparaMotorPrueba(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
        qAddPostRoutine(test::terminaMotorPrueba);
        return test::enServidor();
    }();
    return listo;
}

// A company database made by the application's own schema steps, with the SAT's test seal; on
// the database server when `servidor`, otherwise in the embedded engine's files.
class Empresa {
public:
    explicit Empresa(long long guardados, bool servidor = false) : guardados_(guardados) {
        datos_ = dir_.filePath(QStringLiteral("datos"));
        salida_ = dir_.filePath(QStringLiteral("salida"));
        QDir().mkpath(datos_);
        QDir().mkpath(salida_);
        if (servidor && !servidorListo()) return;
        if (!servidor) test::mantieneArchivos(datos_);
        platform::Settings::useFile(dir_.filePath(QStringLiteral("ajustes.ini")));
        for (const char* archivo : {"EKU9003173C9.cer", "EKU9003173C9.key"})
            QFile::copy(rutaCsd(archivo), QDir(datos_).filePath(QLatin1String(archivo)));
        db_.setDataFolder(datos_);
        if (!schema::CreaBaseDeDatos(db_).ok() || !db_.open(schema::kMasterDatabase)) return;
        schema::ActualizaBaseDatosEmpresa(db_, {});
        shell::session().sUsuario = QStringLiteral("BENCH");
        shell::session().sNombrePc = QStringLiteral("EQUIPO1");
        const auto certificado = platform::pki::readCertificateFile(
            QDir(datos_).filePath(QStringLiteral("EKU9003173C9.cer")));
        db::Transaction tx(db_);
        bool ok = certificado &&
                  db_.exec(QStringLiteral("INSERT INTO VARSIS (EMPRESA, RFC, CP, Denominacion) "
                                          "VALUES ('Escuela', 'EKU9003173C9', '42501', "
                                          "'Escuela Kemper Urgate')")) &&
                  inserta(QStringLiteral("CLAFIEL"),
                          {{"archivo", "EKU9003173C9.key"},
                           {"archivocer", "EKU9003173C9.cer"},
                           {"clave", seal::CodificaBase64SinRelleno(kPassword)},
                           {"ruta", salida_},
                           {"serie", kSerie},
                           {"TIPO_DOCUMENTO", "NOMINA"},
                           {"SUCURSAL", kSucursal},
                           {"CERTIFICADO", certificado->number}});
        // The stored receipts, sealed long ago, then the ones the benchmark seals.
        const QString cadena(1800, QLatin1Char('x')), sello(344, QLatin1Char('A'));
        for (long long folio = 1; ok && folio <= guardados_; ++folio)
            ok = guarda(variado(folio)) &&
                 seal::GuardaCadenaOriginal(db_, kSerie, folio, cadena, certificado->number, sello,
                                            QString(64, QLatin1Char('0')), test::kAutoria)
                     .ok;
        for (long long folio = guardados_ + 1; ok && folio <= guardados_ + kPorRonda; ++folio)
            ok = guarda(variado(folio));
        listo_ = ok && tx.commit();
    }

    bool listo() const { return listo_; }
    db::Connection& db() { return db_; }
    const QString& datos() const { return datos_; }
    long long primero() const { return guardados_ + 1; }
    // The folder of the round's files.
    const QString& carpetaRonda() const { return carpetaRonda_; }
    // Forgets the round's seals, so that its receipts are new again, and gives its files a new
    // folder: new documents are new files.
    bool nuevaRonda() {
        carpetaRonda_ = QDir(salida_).filePath(QString::number(++rondas_));
        return QDir().mkpath(carpetaRonda_) &&
               db_.exec(
                   QStringLiteral("DELETE FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO > ?"),
                   {kSerie, guardados_}) &&
               db_.exec(QStringLiteral("DELETE FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO > ?"),
                        {kSerie, guardados_});
    }

private:
    bool inserta(const QString& tabla, const Fila& fila) {
        QStringList columnas, marcas;
        db::Params params;
        for (const auto& [c, v] : fila) {
            columnas << c;
            marcas << QStringLiteral("?");
            params.emplace_back(v);
        }
        return db_.exec(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(tabla, columnas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
            params);
    }
    bool guarda(const Recibo& r) {
        Fila nomina = r.nomina, concepto = r.concepto;
        pon(nomina, "SERIE", r.serie);
        pon(nomina, "FOLIO", r.folio);
        pon(concepto, "SERIE", r.serie);
        pon(concepto, "FOLIO", r.folio);
        bool ok = inserta(QStringLiteral("NOMINAS"), nomina) &&
                  inserta(QStringLiteral("DETNOMINA"), concepto);
        for (const auto& [tabla, fila] : r.detalles) {
            Fila f = fila;
            pon(f, "SERIE", r.serie);
            pon(f, "FOLIO", r.folio);
            ok = ok && inserta(tabla, f);
        }
        for (const QString& uuid : r.relacionados)
            ok = ok && inserta(QStringLiteral("COMP_RELACIONADOS"), {{"FOLIO", r.folio},
                                                                     {"SERIE", r.serie},
                                                                     {"TIPORELACION", "04"},
                                                                     {"UUID", uuid}});
        return ok;
    }

    long long guardados_;
    QTemporaryDir dir_;
    QString datos_, salida_, carpetaRonda_;
    int rondas_ = 0;
    db::Connection db_{QStringLiteral("bench")};
    bool listo_ = false;
};

// One company per size and engine, kept while its benchmark runs: benchmark functions run
// several times.
Empresa& empresa(long long guardados, bool servidor = false) {
    static std::unique_ptr<Empresa> actual;
    static long long tamano = -1;
    static bool enServidor = false;
    if (!actual || tamano != guardados || enServidor != servidor) {
        // Closed while the application still stands, not among the statics at exit (and before
        // the server's databases are dropped).
        if (tamano < 0) qAddPostRoutine([] { actual.reset(); });
        actual.reset();  // one open company at a time
        actual = std::make_unique<Empresa>(guardados, servidor);
        tamano = guardados;
        enServidor = servidor;
    }
    return *actual;
}

void sellaRecibos(benchmark::State& state, bool servidor) {
    Empresa& e = empresa(state.range(0), servidor);
    if (!e.listo() || !e.nuevaRonda()) {
        state.SkipWithError("the fixture company could not be built");
        return;
    }
    // A run over one series keeps one sealing context.
    seal::ContextoSello contexto(e.db(), e.datos(), kSerie, test::kAutoria);
    long long folio = e.primero();
    for (auto _ : state) {
        if (folio == e.primero() + kPorRonda) {
            state.PauseTiming();
            e.nuevaRonda();
            folio = e.primero();
            state.ResumeTiming();
        }
        const auto hecho = payroll::GeneraReciboSellado(contexto, folio++, e.carpetaRonda());
        if (!hecho.ok) {
            state.SkipWithError(hecho.mensaje.toStdString().c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SealedXml(benchmark::State& state) { sellaRecibos(state, false); }
BENCHMARK(BM_SealedXml)->Arg(500)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The same on the database server VELSARIO_TEST_PG names, when it names one.
void BM_SealedXml_Server(benchmark::State& state) { sellaRecibos(state, true); }
const bool registradoEnServidor = [] {
    if (qEnvironmentVariableIsEmpty("VELSARIO_TEST_PG")) return false;
    benchmark::RegisterBenchmark("BM_SealedXml_Server", BM_SealedXml_Server)
        ->Arg(500)
        ->Unit(benchmark::kMicrosecond);
    return true;
}();

// Saved rows to the stamped XML: string and seal through the series' sealing context, the XML,
// the stamp from the local PAC (request, answer, stamp and QR stored) and the stamped rewrite.
void BM_StampedXml(benchmark::State& state) {
    Empresa& e = empresa(500);
    if (!e.listo() || !e.nuevaRonda()) {
        state.SkipWithError("the fixture company could not be built");
        return;
    }
    PacLocal pac(e.db());
    if (!pac.listo()) {
        state.SkipWithError("the local PAC service did not start");
        return;
    }
    seal::ContextoSello contexto(e.db(), e.datos(), kSerie, test::kAutoria);
    long long folio = e.primero();
    for (auto _ : state) {
        if (folio == e.primero() + kPorRonda) {
            state.PauseTiming();
            e.nuevaRonda();
            folio = e.primero();
            state.ResumeTiming();
        }
        stamping::ResultadoTimbrado timbrado;
        const auto hecho = payroll::GeneraReciboSellado(
            contexto, folio, e.carpetaRonda(),
            stamping::Timbrador(e.db(), kSerie, folio, test::kEstacion), &timbrado);
        ++folio;
        if (!hecho.ok || !timbrado.timbrado()) {
            state.SkipWithError((hecho.mensaje + timbrado.mensaje).toStdString().c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    // Beside ours, the PAC's own time per stamp and the TLS handshakes of the run.
    state.counters["pac_ms"] = pac.msPorPeticion();
    state.counters["handshakes"] = pac.conexiones();
}
// The whole process's CPU, so that work on another thread counts; the plain name stays (see
// bench/support/main.cpp).
BENCHMARK(BM_StampedXml)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_StampedXml)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
