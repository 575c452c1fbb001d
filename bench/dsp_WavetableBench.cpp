// Cost of the wavetable oscillator per sample and per unison voice: the
// built-in four-frame table morphed at 440 Hz, plain and with linear FM,
// phase distortion and folding, with 1 and with 8 unison voices, in 128-frame
// blocks at 48 kHz. The "per_voice_sample" counter (seconds, printed with an
// SI prefix) is the figure to compare. A second benchmark times the
// band-limiting of one frame into its nine levels.

#include "framework/AlignedAllocator.h"
#include "framework/Module.h"
#include "oscillators/WavetableOsc.h"
#include "synth/WavetableLoader.h"

#include "DspBenchRig.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using namespace Quilvane::dsp;
using Quilvane::ChromalyShared::WavetableLoader;

constexpr std::uint32_t kBlock = 128;
constexpr float kRate = 48000.0f;
constexpr std::uint32_t kLinear = 1;
constexpr std::uint32_t kExponential = 4;
constexpr std::uint32_t kHarmonic = 12;

std::uint32_t Pos(std::uint32_t own)
{
    return OscUnisonContainer::OwnPosition(own);
}

/** The built-in table, computed once. */
const std::vector<MipMapFrame>& Table()
{
    static WavetableLoader* loader = [] {
        auto* l = new WavetableLoader();
        l->Load();
        return l;
    }();
    return loader->mMipMaps;
}

/** An oscillator with the synth engine's ranges. */
std::unique_ptr<WTOsc> MakeOsc(std::uint32_t voices, bool full)
{
    auto osc = std::make_unique<WTOsc>(1234);
    osc->SetParamMapping(Pos(WTOsc::kCoarse), kLinear, false, -24.0f, 24.0f, 1.0f, 0.5f);
    osc->SetParameterValue(Pos(WTOsc::kCoarse), 0.0f);
    osc->SetParamMapping(Pos(WTOsc::kFreqCoeff), kHarmonic, false, 1.0f / 64.0f, 64.0f, 64.0f, 0.5f);
    osc->SetParameterValue(Pos(WTOsc::kFreqCoeff), 1.0f);
    osc->SetParamMapping(Pos(WTOsc::kFMAmount), kExponential, false, 0.0f, 1.0f, 4.0f, 0.5f);
    osc->SetParamMapping(Pos(WTOsc::kFold), kLinear, false, 0.0f, 6.0f, 1.0f, 0.5f);
    osc->SetParamMapping(Pos(WTOsc::kMainVolume), kExponential, false, -70.0f, 0.0f, -1.5f, 0.5f);
    osc->SetParameterValue(Pos(WTOsc::kMainVolume), 0.0f);
    osc->SetParamMapping(Pos(WTOsc::kModOscVolume), kExponential, false, -70.0f, 0.0f, -1.5f, 0.5f);
    osc->SetParameterValue(Pos(WTOsc::kModOscVolume), -70.0f);
    osc->SetParameter(Pos(WTOsc::kKeyTrack), 1.0f);
    osc->SetParameterValue(Pos(WTOsc::kFreq), 440.0f);
    osc->SetParameterValue(Pos(WTOsc::kMorph), 1.0f);
    osc->SetParameter(Pos(WTOsc::kFrameIndex), 0.4f);
    if (full)
    {
        osc->SetParameterValue(Pos(WTOsc::kModType), 0.0f);
        osc->SetParameterValue(Pos(WTOsc::kFMAmount), 0.1f);
        osc->SetParameter(Pos(WTOsc::kPhaseDist), 0.3f);
        osc->SetParameterValue(Pos(WTOsc::kFold), 1.5f);
    }
    osc->SetParameterValue(Unison::kVoices, float(voices));
    osc->SetParameter(Unison::kDetune, 0.5f);
    osc->SetParameter(Unison::kStereo, 1.0f);
    osc->SetWavetable(Table().data(), Table().data() + Table().size());
    osc->Prepare(kBlock, kRate);
    return osc;
}

void RunWavetableOsc(benchmark::State& state)
{
    const std::uint32_t voices = static_cast<std::uint32_t>(state.range(0));
    const bool full = state.range(1) != 0;
    std::unique_ptr<WTOsc> osc = MakeOsc(voices, full);
    const double samples = dspbench::RunUnisonOscillator(state, *osc, kBlock);
    state.counters["per_sample"] = dspbench::TimePer(samples);
}

void BandLimitOneFrame(benchmark::State& state)
{
    const MipMapFrame& source = Table()[1];
    MipMapFrame target;
    BandLimitFFTs ffts;
    PrepareBandLimitFFTs(ffts);
    for (auto _ : state)
    {
        BandLimitFrame(target, source.Level(0), ffts);
        benchmark::DoNotOptimize(target.Level(8)[0]);
    }
}
} // namespace

BENCHMARK(RunWavetableOsc)->ArgNames({"voices", "full"})->Args({1, 0})->Args({8, 0})->Args({1, 1})->Args({8, 1});
BENCHMARK(BandLimitOneFrame)->Unit(benchmark::kMicrosecond);
