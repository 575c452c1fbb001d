// Cost per sample of the band-limited oscillator modules, the noise colours,
// the post filter and the modulation oscillator, rendered in 128-frame
// blocks at 48 kHz. The "per_sample" counter (seconds, printed with an SI
// prefix) is the figure to compare.

#include "framework/AlignedAllocator.h"
#include "framework/Module.h"
#include "framework/UnitModule.h"
#include "primitives/ModOsc.h"
#include "primitives/NoiseGenerator.h"
#include "primitives/PolyBlepPhaseGenBase.h"
#include "primitives/PolyBlepPostFilter.h"
#include "primitives/PolyBlepSawBase.h"
#include "primitives/PolyBlepSineBase.h"
#include "primitives/PolyBlepSquareBase.h"
#include "primitives/PolyBlepTriangleBase.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace Quilvane::dsp;

constexpr std::uint32_t kBlock = 128;
constexpr std::uint32_t kBlocks = 64;
constexpr float kRate = 48000.0f;

/** Channels of kBlock x kBlocks frames, each with a live marker before it. */
struct Channels
{
    explicit Channels(std::size_t count) : storage(count, AlignedFloatVector(kBlock * kBlocks + 4, 0.0f))
    {
        for (auto& channel : storage)
            channel[3] = kLiveMarker;
    }
    float* At(std::size_t channel, std::uint32_t block) { return storage[channel].data() + 4 + block * kBlock; }
    std::vector<AlignedFloatVector> storage;
};

ProcessContext BlockContext(float** in, std::uint32_t inCount, float** out, std::uint32_t outCount)
{
    ProcessContext context;
    context.inputs = in;
    context.inputCount = inCount;
    context.outputs = out;
    context.outputCount = outCount;
    context.frameCount = kBlock;
    return context;
}

/** Renders the whole length of a module with `inCount` inputs from `in`
    into `out`, block by block. */
void RenderAll(Module& module, Channels* in, std::uint32_t inCount, Channels& out)
{
    std::vector<float*> inputs(inCount);
    std::vector<float*> outputs(out.storage.size());
    for (std::uint32_t b = 0; b < kBlocks; ++b)
    {
        for (std::uint32_t c = 0; c < inCount; ++c)
            inputs[c] = in->At(c, b);
        for (std::size_t c = 0; c < outputs.size(); ++c)
            outputs[c] = out.At(c, b);
        RunModule(module, BlockContext(inputs.data(), inCount, outputs.data(), std::uint32_t(outputs.size())));
    }
}

/** How a waveform's phase stream is made. */
enum class Drive
{
    kSteady,
    kFm,
    kSync
};

/** The timing stream (and a width channel) that a waveform module reads. */
Channels MakeStream(Drive drive)
{
    Channels stream(6);
    PolyBlepPhaseGenBase<true> master("PolyBlepPhaseGen");
    PolyBlepPhaseGenBase<true> slave("PolyBlepPhaseGen");
    for (auto* gen : {&master, &slave})
    {
        gen->Prepare(kBlock, kRate);
        gen->SetParameterValue(0, 1.0f);
    }
    master.SetParameterValue(PolyBlepPhaseGenBase<true>::kFrequency, drive == Drive::kSync ? 220.0f : 440.0f);
    master.SetParameterValue(PolyBlepPhaseGenBase<true>::kHSMaster, 1.0f);
    Channels masterOut(5);
    Channels fm(4);
    for (std::uint32_t n = 0; n < kBlock * kBlocks; ++n)
    {
        fm.At(3, 0)[n] = 300.0f * std::sin(2.0f * 3.14159265f * 5.0f * float(n) / kRate);
        stream.At(5, 0)[n] = 0.5f + 0.4f * std::sin(2.0f * 3.14159265f * 2.0f * float(n) / kRate);
    }
    if (drive == Drive::kFm)
        master.SetParameterValue(PolyBlepPhaseGenBase<true>::kFMOn, 1.0f);
    RenderAll(master, &fm, 4, masterOut);
    if (drive != Drive::kSync)
    {
        for (std::size_t c = 0; c < 5; ++c)
            stream.storage[c] = masterOut.storage[c];
        return stream;
    }
    slave.SetParameterValue(PolyBlepPhaseGenBase<true>::kFrequency, 570.0f);
    slave.SetParameterValue(PolyBlepPhaseGenBase<true>::kHSSlave, 1.0f);
    Channels syncIn(4);
    for (std::size_t c = 0; c < 3; ++c)
        syncIn.storage[c] = masterOut.storage[c + 2];
    Channels slaveOut(5);
    RenderAll(slave, &syncIn, 4, slaveOut);
    for (std::size_t c = 0; c < 5; ++c)
        stream.storage[c] = slaveOut.storage[c];
    return stream;
}

/** Times one module over the prepared input channels, one block per
    iteration, and reports nanoseconds per sample. */
void TimeModule(benchmark::State& state, Module& module, Channels* in, std::uint32_t inCount, std::uint32_t outCount)
{
    Channels out(outCount);
    std::vector<float*> inputs(inCount);
    std::vector<float*> outputs(outCount);
    std::uint32_t block = 0;
    for (auto _ : state)
    {
        for (std::uint32_t c = 0; c < inCount; ++c)
            inputs[c] = in->At(c, block);
        for (std::uint32_t c = 0; c < outCount; ++c)
            outputs[c] = out.At(c, block);
        RunModule(module, BlockContext(inputs.data(), inCount, outputs.data(), outCount));
        benchmark::DoNotOptimize(outputs[0][kBlock - 1]);
        block = (block + 1) % kBlocks;
    }
    // Seconds per sample, printed with its SI prefix (n for nanoseconds).
    state.counters["per_sample"] =
        benchmark::Counter(double(kBlock), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** A waveform with its switches: anti-aliasing, per-sample increment,
    sync and pulse-width modulation. */
template <class Wave>
void Waveform(benchmark::State& state, Drive drive, bool antiAlias, bool widthModulation)
{
    Channels stream = MakeStream(drive);
    Wave wave("Wave");
    wave.Prepare(kBlock, kRate);
    wave.SetParameterValue(0, 1.0f);
    wave.SetParameterValue(1, drive == Drive::kSync ? 1.0f : 0.0f);
    wave.SetParameterValue(3, antiAlias ? 1.0f : 0.0f);
    if (wave.GetNumParameters() == 7)
    {
        wave.SetParameterValue(4, 0.5f);
        wave.SetParameterValue(5, widthModulation ? 1.0f : 0.0f);
    }
    wave.SetParameterValue(wave.GetNumParameters() - 1, drive == Drive::kFm ? 1.0f : 0.0f);
    TimeModule(state, wave, &stream, wave.numInputs, 1);
}

void Saw(benchmark::State& state, Drive drive, bool antiAlias)
{
    Waveform<PolyBlepSawBase<true>>(state, drive, antiAlias, false);
}
void Sine(benchmark::State& state, Drive drive, bool antiAlias)
{
    Waveform<PolyBlepSineBase<true>>(state, drive, antiAlias, false);
}
void Square(benchmark::State& state, Drive drive, bool antiAlias, bool widthModulation)
{
    Waveform<PolyBlepSquareBase<true>>(state, drive, antiAlias, widthModulation);
}
void Triangle(benchmark::State& state, Drive drive, bool antiAlias, bool widthModulation)
{
    Waveform<PolyBlepTriangleBase<true>>(state, drive, antiAlias, widthModulation);
}

void PhaseGen(benchmark::State& state, bool master)
{
    PolyBlepPhaseGenBase<true> gen("PolyBlepPhaseGen");
    gen.Prepare(kBlock, kRate);
    gen.SetParameterValue(0, 1.0f);
    gen.SetParameterValue(PolyBlepPhaseGenBase<true>::kFrequency, 440.0f);
    gen.SetParameterValue(PolyBlepPhaseGenBase<true>::kHSMaster, master ? 1.0f : 0.0f);
    Channels none(4);
    TimeModule(state, gen, &none, 4, 5);
}

void Noise(benchmark::State& state, int type)
{
    NoiseGenerator noise(12345u);
    noise.Prepare(kBlock, kRate);
    noise.SetParameterValue(NoiseGenerator::kNoiseType, float(type));
    noise.SetParameterValue(NoiseGenerator::kNoiseColor, 0.6f);
    TimeModule(state, noise, nullptr, 0, 1);
}

void PostFilter(benchmark::State& state)
{
    Channels stream = MakeStream(Drive::kSteady);
    PolyBlepPostFilter filter("PolyBlepPostFilter");
    filter.Prepare(kBlock, kRate);
    filter.SetParameterValue(0, 1.0f);
    TimeModule(state, filter, &stream, 1, 1);
}

void ModOscShape(benchmark::State& state, int waveform)
{
    ModOsc osc("ModOsc");
    osc.Prepare(kBlock, kRate);
    osc.SetParameterValue(ModOsc::kFreq, 440.0f);
    osc.SetParameterValue(ModOsc::kWaveform, float(waveform));
    TimeModule(state, osc, nullptr, 0, 3);
}
} // namespace

BENCHMARK_CAPTURE(PhaseGen, free_running, false);
BENCHMARK_CAPTURE(PhaseGen, master, true);

BENCHMARK_CAPTURE(Saw, saw_naive, Drive::kSteady, false);
BENCHMARK_CAPTURE(Saw, saw_aa, Drive::kSteady, true);
BENCHMARK_CAPTURE(Saw, saw_aa_fm, Drive::kFm, true);
BENCHMARK_CAPTURE(Saw, saw_aa_sync, Drive::kSync, true);
BENCHMARK_CAPTURE(Sine, sine, Drive::kSteady, true);
BENCHMARK_CAPTURE(Sine, sine_aa_sync, Drive::kSync, true);
BENCHMARK_CAPTURE(Square, square_naive, Drive::kSteady, false, false);
BENCHMARK_CAPTURE(Square, square_aa, Drive::kSteady, true, false);
BENCHMARK_CAPTURE(Square, square_aa_pwm, Drive::kSteady, true, true);
BENCHMARK_CAPTURE(Square, square_aa_fm, Drive::kFm, true, false);
BENCHMARK_CAPTURE(Square, square_aa_sync, Drive::kSync, true, false);
BENCHMARK_CAPTURE(Triangle, triangle_naive, Drive::kSteady, false, false);
BENCHMARK_CAPTURE(Triangle, triangle_aa, Drive::kSteady, true, false);
BENCHMARK_CAPTURE(Triangle, triangle_aa_pwm, Drive::kSteady, true, true);
BENCHMARK_CAPTURE(Triangle, triangle_aa_fm, Drive::kFm, true, false);
BENCHMARK_CAPTURE(Triangle, triangle_aa_sync, Drive::kSync, true, false);

BENCHMARK_CAPTURE(Noise, violet, 0);
BENCHMARK_CAPTURE(Noise, white, 1);
BENCHMARK_CAPTURE(Noise, pink, 2);
BENCHMARK_CAPTURE(Noise, brown, 3);
BENCHMARK_CAPTURE(Noise, pink_integrated, 4);
BENCHMARK_CAPTURE(Noise, morph, 5);

BENCHMARK(PostFilter);

BENCHMARK_CAPTURE(ModOscShape, sine, 0);
BENCHMARK_CAPTURE(ModOscShape, triangle, 1);
BENCHMARK_CAPTURE(ModOscShape, falling_saw, 2);
BENCHMARK_CAPTURE(ModOscShape, square, 4);
BENCHMARK_CAPTURE(ModOscShape, pink_noise, 7);
