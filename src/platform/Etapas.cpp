/*
 * Times stages. Each Medida takes the sink in force when it is built and reads a steady-clock
 * start. termina hands that sink the elapsed nanoseconds.
 */
#include "platform/Etapas.h"

#include <atomic>
#include <chrono>

namespace platform::etapas {

namespace {

std::atomic<Sink> sinkActual{nullptr};

std::int64_t ahora() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void ponSink(Sink sink) { sinkActual.store(sink, std::memory_order_release); }

Medida::Medida(const char* etapa)
    : etapa_(etapa), sink_(sinkActual.load(std::memory_order_acquire)) {
    // With no sink set, the clock is never read and termina does nothing.
    if (sink_) inicio_ = ahora();
}

void Medida::termina() {
    if (!sink_) return;
    sink_(etapa_, ahora() - inicio_);
    // Cleared so that the destructor's call after an explicit termina reports nothing a second
    // time.
    sink_ = nullptr;
}

}  // namespace platform::etapas
