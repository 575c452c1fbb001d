// Cost per sample of the partitioned convolution engine at 48 kHz, block 512:
// the whole computation (inline, every FFT on the calling thread) for a 3 s
// and a 10 s stereo impulse, and the direct FIR head on its own.

#include "convolution/ConvolutionEngine.h"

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

void RunEngine(benchmark::State& state, std::uint64_t impulseLength)
{
    ConvolutionEngine engine;
    engine.SetPlan(2048, Noise(impulseLength, 1), Noise(impulseLength, 2), Plan(impulseLength));
    engine.Prepare(kBlock, 48000.0f);
    engine.mUseWorkers = false;
    std::vector<float> in[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
    std::vector<float> out[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
    std::mt19937 random(3);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    for (auto& channel : in)
        for (float& v : channel)
            v = d(random);
    float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    ProcessContext context;
    context.inputs = inputs;
    context.inputCount = 2;
    context.outputs = outputs;
    context.outputCount = 2;
    context.frameCount = kBlock;
    for (auto _ : state)
    {
        engine.AudioPass(context);
        benchmark::DoNotOptimize(out[0].data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["time_per_sample"] =
        benchmark::Counter(double(state.iterations()) * kBlock, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
} // namespace

BENCHMARK(BM_ConvolutionInline3s)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvolutionInline10s)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvolutionHeadOnly)->Unit(benchmark::kMicrosecond);
