#pragma once
// What the engine's module benchmarks share: channel buffers and a process
// context to run a module block by block, the noise they feed it, the run of
// a unison oscillator, and the counters that turn the measured time into a
// time per sample.

#include "framework/AlignedAllocator.h"
#include "framework/Module.h"
#include "framework/ProcessContext.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dspbench
{
/** xorshift noise in -0.5 .. 0.5 from `seed`; answers the generator's state
    after the last sample, to carry the sequence on into another buffer. */
inline std::uint32_t FillNoise(float* x, std::size_t n, std::uint32_t seed)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        x[i] = float(seed) * 2.3283064e-10f - 0.5f;
    }
    return seed;
}

/** `inputs` input channels then `outputs` output channels of `frames` silent
    frames, each behind a leading marker of four floats as the engine lays out
    its blocks, and a context over them. */
class Rig
{
public:
    Rig(std::uint32_t inputs, std::uint32_t outputs, std::uint32_t frames)
        : mStorage((inputs + outputs) * (frames + 4), 0.0f), mTable(inputs + outputs, nullptr)
    {
        for (std::uint32_t c = 0; c < inputs + outputs; ++c)
            mTable[c] = mStorage.data() + c * (frames + 4) + 4;
        context.inputs = mTable.data();
        context.inputCount = inputs;
        context.outputs = mTable.data() + inputs;
        context.outputCount = outputs;
        context.frameCount = frames;
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    /** Input channel `c` (null once left absent). */
    float* Input(std::uint32_t c) const { return mTable[c]; }
    /** Leaves the inputs from `first` on absent, as a slot leaves the
        modulation inputs nothing drives. */
    void LeaveInputsAbsentFrom(std::uint32_t first)
    {
        for (std::uint32_t c = first; c < context.inputCount; ++c)
            mTable[c] = nullptr;
    }

    Quilvane::dsp::ProcessContext context;

private:
    Quilvane::dsp::AlignedFloatVector mStorage;
    std::vector<float*> mTable;
};

/** A counter of the time per one of `count` things done per run:
    per iteration when `count` is the whole run's count. */
inline benchmark::Counter TimePer(double count)
{
    return benchmark::Counter(count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** The same in nanoseconds per thing, counted in thousands. */
inline benchmark::Counter NanosecondsPer(double count)
{
    return benchmark::Counter(count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                              benchmark::Counter::kIs1000);
}

/** Runs a prepared unison oscillator (three outputs of `frames`) block after
    block; reports the time per sample and unison voice ("per_voice_sample")
    and the voice count. Answers the samples rendered. */
template <class TOscillator>
double RunUnisonOscillator(benchmark::State& state, TOscillator& osc, std::uint32_t frames)
{
    std::vector<Quilvane::dsp::AlignedFloatVector> outputs(3, Quilvane::dsp::AlignedFloatVector(frames + 4, 0.0f));
    float* outTable[3] = {outputs[0].data() + 4, outputs[1].data() + 4, outputs[2].data() + 4};
    Quilvane::dsp::ProcessContext context;
    context.outputs = outTable;
    context.outputCount = 3;
    context.frameCount = frames;
    for (auto _ : state)
    {
        Quilvane::dsp::RunModule(osc, context);
        benchmark::DoNotOptimize(outTable[0][frames - 1]);
    }
    const double samples = double(state.iterations()) * frames;
    state.counters["per_voice_sample"] = TimePer(samples * osc.UnisonVoiceCount());
    state.counters["voices"] = double(osc.UnisonVoiceCount());
    return samples;
}
} // namespace dspbench
