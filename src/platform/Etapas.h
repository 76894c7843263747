// Time spent in the named stages of a document's road, for the benchmarks: nothing is timed
// unless a sink is set, and then only where a stage is marked.
#pragma once

#include <cstdint>

namespace platform::etapas {

// Told each marked stage's name and its length in nanoseconds, on the thread that ran it.
using Sink = void (*)(const char* etapa, std::int64_t ns);
// Process-wide; null stops the timing.
void ponSink(Sink sink);

// Times its stage from construction to termina() or its end, whichever comes first.
class Medida {
public:
    explicit Medida(const char* etapa);
    ~Medida() { termina(); }
    Medida(const Medida&) = delete;
    Medida& operator=(const Medida&) = delete;
    void termina();

private:
    const char* etapa_;
    Sink sink_;
    std::int64_t inicio_ = 0;
};

}  // namespace platform::etapas
