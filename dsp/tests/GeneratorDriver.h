#pragma once
// Drives one generator block by block with a host transport (tempo, song
// position, playing) and constant modulation inputs, and keeps what its
// buffers held after every block: what the generator family's tests measure.

#include "ModuleHarness.h"

#include "framework/Module.h"
#include "framework/ProcessContext.h"
#include "modsources/IGenerator.h"

#include <cstdint>
#include <vector>

namespace generatortest
{
using Quilvane::dsp::IGenerator;
using Quilvane::dsp::ProcessContext;

/** Per-point history of a generator over the blocks run so far. */
struct Trace
{
    std::vector<float> phase;
    std::vector<float> cycleStart;
    std::vector<float> cycleIndex;
    std::vector<float> rate;
    /** Output channels, one value per point. */
    std::vector<std::vector<float>> outputs;

    /** The point indices holding a cycle start. */
    std::vector<std::size_t> Starts() const
    {
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < cycleStart.size(); ++i)
            if (cycleStart[i] > 0.5f)
                at.push_back(i);
        return at;
    }
};

/** A generator prepared for blocks of `block` frames at `sampleRate`, run
    one block at a time. The song position advances with the blocks while
    the transport plays. */
class Driver
{
public:
    Driver(IGenerator& generator, std::uint32_t block, float sampleRate)
        : mGenerator(generator), mBlock(block), mSampleRate(sampleRate)
    {
        const std::uint32_t inputs = generator.numInputs;
        for (std::uint32_t c = 0; c < inputs; ++c)
            mInputs.emplace_back(block);
        for (std::uint32_t c = 0; c < generator.numOutputs; ++c)
            mOutputs.emplace_back(block);
        for (auto& buffer : mInputs)
        {
            buffer.SetLive(false);
            mInputTable.push_back(buffer.Data());
        }
        for (auto& buffer : mOutputs)
            mOutputTable.push_back(buffer.Data());
        context.inputs = mInputTable.data();
        context.inputCount = inputs;
        context.outputs = mOutputTable.data();
        context.outputCount = generator.numOutputs;
        context.frameCount = block;
        context.tempo = 120.0f;
        trace.outputs.resize(generator.numOutputs);
    }

    void Prepare() { mGenerator.Prepare(mBlock, mSampleRate); }

    /** Input channel c carries `value` in every frame, marked live. */
    void SetInput(std::uint32_t c, float value, bool live = true)
    {
        std::fill(mInputTable[c], mInputTable[c] + mBlock, value);
        mInputs[c].SetLive(live);
    }

    /** Runs `count` blocks and appends their points to the trace. */
    void Run(std::uint32_t count = 1)
    {
        for (std::uint32_t b = 0; b < count; ++b)
        {
            context.songPosition = static_cast<float>(songBeats);
            Quilvane::dsp::RunModule(mGenerator, context);
            const std::uint32_t points = mGenerator.IsControlRate() ? 1 : context.frameCount;
            Append(trace.phase, mGenerator.PhaseBuffer(), points);
            Append(trace.cycleStart, mGenerator.CycleStartBuffer(), points);
            Append(trace.cycleIndex, mGenerator.CycleIndexBuffer(), points);
            Append(trace.rate, mGenerator.RateBuffer(), points);
            for (std::size_t c = 0; c < mOutputTable.size(); ++c)
                Append(trace.outputs[c], mOutputTable[c], points);
            if (context.playing)
                songBeats += context.frameCount * static_cast<double>(context.tempo) / 60.0 / mSampleRate;
        }
    }

    /** Runs blocks until `points` more points are in the trace. */
    void RunPoints(std::size_t points)
    {
        const std::size_t target = trace.phase.size() + points;
        while (trace.phase.size() < target)
            Run();
    }

    ProcessContext context;
    /** The song position of the next block, in beats (counted in double so
        that long runs do not drift). */
    double songBeats = 0.0;
    Trace trace;

private:
    static void Append(std::vector<float>& to, const float* from, std::uint32_t count)
    {
        to.insert(to.end(), from, from + count);
    }

    IGenerator& mGenerator;
    std::uint32_t mBlock;
    float mSampleRate;
    std::vector<harness::Buffer> mInputs;
    std::vector<harness::Buffer> mOutputs;
    std::vector<float*> mInputTable;
    std::vector<float*> mOutputTable;
};

/** Differences between consecutive entries. */
inline std::vector<std::size_t> Intervals(const std::vector<std::size_t>& at)
{
    std::vector<std::size_t> gaps;
    for (std::size_t i = 1; i < at.size(); ++i)
        gaps.push_back(at[i] - at[i - 1]);
    return gaps;
}
} // namespace generatortest
