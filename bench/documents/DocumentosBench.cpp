// Rows per second: the stored-documents browser's search from the click to the list with every
// row in its model, beside the same statement stepped bare through the database layer, over a
// company with 100,000 stored receipts in three branches.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "documents/BusquedaDocumentos.h"
#include "documents/forms/ModeloDocumentos.h"
#include "documents/forms/frmDocumentos.h"
#include "platform/Prompt.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"
#include "shell/CargaPermisosUsuario.h"
#include "shell/Session.h"

namespace {

// 100,000 receipts are spread round-robin over three branches, each branch paired with the series
// at the same index.
constexpr int kRecibos = 100000;
const char* const kSucursales[] = {"MATRIZ", "NORTE", "SUR"};
const char* const kSeries[] = {"A", "B", "C"};
// This name matches nombre(i) where i % 2000 == 777: 50 receipts, of which the 17 with i % 3 == 0
// are in MATRIZ.
const QString kNombreBuscado = QStringLiteral("TRABAJADOR 0777 O'NEIL");

// Gives 2,000 distinct names, with the number padded to four digits, so i = 2777 gives TRABAJADOR
// 0777 O'NEIL.
QString nombre(int i) {
    return QStringLiteral("TRABAJADOR %1 O'NEIL").arg(i % 2000, 4, 10, QLatin1Char('0'));
}

// Declared ahead of its definition because the fixture's constructor checks the listing with it.
documents::FiltrosDocumentos filtros(bool porNombre);

// Builds the company in the session's shared connection, so the window, the bare statement and the
// direct search all read the same database.
struct Empresa {
    QTemporaryDir dir;
    std::unique_ptr<frmDocumentos> ventana;

    Empresa() {
        auto& db = shell::session().cnBaseDatos;
        db.setDataFolder(dir.path());
        schema::CreaBaseDeDatos(db);
        db.open(schema::kMasterDatabase);
        schema::ActualizaBaseDatosEmpresa(db, {});
        // A failed statement is printed to stderr with the database's last error, and setup
        // carries on.
        const auto exec = [&](const QString& sql, const platform::db::Params& p = {}) {
            if (!db.exec(sql, p))
                std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(db.lastError()));
        };
        // The benchmark user gets 1 in every permission column the shell lists, and then becomes
        // the session user.
        QStringList columnas = shell::ColumnasPermisos();
        QStringList valores;
        for (int i = 0; i < columnas.size(); ++i) valores << QStringLiteral("1");
        exec(
            QStringLiteral("INSERT INTO USUARIOS (LOGIN, PASSWORD, NOMBRE, SUCURSAL, ACTIVADO, %1) "
                           "VALUES ('BENCH', '!', 'Bench', 1, 1, %2)")
                .arg(columnas.join(','), valores.join(',')));
        shell::session().sUsuario = QStringLiteral("BENCH");
        for (int s = 0; s < 3; ++s) {
            exec(QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL) VALUES (?)"), {kSucursales[s]});
            // Each branch gets a Nominas CLAFIEL row with its series and the temporary folder as
            // RUTA.
            exec(QStringLiteral("INSERT INTO CLAFIEL (SERIE, SUCURSAL, TIPO_DOCUMENTO, RUTA) "
                                "VALUES (?, ?, 'Nominas', ?)"),
                 {kSeries[s], kSucursales[s], dir.path()});
        }
        // All 600,000 inserts, six per receipt, run inside a single transaction.
        db.begin();
        auto nomina = db.prepare(QStringLiteral(
            "INSERT INTO NOMINAS (SERIE, FOLIO, SUCURSAL, NOMBRE, RFC, FECHA, CANCELADA, CORREO, "
            "TOTAL, "
            "SERIEANTERIOR, FOLIOANTERIOR) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)"));
        auto datos =
            db.prepare(QStringLiteral("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, UUID, "
                                      "CODIGOCANCELACION) VALUES (?, ?, ?, ?)"));
        // The lines the list adds each total from, with halves of a cent: 4000 + 600.125 + 50 +
        // 0.125 - 151.005 are written 4499.25, as stored.
        auto percepcion = db.prepare(
            QStringLiteral("INSERT INTO DETNOMINAPERCEPCIONES (SERIE, FOLIO, PARTIDA, TIPO, CLAVE, "
                           "CONCEPTO, IMPORTEGRAVADO, "
                           "IMPORTEEXENTO) VALUES (?, ?, ?, '001', '001', 'Sueldo', ?, ?)"));
        auto deduccion =
            db.prepare(QStringLiteral("INSERT INTO DETNOMINADEDUCCIONES (SERIE, FOLIO, PARTIDA, "
                                      "TIPO, CLAVE, CONCEPTO, IMPORTEGRAVADO) "
                                      "VALUES (?, ?, 1, '002', '002', 'ISR', ?)"));
        auto otroPago =
            db.prepare(QStringLiteral("INSERT INTO DETNOMINAPERCEPCIONESOTROSPAGOS (SERIE, FOLIO, "
                                      "PARTIDA, TIPOOTROPAGO, CLAVE, CONCEPTO, "
                                      "IMPORTE) VALUES (?, ?, 1, '002', '002', 'Subsidio', ?)"));
        for (int i = 0; i < kRecibos; ++i) {
            // Branch and series rotate with i % 3, and folio = i / 3 + 1, so each series numbers
            // its receipts from 1. For example, i = 5 is series C, branch SUR, folio 2.
            const int s = i % 3;
            const long long folio = i / 3 + 1;
            // Every tenth receipt has no UUID. The others put i in hex and i % 10000 in decimal
            // into fixed positions, so i = 1 gives 6F9A0001-0000-4000-8000-000000000001.
            const QString uuid = i % 10 == 0 ? QString()
                                             : QStringLiteral("6F9A%1-0000-4000-8000-00000000%2")
                                                   .arg(i, 4, 16, QLatin1Char('0'))
                                                   .arg(i % 10000, 4, 10, QLatin1Char('0'));
            // Name, RFC and e-mail repeat every 2,000 receipts, month and day cycle through 1–12
            // and 1–28, and the header total is the text 4499.25.
            nomina.exec({kSeries[s], folio, kSucursales[s], nombre(i),
                         QStringLiteral("XAXX%1AB1").arg(i % 2000, 6, 10, QLatin1Char('0')),
                         QStringLiteral("2024-%1-%2 10:05:00")
                             .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                             .arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                         QStringLiteral("trabajador%1@escuela.mx").arg(i % 2000),
                         QStringLiteral("4499.25"), QString(), QVariant()});
            // Every 97th receipt carries cancellation code 211.
            datos.exec({kSeries[s], folio, uuid, i % 97 == 0 ? QStringLiteral("211") : QString()});
            percepcion.exec({kSeries[s], folio, 1, QStringLiteral("4000"), QStringLiteral("0")});
            percepcion.exec(
                {kSeries[s], folio, 2, QStringLiteral("600.125"), QStringLiteral("50")});
            deduccion.exec({kSeries[s], folio, QStringLiteral("151.005")});
            otroPago.exec({kSeries[s], folio, QStringLiteral("0.125")});
        }
        db.commit();
        // The figures are real: every listed total is the one the lines state.
        std::vector<documents::FilaDocumento> filas;
        // The listing's total column is compared with 4499.25 on every MATRIZ row. A mismatch or
        // an empty list is reported on stderr but does not stop the run.
        documents::BuscaDocumentos(db, filtros(false), filas);
        const auto distintos =
            std::count_if(filas.begin(), filas.end(), [](const documents::FilaDocumento& f) {
                return documents::TextoCelda(f, documents::colTotal) != QLatin1String("4499.25");
            });
        if (filas.empty() || distintos > 0)
            std::fprintf(stderr, "%lld of %zu listed totals are not 4499.25\n",
                         static_cast<long long>(distintos), filas.size());
        // The window is made and loaded only after all the data exist.
        ventana = std::make_unique<frmDocumentos>(shell::Servicios{});
        ventana->Form_Load();
    }
};

Empresa& empresa() {
    static Empresa e;
    return e;
}

// Every search is limited to MATRIZ, and only the name search adds kNombreBuscado.
documents::FiltrosDocumentos filtros(bool porNombre) {
    documents::FiltrosDocumentos f;
    f.sucursal = QStringLiteral("MATRIZ");
    if (porNombre) f.nombre = kNombreBuscado;
    return f;
}

void busquedaVentana(benchmark::State& state, bool porNombre) {
    Empresa& e = empresa();
    // The name goes into the window's name combo box before the clicks, or the box is cleared for
    // the branch-only search.
    e.ventana->findChild<QComboBox*>(QStringLiteral("txtNombreCliente"))
        ->setEditText(porNombre ? kNombreBuscado : QString());
    long long filas = 0;
    for (auto _ : state) {
        e.ventana->cmdbuscar_Click();
        // Rows are summed over the clicks for the rate, and the rows counter reports the last
        // click's count.
        filas += e.ventana->Modelo().rowCount();
    }
    state.SetItemsProcessed(filas);
    state.counters["rows"] = static_cast<double>(e.ventana->Modelo().rowCount());
}

void busquedaDesnuda(benchmark::State& state, bool porNombre) {
    empresa();
    auto& db = shell::session().cnBaseDatos;
    // The statement is built once, outside the loop, from the same filters; each iteration only
    // steps through its rows without reading any column.
    const auto consulta = documents::ArmaBusquedaDocumentos(filtros(porNombre));
    long long filas = 0, ultima = 0;
    for (auto _ : state) {
        auto c = db.query(consulta.texto, consulta.valores);
        ultima = 0;
        while (c.next()) ++ultima;
        filas += ultima;
    }
    state.SetItemsProcessed(filas);
    state.counters["rows"] = static_cast<double>(ultima);
}

// The search alone, without the window: where the click's time goes.
void BM_BuscaSucursalFilas(benchmark::State& state) {
    empresa();
    long long filas = 0;
    for (auto _ : state) {
        // A fresh vector each iteration, so every search fills its rows from empty.
        std::vector<documents::FilaDocumento> v;
        documents::BuscaDocumentos(shell::session().cnBaseDatos, filtros(false), v);
        filas += static_cast<long long>(v.size());
    }
    state.SetItemsProcessed(filas);
}
BENCHMARK(BM_BuscaSucursalFilas)->Unit(benchmark::kMillisecond);

// Branch-only and branch-plus-name searches, each run through the window and bare.
void BM_BuscaSucursal(benchmark::State& state) { busquedaVentana(state, false); }
void BM_BuscaSucursalDesnuda(benchmark::State& state) { busquedaDesnuda(state, false); }
void BM_BuscaNombre(benchmark::State& state) { busquedaVentana(state, true); }
void BM_BuscaNombreDesnuda(benchmark::State& state) { busquedaDesnuda(state, true); }

BENCHMARK(BM_BuscaSucursal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuscaSucursalDesnuda)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuscaNombre)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuscaNombreDesnuda)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless one is already set, so the window can be built without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("TOLVEX-BENCH"));
    QApplication::setApplicationName(QStringLiteral("VELSARIO-BENCH"));
    benchmark::Initialize(&argc, argv);
    // Unknown command-line arguments end the program with 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The window is destroyed and the session connection closed while QApplication still exists,
    // because widgets must not outlive it.
    empresa().ventana.reset();
    shell::session().cnBaseDatos.close();
    return 0;
}
