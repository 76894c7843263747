// The postal-code catalogue import: ~95,000 rows over the SAT's two sheets, beside two
// references: xlsx2csv converting the same two sheets, and the sqlite3 shell's own CSV import
// of the same rows.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <chrono>

#include "platform/Db.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "satcatalogs/LibroSat.h"
#include "satcatalogs/Mod_Tablas_Catalogos_33.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"

namespace {

// The row count shared by the workbook, the CSV and the sqlite3 row check. The first 47,500 rows
// go to part 1 and the rest to part 2.
constexpr int kFilas = 95000;

// A company database and a workbook of plausible postal codes, made once.
struct Terreno {
    QTemporaryDir dir;
    QString libro;
    QString csv;    // the same rows as the import stores them, for the sqlite3 shell
    QString tabla;  // CAT_CODIGOPOSTAL's CREATE TABLE, as our schema makes it
    platform::db::Connection db{QStringLiteral("bench")};

    Terreno() {
        platform::Settings::useFile(dir.filePath(QStringLiteral("ajustes.ini")));
        db.setDataFolder(dir.path());
        if (!schema::CreaBaseDeDatos(db).ok() || !db.open(schema::kMasterDatabase)) std::abort();
        schema::ActualizaBaseDatosEmpresa(db, {});

        using namespace librosat;
        const auto municipios = lista("cfdi_40_municipios.csv");    // municipio, estado
        const auto localidades = lista("cfdi_40_localidades.csv");  // localidad, estado
        const std::vector<Cell> encabezado = {T("c_CodigoPostal"), T("c_Estado"), T("c_Municipio"),
                                              T("c_Localidad")};
        // Each part starts with the same four-column header.
        Filas partes[2] = {{encabezado}, {encabezado}};
        csv = dir.filePath(QStringLiteral("codigos.csv"));
        QFile salida(csv);
        if (!salida.open(QIODevice::WriteOnly)) std::abort();
        QTextStream renglones(&salida);
        for (int i = 0; i < kFilas; ++i) {
            // Both lists are cycled by index modulo their size, so neither may be empty.
            const QStringList& m = municipios[static_cast<size_t>(i) % municipios.size()];
            const QStringList& l = localidades[static_cast<size_t>(i) % localidades.size()];
            // The workbook row holds the postal code as the number 1000 + i, the state as text and
            // the municipality as a number. The locality is a number on two rows in three, and an
            // empty cell when i % 3 == 0.
            partes[i < kFilas / 2 ? 0 : 1].push_back(
                {N(1000 + i), T(m[1]), N(m[0].toDouble()), i % 3 ? N(l[0].toDouble()) : Cell()});
            // The CSV writes the same code padded to five digits, so i = 0 gives 01000 and the
            // last row 95999. The locality is left blank on the same every-third rows.
            renglones << QStringLiteral("%1").arg(1000 + i, 5, 10, QLatin1Char('0')) << ',' << m[1]
                      << ',' << m[0].toInt() << ','
                      << (i % 3 ? QString::number(l[0].toInt()) : QString()) << '\n';
        }
        renglones.flush();
        salida.close();
        // The reference table is created from the company database's own CREATE TABLE text, and an
        // empty result aborts.
        tabla = db.scalar(QStringLiteral(
                              "SELECT sql FROM sqlite_master WHERE name = 'CAT_CODIGOPOSTAL'"))
                    .value_or(QVariant())
                    .toString();
        if (tabla.isEmpty()) std::abort();
        libro = dir.filePath(QStringLiteral("codigos.xlsx"));
        if (!escribe(libro, {{QStringLiteral("c_CodigoPostal_Parte_1"), partes[0]},
                             {QStringLiteral("c_CodigoPostal_Parte_2"), partes[1]}}))
            std::abort();
    }
};

// One fixture serves all three benchmarks and is built on the first call.
Terreno& terreno() {
    static Terreno t;
    return t;
}

void BM_PostalCodeImport(benchmark::State& state) {
    Terreno& t = terreno();
    for (auto _ : state) {
        // Each iteration imports the same workbook into the same database; a false return stops
        // the benchmark with an error.
        if (!Mod_Tablas_Catalogos_33::ImportaCatalogo33(t.db, t.libro,
                                                        QStringLiteral("CodigoPostal"))) {
            state.SkipWithError("the import failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFilas);
}
BENCHMARK(BM_PostalCodeImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The reference: xlsx2csv converting the same two sheets.
void BM_PostalCodeImport_Xlsx2csvReference(benchmark::State& state) {
    Terreno& t = terreno();
    for (auto _ : state) {
        for (const char* hoja : {"c_CodigoPostal_Parte_1", "c_CodigoPostal_Parte_2"}) {
            QProcess p;
            p.start(QStringLiteral("xlsx2csv"),
                    {QStringLiteral("-n"), QString::fromLatin1(hoja), t.libro,
                     t.dir.filePath(QString::fromLatin1(hoja) + QStringLiteral(".csv"))});
            if (!p.waitForFinished(600000) || p.exitCode() != 0) {
                state.SkipWithError("xlsx2csv failed");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kFilas);
}
BENCHMARK(BM_PostalCodeImport_Xlsx2csvReference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The reference: the sqlite3 shell importing the same rows from a CSV written beforehand into a
// fresh table with the same columns, under the pragmas our connection uses.
void BM_PostalCodeImport_SqliteReference(benchmark::State& state) {
    Terreno& t = terreno();
    const QString base = t.dir.filePath(QStringLiteral("referencia.sqlite3"));
    // The table is created before .import runs, so the shell loads every CSV line, none of them a
    // header, into the existing columns.
    const QByteArray guion =
        (QStringLiteral("PRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\n") + t.tabla +
         QStringLiteral(";\n.mode csv\n.import '") + t.csv + QStringLiteral("' CAT_CODIGOPOSTAL\n"))
            .toUtf8();
    for (auto _ : state) {
        // The database and its WAL and SHM files are removed each iteration, so CREATE TABLE never
        // meets an existing table. Under -bail, a failed statement would end the script.
        for (const char* fin : {"", "-wal", "-shm"}) QFile::remove(base + QString::fromLatin1(fin));
        QProcess p;
        // Time runs from the process start to its exit, launch included, and is reported by hand
        // because the benchmark uses manual time.
        const auto inicio = std::chrono::steady_clock::now();
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), base});
        p.write(guion);
        p.closeWriteChannel();
        const bool bien = p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit &&
                          p.exitCode() == 0;
        const std::chrono::duration<double> tiempo = std::chrono::steady_clock::now() - inicio;
        state.SetIterationTime(tiempo.count());
        if (!bien) {
            state.SkipWithError("sqlite3 failed");
            break;
        }
    }
    // After the loop, the last reference database is opened through the program's own database
    // layer and its rows are counted against kFilas.
    platform::db::Connection revisa(QStringLiteral("revisa"));
    revisa.setDataFolder(t.dir.path());
    if (revisa.open(QStringLiteral("referencia")) &&
        revisa.scalar(QStringLiteral("SELECT COUNT(*) FROM CAT_CODIGOPOSTAL"))
                .value_or(0)
                .toInt() != kFilas)
        state.SkipWithError("sqlite3 did not import every row");
    state.SetItemsProcessed(state.iterations() * kFilas);
}
BENCHMARK(BM_PostalCodeImport_SqliteReference)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The Qt application object stands for the whole run of benchmarks.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
