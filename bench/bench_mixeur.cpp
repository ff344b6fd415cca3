// The integrated metronome's work for one buffer of its stream: 20 ms of 48 kHz stereo floats,
// as Qt's PulseAudio output asks for them, with the program's click on every tick. With a tick
// of 10 ms, three clicks overlap in every buffer.

#include "sound/mixeurclics.h"
#include "sound/sonclic.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_Produire(benchmark::State &state)
{
    const auto clic = LireSonClic(QStringLiteral(SON_METRONOME));
    if (!clic) {
        state.SkipWithError("the click cannot be read");
        return;
    }
    const CalendrierClics calendrier({int(state.range(0)), 1, 4}, 48000);
    SonClic stereo = AdapterSonClic(*clic, 48000, 2);
    MixeurClics mixeur(calendrier, std::move(stereo), {0.5f, 1.0f}, QAudioFormat::Float);
    std::vector<char> tampon(std::size_t(960 * mixeur.OctetsParTrame()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(mixeur.Produire(tampon.data(), qint64(tampon.size())));
        benchmark::ClobberMemory();
    }
    state.counters["tampons_par_s"]
            = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_Produire)->ArgName("tic_ms")->Arg(250)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
