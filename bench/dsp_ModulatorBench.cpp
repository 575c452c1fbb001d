// Cost per sample of the modulation sources: the LFO in its waveforms and
// options, the envelope in each of its stages, the Turing sequence and the
// grain clock, each run block by block as a parent runs them (48 kHz, blocks
// of 64). The "per_sample" counter is the time per rendered sample.

#include "framework/AlignedAllocator.h"
#include "framework/Module.h"
#include "framework/ProcessContext.h"
#include "modsources/DADSR.h"
#include "modsources/GranularPhaseHelper.h"
#include "modsources/LFO.h"
#include "modsources/Turing.h"

#include "DspBenchRig.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
using namespace Quilvane;

constexpr std::uint32_t kBlock = 64;
constexpr float kRate = 48000.0f;

/** Silent channel buffers of one block and a context over them. */
class Rig : public dspbench::Rig
{
public:
    Rig(std::uint32_t inputs, std::uint32_t outputs) : dspbench::Rig(inputs, outputs, kBlock) {}
};

/** Runs the module block after block and reports the time per sample. */
void RunBlocks(benchmark::State& state, dsp::Module& module, Rig& rig)
{
    for (auto _ : state)
    {
        dsp::RunModule(module, rig.context);
        benchmark::DoNotOptimize(rig.context.outputCount > 0 ? rig.context.outputs[0][0] : 0.0f);
        benchmark::ClobberMemory();
    }
    state.counters["per_sample"] =
        benchmark::Counter(double(kBlock), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LFO(benchmark::State& state)
{
    dsp::LFO lfo("LFO", 1);
    lfo.Prepare(kBlock, kRate);
    lfo.SetParameterValue(dsp::LFO::kMode, 1.0f);
    lfo.SetParameterValue(dsp::LFO::kRateUnSynced, 3.0f);
    lfo.SetParameterValue(dsp::LFO::kWaveform, float(state.range(0)));
    if (state.range(1) != 0)
    {
        // Stereo, smoothed, fading in slowly enough to fade throughout.
        lfo.SetParameter(dsp::LFO::kStereo, 1.0f);
        lfo.SetParameterValue(dsp::LFO::kStereoSpread, 90.0f);
        lfo.SetParameterValue(dsp::LFO::kSmooth, 0.01f);
        lfo.SetParameterValue(dsp::LFO::kFade, 1000.0f);
    }
    if (state.range(2) != 0)
        lfo.SetParameter(dsp::LFO::kControlRate, 1.0f);
    Rig rig(3, 2);
    RunBlocks(state, lfo, rig);
}
// Arguments: waveform (0 sine, 1 triangle, 3 saw, 5 sample and hold),
// stereo with smoothing and fade, control rate.
BENCHMARK(BM_LFO)
    ->ArgNames({"wave", "stereo_smooth_fade", "control_rate"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({3, 0, 0})
    ->Args({5, 0, 0})
    ->Args({0, 1, 0})
    ->Args({0, 0, 1});

/** The envelope held in one stage for the whole run (times of 1000 s). */
void BM_DADSR(benchmark::State& state)
{
    const auto stage = dsp::ADSR::Stage(state.range(0));
    dsp::DADSR envelope("ADSR");
    envelope.SetParameter(dsp::DADSR::kControlRate, state.range(1) != 0 ? 1.0f : 0.0f);
    envelope.SetParameterValue(dsp::DADSR::kAttack, stage == dsp::ADSR::Stage::Attack ? 1000.0f : 0.0f);
    envelope.SetParameterValue(dsp::DADSR::kAttackCurve, -5.0f);
    envelope.SetParameterValue(dsp::DADSR::kDecay, stage == dsp::ADSR::Stage::Decay ? 1000.0f : 0.0f);
    envelope.SetParameterValue(dsp::DADSR::kDecayCurve, 4.0f);
    envelope.SetParameterValue(dsp::DADSR::kSustain, 0.6f);
    envelope.SetParameterValue(dsp::DADSR::kRelease, 1000.0f);
    envelope.Prepare(kBlock, kRate);
    Rig rig(12, 1);
    envelope.SetParameter(dsp::DADSR::kDADSRGate, 1.0f);
    // Let the attack and decay of the other stages pass.
    for (int i = 0; i < 4; ++i)
        dsp::RunModule(envelope, rig.context);
    if (stage == dsp::ADSR::Stage::Release)
    {
        envelope.SetParameter(dsp::DADSR::kDADSRGate, 0.0f);
        dsp::RunModule(envelope, rig.context);
    }
    if (envelope.GetStage() != stage)
        state.SkipWithError("the envelope is not in the stage to measure");
    RunBlocks(state, envelope, rig);
}
BENCHMARK(BM_DADSR)
    ->ArgNames({"stage", "control_rate"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({4, 0})
    ->Args({1, 1});

void BM_Turing(benchmark::State& state)
{
    dsp::Turing turing("Turing", 1);
    turing.Prepare(kBlock, kRate);
    turing.SetParameterValue(dsp::Turing::kMode, 1.0f);
    turing.SetParameterValue(dsp::Turing::kRateUnSynced, 8.0f);
    turing.SetParameterValue(dsp::Turing::kBits, 16.0f);
    turing.SetParameter(dsp::Turing::kFlip, 0.2f);
    Rig rig(3, 1);
    RunBlocks(state, turing, rig);
}
BENCHMARK(BM_Turing);

void BM_GranularPhaseHelper(benchmark::State& state)
{
    dsp::GranularPhaseHelper helper;
    helper.Prepare(kBlock, kRate);
    if (state.range(0) != 0)
        helper.SetParameter(dsp::GranularPhaseHelper::kMidiSync, 1.0f);
    Rig rig(1, 0);
    RunBlocks(state, helper, rig);
}
BENCHMARK(BM_GranularPhaseHelper)->ArgName("synced")->Arg(0)->Arg(1);
} // namespace
