// Benchmark entry point: a Qt core application, so that the database and file layers behave as
// in the program.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A benchmark that measures the CPU of the whole process (MeasureProcessCPUTime) is shown under
// its plain name, "/real_time" kept: its CPU column is the process's, and its rate compares with
// the others' under the name it always had.
class Consola : public benchmark::ConsoleReporter {
public:
    // Counters in columns, as scripts/bench asks; colour on a terminal only.
    Consola() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> renombradas = runs;
        for (Run& run : renombradas) {
            std::string& tipo = run.run_name.time_type;
            const std::string proceso = "process_time";
            if (tipo.rfind(proceso, 0) == 0)
                tipo =
                    tipo.size() > proceso.size() ? tipo.substr(proceso.size() + 1) : std::string();
        }
        ConsoleReporter::ReportRuns(renombradas);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TOLVEX-BENCH"));
    QCoreApplication::setApplicationName(QStringLiteral("VELSARIO-BENCH"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Consola consola;
    benchmark::RunSpecifiedBenchmarks(&consola);
    benchmark::Shutdown();
    return 0;
}
