// Cost per sample of the partitioned convolution engine at 48 kHz, block 512:
// the whole computation (inline, every FFT on the calling thread) for a 3 s
// and a 10 s stereo impulse, and the direct FIR head on its own; then the
// whole convolution reverb module (pre-delay, engine, mix) on a 3 s impulse
// read from a file.

#include "convolution/ConvolutionEngine.h"
#include "master/ConvolutionReverb.h"

#include "../dsp/tests/ModuleHarness.h"

#include "BenchScratch.h"
#include "DspBenchRig.h"

#include <cstdlib>
#include <filesystem>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

using Quilvane::dsp::ConvolutionEngine;
using Quilvane::dsp::ProcessContext;

namespace
{
constexpr std::uint32_t kBlock = 512;

ConvolutionEngine::Channel Noise(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> d(-0.3f, 0.3f);
    ConvolutionEngine::Channel x(n);
    for (float& v : x)
        v = d(random);
    return x;
}

/** A 2048-sample head, then 1024 x 4, 4096 x 8, 32768 x 8 and as many 65536
    partitions as the impulse needs (the reverb's standard plan). */
std::vector<ConvolutionEngine::Group> Plan(std::uint64_t length)
{
    std::vector<ConvolutionEngine::Group> groups;
    std::uint64_t covered = 2048;
    const ConvolutionEngine::Group base[4] = {{1024, 4, 0}, {4096, 8, 0}, {32768, 8, 1}, {65536, 1000, 1}};
    for (const auto& g : base)
    {
        if (covered >= length)
            break;
        const std::uint64_t count = std::min(g.count, (length - covered + g.size - 1) / g.size);
        groups.push_back({g.size, count, g.worker});
        covered += g.size * count;
    }
    return groups;
}

/** One block of stereo noise in and two outputs, as a context. */
struct StereoBlock
{
    StereoBlock()
    {
        std::mt19937 random(3);
        std::uniform_real_distribution<float> d(-0.5f, 0.5f);
        for (auto& channel : in)
            for (float& v : channel)
                v = d(random);
        context.inputs = inputs;
        context.inputCount = 2;
        context.outputs = outputs;
        context.outputCount = 2;
        context.frameCount = kBlock;
    }

    std::vector<float> in[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
    std::vector<float> out[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
    float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    ProcessContext context;
};

/** Runs `pass` once per iteration and reports the time per sample. */
template <class Pass>
void RunBlocks(benchmark::State& state, StereoBlock& block, Pass&& pass)
{
    for (auto _ : state)
    {
        pass(block.context);
        benchmark::DoNotOptimize(block.out[0].data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["time_per_sample"] = dspbench::TimePer(double(state.iterations()) * kBlock);
}

void RunEngine(benchmark::State& state, std::uint64_t impulseLength)
{
    ConvolutionEngine engine;
    engine.SetPlan(2048, Noise(impulseLength, 1), Noise(impulseLength, 2), Plan(impulseLength));
    engine.Prepare(kBlock, 48000.0f);
    engine.mUseWorkers = false;
    StereoBlock block;
    RunBlocks(state, block, [&](const ProcessContext& context) { engine.AudioPass(context); });
}

void BM_ConvolutionInline3s(benchmark::State& state)
{
    RunEngine(state, 3 * 48000);
}

void BM_ConvolutionInline10s(benchmark::State& state)
{
    RunEngine(state, 10 * 48000);
}

void BM_ConvolutionHeadOnly(benchmark::State& state)
{
    RunEngine(state, 2048);
}
/** The module on a 3 s stereo noise impulse, inline (as an offline render),
    half wet. The impulse file lives in a scratch content folder. */
void BM_ConvolutionReverbModule3s(benchmark::State& state)
{
    const std::string root = (BenchScratch() / "convolution-bench").string();
    const std::string folder = root + "/Quilvane/Impulses";
    std::filesystem::create_directories(folder);
    ::setenv("XDG_DATA_HOME", root.c_str(), 1);
    const std::string path = folder + "/noise3s.wav";
    const auto left = Noise(3 * 48000, 1);
    const auto right = Noise(3 * 48000, 2);
    if (!harness::WriteWav(
            path, {std::vector<float>(left.begin(), left.end()), std::vector<float>(right.begin(), right.end())},
            48000.0f))
    {
        state.SkipWithError("cannot write the impulse file");
        return;
    }

    Quilvane::dsp::ConvolutionReverb reverb("");
    reverb.SetParameter(Quilvane::dsp::ConvolutionReverb::kWet, 0.5f);
    reverb.SetImpulsePath(path.data(), path.size(), false, true, 0.0f);
    reverb.Prepare(kBlock, 48000.0f);
    if (reverb.GetCurrentEngine() == nullptr)
    {
        state.SkipWithError("the impulse was not built");
        return;
    }
    StereoBlock block;
    block.context.offline = 1;
    RunBlocks(state, block, [&](const ProcessContext& context) { Quilvane::dsp::RunModule(reverb, context); });
    reverb.Terminate();
}
} // namespace

BENCHMARK(BM_ConvolutionInline3s)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvolutionInline10s)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvolutionHeadOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvolutionReverbModule3s)->Unit(benchmark::kMicrosecond);
