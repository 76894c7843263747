// Benchmark entry point: a Qt core application, so that the database and file layers behave as
// in the program.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TOLVEX-BENCH"));
    QCoreApplication::setApplicationName(QStringLiteral("VELSARIO-BENCH"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
