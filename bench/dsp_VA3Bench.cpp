// Cost of the virtual-analog oscillator per sample and per unison voice: a
// rising saw on oscillator 1 (the others silent), then all three oscillators
// with FM and noise, with 1 and with 8 unison voices, in 128-frame blocks at
// 48 kHz. The "per_voice_sample" counter (seconds, printed with an SI prefix)
// is the figure to compare.

#include "framework/AlignedAllocator.h"
#include "framework/Module.h"
#include "oscillators/VA3Osc.h"

#include "DspBenchRig.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using namespace Quilvane::dsp;

constexpr std::uint32_t kBlock = 128;
constexpr float kRate = 48000.0f;
constexpr std::uint32_t kExponential = 4;

std::uint32_t Pos(std::uint32_t own)
{
    return OscUnisonContainer::OwnPosition(own);
}

/** An oscillator with the synth engine's ranges and neutral tunings. */
std::unique_ptr<VA3Osc> MakeOsc(std::uint32_t voices, bool full)
{
    auto osc = std::make_unique<VA3Osc>("VA3Osc", 1234);
    osc->SetParamMapping(Pos(VA3Osc::kFMGain), kExponential, false, 0.0f, 1.0f, 4.0f, 0.5f);
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        osc->SetParamMapping(Pos(VA3Osc::kOsc1Volume + i), kExponential, false, -70.0f, 0.0f, -1.5f, 0.5f);
        osc->SetParameterValue(Pos(VA3Osc::kOsc1Range + i), 0.0f);
        osc->SetParameterValue(Pos(VA3Osc::kOsc1Volume + i), full || i == 0 ? 0.0f : -70.0f);
        osc->SetParameterValue(Pos(VA3Osc::kOsc1Wave + i), float(VA3Osc::kSawRising + i % 2));
    }
    osc->SetParamMapping(Pos(VA3Osc::kNoiseGain), kExponential, false, -70.0f, 0.0f, -1.5f, 0.5f);
    osc->SetParameterValue(Pos(VA3Osc::kNoiseGain), full ? -12.0f : -70.0f);
    osc->SetParameter(Pos(VA3Osc::kKeyTrack), 1.0f);
    osc->SetParameterValue(Pos(VA3Osc::kFreq), 440.0f);
    if (full)
    {
        osc->SetParameter(Pos(VA3Osc::kOsc1FM), 1.0f);
        osc->SetParameterValue(Pos(VA3Osc::kFMGain), 0.02f);
    }
    osc->SetParameterValue(Unison::kVoices, float(voices));
    osc->SetParameter(Unison::kDetune, 0.5f);
    osc->SetParameter(Unison::kStereo, 1.0f);
    osc->Prepare(kBlock, kRate);
    return osc;
}

void RunVA3(benchmark::State& state)
{
    const std::uint32_t voices = static_cast<std::uint32_t>(state.range(0));
    const bool full = state.range(1) != 0;
    std::unique_ptr<VA3Osc> osc = MakeOsc(voices, full);
    dspbench::RunUnisonOscillator(state, *osc, kBlock);
}
} // namespace

BENCHMARK(RunVA3)->ArgNames({"voices", "full"})->Args({1, 0})->Args({8, 0})->Args({1, 1})->Args({8, 1});
