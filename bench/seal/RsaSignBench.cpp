// The reference rate of everything that seals: RSA-2048 SHA-256 signatures with the SAT's test
// key over a text as long as a payroll original string, through OpenSSL's EVP interface.
#include <benchmark/benchmark.h>

#include <QString>

#include "platform/PkiKey.h"
#include "platform/PkiSign.h"

namespace {

namespace pki = platform::pki;

// About the length of the original string of a payroll receipt with a dozen lines.
constexpr int kLargoCadena = 1800;

void BM_RsaSign(benchmark::State& state) {
    const auto llave =
        pki::readPrivateKeyFile(QStringLiteral(VELSARIO_TEST_DATA_DIR "/sat/csd/EKU9003173C9.key"),
                                QStringLiteral("12345678a"));
    if (!llave) {
        state.SkipWithError("the SAT test key cannot be read");
        return;
    }
    QByteArray texto;
    for (int i = 0; texto.size() < kLargoCadena; ++i)
        texto += QByteArray("|") + QByteArray::number(i * 7919 % 100000) + ".00";
    texto.resize(kLargoCadena);
    for (auto _ : state) {
        texto[0] = static_cast<char>('0' + state.iterations() % 10);
        auto firma = pki::signSha256(*llave, texto);
        benchmark::DoNotOptimize(firma);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RsaSign)->Unit(benchmark::kMicrosecond);
// Of the wall clock, beside the runs measured so.
BENCHMARK(BM_RsaSign)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
