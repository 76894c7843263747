// The payroll workbook staging: 10,000 and 100,000 workers on both sheets (every tenth row with
// problems), written by the program's own workbook writer, checked and loaded with all row
// rules, beside xlsx2csv converting the same two sheets. Each run reports the process's peak
// memory while it stages ("peak_MB", from what it held before, "base_MB"): the 100,000-worker
// sheets unpack past the 100 MB bound of a part and are read a row at a time. Then the join of
// the staged sheets, which must grow with the rows, not with their square.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "import/ColumnasImportacion.h"
#include "import/CorridaImportacion.h"
#include "import/UneHojasImportadas.h"
#include "platform/Db.h"
#include "platform/Settings.h"
#include "satcatalogs/LibroSat.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"

namespace {

using platform::workbook::Cell;

// The RFC of worker `i`: distinct for up to 435,456 workers, each one the SAT's pattern takes.
QString rfcDe(int i) {
    static const char* kSigno = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The day cycles fastest (1–28), the month next (1–12), and resto counts whole 336-row blocks.
    // For i = 1000 that gives day 21, month 12 and resto 2, so the signs '0' and '2' and the RFC
    // PEGJ80122102A.
    const int dia = 1 + i % 28, mes = 1 + (i / 28) % 12, resto = i / 336;
    return QStringLiteral("PEGJ80%1%2%3%4A")
        .arg(mes, 2, 10, QLatin1Char('0'))
        .arg(dia, 2, 10, QLatin1Char('0'))
        .arg(QLatin1Char(kSigno[resto / 36 % 36]))
        .arg(QLatin1Char(kSigno[resto % 36]));
}

// The fixture for one row count: its own temporary folder, settings file, company database and
// two-sheet workbook, all built in the constructor, which aborts the process if the database, the
// seed rows or the workbook fail.
struct Terreno {
    QTemporaryDir dir;
    QString libro;
    platform::db::Connection db;
    int kFilas;

    // The connection name carries the row count, so the 10,000-row and 100,000-row fixtures each
    // get a distinct one.
    explicit Terreno(int filas) : db(QStringLiteral("bench-%1").arg(filas)), kFilas(filas) {
        platform::Settings::useFile(dir.filePath(QStringLiteral("ajustes.ini")));
        db.setDataFolder(dir.path());
        // The database is created and the master database opened before anything else; if either
        // fails the process aborts, so no benchmark runs over a half-built company.
        if (!schema::CreaBaseDeDatos(db).ok() || !db.open(schema::kMasterDatabase)) std::abort();
        schema::ActualizaBaseDatosEmpresa(db, {});
        // Seeds the NOM series for branch CENTR, the pair the staging benchmark passes to
        // ValidaHojaExporta. VARSIS is left with exactly one row.
        if (!db.exec(QStringLiteral("INSERT INTO CLAFIEL (serie, SUCURSAL, TIPO_DOCUMENTO) VALUES "
                                    "('NOM', 'CENTR', 'Nominas')")) ||
            !db.exec(QStringLiteral("DELETE FROM VARSIS")) ||
            !db.exec(QStringLiteral(
                "INSERT INTO VARSIS (CURP, RFCPATRONORIGEN, ORIGENRECURSO, MONTORECURSOPROPIO) "
                "VALUES ('', '', 'IP', 0)")))
            std::abort();
        using librosat::N;
        using librosat::T;
        // Both headers come from the import's own column lists, so each sheet's column order
        // follows them. Each data row is then read from a hash by column name, and any column not
        // set below gets a default Cell through QHash::value.
        const QStringList& c1 = import::ColumnasExporta();
        const QStringList& c2 = import::ColumnasExporta2();
        librosat::Filas exporta, exporta2;
        std::vector<Cell> cab1, cab2;
        for (const QString& c : c1) cab1.push_back(T(c));
        for (const QString& c : c2) cab2.push_back(T(c));
        exporta.push_back(cab1);
        exporta2.push_back(cab2);
        for (int i = 0; i < kFilas; ++i) {
            const QString rfc = rfcDe(i);
            QHash<QString, Cell> f;
            f["NOMBRE"] = T(QStringLiteral("TRABAJADOR, NÚMERO (%1)").arg(i));
            f["DIRECCION"] = T("Av. Reforma 10");
            f["ESTADO"] = T("CMX");
            f["CP"] = T("06600");
            f["RFC"] = T(rfc);
            f["TOTAL"] = N(9500.5 + i);
            f["SUBTOTAL"] = N(10000 + i);
            f["DESCUENTO"] = N(499.5);
            f["TIPODENOMINA"] = T("O");
            f["FORMAPAGO"] = T(i % 2 ? "99" : "Por definir");
            f["LUGAREXPEDICION"] = T("06600");
            f["REGIMEN"] = T("601");
            f["USOCFDI"] = T("CN01");
            f["NUMEMPLEADO"] = N(i);
            // CURP is left out on rows with i % 10 == 0, and RIESGOPUESTO is 99 on rows with i %
            // 10 == 5. That makes two rows in ten, 2,000 of 10,000, the same count as kFilas / 5
            // in the staging check.
            if (i % 10) f["CURP"] = T("PEGJ800101HDFRMN09");
            f["TIPOREGIMEN"] = T("02");
            f["NUMSEGURIDADSOCIAL"] = T("12345678901");
            // The three payment dates arrive in three forms: a date cell, day/month/year text and
            // ISO text.
            f["FECHAPAGO"] = Cell::ofDate(QDate(2024, 3, 15));
            f["FECHAINICIALPAGO"] = T("01/03/2024");
            f["FECHAFINALPAGO"] = T("2024-03-15");
            f["NUMDIASPAGADOS"] = N(15);
            f["CLABE"] = T("012180001234567897");
            f["BANCO"] = N(2);
            f["FECHAINICIORELLABORAL"] = Cell::ofDate(QDate(2020, 1, 1).addDays(i % 1000));
            f["TIPOCONTRATO"] = T("01");
            f["TIPOJORNADA"] = T("01");
            f["PERIODICIDADPAGO"] = T("04");
            f["SALARIOBASECOTAPOR"] = N(333.333);
            f["RIESGOPUESTO"] = T(i % 10 == 5 ? "99" : "1");
            f["SALARIODIARIOINTEGRADO"] = N(350.5);
            f["ENTIDADFEDERATIVA"] = T("CMX");
            f["DIASHE"] = N(1);
            f["HORASDOBLES"] = N(2);
            f["H2TOT"] = N(150.25);
            f["BANDERA"] = N(1);
            std::vector<Cell> r1;
            for (const QString& c : c1) r1.push_back(f.value(c));
            exporta.push_back(r1);
            // The second sheet's row is mostly empty. The RFC in column 0 ties it to the first
            // sheet's row, numbers fill columns 4, 8, … 156 (100.25 × k), and the last column is
            // 1, so c2 must hold at least 157 columns.
            std::vector<Cell> r2(static_cast<size_t>(c2.size()));
            r2[0] = T(rfc);
            for (int k = 1; k < 40; ++k) r2[static_cast<size_t>(k * 4)] = N(100.25 * k);
            r2.back() = N(1);
            exporta2.push_back(r2);
        }
        // The workbook is written once per fixture and reused by every iteration and every
        // benchmark for this row count.
        libro = dir.filePath(QStringLiteral("nomina.xlsx"));
        if (!librosat::escribe(
                libro, {{import::kHojaExporta, exporta}, {import::kHojaExporta2, exporta2}}))
            std::abort();
    }
};

// A registry of fixtures by row count, held in a function-local static so it outlives each
// benchmark; main empties it explicitly.
std::map<int, std::unique_ptr<Terreno>>& terrenos() {
    static std::map<int, std::unique_ptr<Terreno>> t;
    return t;
}

// operator[] inserts an empty pointer on the first request for a size, and the fixture is then
// built into it. Later calls return the same fixture, so the staging and join benchmarks for one
// size share the database and workbook.
Terreno& terreno(int filas) {
    auto& uno = terrenos()[filas];
    if (!uno) uno = std::make_unique<Terreno>(filas);
    return *uno;
}

// The process's peak resident memory since the last reset, in MB (Linux's VmHWM).
long long picoMB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    return -1;
}

// Starts the peak over from what the process holds now, the writer's cells given back first.
void reiniciaPico() {
    // malloc_trim(0) first hands freed heap back to the system, so the peak restarts from memory
    // actually in use. Writing 5 to clear_refs resets the kernel's VmHWM to the current resident
    // size; if the file cannot be opened, the peak is not reset.
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

void BM_PayrollStaging(benchmark::State& state) {
    // The fixture is fetched, and built on first use, before the peak is reset, so writing the
    // workbook never counts toward peak_MB.
    Terreno& t = terreno(static_cast<int>(state.range(0)));
    const int kFilas = t.kFilas;
    import::CorridaImportacion corrida;
    reiniciaPico();
    const long long antes = picoMB();
    for (auto _ : state) {
        // Each iteration starts the run over on the same object, then validates and loads the
        // first sheet and then the second.
        corrida.IniciaCorrida();
        corrida.ValidaHojaExporta(t.db, t.libro, QStringLiteral("CENTR"), QStringLiteral("NOM"));
        corrida.ValidaHojaExporta2(t.db, t.libro);
        // Success needs opi to be 1, every row counted, every second-sheet row staged, and exactly
        // kFilas / 5 first-sheet rows with REGISTRAR above zero. Any mismatch skips the benchmark
        // with the run's last error.
        if (corrida.opi != 1 || corrida.totalregistros != kFilas ||
            t.db.scalar(QStringLiteral("SELECT COUNT(*) FROM IMPNOMIEXPORTA2"))
                    .value_or(0)
                    .toInt() != kFilas ||
            t.db.scalar(QStringLiteral("SELECT COUNT(*) FROM IMPNOMIEXPORTA WHERE REGISTRAR > 0"))
                    .value_or(0)
                    .toInt() != kFilas / 5) {
            state.SkipWithError(
                ("the staging failed: " + corrida.ultimoError.toStdString()).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFilas);
    // Read after the loop, so the peak covers all iterations, while base_MB is what the process
    // held before any of them.
    state.counters["peak_MB"] = static_cast<double>(picoMB());
    state.counters["base_MB"] = static_cast<double>(antes);
    state.counters["workbook_MB"] =
        static_cast<double>(QFileInfo(t.libro).size()) / (1024.0 * 1024.0);
}
// Three timed iterations for 10,000 rows and one for 100,000 rows, all measured on the wall clock.
BENCHMARK(BM_PayrollStaging)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_PayrollStaging)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The join of the two staged sheets into IMPNOMI, with its pairing checks, as "Generar" runs it
// after the staging: the rows staged once, the join timed alone.
void BM_PayrollJoin(benchmark::State& state) {
    Terreno& t = terreno(static_cast<int>(state.range(0)));
    const int kFilas = t.kFilas;
    import::CorridaImportacion corrida;
    corrida.IniciaCorrida();
    // The staging runs once, before the loop and so untimed, leaving both staged tables filled for
    // every join.
    corrida.ValidaHojaExporta(t.db, t.libro, QStringLiteral("CENTR"), QStringLiteral("NOM"));
    corrida.ValidaHojaExporta2(t.db, t.libro);
    if (corrida.opi != 1) {
        state.SkipWithError(("the staging failed: " + corrida.ultimoError.toStdString()).c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // IMPNOMI is emptied with the timer paused, so each join starts from the same table and
        // only the join itself is timed.
        if (!t.db.exec(QStringLiteral("DELETE FROM IMPNOMI"))) {
            state.SkipWithError("IMPNOMI could not be emptied");
            break;
        }
        state.ResumeTiming();
        // The join runs inside a transaction whose commit is timed with it. Success needs every
        // row joined and no unpaired rows.
        platform::db::Transaction tx(t.db);
        const auto r = import::UneHojasImportadas(t.db);
        if (!r.ok || r.unidos != kFilas || !r.sinPareja.isEmpty() || !tx.commit()) {
            state.SkipWithError(("the join failed: " + r.error.toStdString()).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFilas);
}
BENCHMARK(BM_PayrollJoin)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PayrollJoin)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The reference: xlsx2csv converting the same two sheets.
void BM_PayrollStaging_Xlsx2csvReference(benchmark::State& state) {
    // This reference always uses the 10,000-row workbook.
    Terreno& t = terreno(10000);
    const int kFilas = t.kFilas;
    for (auto _ : state) {
        for (const QString& hoja : {import::kHojaExporta, import::kHojaExporta2}) {
            QProcess p;
            // One xlsx2csv process per sheet, chosen by name with -n, writes a CSV into the
            // fixture folder. Each process may take up to 600,000 ms, ten minutes.
            p.start(QStringLiteral("xlsx2csv"), {QStringLiteral("-n"), hoja, t.libro,
                                                 t.dir.filePath(hoja + QStringLiteral(".csv"))});
            if (!p.waitForFinished(600000) || p.exitCode() != 0) {
                state.SkipWithError("xlsx2csv failed");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kFilas);
}
BENCHMARK(BM_PayrollStaging_Xlsx2csvReference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // The Qt application object exists before any fixture is built and lasts until the registry is
    // cleared.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The databases close while the application still stands.
    terrenos().clear();
    return 0;
}
