// Cost of the sample/granular and the harmonic oscillators per sample and per
// unison voice, in 128-frame blocks at 48 kHz: sample playback (1 and 8
// unison voices), the grain engine at its densest (250 grains per second,
// one-second grains, 256 grains per voice, left/right pairs; 1 and 8 voices),
// and the harmonic engine with 512 partials (a low note, so that every
// partial is below 16 kHz and summed) without and with frequency modulation.
// The "per_voice_sample" counter (seconds) is the figure to compare.

#include "framework/AlignedAllocator.h"
#include "framework/Module.h"
#include "oscillators/HarmonicOsc.h"
#include "oscillators/SampleGranularOsc.h"
#include "samples/SmartSampleData.h"

#include "DspBenchRig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using namespace Quilvane::dsp;

constexpr std::uint32_t kBlock = 128;
constexpr float kRate = 48000.0f;

/** Output buffers with the engine's leading marker float. */
struct Outputs
{
    std::vector<AlignedFloatVector> storage = std::vector<AlignedFloatVector>(3, AlignedFloatVector(kBlock + 4));
    float* table[3] = {storage[0].data() + 4, storage[1].data() + 4, storage[2].data() + 4};
};

/** Prepares a module, runs `warmup` blocks, then times one block per
    iteration; sets the per-sample counter for `voices` voices. */
template <class M>
void TimeBlocks(benchmark::State& state, M& module, std::uint32_t warmup, const std::function<double()>& voices)
{
    module.Prepare(kBlock, kRate);
    Outputs outputs;
    ProcessContext context;
    context.outputs = outputs.table;
    context.outputCount = 3;
    context.frameCount = kBlock;
    for (std::uint32_t i = 0; i < warmup; ++i)
        RunModule(module, context);
    for (auto _ : state)
    {
        RunModule(module, context);
        benchmark::DoNotOptimize(outputs.table[0][kBlock - 1]);
    }
    const double samples = double(state.iterations()) * kBlock * voices();
    state.counters["per_voice_sample"] = dspbench::TimePer(samples);
}

/** Ten seconds of a 220 Hz saw with some noise, mono. */
const SmartSampleData& BenchSample()
{
    static const SmartSampleData sample = [] {
        std::vector<float> x(480000);
        std::uint32_t state = 1234567;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const double phase = std::fmod(220.0 * double(i) / kRate, 1.0);
            x[i] = static_cast<float>(2.0 * phase - 1.0 + 0.05 * (double(state) / 4294967296.0 - 0.5));
        }
        return SmartSampleData(x, Quilvane::SF_INSTRUMENT{}, kRate);
    }();
    return sample;
}

void RunSample(benchmark::State& state)
{
    const std::uint32_t voices = static_cast<std::uint32_t>(state.range(0));
    const bool granular = state.range(1) != 0;
    auto osc = std::make_unique<SampleGranularOsc>();
    using O = SampleGranularOsc;
    osc->SetSlotSample(&BenchSample(), 0);
    osc->SetParameter(O::Position(O::kSlotLoopOn), 1.0f);
    osc->SetParameter(O::Position(O::kSlotLoopStart), 0.1f);
    osc->SetParameter(O::Position(O::kSlotLoopStop), 0.9f);
    osc->SetParameter(O::Position(O::kSlotCrossFade), 0.2f);
    if (voices > 1)
    {
        osc->SetParameter(O::Position(O::kFXOn), 1.0f);
        osc->SetParameterValue(O::Position(O::kFXType), 1.0f);
        osc->SetParameterValue(Unison::kVoices, float(voices));
    }
    if (granular)
    {
        osc->SetParameter(O::Position(O::kGranularOn), 1.0f);
        osc->SetParameterValue(O::Position(O::kGrainSizeAbsolute), 1000.0f);
        osc->SetParameterValue(8 + IGenerator::kRateUnSynced, 250.0f);
        osc->SetParameterValue(O::Position(O::kSpeed), 1.0f);
        osc->SetParameterValue(O::Position(O::kEnvelope), 3.0f);
    }
    // Two seconds first, so that the grain pools are full.
    TimeBlocks(state, *osc, 750, [&] { return double(std::max<std::uint32_t>(1, osc->Child<0>().activeVoices)); });
    const std::uint32_t active = std::max<std::uint32_t>(1, osc->Child<0>().activeVoices);
    state.counters["voices"] = double(active);
    state.counters["grains_voice0"] = double(osc->LiveGrains(0));
}

void RunHarmonic(benchmark::State& state)
{
    const bool modulated = state.range(0) != 0;
    auto osc = std::make_unique<HarmonicOsc>();
    using H = HarmonicOsc;
    osc->SetParameterValue(H::kKeyTrack, 1.0f);
    osc->SetParameterValue(H::kFreq, 30.0f);
    osc->SetParameterValue(H::kCoarse, 0.0f);
    osc->SetParameterValue(H::kFine, 0.0f);
    osc->SetParameterValue(H::kRatio, 1.0f);
    osc->SetParameterValue(H::kVolume, 0.0f);
    osc->SetParameterValue(H::kTilt, 0.0f);
    osc->SetParameterValue(H::kFormSection, 0.0f);
    osc->SetParameterValue(H::kLimit, 6.0f);
    osc->SetParameterValue(H::kHarmNb, 512.0f);
    osc->SetParameter(H::kOddEven, 0.5f);
    if (modulated)
    {
        osc->SetParameterValue(H::kFM, 0.2f);
        osc->SetParameterValue(H::kModOscFine, 0.0f);
        osc->SetParameter(H::kModOscCoarse, 0.5f);
    }
    TimeBlocks(state, *osc, 10, [] { return 1.0; });
    state.counters["partials"] = double(osc->PartialCount());
    state.counters["summed"] = double(std::min(osc->PartialCount() + 10, osc->RenderCount()));
}
} // namespace

BENCHMARK(RunSample)->ArgNames({"voices", "granular"})->Args({1, 0})->Args({8, 0})->Args({1, 1})->Args({8, 1});
BENCHMARK(RunHarmonic)->ArgNames({"fm"})->Arg(0)->Arg(1);
