// Cost per sample of the time and modulation effects, each run block by
// block as an insert slot runs it (48 kHz, blocks of 64, stereo noise in,
// no modulation inputs). The "ns_per_sample" counter is the time per
// rendered stereo frame.

#include "effects/Chorus.h"
#include "effects/DattorroCore.h"
#include "effects/Delay.h"
#include "effects/Flanger.h"
#include "effects/OctaverDelay.h"
#include "effects/FlangerBelLite.h"
#include "effects/Juno6Chorus.h"
#include "effects/Phaser.h"
#include "effects/PhaserFilter.h"
#include "effects/Reverb.h"
#include "effects/SpaceEchoLite.h"
#include "effects/StereoPan.h"
#include "effects/SuperUnison.h"
#include "framework/ModuleContainer.h"
#include "primitives/DelayLine.h"

#include "DspBenchRig.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using namespace Quilvane::dsp;

constexpr std::uint32_t kBlock = 64;
constexpr float kRate = 48000.0f;

/** Sets plain values on a unit module or a container. */
void SetValue(Module& module, std::uint32_t index, float value)
{
    if (auto* unit = dynamic_cast<UnitModule*>(&module))
        unit->SetParameterValue(index, value);
    else if (auto* container = dynamic_cast<ModuleContainerBase*>(&module))
        container->SetParameterValue(index, value);
}

void RunEffect(benchmark::State& state, Module& module, const std::vector<std::pair<std::uint32_t, float>>& values)
{
    for (const auto& [index, value] : values)
        SetValue(module, index, value);
    module.Prepare(kBlock, kRate);
    // Audio on the first two inputs (one noise sequence), every other input absent.
    dspbench::Rig rig(module.numInputs, module.numOutputs, kBlock);
    std::uint32_t seed = 0x1234567u;
    for (std::uint32_t c = 0; c < 2 && c < module.numInputs; ++c)
        seed = dspbench::FillNoise(rig.Input(c), kBlock, seed);
    rig.LeaveInputsAbsentFrom(2);
    for (auto _ : state)
    {
        RunModule(module, rig.context);
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_sample"] = dspbench::NanosecondsPer(double(state.iterations() * kBlock));
}

void BM_DelayLineInterpolatedRead(benchmark::State& state)
{
    DelayLine line;
    line.Resize(48000);
    float x = 0.1f;
    float d = 1000.25f;
    for (auto _ : state)
    {
        for (std::uint32_t i = 0; i < kBlock; ++i)
        {
            const std::int32_t whole = std::int32_t(d);
            x = line.ReadInterpolated(whole, d - float(whole)) * 0.5f + 0.1f;
            line.Write(x);
            d += 0.01f;
            if (d > 40000.0f)
                d = 1000.25f;
        }
        benchmark::DoNotOptimize(x);
    }
    state.counters["ns_per_sample"] = dspbench::NanosecondsPer(double(state.iterations() * kBlock));
}
BENCHMARK(BM_DelayLineInterpolatedRead);

void BM_Delay(benchmark::State& state)
{
    Delay delay("Delay");
    RunEffect(state, delay, {{Delay::kDelayTimeMs, 350.0f}, {Delay::kFeedback, 0.5f}, {Delay::kWet, 0.5f}});
}
BENCHMARK(BM_Delay);

void BM_DelayPingPong(benchmark::State& state)
{
    Delay delay("Delay");
    RunEffect(state, delay,
              {{Delay::kDelayTimeMs, 350.0f},
               {Delay::kFeedback, 0.5f},
               {Delay::kStereoMode, 1.0f},
               {Delay::kStereoWidthPP, 1.0f}});
}
BENCHMARK(BM_DelayPingPong);

void BM_Chorus(benchmark::State& state)
{
    Chorus chorus("Chorus");
    RunEffect(state, chorus,
              {{Chorus::kVoices, float(state.range(0))},
               {Chorus::kStereoMode, 1.0f},
               {Chorus::kLPFOn, 1.0f},
               {Chorus::kHPFOn, 1.0f},
               {Chorus::kFeedback, 0.3f}});
}
BENCHMARK(BM_Chorus)->Arg(1)->Arg(3);

void BM_Flanger(benchmark::State& state)
{
    Flanger flanger;
    RunEffect(state, flanger,
              {{Chorus::kDryWet, 0.5f},
               {Chorus::kLPFfc, 12000.0f},
               {Chorus::kFeedback, 0.5f},
               {Flanger::kMinDelay, 0.5f},
               {Flanger::kDepthFlanger, 1.0f}});
}
BENCHMARK(BM_Flanger);

void BM_Phaser(benchmark::State& state)
{
    Phaser phaser;
    RunEffect(state, phaser,
              {{Phaser::kGain, 1.0f},
               {Phaser::kNPoles, float(state.range(0))},
               {Phaser::kFeedback, 0.5f},
               {Phaser::kLFOAmount, 0.5f},
               {Phaser::kStereo, 90.0f}});
}
BENCHMARK(BM_Phaser)->Arg(4)->Arg(12);

void BM_OctaverDelay(benchmark::State& state)
{
    OctaverDelay octaver("OctaverDelay");
    RunEffect(state, octaver,
              {{OctaverDelay::kMode, float(state.range(0))},
               {OctaverDelay::kPitchShift, 12.0f},
               {OctaverDelay::kFeedback, 0.5f},
               {OctaverDelay::kDelayTimeMs, 300.0f},
               {OctaverDelay::kDryWet, 0.5f},
               {OctaverDelay::kDetune, 0.0f},
               {OctaverDelay::kDelayOffset, 0.0f}});
}
BENCHMARK(BM_OctaverDelay)->Arg(0)->Arg(1);

void BM_PlateReverbCore(benchmark::State& state)
{
    DattorroCore core;
    RunEffect(state, core, {{DattorroCore::kDecay, 0.8f}});
}
BENCHMARK(BM_PlateReverbCore);

void BM_Reverb(benchmark::State& state)
{
    Reverb reverb;
    RunEffect(state, reverb, {{DattorroCore::kDecay, 0.8f}});
}
BENCHMARK(BM_Reverb);

void BM_TapeEcho(benchmark::State& state)
{
    SpaceEchoLite tape("SpaceEchoLite");
    RunEffect(state, tape,
              {{SpaceEchoLite::kDelayTime, 300.0f},
               {SpaceEchoLite::kIntensity, 0.7f},
               {SpaceEchoLite::kDryWet, 0.5f},
               {SpaceEchoLite::kDelayType, float(state.range(0))}});
}
BENCHMARK(BM_TapeEcho)->Arg(0)->Arg(1);

void BM_FlangerBelLite(benchmark::State& state)
{
    FlangerBelLite flanger;
    RunEffect(state, flanger,
              {{FlangerBelLite::kMixWet, 0.7f}, {FlangerBelLite::kRegen, 0.5f}, {FlangerBelLite::kAutoDepth, 3.0f}});
}
BENCHMARK(BM_FlangerBelLite);

void BM_JunoChorus(benchmark::State& state)
{
    Juno6Chorus juno(true, 512);
    RunEffect(state, juno, {{Juno6Chorus::kModeSelector, float(state.range(0))}, {Juno6Chorus::kNoiseGaindB, 0.0f}});
}
BENCHMARK(BM_JunoChorus)->Arg(0)->Arg(2);

void BM_SuperUnison(benchmark::State& state)
{
    SuperUnison unison("SuperUnison");
    RunEffect(state, unison, {{SuperUnison::kVoices, float(state.range(0))}});
}
BENCHMARK(BM_SuperUnison)->Arg(1)->Arg(8);

void BM_StereoPan(benchmark::State& state)
{
    StereoPan pan;
    RunEffect(state, pan,
              {{StereoPan::kAmount, 0.8f}, {StereoPan::kPanMode, 1.0f}, {StereoPan::kLoMono, float(state.range(0))}});
}
BENCHMARK(BM_StereoPan)->Arg(0)->Arg(1);

void BM_PhaserFilter(benchmark::State& state)
{
    PhaserFilter filter;
    RunEffect(state, filter,
              {{PhaserFilter::kNPoles, 12.0f}, {PhaserFilter::kStereo, 1.0f}, {PhaserFilter::kFeedback, 0.5f}});
}
BENCHMARK(BM_PhaserFilter);
} // namespace
