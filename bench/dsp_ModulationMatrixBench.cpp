// Cost of the modulation matrix's block pass with 16 voices and all 30
// sources routed and changing every block.

#include "modsystem/PolyModulations.h"

#include "DspBenchRig.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
using Quilvane::dsp::PolyModulations;

/** `perSource` destinations per source (spread over all 172), with curves on
    every other route; every voice active, every source marked changed. */
void MatrixBlock(benchmark::State& state)
{
    const auto perSource = static_cast<std::uint32_t>(state.range(0));
    PolyModulations matrix;
    matrix.PrepareImpl(64, 48000.0f);
    for (std::uint32_t v = 0; v < 16; ++v)
        matrix.ActivateVoice(v);
    matrix.SetCurrentVoice(0);
    for (std::uint32_t s = 0; s < 30; ++s)
        for (std::uint32_t i = 0; i < perSource; ++i)
        {
            const std::uint32_t d = (s * 7 + i * 173 / perSource) % 172;
            matrix.SetParameterValue(d * 30 + s, 0.01f * float(s + 1));
            if ((i & 1) != 0)
                matrix.SetParameterValue(2 * 30 * 172 + d * 30 + s, 4.0f);
        }
    Quilvane::dsp::ProcessContext context;
    context.frameCount = 64;
    float phase = 0.0f;
    for (auto _ : state)
    {
        phase += 0.01f;
        for (std::uint32_t s = 0; s < 30; ++s)
        {
            *matrix.GetSourceBuffer(s) = phase;
            for (std::uint32_t v = 0; v < 16; ++v)
                *matrix.GetVoiceSourceBuffer(v, s) = phase * float(v);
            matrix.MarkSourceChanged(s);
        }
        matrix.AudioPass(context);
        benchmark::DoNotOptimize(*matrix.GetVoiceDestinationBuffer(15, 171));
    }
    state.counters["ns_per_block"] = dspbench::TimePer(double(state.iterations()));
    state.counters["ns_per_sample_64"] = dspbench::TimePer(double(state.iterations()) * 64.0);
}
BENCHMARK(MatrixBlock)->Arg(6)->Arg(30)->Arg(172);
} // namespace
